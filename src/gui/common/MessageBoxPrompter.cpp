/*
 * Answers the Prompter's questions and the GuiPrompter's file and progress requests with Qt
 * dialogs. Most boxes are shown over boxParent(m_parent) and declare a KeyboardReturn before the
 * dialog. Locals are destroyed in reverse order, so the keyboard is handed back only after the
 * dialog is gone. File dialogs start in the remembered folder of their kind and remember the
 * folder of the chosen file when accepted. Captions are set on the buttons, and Escape or closing
 * a question maps to the most cautious answer offered.
 */
#include "gui/common/MessageBoxPrompter.h"

#include "core/storage/Workspace.h"
#include "gui/common/AppSettings.h"
#include "gui/common/BoxParent.h"
#include "gui/common/CheckListDialog.h"
#include "gui/common/InputBox.h"
#include "gui/common/ProgressWindow.h"
#include "gui/passwords/PasswordDialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Icon::None, and any value the switch does not list, falls through to NoIcon.
QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The box's buttons carry the captions the user knows from Chinese Windows.
QPushButton* addButton(QMessageBox& box, QMessageBox::StandardButton button, const QString& text)
{
    // The button is added as a standard button, so exec() returns that button's value and only its
    // caption changes.
    QPushButton* added = box.addButton(button);
    added->setText(text);
    return added;
}

// Which of the remembered folders a file dialog starts in, by what it is for.
QString folderKind(const QString& title, bool saving)
{
    // Open dialogs always use "open". A save dialog uses "save" only when its title equals
    // Workspace::saveDialogTitle(), and any other save title counts as "export".
    if (!saving)
        return QStringLiteral("open");
    return title == Workspace::saveDialogTitle() ? QStringLiteral("save")
                                                 : QStringLiteral("export");
}

void startInLastFolder(QFileDialog& dialog, const QString& kind)
{
    // An empty folder, never remembered or since removed, leaves the dialog in its own starting
    // folder.
    const QString folder = AppSettings::lastFolder(kind);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
}

void labelFileDialog(QFileDialog& dialog, const QString& acceptText)
{
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围(&I):"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N):"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型(&T):"));
    // Qt's own dialog gives the file-name label its field only; a label with
    // no field would show its "&" as it is.
    const std::pair<const char*, const char*> partners[] = {{"lookInLabel", "lookInCombo"},
                                                            {"fileNameLabel", "fileNameEdit"},
                                                            {"fileTypeLabel", "fileTypeCombo"}};
    // The widgets are found by their object names. When either one is missing, that label is left
    // without a buddy.
    for (const auto& [labelName, fieldName] : partners) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(labelName));
        auto* field = dialog.findChild<QWidget*>(QLatin1String(fieldName));
        if (label && field)
            label->setBuddy(field);
    }
}

} // namespace

QString MessageBoxPrompter::boxTitle(const QString& title)
{
    // An empty title becomes "Veltrano".
    return title.isEmpty() ? QStringLiteral("Veltrano") : title;
}

void MessageBoxPrompter::message(Icon icon, const QString& title, const QString& text)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    QMessageBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::NoButton, parent);
    addButton(box, QMessageBox::Ok, QStringLiteral("确定"));
    box.exec();
}

Prompter::Answer MessageBoxPrompter::ask(Icon icon, const QString& title, const QString& text,
                                         int buttons, std::optional<Answer> defaultAnswer)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    QMessageBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::NoButton, parent);
    // The order of this table is the order in which the offered buttons are added.
    const struct
    {
        Button button;
        Answer answer;
        QMessageBox::StandardButton standard;
        const char16_t* caption;
    } offered[] = {{YesButton, Answer::Yes, QMessageBox::Yes, u"是(&Y)"},
                   {NoButton, Answer::No, QMessageBox::No, u"否(&N)"},
                   {CancelButton, Answer::Cancel, QMessageBox::Cancel, u"取消"},
                   {OkButton, Answer::Ok, QMessageBox::Ok, u"确定"}};
    // For example, buttons Yes|No with defaultAnswer No adds "是(&Y)" and "否(&N)" and makes "否(&N)"
    // the default.
    for (const auto& o : offered) {
        if (!(buttons & o.button))
            continue;
        QPushButton* added = addButton(box, o.standard, QString::fromUtf16(o.caption));
        // A nullopt default equals none of the answers, so no default is set here.
        if (defaultAnswer == o.answer)
            box.setDefaultButton(added);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        // Escape or the window's close button: the safest answer offered.
        return (buttons & CancelButton) || !(buttons & NoButton) ? Answer::Cancel : Answer::No;
    }
}

QStringList MessageBoxPrompter::nameFilters(const QString& filter)
{
    // The filter alternates text and pattern, split on "|", and a trailing unpaired part is
    // dropped. For example, "Text files|*.txt" becomes "Text files (*.txt)", while a text already
    // ending in "(*.txt)" is kept as it is.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        const QString pattern = parts[i + 1];
        // Qt reads the patterns from the parentheses of the text itself.
        const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
        if (text.endsWith(shown, Qt::CaseInsensitive))
            filters.append(text);
        else
            filters.append(text + QLatin1Char(' ') + shown);
    }
    return filters;
}

std::optional<QString> MessageBoxPrompter::chooseSaveFile(const QString& title,
                                                          const QString& filter,
                                                          const QString& suggestedName)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(filter));
    // A name typed without a suffix gets the one of the chosen file type.
    const auto suffixOf = [](const QString& nameFilter) {
        // The suffix comes from the first pattern after the last "(". "Text files (*.txt)" gives
        // "txt" and "Books (*.xls *.xlsx)" gives "xls", while "All (*.*)" gives an empty suffix
        // because of its second "*".
        const QString pattern =
            nameFilter.section(QLatin1Char('('), -1).section(QLatin1Char(' '), 0, 0);
        return pattern.startsWith(QLatin1String("*.")) && pattern.indexOf(QLatin1Char('*'), 1) < 0
                   ? pattern.mid(2).remove(QLatin1Char(')'))
                   : QString();
    };
    // The first filter starts out selected, and with no filters value(0) is empty, so there is no
    // suffix.
    dialog.setDefaultSuffix(suffixOf(dialog.nameFilters().value(0)));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
    labelFileDialog(dialog, QStringLiteral("保存(&S)"));
    const QString kind = folderKind(title, true);
    startInLastFolder(dialog, kind);
    // The suggested name is selected after the starting folder is set, so a bare name lands in
    // that folder.
    dialog.selectFile(suggestedName);
    // A cancel, or an accept with no file, returns nullopt and leaves the remembered folder
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    AppSettings::rememberFolder(kind, dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

QStringList MessageBoxPrompter::chooseOpenFiles(const QString& title, const QString& filter)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(nameFilters(filter));
    labelFileDialog(dialog, QStringLiteral("打开(&O)"));
    const QString kind = folderKind(title, false);
    startInLastFolder(dialog, kind);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!dialog.selectedFiles().isEmpty())
        AppSettings::rememberFolder(kind, dialog.selectedFiles().constFirst());
    return dialog.selectedFiles();
}

std::unique_ptr<Progress> MessageBoxPrompter::createProgress()
{
    // The progress window is parented to the frame itself rather than to boxParent.
    return std::make_unique<ProgressWindow>(m_parent);
}

std::optional<QString> MessageBoxPrompter::inputSecret(const QString& title, const QString& prompt)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    return PasswordDialog::askSecret(parent, title, prompt);
}

std::optional<PasswordEntry> MessageBoxPrompter::askPasswords(const QString& caption,
                                                              const QString& note, bool oldEnabled)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    // The dialog receives this prompter, so any questions it asks go through the same boxes.
    PasswordDialog dialog(*this, parent);
    dialog.prepare(caption, note, oldEnabled);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}

std::optional<QList<int>> MessageBoxPrompter::chooseItems(const QString& title, const QString& text,
                                                          const QList<Choice>& choices)
{
    // The title falls back to "Veltrano" like the other boxes, and the parent is chosen by
    // boxParent.
    return CheckListDialog::ask(boxParent(m_parent), boxTitle(title), text, choices);
}

std::optional<QString> MessageBoxPrompter::input(const QString& title, const QString& prompt,
                                                 const QString& text)
{
    QWidget* parent = boxParent(m_parent);
    const KeyboardReturn keyboard(parent);
    // The field is never masked here, and secrets go through inputSecret instead.
    return InputBox::ask(parent, boxTitle(title), prompt, text, false);
}

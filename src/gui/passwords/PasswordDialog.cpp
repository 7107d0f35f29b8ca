/*
 * Builds the password dialog: three star-masked boxes for the old, new and repeated password, and
 * a note. It also offers a starred single-line prompt. Callers call prepare before each showing,
 * then exec, then read entry. The entry also reports whether any box was typed into since prepare.
 * Accepting goes through done, which keeps the dialog open and shows a message while the new and
 * repeated texts differ.
 */
#include "gui/passwords/PasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Masked with "*", as the program's boxes always were.
void maskWithStars(QLineEdit* edit)
{
    // Password echo mode hides the typed text; the style sheet picks the character it is shown
    // with.
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

QLineEdit* passwordBox(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    maskWithStars(edit);
    return edit;
}

} // namespace

PasswordDialog::PasswordDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("passform"));
    setWindowTitle(QStringLiteral("密码设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    setFont(font);
    m_old = passwordBox(QStringLiteral("edold"), this);
    m_new = passwordBox(QStringLiteral("ednew"), this);
    m_repeat = passwordBox(QStringLiteral("edrepeat"), this);
    // textEdited fires only on typing, not on clear or setText, so m_edited records user input
    // alone.
    for (QLineEdit* edit : {m_old, m_new, m_repeat})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    m_note = new QLabel(QStringLiteral("密码区分大小写。"), this);
    m_note->setObjectName(QStringLiteral("lbnote"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("输入旧密码："), m_old);
    form->addRow(QStringLiteral("输入新密码："), m_new);
    form->addRow(QStringLiteral("重复新密码："), m_repeat);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnok"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btncancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    // The user cannot resize the dialog: it is at least 320 pixels wide and takes its height from
    // the layout.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void PasswordDialog::prepare(const QString& caption, const QString& note, bool oldEnabled)
{
    for (QLineEdit* edit : {m_old, m_new, m_repeat})
        edit->clear();
    // Reset on every prepare, so an entry reports edits from the current showing only.
    m_edited = false;
    setWindowTitle(caption);
    m_note->setText(note);
    // Focus goes to the first box the user can type in: the old box when it is enabled, otherwise
    // the new one.
    m_old->setEnabled(oldEnabled);
    (oldEnabled ? m_old : m_new)->setFocus();
}

PasswordEntry PasswordDialog::entry() const
{
    return {m_old->text(), m_new->text(), m_repeat->text(), m_edited};
}

void PasswordDialog::done(int result)
{
    // Only acceptance is checked; cancelling closes the dialog whatever the boxes hold. Returning
    // without calling the base keeps the dialog open with its texts.
    if (result == QDialog::Accepted && m_new->text() != m_repeat->text()) {
        m_prompter.plain(QStringLiteral("两次输入的新密码不一致，请重新输入！"));
        return;
    }
    QDialog::done(result);
}

std::optional<QString> PasswordDialog::askSecret(QWidget* parent, const QString& title,
                                                 const QString& prompt)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    // The input dialog's own line edit is looked up as a child so it gets the same star mask. If
    // none is found, the plain password echo stays.
    if (auto* edit = box.findChild<QLineEdit*>())
        maskWithStars(edit);
    // Cancel gives nullopt, so an accepted empty text stays distinct from a cancel.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

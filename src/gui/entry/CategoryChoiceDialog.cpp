/*
 * A modal dialog that asks for a detail name and its category. The name box is an editable combo
 * whose line edit upper-cases whatever is typed. The category list is filled from
 * RecordEntry::categoryChoices and goes back to its first entry whenever the name changes or the
 * dialog is shown. Enter in the name, or 确定, accepts only when the trimmed name is not empty.
 * Callers read name() and category() after exec.
 */
#include "gui/entry/CategoryChoiceDialog.h"

#include "core/editing/RecordEntry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CategoryChoiceDialog::CategoryChoiceDialog(const QString& name, QWidget* parent,
                                           const QStringList& names)
    : QDialog(parent)
{
    // The object name lets WindowMemory remember where this dialog was left.
    setObjectName(QStringLiteral("inputlb"));
    setWindowTitle(QStringLiteral("请选择工程量名称及其类别对应关系"));
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("edMc"));
    m_name->setEditable(true);
    // With NoInsert, a typed name is never added to the drop-down list.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMaxVisibleItems(20);
    m_name->addItems(names);
    // The combo's own line edit; it exists because the combo was made editable just above.
    m_nameEdit = m_name->lineEdit();
    m_nameEdit->setText(name);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("comlb"));
    // Index 0 of these choices is the category that is restored on every name change and on every
    // show.
    m_category->addItems(RecordEntry::categoryChoices());
    auto* note = new QLabel(QStringLiteral("如果所输入的工程量不属于风管、水管类别，请选择类别") +
                                QStringLiteral("\"无\"") +
                                QStringLiteral("。类别为“无”的工程量系统可进行汇总。"),
                            this);
    note->setObjectName(QStringLiteral("lblnote"));
    note->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnok"));
    // Neither button is auto-default, so a focused button does not take Enter. Enter in the name
    // is handled by eventFilter instead.
    ok->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnclose"));
    close->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] {
        // With a blank name, 确定 does nothing and the dialog stays open.
        if (!this->name().isEmpty())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A changed name starts again without a category.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText puts the cursor at the end, so the position is saved and restored. Typing "b"
        // between "A" and "C" gives "ABC" with the cursor still after "B".
        const int cursor = m_nameEdit->cursorPosition();
        // setText does not emit textEdited, so the upper-casing does not call this handler again.
        m_nameEdit->setText(text.toUpper());
        m_nameEdit->setCursorPosition(cursor);
        m_category->setCurrentIndex(0);
    });
    // Picking a name from the list resets the category too, just as typing does.
    connect(m_name, &QComboBox::textActivated, this, [this] { m_category->setCurrentIndex(0); });
    // Keys reach the line edit directly or through the box, which hands them on
    // without filters; both are looked at.
    m_name->installEventFilter(this);
    m_nameEdit->installEventFilter(this);
    m_name->setFocus();

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("请选择类别"), this), 1, 0);
    form->addWidget(m_category, 1, 1);
    form->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

QString CategoryChoiceDialog::name() const
{
    // Leading and trailing spaces never reach the caller.
    return m_nameEdit->text().trimmed();
}

QString CategoryChoiceDialog::category() const
{
    return m_category->currentText();
}

void CategoryChoiceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reset on every show, so a dialog that is shown again starts from the first category.
    m_category->setCurrentIndex(0);
    m_nameEdit->selectAll();
    m_nameEdit->setFocus();
    // The dialog settles its focus after showing; the name box takes it back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued, so this runs after the show has been fully handled and the dialog has placed
            // its own focus.
            m_nameEdit->setFocus();
            m_nameEdit->selectAll();
        },
        Qt::QueuedConnection);
}

// Enter in a name that is not empty presses "确定".
bool CategoryChoiceDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_name || watched == m_nameEdit) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the open drop-down list picks a name.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_name->view()->isVisible()) {
            if (!name().isEmpty())
                accept();
            // Enter is swallowed even when the name is blank. The dialog then stays open, and the
            // key goes neither to the combo nor to the dialog.
            return true;
        }
    }
    // All other events pass on unchanged.
    return QDialog::eventFilter(watched, event);
}

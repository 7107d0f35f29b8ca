/*
 * Asks for one line of text in a modal dialog: a selectable prompt, a field that can be masked for
 * passwords, and the buttons "确定" and "取消". ask() builds the box on the stack and runs it. It
 * returns the field's text when accepted and nullopt otherwise.
 */
#include "gui/common/InputBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InputBox::InputBox(const QString& title, const QString& prompt, const QString& text, bool masked,
                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inputbox"));
    setWindowTitle(title);
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setWordWrap(true);
    // The prompt text can be selected with the mouse and copied, but not edited.
    m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_field = new QLineEdit(text, this);
    m_field->setObjectName(QStringLiteral("edit"));
    if (masked)
        m_field->setEchoMode(QLineEdit::Password);
    // The buddy sends a mnemonic in the prompt text to the field.
    m_prompt->setBuddy(m_field);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnok"));
    ok->setToolTip(QStringLiteral("确定操作"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btncancel"));
    cancel->setToolTip(QStringLiteral("取消操作"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
    // Fixes only a minimum width, so long prompts wrap while the box can still grow wider.
    setMinimumWidth(320);
}

void InputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the box is shown, the starting text is selected, so the first key typed replaces
    // it.
    m_field->selectAll();
    m_field->setFocus();
}

std::optional<QString> InputBox::ask(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& text, bool masked)
{
    InputBox box(title, prompt, text, masked, parent);
    // Accepting an empty field returns an empty string, not nullopt.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.field()->text();
}

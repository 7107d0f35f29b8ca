/*
 * Shows a question as a list of checkable lines, one per Prompter choice, each ticked as that
 * choice's checked flag says. ask() builds the dialog, runs it modally and turns the ticks into
 * row indices. A cancel gives nullopt, which differs from an accepted dialog with nothing ticked:
 * that gives an empty list.
 */
#include "gui/common/CheckListDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CheckListDialog::CheckListDialog(QWidget* parent, const QString& title, const QString& text,
                                 const QList<Prompter::Choice>& choices)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("CheckListDialog"));
    setWindowTitle(title);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("choices"));
    for (const Prompter::Choice& choice : choices) {
        auto* item = new QListWidgetItem(choice.text, m_list);
        // Without ItemIsEditable the lines can be ticked and selected, but their text cannot be
        // changed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(choice.checked ? Qt::Checked : Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(this);
    // As the default button, "确定" is pressed by Enter.
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(480, 320);
}

// Rows are indices in the order the choices were given, since each item was appended in that
// order.
QList<int> CheckListDialog::ticked() const
{
    QList<int> rows;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            rows.append(i);
    }
    return rows;
}

std::optional<QList<int>> CheckListDialog::ask(QWidget* parent, const QString& title,
                                               const QString& text,
                                               const QList<Prompter::Choice>& choices)
{
    CheckListDialog dialog(parent, title, text, choices);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ticked();
}

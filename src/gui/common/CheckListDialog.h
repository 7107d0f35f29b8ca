#pragma once

#include "core/Interaction.h"

#include <QDialog>

class QListWidget;

// A question answered by ticking lines of a list: the GUI's form of
// Prompter::chooseItems.
class CheckListDialog : public QDialog
{
    Q_OBJECT
public:
    CheckListDialog(QWidget* parent, const QString& title, const QString& text,
                    const QList<Prompter::Choice>& choices);

    QList<int> ticked() const;
    QListWidget* list() const { return m_list; }

    // Shows the dialog modally; the ticked lines, or nothing when cancelled.
    static std::optional<QList<int>> ask(QWidget* parent, const QString& title, const QString& text,
                                         const QList<Prompter::Choice>& choices);

private:
    QListWidget* m_list;
};

/*
 * Implements the two kinds of history step: a row change that keeps, per table, the change set
 * leading the other way, and a step that runs its parts in order. Applying a set replaces it with
 * the set that Table::applyChanges returns, so one list serves undo and redo in turn. Cost adds
 * sizeof the object to what each held set or part reports.
 */
#include "core/storage/EditCommand.h"

#include "core/storage/Table.h"

#include <algorithm>

RowChangeCommand::RowChangeCommand(QString text, QList<std::pair<Table*, ChangeSet>> inverses)
    : EditCommand(std::move(text)), m_changes(std::move(inverses))
{
}

RowChangeCommand::RowChangeCommand(QString text, Table& table, ChangeSet inverse)
    : EditCommand(std::move(text))
{
    m_changes.append({&table, std::move(inverse)});
}

void RowChangeCommand::undo()
{
    // Reverse order: the last table changed is restored first, so each set is applied to the state
    // its own change left.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
        it->second = it->first->applyChanges(it->second);
}

void RowChangeCommand::redo()
{
    for (auto& [table, changes] : m_changes)
        changes = table->applyChanges(changes);
}

qint64 RowChangeCommand::cost() const
{
    qint64 total = sizeof(*this);
    for (const auto& change : m_changes)
        total += change.second.cost();
    return total;
}

bool RowChangeCommand::isEmpty() const
{
    // A command with no tables counts as empty, since all_of is true over no elements.
    return std::all_of(m_changes.begin(), m_changes.end(),
                       [](const auto& change) { return change.second.isEmpty(); });
}

StepCommand::StepCommand(QString text, std::vector<std::unique_ptr<EditCommand>> parts)
    : EditCommand(std::move(text)), m_parts(std::move(parts))
{
}

void StepCommand::undo()
{
    for (auto it = m_parts.rbegin(); it != m_parts.rend(); ++it)
        (*it)->undo();
}

void StepCommand::redo()
{
    for (auto& part : m_parts)
        part->redo();
}

qint64 StepCommand::cost() const
{
    qint64 total = sizeof(*this);
    for (const auto& part : m_parts)
        total += part->cost();
    return total;
}

/*
 * Keeps done and undone steps in one vector, with m_index between them and m_clean marking the
 * saved index. Each operation compares isClean before and after to decide whether cleanChanged
 * fires, while changed fires every time. push cuts the redo tail and then trims to the budget.
 * When steps are not kept, every push becomes pushUnrecorded, which empties the list and leaves
 * the state unreachable from the saved one.
 */
#include "core/storage/History.h"

History::History(QObject* parent) : QObject(parent) {}

History::~History() = default;

void History::push(std::unique_ptr<EditCommand> done)
{
    if (!done)
        return;
    if (!m_keepsSteps) {
        pushUnrecorded();
        return;
    }
    const bool wasClean = isClean();
    m_steps.erase(m_steps.begin() + m_index, m_steps.end());
    if (m_clean > m_index)
        m_clean = -1; // the saved state was undone and is now out of reach
    m_steps.push_back(std::move(done));
    ++m_index;
    trim();
    emit changed();
    // A push never ends clean, because m_clean cannot equal the new index, so only a clean start
    // changes the clean state.
    if (wasClean)
        emit cleanChanged();
}

void History::setKeepsSteps(bool keeps)
{
    m_keepsSteps = keeps;
    if (!keeps && !m_steps.empty())
        clear();
}

void History::pushUnrecorded()
{
    const bool wasClean = isClean();
    m_steps.clear();
    m_index = 0;
    m_clean = -1;
    emit changed();
    if (wasClean)
        emit cleanChanged();
}

QString History::undoText() const
{
    return canUndo() ? m_steps[m_index - 1]->text() : QString();
}

QString History::redoText() const
{
    return canRedo() ? m_steps[m_index]->text() : QString();
}

void History::undo()
{
    if (!canUndo())
        return;
    const bool wasClean = isClean();
    m_steps[m_index - 1]->undo();
    --m_index;
    emit changed();
    if (wasClean != isClean())
        emit cleanChanged();
}

void History::redo()
{
    if (!canRedo())
        return;
    const bool wasClean = isClean();
    m_steps[m_index]->redo();
    ++m_index;
    emit changed();
    if (wasClean != isClean())
        emit cleanChanged();
}

void History::clear()
{
    const bool wasClean = isClean();
    m_steps.clear();
    m_index = 0;
    // A clean history stays clean at index 0, so no cleanChanged is due; an unclean one can never
    // become clean again.
    m_clean = wasClean ? 0 : -1;
    emit changed();
}

void History::setClean()
{
    const bool wasClean = isClean();
    m_clean = m_index;
    emit changed();
    if (!wasClean)
        emit cleanChanged();
}

qint64 History::cost() const
{
    qint64 total = 0;
    for (const auto& step : m_steps)
        total += step->cost();
    return total;
}

void History::setBudget(qint64 bytes)
{
    m_budget = bytes;
    trim();
    emit changed();
}

void History::trim()
{
    qint64 total = cost();
    // The loop stops at one step, so a single step larger than the budget is still kept.
    while (m_steps.size() > 1 && total > m_budget) {
        // Undone steps beyond the newest are dropped before done ones.
        if (m_index < int(m_steps.size())) {
            total -= m_steps.back()->cost();
            m_steps.pop_back();
            // A mark past the new end pointed after the popped step.
            if (m_clean > int(m_steps.size()))
                m_clean = -1;
            continue;
        }
        total -= m_steps.front()->cost();
        m_steps.erase(m_steps.begin());
        --m_index;
        // Example: with m_clean 3, dropping the first step moves the mark to 2; a mark at 0 lay
        // before the dropped step and becomes unreachable (-1).
        m_clean = m_clean > 0 ? m_clean - 1 : -1;
    }
}

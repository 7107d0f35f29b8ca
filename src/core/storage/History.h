#pragma once

#include "core/storage/EditCommand.h"
#include "core/storage/Project.h"

#include <QObject>
#include <memory>
#include <vector>

// The undo history of one project: done steps and undone steps that can be
// redone, a clean mark (the state last saved) and a memory budget. Pushing a
// step drops the undone ones; the oldest steps go first when the budget is
// exceeded, though the newest step is always kept.
class History : public QObject, public CleanState
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultBudget = 256ll * 1024 * 1024;

    explicit History(QObject* parent = nullptr);
    ~History() override;

    void push(std::unique_ptr<EditCommand> done);
    // A history that keeps no steps (a run that nobody can undo in, such as the
    // command line): a step still leaves the saved state, but is not kept,
    // and whoever changes rows need not build what would undo them.
    void setKeepsSteps(bool keeps);
    bool keepsSteps() const { return m_keepsSteps; }
    // A step done without a record of how to undo it: nothing before it can
    // be undone any more and the state is no longer the saved one.
    void pushUnrecorded();
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < int(m_steps.size()); }
    QString undoText() const;
    QString redoText() const;
    // Undoing or redoing a step that fails (a storage error) throws Failure and
    // leaves the history where it was.
    void undo();
    void redo();
    void clear();

    bool isClean() const override { return m_clean == m_index; }
    void setClean() override;

    int count() const { return int(m_steps.size()); }
    int index() const { return m_index; }
    qint64 cost() const;
    qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes);

signals:
    void changed();
    void cleanChanged();

private:
    void trim();

    std::vector<std::unique_ptr<EditCommand>> m_steps;
    int m_index = 0; // steps before it are done
    int m_clean = 0; // the index that was saved; -1 when it can no longer be reached
    qint64 m_budget = DefaultBudget;
    bool m_keepsSteps = true;
};

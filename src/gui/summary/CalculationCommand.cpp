/*
 * Runs the project window's calculation and summary passes behind a busy cursor and the window's
 * pass lock, and allows a summary only after a calculation has completed. calculate passes the
 * pass a LockedProgress, so the lock is held only while the progress window is shown. When a
 * document exists, the pass is also recorded into that document's history. summarize engages the
 * lock itself for the whole summary pass. A completed calculation turns the summary flag on and
 * disableSummary turns it off, and both emit the window's stateChanged so the command states
 * follow.
 */
#include "gui/summary/CalculationCommand.h"

#include "core/calc/CalculationPass.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/LongPassGuard.h"
#include "core/calc/Summary.h"
#include "core/editing/Document.h"
#include "core/editing/RowCommands.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/LockedProgress.h"

#include <QApplication>

namespace {

// The busy cursor for a scope.
class WaitCursor
{
public:
    // The override cursor is restored in the destructor, so every override is paired with one
    // restore even when the pass throws out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the override cursor a second time, so copying is deleted.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CalculationCommand::CalculationCommand(ProjectWindow& window, GuiPrompter& prompter)
    : QObject(&window), m_window(window), m_prompter(prompter), m_lock(window)
{
}

QString CalculationCommand::categoryCode() const
{
    // The window's duct category can be negative, and it is clamped to 0 before the lookup: -1
    // becomes category 0.
    return ActiveCategoryCode(std::max(m_window.ductCategory(), 0));
}

bool CalculationCommand::calculate(bool showDetail)
{
    Project* project = m_window.project();
    // Without a project or rows there is nothing to calculate, and a pass already running on the
    // project refuses a second one.
    if (!project || m_window.rowCount() == 0 || LongPassGuard::isBusy(*project))
        return false;
    if (showDetail)
        m_window.showDetailPage();
    // The result lives outside the inner scope, so the cursor and the progress window are gone
    // before stateChanged is emitted below.
    CalculationResult result;
    {
        WaitCursor wait;
        const std::unique_ptr<Progress> window = m_prompter.createProgress();
        // LockedProgress engages the lock when the pass starts its progress and releases it when
        // the progress finishes.
        LockedProgress progress(*window, m_lock);
        auto pass = [&] {
            result = RunCalculationPass(*project, categoryCode(), m_prompter, progress);
        };
        // With a document, the pass runs inside recordInto on the document's history under the
        // step name 计算工程量, covering the detail table; without a document it simply runs.
        if (Document* document = m_window.document())
            RowCommands::recordInto(document->history(), QStringLiteral("计算工程量"),
                                    {&project->detail()}, pass);
        else
            pass();
    }
    // A busy result returns without emitting stateChanged and without touching the summary flag;
    // every other outcome emits stateChanged, and only Completed returns true.
    if (result == CalculationResult::Busy)
        return false;
    if (result == CalculationResult::Completed)
        m_summaryEnabled = true;
    emit m_window.stateChanged();
    return result == CalculationResult::Completed;
}

bool CalculationCommand::summarize(bool byName, bool showDetail)
{
    Project* project = m_window.project();
    if (!project || !m_summaryEnabled || m_window.rowCount() == 0 ||
        LongPassGuard::isBusy(*project))
        return false;
    if (showDetail)
        m_window.showDetailPage();
    SummaryResult result;
    {
        WaitCursor wait;
        // Unlike calculate, the lock is engaged before the progress window is created and stays
        // engaged for the whole summary run.
        m_lock.engage();
        const std::unique_ptr<Progress> progress = m_prompter.createProgress();
        result = RunSummaryCommand(*project, categoryCode(),
                                   byName ? SummaryOrder::ByName : SummaryOrder::AsTable,
                                   m_window.filterDescription(), m_prompter, *progress);
        m_lock.release();
    }
    if (result != SummaryResult::Completed)
        return false;
    // summarized is emitted only when the summary completes.
    emit summarized();
    return true;
}

// After this call, summarize refuses until the next completed calculation turns the flag back on.
void CalculationCommand::disableSummary()
{
    m_summaryEnabled = false;
    emit m_window.stateChanged();
}

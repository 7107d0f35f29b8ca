/*
 * Runs the calculation pass and the summary for one project window, each under a busy cursor and
 * with a progress object from the prompter. Both refuse to run when there is no document, the
 * table is empty or the document is busy. Both emit the view's stateChanged afterwards, whatever
 * the outcome, so the window refreshes its command states. The summary also needs the document's
 * summaryAllowed flag, which disableSummary clears.
 */
#include "gui/project/CalculationActions.h"

#include "core/calc/CalculationPass.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/Summary.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/ProjectView.h"

#include <QApplication>

namespace {

// The busy cursor for a scope.
class WaitCursor
{
public:
    // Sets the override cursor on construction and restores it on destruction; copying is deleted
    // so each set is matched by exactly one restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CalculationActions::CalculationActions(ProjectView& view, GuiPrompter& prompter)
    : QObject(&view), m_view(view), m_prompter(prompter)
{
}

QString CalculationActions::categoryCode() const
{
    const Document* document = m_view.document();
    // With no document the category value 0 is passed.
    return ActiveCategoryCode(document ? document->ductCategory() : 0);
}

bool CalculationActions::summaryEnabled() const
{
    const Document* document = m_view.document();
    return document && document->summaryAllowed();
}

// The pass holds the document busy while its progress window lets input
// through; the command states then keep the user out of the other commands.
bool CalculationActions::calculate(bool showDetail)
{
    Document* document = m_view.document();
    if (!document || m_view.rowCount() == 0 || document->isBusy())
        return false;
    if (showDetail)
        m_view.showDetailPage();
    CalculationResult result;
    {
        WaitCursor wait;
        const std::unique_ptr<Progress> progress = m_prompter.createProgress();
        result = RunCalculationPass(*document, categoryCode(), m_prompter, *progress);
    }
    emit m_view.stateChanged();
    return result == CalculationResult::Completed;
}

bool CalculationActions::summarize(bool byName, bool showDetail)
{
    Document* document = m_view.document();
    if (!document || !document->summaryAllowed() || m_view.rowCount() == 0 || document->isBusy())
        return false;
    if (showDetail)
        m_view.showDetailPage();
    SummaryResult result;
    {
        WaitCursor wait;
        const std::unique_ptr<Progress> progress = m_prompter.createProgress();
        result = RunSummaryCommand(*document, categoryCode(),
                                   byName ? SummaryOrder::ByName : SummaryOrder::AsTable,
                                   m_view.filterDescription(), m_prompter, *progress);
    }
    emit m_view.stateChanged();
    // Only a completed summary emits summarized; any other result only refreshes the states and
    // returns false.
    if (result != SummaryResult::Completed)
        return false;
    emit summarized();
    return true;
}

void CalculationActions::disableSummary()
{
    // Without a document nothing changes.
    if (Document* document = m_view.document())
        document->setSummaryAllowed(false);
}

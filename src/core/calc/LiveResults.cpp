/*
 * Ties recalculation to a document's edits. installLiveResults registers a results factory for
 * rows written value by value and a step hook for rows changed otherwise. Both check option zdjs
 * on every call, so switching it needs no reinstall. RecalculateAllRows recomputes every row in
 * the detail table's order inside one edit step. CountUnmatchedRows counts rows by colour.
 */
#include "core/calc/LiveResults.h"

#include "core/calc/CalculationPass.h"
#include "core/calc/CategoryMatching.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"

#include <algorithm>

namespace {

QString categoryOf(const Document& document)
{
    // A negative duct category is clamped to 0.
    return ActiveCategoryCode(std::max(document.ductCategory(), 0));
}

} // namespace

void installLiveResults(Document& document)
{
    // Rows written value by value get their results in the same write;
    // the hook computes those written otherwise.
    document.setRowResultsFactory([](Document& changing) -> std::unique_ptr<Document::RowResults> {
        // Returns nullptr while the option is off.
        if (!changing.project().option(Option::zdjs))
            return nullptr;
        return MakeRowResults(changing, categoryOf(changing));
    });
    document.setStepHook([](Document& changed, const QList<qint64>& rows) {
        if (changed.project().option(Option::zdjs))
            RecalculateRows(changed, categoryOf(changed), rows);
    });
}

void installLiveResults(Workspace& workspace)
{
    workspace.setDocumentSetup([](Document& document) { installLiveResults(document); });
}

int RecalculateAllRows(Document& document)
{
    Project& project = document.project();
    // With the option off, no step is opened and 0 is returned.
    if (!project.option(Option::zdjs))
        return 0;
    const Table& detail = project.detail();
    QList<qint64> rows;
    rows.reserve(detail.orderSize());
    for (int i = 0; i < detail.orderSize(); ++i)
        rows.append(detail.orderRow(i).rowid);
    // Opened before the writes so that they all form one undoable step named "重新计算"; it closes
    // when the function returns.
    Document::Edit step(document, QStringLiteral("重新计算"));
    return RecalculateRows(document, categoryOf(document), rows);
}

int CountUnmatchedRows(Project& project)
{
    const Table& detail = project.detail();
    const int color = detail.field(DetailColumn::Color);
    int count = 0;
    for (int i = 0; i < detail.orderSize(); ++i)
        count += detail.rowValue(detail.orderRow(i), color).toInt() == kUnmatchedColor ? 1 : 0;
    return count;
}

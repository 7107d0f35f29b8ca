/*
 * Runs the progress-tracking edits on the summary table and switches the project between its
 * normal and progress summary tables. ApplyProgressOperation asks first, then rewrites the chosen
 * rows' current, total or done quantity one row at a time. It does this inside one transaction
 * with views suspended, then returns to the row that was current. SwitchProgressMode opens the
 * mode's table. When progress mode meets an empty table, it can fill the table from a full summary
 * whose quantities become the totals.
 */
#include "core/calc/ProgressTracking.h"

#include "core/Interaction.h"
#include "core/calc/Summary.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

namespace {

QString question(int selected)
{
    // One selected row or none counts as no selection, as in targetRows.
    if (selected >= 2)
        return QStringLiteral("此操作针对当前汇总表中选择 ") + QString::number(selected) +
               QStringLiteral(" 条记录,是否确认?");
    return QStringLiteral("此操作针对当前汇总表中的所有记录,是否确认?");
}

struct ProgressFields
{
    int current, total, done;
    explicit ProgressFields(const Table& summary)
        : current(summary.field(SummaryColumn::Quantity)),
          total(summary.field(SummaryColumn::Total)), done(summary.field(SummaryColumn::Done))
    {
    }
};

void applyToCurrentRow(Table& summary, const ProgressFields& f, ProgressOperation operation)
{
    const double current = summary.value(f.current).toDouble();
    const double total = summary.value(f.total).toDouble();
    const double done = summary.value(f.done).toDouble();
    summary.edit();
    switch (operation) {
    case ProgressOperation::CurrentToTotal:
        summary.setValue(f.total, current);
        break;
    case ProgressOperation::CurrentToCompleted:
        // Example: done 5 and current 3 give done 8; current is left unchanged.
        summary.setValue(f.done, done + current);
        break;
    case ProgressOperation::TotalToCurrent:
        summary.setValue(f.current, total);
        break;
    }
    summary.post();
}

// The rows to change: the selected ones when there are two or more, else all.
QList<qint64> targetRows(const Table& summary, const QList<qint64>& selectedRows)
{
    if (selectedRows.size() >= 2)
        return selectedRows;
    QList<qint64> all;
    for (int i = 0; i < summary.viewSize(); ++i) {
        // Rows whose rowid is 0 are left out; the rest serve as bookmarks for gotoBookmark.
        if (summary.viewRow(i).rowid != 0)
            all.append(summary.viewRow(i).rowid);
    }
    return all;
}

// Every line's current quantity becomes its total; the current one 0.
void makeCurrentTheTotal(Table& summary)
{
    const ProgressFields f(summary);
    // Example: current 12 and total 0 become total 12 and current 0. The table ends on its first
    // row.
    for (summary.first(); !summary.eof(); summary.next()) {
        const double current = summary.value(f.current).toDouble();
        summary.edit();
        summary.setValue(f.total, current);
        summary.setValue(f.current, 0.0);
        summary.post();
    }
    summary.first();
}

} // namespace

QString ProgressOperationTitle(ProgressOperation operation)
{
    switch (operation) {
    case ProgressOperation::CurrentToTotal:
        return QStringLiteral("当前量到总数量");
    case ProgressOperation::CurrentToCompleted:
        return QStringLiteral("当前量到已完量");
    case ProgressOperation::TotalToCurrent:
        return QStringLiteral("总数量到当前量");
    }
    return QString();
}

bool ApplyProgressOperation(Project& project, ProgressOperation operation,
                            const QList<qint64>& selectedRows, Prompter& prompter)
{
    // Any answer but Yes returns false before the table is touched.
    if (prompter.ask(Prompter::Icon::Question, ProgressOperationTitle(operation),
                     question(int(selectedRows.size())),
                     Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return false;
    Table& summary = project.summary();
    // Any pending edit is posted first, before the cursor is moved over the target rows.
    summary.post();
    const Table::Bookmark remembered = summary.bookmark();
    const ProgressFields fields(summary);
    {
        ViewSuspension views(summary);
        Transaction transaction(project.database());
        for (qint64 row : targetRows(summary, selectedRows)) {
            // A row that can no longer be found is skipped without stopping the rest.
            if (summary.gotoBookmark(row))
                applyToCurrentRow(summary, fields, operation);
        }
        transaction.commit();
        project.markModified();
        // The row that was current is restored while views are still suspended; with no current
        // row, the cursor stays where the loop left it.
        if (remembered != Table::NoBookmark)
            summary.gotoBookmark(remembered);
    }
    return true;
}

void OpenSummaryTableOfMode(Project& project, bool progressMode)
{
    const QString name = progressMode ? QStringLiteral("gclhzbfs") : QStringLiteral("gclhz");
    Table& summary = project.summary();
    // Table names compare case-insensitively; the table is reopened only when another table, or
    // none, is open.
    if (summary.isOpen() && summary.tableName().compare(name, Qt::CaseInsensitive) == 0)
        return;
    summary.close();
    summary.open(project.database(), name);
}

ProgressModeSwitch SwitchProgressMode(Document& document, bool progressMode,
                                      const QString& categoryCode, Prompter& prompter,
                                      Progress& progress)
{
    Project& project = document.project();
    project.setOption(Option::isbfs, progressMode);
    OpenSummaryTableOfMode(project, progressMode);
    project.markModified();
    // Turning the mode off, or finding rows already there, switches without asking.
    if (!progressMode || !project.summary().isEmpty())
        return ProgressModeSwitch::Switched;
    const QString text = QStringLiteral(
        "当前汇总表(形象进度表)中没有任何数据,首先应该把该工程所有工程量的汇总数据作为总数量,"
        "作为以后分期完成数量的比较基数,也可以以后在工程量明细表中显示全部工程量的情况下自己点击"
        "汇总按钮生成。是否现在汇总形成总数量?");
    if (prompter.ask(Prompter::Icon::Information, QStringLiteral("形象进度管理"), text,
                     Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return ProgressModeSwitch::NotFilled;
    // The filter comes off so the summary covers every detail row; it stays off even when the
    // summary does not complete.
    project.detail().setFiltered(false);
    if (RunSummaryCommand(document, categoryCode, SummaryOrder::ByName, QString(), prompter,
                          progress) != SummaryResult::Completed)
        return ProgressModeSwitch::NotFilled;
    // This is set only after the summary completed.
    project.setParam(QStringLiteral("hzbbfscapstr"), QStringLiteral("工程量汇总表"));
    Table& summary = project.summary();
    ViewSuspension views(summary);
    Transaction transaction(project.database());
    // Runs inside one transaction, so every line's new total and zero current quantity are
    // committed at once.
    makeCurrentTheTotal(summary);
    transaction.commit();
    return ProgressModeSwitch::Filled;
}

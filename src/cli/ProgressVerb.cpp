// veltrano-cli progress: the progress-tracking mode ("形象进度管理") and the
// operations of the summary page, on the progress summary table.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/ProgressTracking.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

#include <optional>

namespace {

const QString kUsage =
    QStringLiteral("用法: veltrano-cli progress FILE on|off [--fill]\n"
                   "      veltrano-cli progress FILE total|complete|current [--rows 3,5-9]\n"
                   "      veltrano-cli progress FILE set --amount N [--rows 3,5-9]");

// The desktop's operations, by the word the command line uses for them.
std::optional<ProgressOperation> operationOf(const QString& word)
{
    if (word == QLatin1String("total"))
        return ProgressOperation::CurrentToTotal;
    if (word == QLatin1String("complete"))
        return ProgressOperation::CurrentToCompleted;
    if (word == QLatin1String("current"))
        return ProgressOperation::TotalToCurrent;
    return std::nullopt;
}

// Removes the option and its value from args, so the positional arguments left over can be
// counted. An absent option returns an empty string and leaves *missingValue alone. An option
// given last, with no value, sets *missingValue and stays in args. Only the first occurrence is
// taken, so a repeated option stays behind and fails the caller's size check.
QString takeOption(QStringList& args, const QString& name, bool* missingValue)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size()) {
        *missingValue = true;
        return QString();
    }
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

// "3,5-9": summary rows in their order, 1-based, as keys; a Failure names a bad one.
QList<qint64> summaryRows(const QString& spec, const Table& summary)
{
    QList<qint64> keys;
    // Empty parts are skipped, so "3,,5" reads as "3,5".
    for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool okFirst = false, okLast = true;
        // A part without '-' is one row: "5" gives first = last = 5. "5-9" covers rows 5 to 9.
        // "9-5" fails because last < first, and "-3" fails because its first half is empty.
        const int first = part.section(QLatin1Char('-'), 0, 0).trimmed().toInt(&okFirst);
        const int last = part.contains(QLatin1Char('-'))
                             ? part.section(QLatin1Char('-'), 1).trimmed().toInt(&okLast)
                             : first;
        if (!okFirst || !okLast || first < 1 || last < first)
            throw Failure(QStringLiteral("无效的行号: ") + part);
        if (last > summary.viewSize())
            throw Failure(
                QStringLiteral("行号 %1 超出范围(共 %2 条记录)").arg(last).arg(summary.viewSize()));
        // Row numbers count the table's current view: row n is viewRow(n - 1), and its rowid is
        // kept as the key. Overlapping parts such as "3,2-4" give row 3 twice.
        for (int row = first; row <= last; ++row)
            keys.append(summary.viewRow(row - 1).rowid);
    }
    // A spec made only of commas, such as ",", names no row.
    if (keys.isEmpty())
        throw Failure(QStringLiteral("没有指定行号"));
    return keys;
}

// Keys of every row in the current view, in view order. The set operation uses these when --rows
// is not given.
QList<qint64> allRows(const Table& summary)
{
    QList<qint64> keys;
    for (int row = 0; row < summary.viewSize(); ++row)
        keys.append(summary.viewRow(row).rowid);
    return keys;
}

void requireProgressMode(const Project& project)
{
    if (!project.option(Option::isbfs))
        throw Failure(QStringLiteral("工程不在形象进度管理模式，请先运行 veltrano-cli progress "
                                     "FILE on"));
}

// The current quantity typed into the rows' "当前量" cells, as one step.
void setCurrentQuantity(Document& document, const QList<qint64>& rows, double amount)
{
    Table& summary = document.project().summary();
    const int current = summary.field(SummaryColumn::Quantity);
    // The whole loop is one document step. A row whose bookmark can no longer be found is skipped
    // without a message.
    document.edit(QStringLiteral("修改记录"), [&] {
        for (qint64 row : rows) {
            if (!summary.gotoBookmark(row))
                continue;
            summary.edit();
            summary.setValue(current, amount);
            summary.post();
        }
    });
}

void switchMode(CliSession& session, Project& project, bool on, bool fill)
{
    // Asking for the mode the project is already in does nothing: no question is asked and --fill
    // is ignored.
    if (on == project.option(Option::isbfs))
        return;
    // Filling the empty progress table is the desktop's question; --fill answers it.
    session.prompter().setAnswer(fill ? Prompter::Answer::Yes : Prompter::Answer::No,
                                 QStringLiteral("（使用 --fill 现在汇总）"));
    SilentProgress progress;
    SwitchProgressMode(session.document(project), on, ActiveCategoryCode(0), session.prompter(),
                       progress);
}

} // namespace

int runProgress(const QStringList& args, CliIo& io)
{
    QStringList rest = args;
    bool missingValue = false;
    // Options are taken out first, so they may stand anywhere. What remains must be exactly FILE
    // and the word.
    const QString rowsSpec = takeOption(rest, QStringLiteral("--rows"), &missingValue);
    const QString amountText = takeOption(rest, QStringLiteral("--amount"), &missingValue);
    const bool fill = rest.removeAll(QStringLiteral("--fill")) > 0;
    if (missingValue || rest.size() != 2)
        return reportFailure(io, kUsage);
    const QString word = rest[1];
    const bool mode = word == QLatin1String("on") || word == QLatin1String("off");
    const std::optional<ProgressOperation> operation = operationOf(word);
    bool amountOk = false;
    // The amount is parsed whatever the word is, but it is checked only for "set". "set" with no
    // --amount, or with a value that is not a number, gets the usage text. --rows and --amount are
    // accepted with on and off but not used there.
    const double amount = amountText.toDouble(&amountOk);
    if (!mode && !operation && !(word == QLatin1String("set") && amountOk))
        return reportFailure(io, kUsage);
    CliSession session(io);
    Project* project = session.open(rest[0]);
    if (!project)
        return 1;
    try {
        if (mode) {
            switchMode(session, *project, word == QLatin1String("on"), fill);
        } else {
            requireProgressMode(*project);
            // Row numbers are resolved only after the mode check, against the summary's current
            // view. Without --rows, the operation gets an empty list, while set falls back to
            // every view row.
            const QList<qint64> rows =
                rowsSpec.isEmpty() ? QList<qint64>() : summaryRows(rowsSpec, project->summary());
            if (operation) {
                // The command is the user's confirmation of the desktop's question.
                session.prompter().setAnswer(Prompter::Answer::Yes);
                ApplyProgressOperation(*project, *operation, rows, session.prompter());
            } else {
                setCurrentQuantity(session.document(*project),
                                   rows.isEmpty() ? allRows(project->summary()) : rows, amount);
            }
            // Marked modified, so the save below writes the changed summary.
            project->markModified();
        }
    } catch (const Failure& failure) {
        // A failure returns before the save, so nothing of this run is written.
        return reportFailure(io, failure.message());
    }
    return session.save(*project) ? 0 : 1;
}

// Commands that summarise a project and build its distribution list.
#include "cli/CliSession.h"
#include "cli/FilterOptions.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/Distribution.h"
#include "core/calc/Summary.h"
#include "core/storage/Project.h"

#include <optional>

namespace {

// The flags after FILE: each known flag, with its value when it takes one.
struct Flags
{
    QString categoryCode = ActiveCategoryCode(0);
    bool tableOrder = false;
    bool unsorted = false;
    // Set only by --by. It stays empty when --by is not given.
    std::optional<QString> by;
};

// Reads the flags a command accepts; an error text when one is unknown or incomplete.
std::optional<QString> readFlags(const QStringList& args, const QStringList& accepted, Flags& flags)
{
    // Index 0 is FILE. Flags outside `accepted` are refused, and --table-order and --unsorted take
    // no value. Any other accepted flag needs the next argument: --category fills categoryCode,
    // and every other flag fills `by`. A repeated flag keeps its last value.
    for (int i = 1; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (!accepted.contains(flag))
            return QStringLiteral("未知的选项: ") + flag;
        if (flag == QLatin1String("--table-order")) {
            flags.tableOrder = true;
        } else if (flag == QLatin1String("--unsorted")) {
            flags.unsorted = true;
        } else if (i + 1 >= args.size()) {
            return QStringLiteral("选项缺少值: ") + flag;
        } else if (flag == QLatin1String("--category")) {
            flags.categoryCode = args[++i];
        } else {
            flags.by = args[++i];
        }
    }
    return std::nullopt;
}

// Opens FILE, runs `command` on it and saves what it wrote, also after a stop.
int runOnProject(CliIo& io, const QString& path,
                 const std::function<bool(Project&, CliSession&)>& command)
{
    CliSession session(io);
    Project* project = session.open(path);
    if (!project)
        return 1;
    bool completed = false;
    try {
        // A Failure is reported and counts as not completed. Whatever the command changed before
        // it is still saved below.
        completed = command(*project, session);
    } catch (const Failure& failure) {
        reportFailure(io, failure.message());
    }
    // A project the command left unmodified is discarded instead of saved. The exit status then
    // depends only on completion.
    if (!project->isModified()) {
        session.workspace().discardProject(*project);
        return completed ? 0 : 1;
    }
    // A modified project is saved even after a stop or failure. Status 0 needs both a completed
    // command and a successful save.
    return session.save(*project) && completed ? 0 : 1;
}

} // namespace

int runSummary(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral(
            "用法: veltrano-cli summary FILE [--table-order] [--category 空调风管|防排烟风管] ") +
        FilterOptions::usage();
    QStringList rest = args;
    FilterOptions filter;
    // Filter options are removed before readFlags runs, so it sees only FILE and the command's own
    // flags.
    if (const auto error = filter.take(rest))
        return reportFailure(io, *error);
    Flags flags;
    if (rest.isEmpty())
        return reportFailure(io, usage);
    if (const auto error =
            readFlags(rest, {QStringLiteral("--table-order"), QStringLiteral("--category")}, flags))
        return reportFailure(io, *error);
    return runOnProject(io, rest.first(), [&](Project& project, CliSession& session) {
        SilentProgress progress;
        const SummaryOrder order = flags.tableOrder ? SummaryOrder::AsTable : SummaryOrder::ByName;
        // The filter is applied to the detail table before summarising. Its description, empty
        // when there is no filter, goes to the summary command.
        const QString description = filter.apply(project, session.prompter());
        return RunSummaryCommand(session.document(project), flags.categoryCode, order, description,
                                 session.prompter(), progress) == SummaryResult::Completed;
    });
}

int runDistribution(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral("用法: veltrano-cli distribution FILE --by location|system [--unsorted] "
                       "[--category 空调风管|防排烟风管] ") +
        FilterOptions::usage();
    QStringList rest = args;
    FilterOptions filter;
    if (const auto error = filter.take(rest))
        return reportFailure(io, *error);
    Flags flags;
    if (rest.isEmpty())
        return reportFailure(io, usage);
    if (const auto error = readFlags(
            rest,
            {QStringLiteral("--by"), QStringLiteral("--unsorted"), QStringLiteral("--category")},
            flags))
        return reportFailure(io, *error);
    // An absent --by compares unequal to both words, so --by is required and must be location or
    // system.
    if (flags.by != QLatin1String("location") && flags.by != QLatin1String("system"))
        return reportFailure(io, usage);
    const DistributionGrouping grouping = flags.by == QLatin1String("location")
                                              ? DistributionGrouping::Location
                                              : DistributionGrouping::System;
    return runOnProject(io, rest.first(), [&](Project& project, CliSession& session) {
        SilentProgress progress;
        // The list counts every row, as in the program; the filter is the view
        // a stopped column pass replaces with its group.
        filter.apply(project, session.prompter());
        // Groups are sorted unless --unsorted was given.
        return GenerateDistributionList(session.document(project), flags.categoryCode, grouping,
                                        !flags.unsorted, session.prompter(),
                                        progress) == DistributionResult::Completed;
    });
}

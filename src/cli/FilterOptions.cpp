/*
 * Filter flags are taken out of a command's arguments into a DetailFilter, the other arguments
 * left in order, and later applied to a project's detail table. take has to run first, since it
 * alone sets the flag that isSet and apply test. openFilteredTable opens a file through a
 * CliSession, finds the named table, refuses a filter on any table but the detail table, and then
 * applies the filter.
 */
#include "cli/FilterOptions.h"

#include "cli/CliSession.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"

QString FilterOptions::usage()
{
    return QStringLiteral("[--location V] [--system V] [--name V] [--remark V] [--op1 and|or] "
                          "[--op2 and|or] [--reverse]");
}

// Values of --location, --system, --name and --remark add to their lists, --op1 and --op2 take and
// or or, and --reverse has no value. For example "f --name a --op1 or t" leaves "f t", names ["a"]
// and the first operator Or.
std::optional<QString> FilterOptions::take(QStringList& args)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        QStringList* list = nullptr;
        if (flag == QLatin1String("--location"))
            list = &m_filter.locations;
        else if (flag == QLatin1String("--system"))
            list = &m_filter.systems;
        else if (flag == QLatin1String("--name"))
            list = &m_filter.names;
        else if (flag == QLatin1String("--remark"))
            list = &m_filter.remarks;
        const bool isOperator = flag == QLatin1String("--op1") || flag == QLatin1String("--op2");
        if (flag == QLatin1String("--reverse")) {
            m_filter.reverse = true;
            m_set = true;
            continue;
        }
        // Arguments that are not filter flags are kept, in their order, for the command.
        if (!list && !isOperator) {
            rest.append(flag);
            continue;
        }
        // A flag with no value after it returns the error before args is replaced, so args stays
        // unchanged.
        if (i + 1 >= args.size())
            return QStringLiteral("选项缺少值: ") + flag;
        // The next argument is taken as the value even when it begins with "--".
        const QString value = args[++i];
        m_set = true;
        if (list) {
            list->append(value);
            continue;
        }
        if (value != QLatin1String("and") && value != QLatin1String("or"))
            return QStringLiteral("%1 只能是 and 或 or: %2").arg(flag, value);
        m_filter.operators[flag == QLatin1String("--op1") ? 0 : 1] =
            value == QLatin1String("and") ? DetailFilter::Operator::And
                                          : DetailFilter::Operator::Or;
    }
    // Any --remark turns on remarkOnly.
    m_filter.remarkOnly = !m_filter.remarks.isEmpty();
    args = rest;
    return std::nullopt;
}

// Applies no filter unless take found a filter flag; returns the filter's text, or an empty one.
QString FilterOptions::apply(Project& project, Prompter& prompter) const
{
    if (!m_set)
        return QString();
    return m_filter.apply(project.detail(), prompter).value_or(QString());
}

// Opens FILE's table TABLE, the filter options applied to the detail table.
// The summary table of the other mode is named with the one in use.
static QString missingTableText(const Project& project, const QString& tableName)
{
    // The isbfs option tells which summary table this project uses.
    const bool progressMode = project.option(Option::isbfs);
    auto summaryTableName = [](bool progress) {
        return progress ? QStringLiteral("gclhzbfs") : QStringLiteral("gclhz");
    };
    // Only the summary name of the mode not in use gets the hint, compared without case: in
    // progress mode, "GCLHZ" is answered with gclhzbfs and the progress command.
    if (tableName.compare(summaryTableName(!progressMode), Qt::CaseInsensitive) != 0)
        return QStringLiteral("找不到表 ") + tableName;
    return (progressMode ? QStringLiteral("工程处于形象进度管理模式，汇总表是 ")
                         : QStringLiteral("工程不在形象进度管理模式，汇总表是 ")) +
           summaryTableName(progressMode) +
           QStringLiteral("（用 veltrano-cli progress FILE on|off 切换）");
}

Table* openFilteredTable(CliSession& session, const QString& path, const QString& tableName,
                         const FilterOptions& filter)
{
    Project* project = session.open(path);
    if (!project)
        return nullptr;
    Table* table = project->tableByName(tableName);
    if (!table) {
        reportFailure(session.io(), missingTableText(*project, tableName));
        return nullptr;
    }
    // Compared by pointer with the detail table, so a filter given for any other table stops the
    // run.
    if (filter.isSet() && table != &project->detail()) {
        reportFailure(session.io(), QStringLiteral("筛选只作用于工程量明细表 tpgcl"));
        return nullptr;
    }
    // Applied only after both checks pass, so a refused run never filters the detail table.
    filter.apply(*project, session.prompter());
    return table;
}

// Draws a quantity chart of a project into a PNG, SVG or PDF file, without a screen.
#include "charts/ChartFigure.h"
#include "cli/CliSession.h"
#include "cli/FilterOptions.h"
#include "cli/Verbs.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/ChartData.h"
#include "core/reports/PrintSettings.h"
#include "core/storage/Project.h"

#include <QFileInfo>

namespace {

// Defaults when no flag is given: the area field and the category code that ActiveCategoryCode(0)
// returns.
struct ChartFlags
{
    ChartField field = ChartField::Area;
    QString categoryCode = ActiveCategoryCode(0);
};

// Reads --field and --category; an error text when a flag is unknown or incomplete.
std::optional<QString> readChartFlags(const QStringList& args, ChartFlags& flags)
{
    // Each flag takes the next argument as its value, so the loop moves i past it; for "--field
    // weight --category X" it sets weight, then X. A repeated flag keeps its last value.
    for (int i = 0; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (flag != QLatin1String("--field") && flag != QLatin1String("--category"))
            return QStringLiteral("未知的选项: ") + flag;
        if (i + 1 >= args.size())
            return QStringLiteral("选项缺少值: ") + flag;
        const QString& value = args[++i];
        // The category text is taken as given; only the field name is checked.
        if (flag == QLatin1String("--category")) {
            flags.categoryCode = value;
            continue;
        }
        const std::optional<ChartField> field = chartFieldNamed(value);
        if (!field)
            return QStringLiteral("--field 只能是 area、insulation 或 weight: ") + value;
        flags.field = *field;
    }
    return std::nullopt;
}

} // namespace

int runChart(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral("用法: veltrano-cli chart FILE thickness|location|system|name|progress "
                       "OUT.png|OUT.svg|OUT.pdf [--field area|insulation|weight] "
                       "[--category 空调风管|防排烟风管] ") +
        FilterOptions::usage();
    // The filter flags are read from this copy first, so the positional FILE, KIND and OUT are
    // looked up in what remains.
    QStringList rest = args;
    FilterOptions filter;
    if (const auto error = filter.take(rest))
        return reportFailure(io, *error);
    // FILE, KIND and OUT are required; anything after them must be --field or --category pairs.
    if (rest.size() < 3)
        return reportFailure(io, usage);
    // Every argument is checked before the project is opened, so a usage error never opens the
    // file.
    const std::optional<ChartKind> kind = chartKindNamed(rest[1]);
    if (!kind)
        return reportFailure(io, usage);
    ChartFlags flags;
    if (const auto error = readChartFlags(rest.mid(3), flags))
        return reportFailure(io, *error);
    // The output path is resolved against the current directory before the session opens the
    // project.
    const QString output = QFileInfo(rest[2]).absoluteFilePath();
    CliSession session(io);
    Project* project = session.open(rest[0]);
    if (!project)
        return 1;
    int status = 0;
    // When the output is refused, status becomes 1 but the project is still discarded below.
    if (!session.refusesOutput(output)) {
        const QString description = filter.apply(*project, session.prompter());
        const ChartData data =
            BuildChart(*project, flags.categoryCode, *kind, flags.field, description);
        QString error;
        // On success, stdout gets the number of bars; an empty chart is still written, and its
        // hint goes to the prompter.
        if (!ChartFigure::write(data, PrintSettings::fromProject(*project), output, &error))
            status = reportFailure(io, error);
        else if (data.isEmpty())
            session.prompter().inform(QStringLiteral("图表"), data.hint);
        else
            io.out << data.bars.size() << '\n';
    } else {
        status = 1;
    }
    session.workspace().discardProject(*project);
    return status;
}

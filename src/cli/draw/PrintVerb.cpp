// Prints a report of a project to a PDF file, without a screen.
#include "charts/ChartFigure.h"
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/reports/ReportLayout.h"
#include "core/storage/Project.h"
#include "print/ReportRenderer.h"

#include <QFileInfo>

// Expects FILE, a report name and OUT.pdf; on success it prints the number of pages written.
int runPrint(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral("用法: veltrano-cli print FILE detail|summary|bill|distribution OUT.pdf");
    if (args.size() != 3)
        return reportFailure(io, usage);
    const QString& report = args[1];
    // The project is opened for reading only, unlike chart.
    CliSession session(io, CliSession::Access::Read);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    // The output is checked before the report name, so an unknown name is reported only after
    // opening, as a thrown usage Failure.
    if (session.refusesOutput(args[2])) {
        session.workspace().discardProject(*project);
        return 1;
    }
    int status = 0;
    try {
        ReportKind kind;
        if (report == QLatin1String("detail"))
            kind = ReportKind::Detail;
        else if (report == QLatin1String("summary"))
            kind = summaryReportKind(*project);
        else if (report == QLatin1String("bill"))
            kind = ReportKind::Bill;
        else if (report == QLatin1String("distribution"))
            kind = ReportKind::Distribution;
        else
            throw Failure(usage);
        ReportLayout layout = ReportLayout::forProject(kind, *project);
        // The summary ends with the thickness chart where the print settings say so.
        ReportRenderer::TrailingPage chart;
        if (report == QLatin1String("summary"))
            chart = ChartFigure::summaryChartPage(*project, ActiveCategoryCode(0));
        // The layout is told about the trailing chart page, and the printed count adds it: 4
        // layout pages plus a chart gives 5.
        layout.setPagesAfter(chart ? 1 : 0);
        const int pages = layout.pageCount() + (chart ? 1 : 0);
        QString error;
        if (!ReportRenderer::writePdf(layout, QFileInfo(args[2]).absoluteFilePath(), &error, {},
                                      std::move(chart)))
            throw Failure(error);
        io.out << pages << '\n';
    } catch (const Failure& failure) {
        // Failures from the name check, the layout and writePdf all end here with reportFailure's
        // status.
        status = reportFailure(io, failure.message());
    }
    // Reached on every path after a successful open.
    session.workspace().discardProject(*project);
    return status;
}

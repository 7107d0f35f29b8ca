// Prints a report of a project to a PDF file, without a screen.
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/Failure.h"
#include "core/reports/ReportLayout.h"
#include "core/storage/Project.h"
#include "print/ReportRenderer.h"

#include <QFileInfo>

// Arguments are FILE, a report word and OUT.pdf. The project is opened for reading only and is
// discarded on every path after a successful open; it is never saved.
int runPrint(const QStringList& args, CliIo& io)
{
    const QString usage =
        QStringLiteral("用法: veltrano-cli print FILE detail|summary|bill|distribution OUT.pdf");
    if (args.size() != 3)
        return reportFailure(io, usage);
    const QString& report = args[1];
    CliSession session(io, CliSession::Access::Read);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    if (session.refusesOutput(args[2])) {
        session.workspace().discardProject(*project);
        return 1;
    }
    int status = 0;
    try {
        // An unknown report word is thrown as a Failure carrying the usage text. It then goes
        // through the same report-and-discard path as a rendering error.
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
        const ReportLayout layout = ReportLayout::forProject(kind, *project);
        QString error;
        // The output path is made absolute before it is handed to the renderer.
        if (!ReportRenderer::writePdf(layout, QFileInfo(args[2]).absoluteFilePath(), &error))
            throw Failure(error);
        // The page count goes to stdout only after the PDF was written.
        io.out << layout.pageCount() << '\n';
    } catch (const Failure& failure) {
        status = reportFailure(io, failure.message());
    }
    session.workspace().discardProject(*project);
    return status;
}

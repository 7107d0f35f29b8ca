// Shows the print preview of one report of a project file, for looking at it
// (screenshots under Xvfb):  show_report_preview FILE detail|summary|bill|distribution
#include "core/calc/QuantityEvaluation.h"
#include "core/reports/ReportLayout.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/print/ReportPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    QTemporaryDir work;
    MessageBoxPrompter prompter;
    Workspace workspace(QFileInfo(args[0]).absolutePath(), work.path(), prompter);
    if (!workspace.prepareWorkFolder())
        return 1;
    installQuantityEvaluator(workspace);
    Project* project = workspace.openProjectFile(QFileInfo(args[1]).absoluteFilePath());
    if (!project)
        return 1;
    const QString name = args[2];
    const ReportKind kind = name == QLatin1String("detail")         ? ReportKind::Detail
                            : name == QLatin1String("bill")         ? ReportKind::Bill
                            : name == QLatin1String("distribution") ? ReportKind::Distribution
                                                                    : summaryReportKind(*project);
    ReportPreview::show(nullptr, *project, kind);
    workspace.discardProject(*project);
    return 0;
}

// Shows a project window on its page 工程量图表, for looking at it (screenshots
// under Xvfb):  show_chart_page FILE thickness|location|system|name|progress
// [area|insulation|weight]
#include "core/calc/ChartData.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/charts/ChartPage.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/project/ProjectWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // FILE and the kind are required. The field defaults to area, and an unknown kind or field
    // exits with 2 before anything is opened.
    if (args.size() < 3)
        return 2;
    const std::optional<ChartKind> kind = chartKindNamed(args[2]);
    const std::optional<ChartField> field =
        chartFieldNamed(args.size() > 3 ? args[3] : QStringLiteral("area"));
    if (!kind || !field)
        return 2;
    QTemporaryDir work;
    MessageBoxPrompter prompter;
    // The executable's folder is the workspace base, and a temporary folder is its work folder.
    Workspace workspace(QFileInfo(args[0]).absolutePath(), work.path(), prompter);
    if (!workspace.prepareWorkFolder())
        return 1;
    installQuantityEvaluator(workspace);
    // A relative FILE is resolved against the current folder.
    Project* project = workspace.openProjectFile(QFileInfo(args[1]).absoluteFilePath());
    if (!project)
        return 1;
    ProjectWindow window(*project, workspace, prompter);
    window.resize(1400, 900);
    window.show();
    window.pages()->setCurrentIndex(ProjectWindow::ChartPage);
    window.chartPage()->setKind(*kind);
    window.chartPage()->setField(*field);
    const int status = app.exec();
    // Once the window is closed, the opened project is discarded instead of saved.
    workspace.discardProject(*project);
    return status;
}

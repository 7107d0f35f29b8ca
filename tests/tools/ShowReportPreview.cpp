// Shows the print preview of one report of a project file, for looking at it
// (screenshots under Xvfb):  show_report_preview FILE detail|summary|bill|distribution
#include "core/calc/QuantityEvaluation.h"
#include "core/reports/ReportLayout.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/common/MessageBoxPrompter.h"
#include "gui/print/ReportPreview.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly FILE and a report name are required; otherwise the run exits with 2.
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
    // A name matching none of the three falls back to summaryReportKind and then goes through the
    // plain show path below; the name summary takes the showSummary branch instead.
    const ReportKind kind = name == QLatin1String("detail")         ? ReportKind::Detail
                            : name == QLatin1String("bill")         ? ReportKind::Bill
                            : name == QLatin1String("distribution") ? ReportKind::Distribution
                                                                    : summaryReportKind(*project);
    // All pages side by side, so that a chart after the summary shows too.
    QTimer::singleShot(1000, [] {
        // Fires one second later, inside the preview's modal loop; if no modal preview is up, it
        // does nothing.
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* pages = modal->findChild<QPrintPreviewWidget*>())
                pages->setViewMode(QPrintPreviewWidget::AllPagesView);
    });
    if (name == QLatin1String("summary")) {
        // The summary is previewed through a Document made on the stack just for this call.
        Document document(*project);
        ReportPreview::showSummary(nullptr, document);
    } else {
        ReportPreview::show(nullptr, *project, kind);
    }
    // After the preview closes, the project is discarded instead of saved, and the run exits with
    // 0.
    workspace.discardProject(*project);
    return 0;
}

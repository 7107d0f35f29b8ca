/*
 * Connects print actions, found by their short object names, to commands on the active project
 * window. A trigger does nothing when there is no window or the window has no project.
 * editSettings follows the same read, edit and store-on-acceptance steps as the one in
 * PrintActions.
 */
#include "gui/print/PrintCommands.h"

#include "core/storage/Project.h"
#include "gui/common/ActionRegistry.h"
#include "gui/print/PrintSettingsDialog.h"
#include "gui/print/ReportPreview.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/DistributionPage.h"

#include <QAction>

void PrintCommands::connectTo(const ActionRegistry& menus, QWidget* frame,
                              std::function<ProjectWindow*()> activeWindow)
{
    auto on = [&](const char* name, std::function<void(ProjectWindow&)> command) {
        QObject::connect(menus.action(QLatin1String(name)), &QAction::triggered, frame,
                         [activeWindow, command] {
                             ProjectWindow* window = activeWindow();
                             if (window && window->project())
                                 command(*window);
                         });
    };
    on("M1",
       [frame](ProjectWindow& w) { ReportPreview::show(frame, *w.project(), ReportKind::Detail); });
    // The kind comes from summaryReportKind, and no trailing chart page is passed here.
    on("N8", [frame](ProjectWindow& w) {
        ReportPreview::show(frame, *w.project(), summaryReportKind(*w.project()));
    });
    on("N6",
       [frame](ProjectWindow& w) { ReportPreview::show(frame, *w.project(), ReportKind::Bill); });
    // The distribution preview is left to the window's own distribution page.
    on("Y1", [](ProjectWindow& w) { w.distributionPage()->preview(); });
    on("menprnset", [frame](ProjectWindow& w) { editSettings(frame, *w.project()); });
}

// Stores only on acceptance, with the dialog's values laid over the settings just read from the
// project.
void PrintCommands::editSettings(QWidget* parent, Project& project)
{
    const PrintSettings current = PrintSettings::fromProject(project);
    PrintSettingsDialog dialog(parent);
    dialog.setSettings(current);
    if (dialog.exec() == QDialog::Accepted)
        dialog.settings(current).storeIn(project);
}

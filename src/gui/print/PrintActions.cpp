/*
 * Connects the print menu actions to the active document's project. They cover the detail and bill
 * previews, the summary preview with its chart page, the distribution preview through the caller's
 * callback, and the print settings dialog. Every trigger does nothing when activeDocument returns
 * null.
 */
#include "gui/print/PrintActions.h"

#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/common/ActionRegistry.h"
#include "gui/print/PrintSettingsDialog.h"
#include "gui/print/ReportPreview.h"

#include <QAction>

void PrintActions::connectTo(const ActionRegistry& menus, QWidget* frame,
                             std::function<Document*()> activeDocument,
                             std::function<void()> previewDistribution)
{
    auto on = [&](const QString& name, std::function<void(Project&)> command) {
        QObject::connect(menus.action(name), &QAction::triggered, frame, [activeDocument, command] {
            if (Document* document = activeDocument())
                command(document->project());
        });
    };
    on(ActionId::PrintDetail,
       [frame](Project& p) { ReportPreview::show(frame, p, ReportKind::Detail); });
    // Connected on its own because showSummary needs the whole Document, not only its Project.
    QObject::connect(menus.action(ActionId::PrintSummary), &QAction::triggered, frame,
                     [activeDocument, frame] {
                         if (Document* document = activeDocument())
                             ReportPreview::showSummary(frame, *document);
                     });
    on(ActionId::PrintBill,
       [frame](Project& p) { ReportPreview::show(frame, p, ReportKind::Bill); });
    // The project is ignored here; the callback alone decides what is previewed.
    on(ActionId::PrintDistribution, [previewDistribution](Project&) { previewDistribution(); });
    on(ActionId::PrintSetup, [frame](Project& p) { editSettings(frame, p); });
}

// Reads the settings from the project and lets the dialog edit them. On acceptance it stores the
// dialog's values laid over the values read, so fields the dialog does not show keep theirs.
// Cancel stores nothing.
void PrintActions::editSettings(QWidget* parent, Project& project)
{
    const PrintSettings current = PrintSettings::fromProject(project);
    PrintSettingsDialog dialog(parent);
    dialog.setSettings(current);
    if (dialog.exec() == QDialog::Accepted)
        dialog.settings(current).storeIn(project);
}

/*
 * Connects the three password menu actions to commands on the active document's project. Each
 * trigger asks activeDocument for the document and does nothing when there is none. Otherwise it
 * runs the command, shows any Failure's message through the prompter, and then calls changed
 * whether or not the command failed. Every connection holds the prompter by reference, so the
 * prompter must outlive the frame's actions.
 */
#include "gui/passwords/PasswordActions.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/storage/Document.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/common/ActionRegistry.h"

#include <QAction>

void PasswordActions::connectTo(const ActionRegistry& menus, QObject* frame, Prompter& prompter,
                                std::function<Document*()> activeDocument,
                                std::function<void()> changed)
{
    // This outer lambda captures by reference and is only called while connectTo runs; the
    // connected lambda copies the functions it needs.
    auto on = [&](const QString& name, std::function<void(Project&)> command) {
        QObject::connect(menus.action(name), &QAction::triggered, frame,
                         [activeDocument, command, changed, &prompter] {
                             Document* document = activeDocument();
                             if (!document)
                                 return;
                             try {
                                 command(document->project());
                             } catch (const Failure& failure) {
                                 prompter.error(QString(), failure.message());
                             }
                             // Reached after a caught Failure as well, but never when there is no
                             // active document.
                             changed();
                         });
    };
    using DocumentPasswords::Kind;
    on(ActionId::OpenPassword,
       [&prompter](Project& p) { DocumentPasswords::change(p, Kind::Open, prompter); });
    on(ActionId::ProtectPassword,
       [&prompter](Project& p) { DocumentPasswords::change(p, Kind::Protection, prompter); });
    on(ActionId::CancelProtection,
       [&prompter](Project& p) { DocumentPasswords::cancelProtection(p, prompter); });
}

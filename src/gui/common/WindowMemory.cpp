/*
 * An application-wide event filter that keeps the geometry of named top-level dialogs through
 * AppSettings. install creates a single filter owned by qApp, so the Show and Hide events of every
 * object pass through eventFilter. Dialogs that isRemembered accepts are restored on their first
 * show and saved on each hide.
 */
#include "gui/common/WindowMemory.h"

#include "gui/common/AppSettings.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// A dynamic property set on a dialog once its geometry has been restored, so that later shows in
// the same run keep the place the user moved it to.
const char* const kRestored = "veltranoGeometryRestored";

bool isRemembered(QObject* object)
{
    auto* dialog = qobject_cast<QDialog*>(object);
    // Only real top-level QDialogs with an object name qualify; unnamed dialogs and the three
    // listed dialog kinds are passed over.
    return dialog && dialog->isWindow() && !dialog->objectName().isEmpty() &&
           !qobject_cast<QMessageBox*>(dialog) && !qobject_cast<QFileDialog*>(dialog) &&
           !qobject_cast<QProgressDialog*>(dialog);
}

} // namespace

WindowMemory::WindowMemory(QObject* parent) : QObject(parent) {}

void WindowMemory::install()
{
    // The static pointer makes every call after the first do nothing, so the filter is never
    // installed twice.
    static WindowMemory* memory = nullptr;
    if (memory)
        return;
    memory = new WindowMemory(qApp);
    qApp->installEventFilter(memory);
}

bool WindowMemory::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !isRemembered(watched))
        return false;
    auto* dialog = static_cast<QDialog*>(watched);
    if (event->type() == QEvent::Hide) {
        AppSettings::saveGeometry(*dialog);
    } else if (!dialog->property(kRestored).toBool()) {
        dialog->setProperty(kRestored, true);
        AppSettings::restoreGeometry(*dialog);
    }
    // Always false: the dialog still gets its Show or Hide event as usual.
    return false;
}

/*
 * Marks the window's document busy between engage and release, then emits stateChanged on release
 * so the command states update; the destructor releases a lock left engaged.
 */
#include "gui/summary/PassLock.h"

#include "core/editing/Document.h"
#include "gui/project/ProjectWindow.h"

PassLock::PassLock(ProjectWindow& window) : m_window(window) {}

PassLock::~PassLock()
{
    if (m_engaged)
        release();
}

void PassLock::engage()
{
    m_engaged = true;
    if (Document* document = m_window.document())
        document->setBusy(true);
}

void PassLock::release()
{
    m_engaged = false;
    if (Document* document = m_window.document())
        document->setBusy(false);
    emit m_window.stateChanged();
}

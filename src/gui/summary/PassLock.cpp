#include "gui/summary/PassLock.h"

#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"

#include <QAction>
#include <QMenu>

PassLock::PassLock(ProjectWindow& window) : m_window(window) {}

PassLock::~PassLock()
{
    if (m_engaged)
        release();
}

void PassLock::engage()
{
    m_engaged = true;
    m_panel = m_window.detailGrid();
    m_menus = {m_window.menus().calcMenu()->menuAction(),
               m_window.menus().editMenu()->menuAction()};
    // The frame's menus, when the window sits in the frame.
    for (const char* name : {"menfile", "mensetup"}) {
        if (auto* menu = m_window.window()->findChild<QMenu*>(QLatin1String(name)))
            m_menus.append(menu->menuAction());
    }
    for (const QPointer<QAction>& action : std::as_const(m_menus)) {
        if (action)
            action->setEnabled(false);
    }
    if (m_panel)
        m_panel->setEnabled(false);
}

void PassLock::release()
{
    m_engaged = false;
    for (const QPointer<QAction>& action : std::as_const(m_menus)) {
        if (action)
            action->setEnabled(true);
    }
    if (m_panel)
        m_panel->setEnabled(true);
    emit m_window.stateChanged();
}

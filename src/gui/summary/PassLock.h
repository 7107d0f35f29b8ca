#pragma once

#include <QList>
#include <QPointer>

class ProjectWindow;
class QAction;
class QWidget;

// Keeps the user out of other commands while a long pass lets input through
// its progress window: the project window's 计算 and 编辑 menus, the frame's
// 工程 and 设置 and the detail panel are disabled until release.
class PassLock
{
public:
    explicit PassLock(ProjectWindow& window);
    ~PassLock();
    PassLock(const PassLock&) = delete;
    PassLock& operator=(const PassLock&) = delete;

    // Disables the commands; may be called again after the menus were updated.
    void engage();
    // Enables them again and lets the window recompute its command states.
    void release();
    bool isEngaged() const { return m_engaged; }

private:
    ProjectWindow& m_window;
    QList<QPointer<QAction>> m_menus;
    QPointer<QWidget> m_panel;
    bool m_engaged = false;
};

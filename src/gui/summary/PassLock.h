#pragma once

class ProjectWindow;

// Keeps the user out of other commands while a long pass lets input through
// its progress window: the project's document is marked busy, and the command
// states then disable the window's 计算 and 编辑 menus, the frame's 工程 and
// 设置 and the detail grid until release.
class PassLock
{
public:
    explicit PassLock(ProjectWindow& window);
    ~PassLock();
    PassLock(const PassLock&) = delete;
    PassLock& operator=(const PassLock&) = delete;

    void engage();
    void release();
    bool isEngaged() const { return m_engaged; }

private:
    ProjectWindow& m_window;
    bool m_engaged = false;
};

#pragma once

#include "gui/common/ActionRegistry.h"

class QMenu;
class QWidget;

// The commands of a project window: the menus 编辑 and 计算 that merge into
// the frame's menu bar while the window is active, and the grid's context menu.
class ProjectMenus : public ActionRegistry
{
public:
    explicit ProjectMenus(QWidget* window);

    QMenu* editMenu() const { return m_edit; }
    QMenu* calcMenu() const { return m_calc; }
    QMenu* contextMenu() const { return m_context; }

    // The colour codes of the entries of 颜色, in menu order (0 is 自动).
    static QList<QPair<QString, int>> colourEntries();

private:
    void buildEditMenu();
    void buildHiddenEditEntries();
    void buildCalcMenu();
    void buildContextMenu();

    QMenu* m_edit = nullptr;
    QMenu* m_calc = nullptr;
    QMenu* m_context = nullptr;
};

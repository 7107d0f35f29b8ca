/*
 * Builds every command of a project window through ActionRegistry. These are the 编辑 and 计算 menus,
 * entries registered under 编辑 but kept out of sight, and the grid's context menu. Each action is
 * registered under an ActionId name, and the window later looks it up by that name to connect it
 * and to set its enabled state. The registry is handed Qt::WidgetWithChildrenShortcut along with
 * the window.
 */
#include "gui/project/ProjectMenus.h"

#include "gui/common/ActionIds.h"

#include <QMenu>
#include <QWidget>

ProjectMenus::ProjectMenus(QWidget* window) : ActionRegistry(window, Qt::WidgetWithChildrenShortcut)
{
    // buildHiddenEditEntries appends to m_edit, so buildEditMenu must run before it.
    buildEditMenu();
    buildHiddenEditEntries();
    buildCalcMenu();
    buildContextMenu();
}

// A new list is built on each call. Both this menu builder and the window's colour connections
// walk it, so each colour action is created and connected from the same pairs. The codes are
// passed through unchanged to the window's setRowColour.
QList<QPair<QString, int>> ProjectMenus::colourEntries()
{
    return {{QStringLiteral("紫红"), 11}, {QStringLiteral("橙"), 12}, {QStringLiteral("黄"), 13},
            {QStringLiteral("亮绿"), 14}, {QStringLiteral("青"), 15}, {QStringLiteral("蓝"), 16},
            {QStringLiteral("紫"), 17},   {QStringLiteral("自动"), 0}};
}

void ProjectMenus::buildEditMenu()
{
    // A null parent menu makes this a menu of its own rather than a submenu. m_edit keeps it for
    // the hidden entries and for the window's enable and disable of the whole menu.
    m_edit = addMenu(nullptr, ActionId::EditMenu, QStringLiteral("编辑(&E)"));
    add(m_edit, ActionId::Undo, QStringLiteral("撤销(&U)"), QKeySequence(QStringLiteral("Ctrl+Z")));
    add(m_edit, ActionId::Redo, QStringLiteral("重做(&R)"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    addSeparator(m_edit);
    add(m_edit, ActionId::Copy, QStringLiteral("复制(&C)"));
    add(m_edit, ActionId::Cut, QStringLiteral("剪切(&J)"));
    add(m_edit, ActionId::Paste, QStringLiteral("粘贴(&P)"));
    QMenu* select = addMenu(m_edit, ActionId::SelectMenu, QStringLiteral("选择记录"));
    add(select, ActionId::SelectAll, QStringLiteral("全部选择"),
        QKeySequence(QStringLiteral("Ctrl+A")));
    add(select, ActionId::InvertSelection, QStringLiteral("反向选择"),
        QKeySequence(QStringLiteral("Ctrl+I")));
    QMenu* del = addMenu(m_edit, ActionId::DeleteMenu, QStringLiteral("删除(&D)"));
    add(del, ActionId::DeleteRows, QStringLiteral("删除记录..."));
    add(del, ActionId::DeleteCodes, QStringLiteral("删除代号..."));
    add(del, ActionId::DeleteQuotaNumbers, QStringLiteral("删除定额号..."));
    addSeparator(m_edit);
    add(m_edit, ActionId::AddRecords, QStringLiteral("增加记录(&A)..."),
        QKeySequence(QStringLiteral("Ctrl+J")));
    add(m_edit, ActionId::EditRecord, QStringLiteral("编辑记录(&E)..."),
        QKeySequence(QStringLiteral("Ctrl+E")));
    QMenu* colour = addMenu(m_edit, ActionId::ColourMenu, QStringLiteral("颜色(&O)"));
    // ActionId::colourEntry turns each code into the action's name. The window finds the same
    // action again by calling it with the same code.
    for (const auto& [text, code] : colourEntries())
        add(colour, ActionId::colourEntry(code), text);
    addSeparator(m_edit);
    add(m_edit, ActionId::BatchEdit, QStringLiteral("批量修改(&B)..."));
    add(m_edit, ActionId::QuantityFactor, QStringLiteral("工程量倍数(&S)..."));
    add(m_edit, ActionId::ChooseCategory, QStringLiteral("选定类别..."));
    // QKeySequence::Find uses the platform's standard find key instead of a fixed combination.
    add(m_edit, ActionId::Find, QStringLiteral("查找替换(&L)..."),
        QKeySequence(QKeySequence::Find));
    addSeparator(m_edit);
    QMenu* filter = addMenu(m_edit, ActionId::FilterMenu, QStringLiteral("筛选记录(&G)"));
    add(filter, ActionId::Filter, QStringLiteral("筛选(&L)..."),
        QKeySequence(QStringLiteral("Ctrl+Y")));
    add(filter, ActionId::ShowAll, QStringLiteral("显示全部(&A)"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    QMenu* sort = addMenu(m_edit, ActionId::SortMenu, QStringLiteral("排序记录(&X)"));
    add(sort, ActionId::SortDialog, QStringLiteral("排序...(&X)"));
    add(sort, ActionId::SortByName, QStringLiteral("按名称(&M)"));
    add(sort, ActionId::SortBySystem, QStringLiteral("按所在系统(&T)"));
    add(sort, ActionId::SortByLocation, QStringLiteral("按所在位置(&W)"));
    add(sort, ActionId::SortByInput, QStringLiteral("按输入时顺序(&S)"));
}

// Entries of 编辑 that are not shown; those with a shortcut stay reachable.
void ProjectMenus::buildHiddenEditEntries()
{
    // The trailing false keeps the entry out of sight, and the empty key sequence gives it no
    // shortcut. So 工程说明 can only be reached by triggering its registered action.
    add(m_edit, ActionId::ProjectNotes, QStringLiteral("工程说明(&M)..."), {}, false);
    // The submenu is registered hidden, and its two entries have no shortcut.
    QMenu* quota = addMenu(m_edit, ActionId::QuotaMenu, QStringLiteral("套用定额号"), false);
    add(quota, ActionId::AutoQuota, QStringLiteral("自动套用定额号(&Z)..."));
    add(quota, ActionId::ClearQuota, QStringLiteral("清除定额号(&Q)..."));
    // Ctrl+D is the only way to reach 参数设置 from the keyboard, since its entry never shows.
    add(m_edit, ActionId::CategoryParameters, QStringLiteral("参数设置(&B)..."),
        QKeySequence(QStringLiteral("Ctrl+D")), false);
}

void ProjectMenus::buildCalcMenu()
{
    m_calc = addMenu(nullptr, ActionId::CalcMenu, QStringLiteral("计算(&J)"));
    // F9 is also the key named in the tooltip of the window's calculate button.
    add(m_calc, ActionId::Calculate, QStringLiteral("开始计算"), QKeySequence(Qt::Key_F9));
    QMenu* summary = addMenu(m_calc, ActionId::SummarizeMenu, QStringLiteral("开始汇总(&H)"));
    add(summary, ActionId::SummarizeByName, QStringLiteral("汇总后按名称排序(&P)"));
    add(summary, ActionId::SummarizeInOrder, QStringLiteral("按当前表中顺序汇总(&M)"));
    QMenu* list = addMenu(m_calc, ActionId::DistributionMenu, QStringLiteral("生成一览表"));
    add(list, ActionId::DistributionByLocation, QStringLiteral("按所在位置(排序)"));
    add(list, ActionId::DistributionBySystem, QStringLiteral("按所在系统(排序)"));
    add(list, ActionId::DistributionByLocationUnsorted, QStringLiteral("按所在位置(不排序)"));
    add(list, ActionId::DistributionBySystemUnsorted, QStringLiteral("按所在系统(不排序)"));
    addSeparator(m_calc);
    // add returns the new action, so its status tip can be set in the same statement.
    add(m_calc, ActionId::ShowSummary, QStringLiteral("工程量汇总表(&M)"),
        QKeySequence(QStringLiteral("Ctrl+H")))
        ->setStatusTip(QStringLiteral("按规格、型号汇总后表格"));
    add(m_calc, ActionId::ShowDistribution, QStringLiteral("工程量分布一览表(S)"),
        QKeySequence(QStringLiteral("Ctrl+G")));
}

void ProjectMenus::buildContextMenu()
{
    // The context menu is a top-level menu with an empty title. The window pops it up at the
    // cursor over the detail grid.
    m_context = addMenu(nullptr, ActionId::ContextMenu, QString());
    add(m_context, ActionId::PopupCut, QStringLiteral("剪切(&X)"));
    add(m_context, ActionId::PopupCopy, QStringLiteral("复制(&C)"));
    add(m_context, ActionId::PopupPaste, QStringLiteral("粘贴(&P)"));
    addSeparator(m_context);
    add(m_context, ActionId::PopupImportExcel, QStringLiteral("从excel导入"));
    addSeparator(m_context);
    add(m_context, ActionId::PopupDeleteRows, QStringLiteral("删除记录(&D)"));
    add(m_context, ActionId::PopupDeleteAll, QStringLiteral("全部删除"));
    add(m_context, ActionId::PopupDeleteCodes, QStringLiteral("删除代号..."));
    add(m_context, ActionId::PopupDeleteQuotaNumbers, QStringLiteral("删除定额号..."));
    addSeparator(m_context);
    add(m_context, ActionId::PopupCategoryCodes, QStringLiteral("标识代号(&T)..."));
    // 选项 is registered but kept out of the popup; the window still connects its triggered signal.
    add(m_context, ActionId::PopupOptions, QStringLiteral("选项(&O)..."), {}, false);
    addSeparator(m_context);
    add(m_context, ActionId::PopupBatchEdit, QStringLiteral("批量修改(&B)..."));
    add(m_context, ActionId::PopupQuantityFactor, QStringLiteral("工程量倍数(&S)..."));
    add(m_context, ActionId::PopupChooseCategory, QStringLiteral("选定类别..."));
    add(m_context, ActionId::PopupAddDeleteMark, QStringLiteral("添加删除标记"));
    add(m_context, ActionId::PopupRemoveDeleteMark, QStringLiteral("取消删除标记"));
    addSeparator(m_context);
    // clicks the calculate button, so it is enabled when that is
    add(m_context, ActionId::PopupCalculate, QStringLiteral("自动计算"));
}

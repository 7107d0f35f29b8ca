/*
 * Builds the main window's menu bar from four top-level menus in this order: 工程, 设置, 窗口 and 关于.
 * Each action is registered under an ActionId through the inherited add and addMenu, and other
 * code looks it up by that id. Top-level menus are created with no parent menu and then placed on
 * the window's bar, so the constructor's call order fixes their order there. The 设置 menu's action
 * is the point before which a project window's menus are inserted.
 */
#include "gui/main/FrameMenus.h"

#include "gui/common/ActionIds.h"

#include <QMainWindow>
#include <QMenuBar>

FrameMenus::FrameMenus(QMainWindow* window)
    : ActionRegistry(window, Qt::WindowShortcut), m_mainWindow(window)
{
    buildFileMenu();
    buildSetupMenu();
    buildWindowMenu();
    buildAboutMenu();
}

QAction* FrameMenus::mergePoint() const
{
    // Returns the 设置 menu's action, so buildSetupMenu must have run; the constructor calls it
    // before anything can ask.
    return m_setup->menuAction();
}

void FrameMenus::buildFileMenu()
{
    // Placed on the bar right away, so 工程 is the first top-level menu.
    m_file = addMenu(nullptr, ActionId::FileMenu, QStringLiteral("工程(&F)"));
    m_mainWindow->menuBar()->addMenu(m_file);
    add(m_file, ActionId::New, QStringLiteral("新建(&N)"), QKeySequence(QStringLiteral("Ctrl+N")));
    add(m_file, ActionId::Open, QStringLiteral("打开(&O)..."),
        QKeySequence(QStringLiteral("Ctrl+O")));
    // Ctrl+W as on this desktop, Ctrl+F4 as the user may know it.
    add(m_file, ActionId::Close, QStringLiteral("关闭(&C)"), QKeySequence(QStringLiteral("Ctrl+W")))
        ->setShortcuts(
            {QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence(QStringLiteral("Ctrl+F4"))});
    // The recent-files submenu stays empty here; MainWindow fills it from the workspace's list.
    m_recent = addMenu(m_file, ActionId::RecentMenu, QStringLiteral("最近打开的文件"));
    addSeparator(m_file);
    add(m_file, ActionId::Save, QStringLiteral("保存(&S)"), QKeySequence(QStringLiteral("Ctrl+S")));
    add(m_file, ActionId::SaveAs, QStringLiteral("另存为(&A)..."));
    addSeparator(m_file);
    // Import takes an extra false argument that the other 工程 entries leave at its default; the
    // 导出到EXCEL submenu takes it too.
    add(m_file, ActionId::ImportExcel, QStringLiteral("从EXCEL导入(&D)..."), {}, false);
    add(m_file, ActionId::ExportDetail, QStringLiteral("导出明细表(&M)"));
    add(m_file, ActionId::ExportSummary, QStringLiteral("导出汇总表(&H)"));
    // The exports ask for a file instead of handing the table to the spreadsheet program.
    add(m_file, ActionId::ExportChoosesFile, QStringLiteral("导出时选择保存位置(&W)"))
        ->setCheckable(true);
    // Only the table, headings in the first row, for those who process the file further.
    add(m_file, ActionId::ExportPlain, QStringLiteral("导出时只写表格(&T)"))->setCheckable(true);
    // The Excel-table and print entries come between the export switches and the final separator
    // before 退出.
    buildFilePrintEntries();
    addSeparator(m_file);
    add(m_file, ActionId::Exit, QStringLiteral("退出(&E)"), QKeySequence(QStringLiteral("Ctrl+Q")));
}

void FrameMenus::buildFilePrintEntries()
{
    // The distribution export gets its own id, separate from ExportDetail and ExportSummary, and
    // lives in a submenu.
    QMenu* toExcel = addMenu(m_file, ActionId::ExportMenu, QStringLiteral("导出到EXCEL"), false);
    add(toExcel, ActionId::ExportDistribution, QStringLiteral("工程量分布一览表(&Y)"));
    // Printing is offered in 工程 below the exports (the original hid it).
    add(m_file, ActionId::PrintSetup, QStringLiteral("打印设置(&P)..."));
    QMenu* print = addMenu(m_file, ActionId::PrintMenu, QStringLiteral("打印预览"));
    // Ctrl+P opens the detail preview; the summary has two formats, summary and bill, under a
    // nested submenu.
    add(print, ActionId::PrintDetail, QStringLiteral("工程量明细表(&M)..."),
        QKeySequence(QStringLiteral("Ctrl+P")));
    QMenu* summary = addMenu(print, ActionId::PrintSummaryMenu, QStringLiteral("工程量汇总表(&H)"));
    add(summary, ActionId::PrintSummary, QStringLiteral("工程量汇总格式..."));
    add(summary, ActionId::PrintBill, QStringLiteral("工程量清单格式..."));
    add(print, ActionId::PrintDistribution, QStringLiteral("工程量分布一览表(&Y)..."));
}

// 设置 stands between the project window's menus and 窗口, so that the
// document passwords can be reached.
void FrameMenus::buildSetupMenu()
{
    m_setup = addMenu(nullptr, ActionId::SetupMenu, QStringLiteral("设置(&S)"));
    m_mainWindow->menuBar()->addMenu(m_setup);
    // Checkable, so the entry can mirror whether the active project window shows its category
    // tree.
    QAction* tree = add(m_setup, ActionId::CategoryTree, QStringLiteral("分类查看(&F)"));
    tree->setCheckable(true);
    // Not made checkable here; MainWindow makes it checkable when it builds the guide dock.
    add(m_setup, ActionId::Guide, QStringLiteral("操作导航(&N)"));
    // The three password entries share one submenu.
    QMenu* keys = addMenu(m_setup, ActionId::PasswordMenu, QStringLiteral("文档密码设置(&M)"));
    add(keys, ActionId::OpenPassword, QStringLiteral("打开权限..."));
    add(keys, ActionId::ProtectPassword, QStringLiteral("文档保护..."));
    add(keys, ActionId::CancelProtection, QStringLiteral("取消文档保护..."));
    add(m_setup, ActionId::Library, QStringLiteral("类别模板库管理(&L)..."),
        QKeySequence(QStringLiteral("Ctrl+L")));
    add(m_setup, ActionId::Options, QStringLiteral("选项(&O)..."),
        QKeySequence(QStringLiteral("Ctrl+M")));
}

void FrameMenus::buildWindowMenu()
{
    // Holds only the five arrangement commands; MainWindow removes everything after these five and
    // appends the list of open windows each time the menu opens.
    m_window = addMenu(nullptr, ActionId::WindowMenu, QStringLiteral("窗口(&W)"));
    m_mainWindow->menuBar()->addMenu(m_window);
    add(m_window, ActionId::Cascade, QStringLiteral("层叠(&C)"));
    add(m_window, ActionId::TileStacked, QStringLiteral("水平平铺(&H)"));
    add(m_window, ActionId::TileSideBySide, QStringLiteral("垂直平铺(&V)"));
    add(m_window, ActionId::MinimizeAll, QStringLiteral("全部最小化(&A)"));
    add(m_window, ActionId::ArrangeIcons, QStringLiteral("排列图标(&P)"));
}

// 关于 stays last on the bar because it is built last.
void FrameMenus::buildAboutMenu()
{
    QMenu* about = addMenu(nullptr, ActionId::AboutMenu, QStringLiteral("关于(&H)"));
    m_mainWindow->menuBar()->addMenu(about);
    add(about, ActionId::Readme, QStringLiteral("请先阅读(&R)"));
    add(about, ActionId::Help, QStringLiteral("帮助(&Z)"));
    add(about, ActionId::About, QStringLiteral("关于本软件(&A)..."));
}

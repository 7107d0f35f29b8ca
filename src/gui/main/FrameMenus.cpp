#include "gui/main/FrameMenus.h"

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
    return m_setup->menuAction();
}

void FrameMenus::buildFileMenu()
{
    m_file = addMenu(nullptr, QStringLiteral("menfile"), QStringLiteral("工程(&F)"));
    m_mainWindow->menuBar()->addMenu(m_file);
    add(m_file, QStringLiteral("mennew"), QStringLiteral("新建(&N)"),
        QKeySequence(QStringLiteral("Ctrl+N")));
    add(m_file, QStringLiteral("menopen"), QStringLiteral("打开(&O)..."),
        QKeySequence(QStringLiteral("Ctrl+O")));
    // Ctrl+W as on this desktop, Ctrl+F4 as the user may know it.
    add(m_file, QStringLiteral("menclose"), QStringLiteral("关闭(&C)"),
        QKeySequence(QStringLiteral("Ctrl+W")))
        ->setShortcuts(
            {QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence(QStringLiteral("Ctrl+F4"))});
    m_recent = addMenu(m_file, QStringLiteral("mennearopen"), QStringLiteral("最近打开的文件"));
    addSeparator(m_file);
    add(m_file, QStringLiteral("mensave"), QStringLiteral("保存(&S)"),
        QKeySequence(QStringLiteral("Ctrl+S")));
    add(m_file, QStringLiteral("mensaveas"), QStringLiteral("另存为(&A)..."));
    addSeparator(m_file);
    add(m_file, QStringLiteral("menfromexcel"), QStringLiteral("从EXCEL导入(&D)..."), {}, false);
    add(m_file, QStringLiteral("EXCELC1"), QStringLiteral("导出明细表(&M)"));
    add(m_file, QStringLiteral("EXCELZ1"), QStringLiteral("导出汇总表(&H)"));
    // The exports ask for a file instead of handing the table to the spreadsheet program.
    add(m_file, QStringLiteral("EXCELSAVE"), QStringLiteral("导出时选择保存位置(&W)"))
        ->setCheckable(true);
    // Only the table, headings in the first row, for those who process the file further.
    add(m_file, QStringLiteral("EXCELPLAIN"), QStringLiteral("导出时只写表格(&T)"))
        ->setCheckable(true);
    buildFilePrintEntries();
    addSeparator(m_file);
    add(m_file, QStringLiteral("menexit"), QStringLiteral("退出(&E)"),
        QKeySequence(QStringLiteral("Ctrl+Q")));
}

void FrameMenus::buildFilePrintEntries()
{
    QMenu* toExcel =
        addMenu(m_file, QStringLiteral("mentoexcel"), QStringLiteral("导出到EXCEL"), false);
    add(toExcel, QStringLiteral("Y2"), QStringLiteral("工程量分布一览表(&Y)"));
    // Printing is offered in 工程 below the exports (the original hid it).
    add(m_file, QStringLiteral("menprnset"), QStringLiteral("打印设置(&P)..."));
    QMenu* print = addMenu(m_file, QStringLiteral("menprn"), QStringLiteral("打印预览"));
    add(print, QStringLiteral("M1"), QStringLiteral("工程量明细表(&M)..."),
        QKeySequence(QStringLiteral("Ctrl+P")));
    QMenu* summary = addMenu(print, QStringLiteral("H2"), QStringLiteral("工程量汇总表(&H)"));
    add(summary, QStringLiteral("N8"), QStringLiteral("工程量汇总格式..."));
    add(summary, QStringLiteral("N6"), QStringLiteral("工程量清单格式..."));
    add(print, QStringLiteral("Y1"), QStringLiteral("工程量分布一览表(&Y)..."));
}

// 设置 stands between the project window's menus and 窗口, so that the
// document passwords can be reached.
void FrameMenus::buildSetupMenu()
{
    m_setup = addMenu(nullptr, QStringLiteral("mensetup"), QStringLiteral("设置(&S)"));
    m_mainWindow->menuBar()->addMenu(m_setup);
    QAction* tree = add(m_setup, QStringLiteral("mentreeexp"), QStringLiteral("分类查看(&F)"));
    tree->setCheckable(true);
    add(m_setup, QStringLiteral("mennav"), QStringLiteral("操作导航(&N)"));
    QMenu* keys = addMenu(m_setup, QStringLiteral("mensetkey"), QStringLiteral("文档密码设置(&M)"));
    add(keys, QStringLiteral("mainmenopenpass"), QStringLiteral("打开权限..."));
    add(keys, QStringLiteral("mainmenprotectpass"), QStringLiteral("文档保护..."));
    add(keys, QStringLiteral("mainmencancelpass"), QStringLiteral("取消文档保护..."));
    add(m_setup, QStringLiteral("mensetlb"), QStringLiteral("类别模板库管理(&L)..."),
        QKeySequence(QStringLiteral("Ctrl+L")));
    add(m_setup, QStringLiteral("menoption"), QStringLiteral("选项(&O)..."),
        QKeySequence(QStringLiteral("Ctrl+M")));
}

void FrameMenus::buildWindowMenu()
{
    m_window = addMenu(nullptr, QStringLiteral("menwindow"), QStringLiteral("窗口(&W)"));
    m_mainWindow->menuBar()->addMenu(m_window);
    add(m_window, QStringLiteral("mencascade"), QStringLiteral("层叠(&C)"));
    add(m_window, QStringLiteral("mentilehorz"), QStringLiteral("水平平铺(&H)"));
    add(m_window, QStringLiteral("mentilevert"), QStringLiteral("垂直平铺(&V)"));
    add(m_window, QStringLiteral("menminimizeall"), QStringLiteral("全部最小化(&A)"));
    add(m_window, QStringLiteral("menarrange"), QStringLiteral("排列图标(&P)"));
}

void FrameMenus::buildAboutMenu()
{
    QMenu* about = addMenu(nullptr, QStringLiteral("mengy"), QStringLiteral("关于(&H)"));
    m_mainWindow->menuBar()->addMenu(about);
    add(about, QStringLiteral("R1"), QStringLiteral("请先阅读(&R)"));
    add(about, QStringLiteral("H1"), QStringLiteral("帮助(&Z)"));
    add(about, QStringLiteral("N18"), QStringLiteral("关于本软件(&A)..."));
}

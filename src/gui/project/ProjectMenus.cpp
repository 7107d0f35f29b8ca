#include "gui/project/ProjectMenus.h"

#include <QMenu>
#include <QWidget>

ProjectMenus::ProjectMenus(QWidget* window) : ActionRegistry(window, Qt::WidgetWithChildrenShortcut)
{
    buildEditMenu();
    buildHiddenEditEntries();
    buildCalcMenu();
    buildContextMenu();
}

QList<QPair<QString, int>> ProjectMenus::colourEntries()
{
    return {{QStringLiteral("紫红"), 11}, {QStringLiteral("橙"), 12}, {QStringLiteral("黄"), 13},
            {QStringLiteral("亮绿"), 14}, {QStringLiteral("青"), 15}, {QStringLiteral("蓝"), 16},
            {QStringLiteral("紫"), 17},   {QStringLiteral("自动"), 0}};
}

void ProjectMenus::buildEditMenu()
{
    m_edit = addMenu(nullptr, QStringLiteral("mainmenedit_menu"), QStringLiteral("编辑(&E)"));
    add(m_edit, QStringLiteral("mainmenundo"), QStringLiteral("撤销(&U)"),
        QKeySequence(QStringLiteral("Ctrl+Z")));
    add(m_edit, QStringLiteral("mainmenredo"), QStringLiteral("重做(&R)"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    addSeparator(m_edit);
    add(m_edit, QStringLiteral("mainmencopy"), QStringLiteral("复制(&C)"));
    add(m_edit, QStringLiteral("mainmencut"), QStringLiteral("剪切(&J)"));
    add(m_edit, QStringLiteral("mainmenpaste"), QStringLiteral("粘贴(&P)"));
    QMenu* select = addMenu(m_edit, QStringLiteral("mainmenselect"), QStringLiteral("选择记录"));
    add(select, QStringLiteral("mainmenselectall"), QStringLiteral("全部选择"),
        QKeySequence(QStringLiteral("Ctrl+A")));
    add(select, QStringLiteral("mainmeninvert"), QStringLiteral("反向选择"),
        QKeySequence(QStringLiteral("Ctrl+I")));
    QMenu* del = addMenu(m_edit, QStringLiteral("mainmendelete"), QStringLiteral("删除(&D)"));
    add(del, QStringLiteral("mainmendel"), QStringLiteral("删除记录..."));
    add(del, QStringLiteral("mainmendeldh"), QStringLiteral("删除代号..."));
    add(del, QStringLiteral("mainmendeldeh"), QStringLiteral("删除定额号..."));
    addSeparator(m_edit);
    add(m_edit, QStringLiteral("mainmenadd"), QStringLiteral("增加记录(&A)..."),
        QKeySequence(QStringLiteral("Ctrl+J")));
    add(m_edit, QStringLiteral("mainmenedit"), QStringLiteral("编辑记录(&E)..."),
        QKeySequence(QStringLiteral("Ctrl+E")));
    QMenu* colour = addMenu(m_edit, QStringLiteral("mainmencolor"), QStringLiteral("颜色(&O)"));
    for (const auto& [text, code] : colourEntries())
        add(colour,
            QStringLiteral("mainmencolor") +
                (code ? QString::number(code) : QStringLiteral("auto")),
            text);
    addSeparator(m_edit);
    add(m_edit, QStringLiteral("mainbatchedit"), QStringLiteral("批量修改(&B)..."));
    add(m_edit, QStringLiteral("mainmengclbs"), QStringLiteral("工程量倍数(&S)..."));
    add(m_edit, QStringLiteral("mainmenxdlb"), QStringLiteral("选定类别..."));
    add(m_edit, QStringLiteral("mainmenfind"), QStringLiteral("查找替换(&L)..."),
        QKeySequence(QKeySequence::Find));
    addSeparator(m_edit);
    QMenu* filter =
        addMenu(m_edit, QStringLiteral("mainmenfilter"), QStringLiteral("筛选记录(&G)"));
    add(filter, QStringLiteral("mainmengl"), QStringLiteral("筛选(&L)..."),
        QKeySequence(QStringLiteral("Ctrl+Y")));
    add(filter, QStringLiteral("mainmenshowall"), QStringLiteral("显示全部(&A)"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    QMenu* sort = addMenu(m_edit, QStringLiteral("mainmenpx"), QStringLiteral("排序记录(&X)"));
    add(sort, QStringLiteral("mainmenpxdialog"), QStringLiteral("排序...(&X)"));
    add(sort, QStringLiteral("mainmenpxmc"), QStringLiteral("按名称(&M)"));
    add(sort, QStringLiteral("mainmenpxxt"), QStringLiteral("按所在系统(&T)"));
    add(sort, QStringLiteral("mainmenpxwz"), QStringLiteral("按所在位置(&W)"));
    add(sort, QStringLiteral("mainmenpxinput"), QStringLiteral("按输入时顺序(&S)"));
}

// Entries of 编辑 that are not shown; those with a shortcut stay reachable.
void ProjectMenus::buildHiddenEditEntries()
{
    add(m_edit, QStringLiteral("mainmenlook"), QStringLiteral("工程说明(&M)..."), {}, false);
    QMenu* quota =
        addMenu(m_edit, QStringLiteral("mainmendeh"), QStringLiteral("套用定额号"), false);
    add(quota, QStringLiteral("mainmenautodeh"), QStringLiteral("自动套用定额号(&Z)..."));
    add(quota, QStringLiteral("mainmencleardeh"), QStringLiteral("清除定额号(&Q)..."));
    add(m_edit, QStringLiteral("mainmenbsjl"), QStringLiteral("参数设置(&B)..."),
        QKeySequence(QStringLiteral("Ctrl+D")), false);
}

void ProjectMenus::buildCalcMenu()
{
    m_calc = addMenu(nullptr, QStringLiteral("mainmenjs_menu"), QStringLiteral("计算(&J)"));
    add(m_calc, QStringLiteral("mainmenjs"), QStringLiteral("开始计算"), QKeySequence(Qt::Key_F9));
    QMenu* summary = addMenu(m_calc, QStringLiteral("mainmenhz"), QStringLiteral("开始汇总(&H)"));
    add(summary, QStringLiteral("mainmenhzmc"), QStringLiteral("汇总后按名称排序(&P)"));
    add(summary, QStringLiteral("mainmenhzcur"), QStringLiteral("按当前表中顺序汇总(&M)"));
    QMenu* list = addMenu(m_calc, QStringLiteral("mainmenylb"), QStringLiteral("生成一览表"));
    add(list, QStringLiteral("mainmenylbwz"), QStringLiteral("按所在位置(排序)"));
    add(list, QStringLiteral("mainmenylbxt"), QStringLiteral("按所在系统(排序)"));
    add(list, QStringLiteral("mainmenylbwzns"), QStringLiteral("按所在位置(不排序)"));
    add(list, QStringLiteral("mainmenylbxtns"), QStringLiteral("按所在系统(不排序)"));
    addSeparator(m_calc);
    add(m_calc, QStringLiteral("mainmengclhz"), QStringLiteral("工程量汇总表(&M)"),
        QKeySequence(QStringLiteral("Ctrl+H")))
        ->setStatusTip(QStringLiteral("按规格、型号汇总后表格"));
    add(m_calc, QStringLiteral("mainmengclylb"), QStringLiteral("工程量分布一览表(S)"),
        QKeySequence(QStringLiteral("Ctrl+G")));
}

void ProjectMenus::buildContextMenu()
{
    m_context = addMenu(nullptr, QStringLiteral("popmenu"), QString());
    add(m_context, QStringLiteral("popmencut"), QStringLiteral("剪切(&X)"));
    add(m_context, QStringLiteral("popmencopy"), QStringLiteral("复制(&C)"));
    add(m_context, QStringLiteral("popmenpaste"), QStringLiteral("粘贴(&P)"));
    addSeparator(m_context);
    add(m_context, QStringLiteral("popfromexcel"), QStringLiteral("从excel导入"));
    addSeparator(m_context);
    add(m_context, QStringLiteral("popmendel"), QStringLiteral("删除记录(&D)"));
    add(m_context, QStringLiteral("popmendelall"), QStringLiteral("全部删除"));
    add(m_context, QStringLiteral("popdeldh"), QStringLiteral("删除代号..."));
    add(m_context, QStringLiteral("popdeldeh"), QStringLiteral("删除定额号..."));
    addSeparator(m_context);
    add(m_context, QStringLiteral("popmensetlb"), QStringLiteral("标识代号(&T)..."));
    add(m_context, QStringLiteral("popmenoption"), QStringLiteral("选项(&O)..."), {}, false);
    addSeparator(m_context);
    add(m_context, QStringLiteral("popbatchedit"), QStringLiteral("批量修改(&B)..."));
    add(m_context, QStringLiteral("popmengclbs"), QStringLiteral("工程量倍数(&S)..."));
    add(m_context, QStringLiteral("popxdlb"), QStringLiteral("选定类别..."));
    add(m_context, QStringLiteral("popaddmark"), QStringLiteral("添加删除标记"));
    add(m_context, QStringLiteral("popdelmark"), QStringLiteral("取消删除标记"));
    addSeparator(m_context);
    // clicks the calculate button, so it is enabled when that is
    add(m_context, QStringLiteral("popautojs"), QStringLiteral("自动计算"));
}

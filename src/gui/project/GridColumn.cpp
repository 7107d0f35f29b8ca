#include "gui/project/GridColumn.h"

const QList<GridColumn>& detailColumns()
{
    static const QList<GridColumn> columns = {
        {QStringLiteral("xh"), QStringLiteral("序号"), 50, true},
        {QStringLiteral("Isjs"), QStringLiteral("代号"), 80, false},
        {QStringLiteral("Deh"), QStringLiteral("定额号"), 70, false},
        {QStringLiteral("Mc"), QStringLiteral("名称"), 180, true},
        {QStringLiteral("Gg"), QStringLiteral("规格"), 150, true},
        {QStringLiteral("Slmx"), QStringLiteral("数量表达式"), 130, true},
        {QStringLiteral("Cs"), QStringLiteral("倍数"), 0, false},
        {QStringLiteral("sl"), QStringLiteral("工程量"), 80, true},
        {QStringLiteral("Dwbs"), QStringLiteral("单位倍数"), 0, false},
        {QStringLiteral("Dw"), QStringLiteral("单位"), 0, false},
        {QStringLiteral("Wz"), QStringLiteral("所在位置"), 80, false},
        {QStringLiteral("Xt"), QStringLiteral("所在系统"), 80, false},
        {QStringLiteral("Jslb"), QStringLiteral("结果1/结果2/结果3"), 75, false},
        {QStringLiteral("Jssl1"), QStringLiteral("风管厚度"), 0, true},
        {QStringLiteral("Jssl2"), QStringLiteral("风管面积"), 100, true},
        {QStringLiteral("Jssl3"), QStringLiteral("结果3"), 0, false},
        {QStringLiteral("Ext"), QStringLiteral("扩展值"), 0, false},
        {QStringLiteral("Bz"), QStringLiteral("备注"), 120, false},
    };
    return columns;
}

#include "core/excel/GridCaptions.h"

#include "core/excel/ExcelExport.h"
#include "core/storage/Table.h"

QList<GridCaption> gridColumns(const QString& tableName)
{
    if (tableName.compare(QLatin1String("tpgcl"), Qt::CaseInsensitive) == 0)
        return {{QStringLiteral("xh"), QStringLiteral("序号")},
                {QStringLiteral("Isjs"), QStringLiteral("代号")},
                {QStringLiteral("Deh"), QStringLiteral("定额号")},
                {QStringLiteral("Mc"), QStringLiteral("名称")},
                {QStringLiteral("Gg"), QStringLiteral("规格")},
                {QStringLiteral("Slmx"), QStringLiteral("数量表达式")},
                {QStringLiteral("Cs"), QStringLiteral("倍数")},
                {QStringLiteral("sl"), QStringLiteral("工程量")},
                {QStringLiteral("Dwbs"), QStringLiteral("单位倍数")},
                {QStringLiteral("Dw"), QStringLiteral("单位")},
                {QStringLiteral("Wz"), QStringLiteral("所在位置")},
                {QStringLiteral("Xt"), QStringLiteral("所在系统")},
                {QStringLiteral("Jslb"), QStringLiteral("结果1/结果2/结果3")},
                {QStringLiteral("Jssl1"), QStringLiteral("风管厚度")},
                {QStringLiteral("Jssl2"), QStringLiteral("风管面积")},
                {QStringLiteral("Jssl3"), QStringLiteral("结果3")},
                {QStringLiteral("Ext"), QStringLiteral("扩展值")},
                {QStringLiteral("Bz"), QStringLiteral("备注")}};
    const bool progressMode =
        tableName.compare(QLatin1String("gclhzbfs"), Qt::CaseInsensitive) == 0;
    if (!progressMode && tableName.compare(QLatin1String("gclhz"), Qt::CaseInsensitive) != 0)
        return {};
    QList<GridCaption> columns = {{QStringLiteral("xh"), QStringLiteral("序号")},
                                  {QStringLiteral("Zmm"), QStringLiteral("名称")},
                                  {QStringLiteral("Gg"), QStringLiteral("规格")}};
    if (progressMode)
        columns += {{QStringLiteral("Zsl"), QStringLiteral("总数量")},
                    {QStringLiteral("Sl"), QStringLiteral("当前量")},
                    {QStringLiteral("Wcsl"), QStringLiteral("已完量")},
                    {QStringLiteral("bfs"), QStringLiteral("百分数(％)")}};
    else
        columns.append({QStringLiteral("Sl"), QStringLiteral("数量")});
    columns.append({QStringLiteral("Dw"), QStringLiteral("计量单位")});
    return columns;
}

ExportColumns exportColumns(const Table& table)
{
    ExportColumns columns;
    const QList<GridCaption> grid = gridColumns(table.tableName());
    if (grid.isEmpty()) {
        for (int c : labelledColumns(table)) {
            const QString& label = table.column(c).label;
            if (columns.headings.contains(label))
                continue; // a second "排序" would read as the same column
            columns.fields.append(c);
            columns.headings.append(label);
        }
        return columns;
    }
    // Headed by the fields' display labels, as the program's export heads
    // them; for the summary these are the grid's captions.
    for (const GridCaption& column : grid) {
        const int field = table.requireField(column.field);
        columns.fields.append(field);
        columns.headings.append(table.column(field).label);
    }
    return columns;
}

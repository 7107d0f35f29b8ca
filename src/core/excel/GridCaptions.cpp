/*
 * Gives the columns an export of a table takes, with their headings. For the detail table "tpgcl"
 * and the summary tables "gclhz" and "gclhzbfs", compared without case, gridColumns lists the
 * field names of the shown grid with captions. Any other table gets an empty list. exportColumns
 * turns that list into field indexes headed by the fields' labels. Without a list, it takes each
 * labelled column once.
 */
#include "core/excel/GridCaptions.h"

#include "core/excel/ExcelExport.h"
#include "core/storage/Columns.h"
#include "core/storage/Table.h"

QList<GridCaption> gridColumns(const QString& tableName)
{
    // The order of this list is the order of the exported columns.
    if (tableName.compare(QLatin1String("tpgcl"), Qt::CaseInsensitive) == 0)
        return {{columnName(DetailColumn::RowNumber), QStringLiteral("序号")},
                {columnName(DetailColumn::Code), QStringLiteral("代号")},
                {columnName(DetailColumn::QuotaCode), QStringLiteral("定额号")},
                {columnName(DetailColumn::Name), QStringLiteral("名称")},
                {columnName(DetailColumn::Size), QStringLiteral("规格")},
                {columnName(DetailColumn::Expression), QStringLiteral("数量表达式")},
                {columnName(DetailColumn::Multiplier), QStringLiteral("倍数")},
                {columnName(DetailColumn::Quantity), QStringLiteral("工程量")},
                {columnName(DetailColumn::UnitMultiplier), QStringLiteral("单位倍数")},
                {columnName(DetailColumn::Unit), QStringLiteral("单位")},
                {columnName(DetailColumn::Location), QStringLiteral("所在位置")},
                {columnName(DetailColumn::System), QStringLiteral("所在系统")},
                {columnName(DetailColumn::Label), QStringLiteral("结果1/结果2/结果3")},
                {columnName(DetailColumn::Thickness), QStringLiteral("风管厚度")},
                {columnName(DetailColumn::Area), QStringLiteral("风管面积")},
                {columnName(DetailColumn::Insulation), QStringLiteral("结果3")},
                {columnName(DetailColumn::Extension), QStringLiteral("扩展值")},
                {columnName(DetailColumn::Remark), QStringLiteral("备注")}};
    const bool progressMode =
        tableName.compare(QLatin1String("gclhzbfs"), Qt::CaseInsensitive) == 0;
    // Tables other than the three named get no grid, so exportColumns falls back to the labelled
    // columns.
    if (!progressMode && tableName.compare(QLatin1String("gclhz"), Qt::CaseInsensitive) != 0)
        return {};
    QList<GridCaption> columns = {{columnName(SummaryColumn::RowNumber), QStringLiteral("序号")},
                                  {columnName(SummaryColumn::Name), QStringLiteral("名称")},
                                  {columnName(SummaryColumn::Size), QStringLiteral("规格")}};
    // The progress summary puts four columns in place of the single quantity. "gclhz" gets five
    // columns and "gclhzbfs" eight, both ending with the unit.
    if (progressMode)
        columns += {{columnName(SummaryColumn::Total), QStringLiteral("总数量")},
                    {columnName(SummaryColumn::Quantity), QStringLiteral("当前量")},
                    {columnName(SummaryColumn::Done), QStringLiteral("已完量")},
                    {columnName(SummaryColumn::Percent), QStringLiteral("百分数(％)")}};
    else
        columns.append({columnName(SummaryColumn::Quantity), QStringLiteral("数量")});
    columns.append({columnName(SummaryColumn::Unit), QStringLiteral("计量单位")});
    return columns;
}

ExportColumns exportColumns(const Table& table)
{
    ExportColumns columns;
    const QList<GridCaption> grid = gridColumns(table.tableName());
    if (grid.isEmpty()) {
        for (int c : labelledColumns(table)) {
            const QString& label = table.column(c).label;
            // Of columns that share a label, only the first in labelledColumns' order is exported.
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
        // The grid's field name is looked up as the table's column index. The heading is that
        // column's label, not the caption from the list.
        const int field = table.requireField(column.field);
        columns.fields.append(field);
        columns.headings.append(table.column(field).label);
    }
    return columns;
}

/*
 * Holds the one list of detail grid columns, built on first use. Each entry pairs a stored field
 * name from the storage layer's column names with a caption, a starting width and whether it
 * starts visible.
 */
#include "gui/project/GridColumn.h"
#include "core/storage/Columns.h"

const QList<GridColumn>& detailColumns()
{
    // A function-local static is built on the first call and shared by later calls, so the
    // returned reference stays valid for the rest of the program. A width of 0 leaves the column
    // at the grid's default width. The list's order is the column order that GridLayout walks by
    // index.
    static const QList<GridColumn> columns = {
        {columnName(DetailColumn::RowNumber), QStringLiteral("序号"), 50, true},
        {columnName(DetailColumn::Code), QStringLiteral("代号"), 80, false},
        {columnName(DetailColumn::QuotaCode), QStringLiteral("定额号"), 70, false},
        {columnName(DetailColumn::Name), QStringLiteral("名称"), 180, true},
        {columnName(DetailColumn::Size), QStringLiteral("规格"), 150, true},
        {columnName(DetailColumn::Expression), QStringLiteral("数量表达式"), 130, true},
        {columnName(DetailColumn::Multiplier), QStringLiteral("倍数"), 0, false},
        {columnName(DetailColumn::Quantity), QStringLiteral("工程量"), 80, true},
        {columnName(DetailColumn::UnitMultiplier), QStringLiteral("单位倍数"), 0, false},
        {columnName(DetailColumn::Unit), QStringLiteral("单位"), 0, false},
        {columnName(DetailColumn::Location), QStringLiteral("所在位置"), 80, false},
        {columnName(DetailColumn::System), QStringLiteral("所在系统"), 80, false},
        {columnName(DetailColumn::Label), QStringLiteral("结果1/结果2/结果3"), 75, false},
        {columnName(DetailColumn::Thickness), QStringLiteral("风管厚度"), 0, true},
        {columnName(DetailColumn::Area), QStringLiteral("风管面积"), 100, true},
        {columnName(DetailColumn::Insulation), QStringLiteral("结果3"), 0, false},
        {columnName(DetailColumn::Extension), QStringLiteral("扩展值"), 0, false},
        {columnName(DetailColumn::Remark), QStringLiteral("备注"), 120, false},
    };
    return columns;
}

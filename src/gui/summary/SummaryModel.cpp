/*
 * Adapts the project's summary table to the grid with a fixed column list, shows total rows in
 * bold and, in progress mode, relabels the Quantity header and colours each row by its progress.
 * The field indexes of Group, Quantity, Total and Done are looked up once at construction, and a
 * negative index switches off the feature that needs that field. progressMode reads the project
 * option isbfs only while the model still has a table.
 */
#include "gui/summary/SummaryModel.h"

#include "core/storage/Columns.h"
#include "core/storage/Project.h"

#include <QFont>

namespace {

QList<GridColumn> summaryColumns()
{
    // ItemCode and QuotaCode are hidden. Total, Done and Percent are the progress fields, which
    // SummaryPage::applyMode hides outside progress mode.
    return {{columnName(SummaryColumn::RowNumber), QStringLiteral("序号"), 50, true},
            {columnName(SummaryColumn::ItemCode), QStringLiteral("项目编码"), 0, false},
            {columnName(SummaryColumn::QuotaCode), QStringLiteral("定额号"), 0, false},
            {columnName(SummaryColumn::Name), QStringLiteral("名称"), 300, true},
            {columnName(SummaryColumn::Size), QStringLiteral("规格"), 180, true},
            {columnName(SummaryColumn::Total), QStringLiteral("总数量"), 0, true},
            {columnName(SummaryColumn::Quantity), QStringLiteral("数量"), 120, true},
            {columnName(SummaryColumn::Done), QStringLiteral("已完量"), 0, true},
            {columnName(SummaryColumn::Percent), QStringLiteral("百分数(％)"), 0, true},
            {columnName(SummaryColumn::Unit), QStringLiteral("计量单位"), 0, true}};
}

} // namespace

SummaryModel::SummaryModel(Project& project, QObject* parent)
    : TableModel(project.summary(), summaryColumns(), parent), m_project(project),
      m_px(project.summary().fieldIndex(columnName(SummaryColumn::Group))),
      m_sl(project.summary().fieldIndex(columnName(SummaryColumn::Quantity))),
      m_zsl(project.summary().fieldIndex(columnName(SummaryColumn::Total))),
      m_wcsl(project.summary().fieldIndex(columnName(SummaryColumn::Done)))
{
}

QStringList SummaryModel::progressFields()
{
    return {columnName(SummaryColumn::Total), columnName(SummaryColumn::Done),
            columnName(SummaryColumn::Percent)};
}

bool SummaryModel::progressMode() const
{
    // Once detached the project is gone; a view may still ask for headings
    // until the window is deleted.
    return table() && m_project.option(Option::isbfs);
}

bool SummaryModel::isTotalRow(const QVariant& px)
{
    // A row is a total row when its group value is set and divisible by 1000: 3000 is a total row,
    // 3001 is not, and a null value never is.
    return !px.isNull() && px.toInt() % 1000 == 0;
}

// Red is checked before blue, so done 11 against total 10 is red. Done 10 against total 10 is
// blue. Total 0 with done 0 gets the normal colour, because blue needs a positive total.
QColor SummaryModel::progressColour(double current, double total, double done)
{
    if (current > total || done > total)
        return QColor(Qt::red);
    if (total > 0 && done == total)
        return QColor(Qt::blue);
    return QColor();
}

QVariant SummaryModel::data(const QModelIndex& index, int role) const
{
    // Only the font role is handled here; every other role goes to TableModel, as does the font
    // role when the table is closed or has no Group field.
    if (role != Qt::FontRole || !index.isValid() || !table() || !table()->isOpen() || m_px < 0)
        return TableModel::data(index, role);
    // A null font for a row that is not a total row leaves that row in the view's default font.
    if (!isTotalRow(table()->viewRow(index.row()).values[m_px]))
        return QVariant();
    QFont bold;
    bold.setBold(true);
    return bold;
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // In progress mode, the Quantity column's horizontal header reads 当前量; all other headers come
    // from TableModel.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && progressMode() &&
        section == columnOfField(columnName(SummaryColumn::Quantity)))
        return QStringLiteral("当前量");
    return TableModel::headerData(section, orientation, role);
}

QColor SummaryModel::rowForeground(const Row& row) const
{
    // Rows get no colour outside progress mode, or when any of the Quantity, Total or Done fields
    // is missing.
    if (!progressMode() || m_sl < 0 || m_zsl < 0 || m_wcsl < 0)
        return QColor();
    return progressColour(row.values[m_sl].toDouble(), row.values[m_zsl].toDouble(),
                          row.values[m_wcsl].toDouble());
}

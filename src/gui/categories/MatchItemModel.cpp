/*
 * Presents the match-item table as a grid model with a fixed list of columns. The first two
 * columns share one caption that can be changed per category. An extension formula is checked
 * before the edit reaches the table, while edits to other cells pass straight to TableModel.
 */
#include "gui/categories/MatchItemModel.h"

#include "core/calc/CategoryEditing.h"
#include "core/storage/Columns.h"

MatchItemModel::MatchItemModel(Table& matchItems, QObject* parent)
    : TableModel(matchItems, matchColumns(), parent), m_specCaption(QStringLiteral("参照值"))
{
}

QList<GridColumn> MatchItemModel::matchColumns()
{
    // This order is the grid's column order; headerData and setSizeCaption rely on the two size
    // columns being sections 0 and 1.
    return {
        {columnName(MatchItemColumn::SizeNumber), QStringLiteral("规格"), 70, true},
        {columnName(MatchItemColumn::SizeText), QStringLiteral("规格"), 90, true},
        {columnName(MatchItemColumn::RangeFrom), QStringLiteral("范围小"), 70, true},
        {columnName(MatchItemColumn::RangeTo), QStringLiteral("范围大"), 70, true},
        {columnName(MatchItemColumn::QuotaCode), QStringLiteral("定额号"), 80, true},
        {columnName(MatchItemColumn::OuterDiameter), QStringLiteral("外径"), 60, true},
        {columnName(MatchItemColumn::WallThickness), QStringLiteral("壁厚"), 60, true},
        {columnName(MatchItemColumn::InsulationDepth), QStringLiteral("保温厚(mm)"), 80, true},
        {columnName(MatchItemColumn::Density), QStringLiteral("密度(g/cm3)"), 85, true},
        {columnName(MatchItemColumn::SupportCount), QStringLiteral("支架数(/m)"), 80, true},
        {columnName(MatchItemColumn::SupportWeight), QStringLiteral("支架重(Kg/个)"), 95, true},
        {columnName(MatchItemColumn::ExtensionFormula), QStringLiteral("扩展公式"), 120, true},
    };
}

void MatchItemModel::setSizeCaption(const QString& caption)
{
    m_specCaption = caption;
    // Views are told to repaint only sections 0 and 1, the two headers whose caption changed.
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

QVariant MatchItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section <= 1)
        return m_specCaption;
    return TableModel::headerData(section, orientation, role);
}

bool MatchItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The formula column is recognised by its field name "Extgs", not by its position. A non-empty
    // message from checkFormula refuses the value: editFailed carries the message, false is
    // returned, and the table keeps its old value.
    if (role == Qt::EditRole && index.isValid() &&
        columns().value(index.column()).field == QLatin1String("Extgs")) {
        const QString message = CategoryEditing::checkFormula(value.toString());
        if (!message.isEmpty()) {
            emit editFailed(message);
            return false;
        }
    }
    return TableModel::setData(index, value, role);
}

#include "gui/categories/MatchItemModel.h"

#include "core/calc/CategoryEditing.h"

MatchItemModel::MatchItemModel(Table& matchItems, QObject* parent)
    : TableModel(matchItems, matchColumns(), parent), m_specCaption(QStringLiteral("参照值"))
{
}

QList<GridColumn> MatchItemModel::matchColumns()
{
    return {
        {QStringLiteral("Ggs"), QStringLiteral("规格"), 70, true},
        {QStringLiteral("Ggt"), QStringLiteral("规格"), 90, true},
        {QStringLiteral("Fwx"), QStringLiteral("范围小"), 70, true},
        {QStringLiteral("Fwd"), QStringLiteral("范围大"), 70, true},
        {QStringLiteral("Deh"), QStringLiteral("定额号"), 80, true},
        {QStringLiteral("Wj"), QStringLiteral("外径"), 60, true},
        {QStringLiteral("Bh"), QStringLiteral("壁厚"), 60, true},
        {QStringLiteral("Bwhd"), QStringLiteral("保温厚(mm)"), 80, true},
        {QStringLiteral("Md"), QStringLiteral("密度(g/cm3)"), 85, true},
        {QStringLiteral("Zjsl"), QStringLiteral("支架数(/m)"), 80, true},
        {QStringLiteral("Zjzl"), QStringLiteral("支架重(Kg/个)"), 95, true},
        {QStringLiteral("Extgs"), QStringLiteral("扩展公式"), 120, true},
    };
}

void MatchItemModel::setSizeCaption(const QString& caption)
{
    m_specCaption = caption;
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

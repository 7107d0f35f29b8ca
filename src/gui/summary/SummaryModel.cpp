#include "gui/summary/SummaryModel.h"

#include "core/storage/Project.h"

#include <QFont>

namespace {

QList<GridColumn> summaryColumns()
{
    return {{QStringLiteral("xh"), QStringLiteral("序号"), 50, true},
            {QStringLiteral("Xmbm"), QStringLiteral("项目编码"), 0, false},
            {QStringLiteral("Deh"), QStringLiteral("定额号"), 0, false},
            {QStringLiteral("Zmm"), QStringLiteral("名称"), 300, true},
            {QStringLiteral("Gg"), QStringLiteral("规格"), 180, true},
            {QStringLiteral("Zsl"), QStringLiteral("总数量"), 0, true},
            {QStringLiteral("Sl"), QStringLiteral("数量"), 120, true},
            {QStringLiteral("Wcsl"), QStringLiteral("已完量"), 0, true},
            {QStringLiteral("bfs"), QStringLiteral("百分数(％)"), 0, true},
            {QStringLiteral("Dw"), QStringLiteral("计量单位"), 0, true}};
}

} // namespace

SummaryModel::SummaryModel(Project& project, QObject* parent)
    : TableModel(project.summary(), summaryColumns(), parent), m_project(project),
      m_px(project.summary().fieldIndex(QStringLiteral("px"))),
      m_sl(project.summary().fieldIndex(QStringLiteral("Sl"))),
      m_zsl(project.summary().fieldIndex(QStringLiteral("Zsl"))),
      m_wcsl(project.summary().fieldIndex(QStringLiteral("Wcsl")))
{
}

QStringList SummaryModel::progressFields()
{
    return {QStringLiteral("Zsl"), QStringLiteral("Wcsl"), QStringLiteral("bfs")};
}

bool SummaryModel::progressMode() const
{
    // Once detached the project is gone; a view may still ask for headings
    // until the window is deleted.
    return table() && m_project.option(Option::isbfs);
}

bool SummaryModel::isTotalRow(const QVariant& px)
{
    return !px.isNull() && px.toInt() % 1000 == 0;
}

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
    if (role != Qt::FontRole || !index.isValid() || !table() || !table()->isOpen() || m_px < 0)
        return TableModel::data(index, role);
    if (!isTotalRow(table()->viewRow(index.row()).values[m_px]))
        return QVariant();
    QFont bold;
    bold.setBold(true);
    return bold;
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && progressMode() &&
        section == columnOfField(QStringLiteral("Sl")))
        return QStringLiteral("当前量");
    return TableModel::headerData(section, orientation, role);
}

QColor SummaryModel::rowForeground(const Row& row) const
{
    if (!progressMode() || m_sl < 0 || m_zsl < 0 || m_wcsl < 0)
        return QColor();
    return progressColour(row.values[m_sl].toDouble(), row.values[m_zsl].toDouble(),
                          row.values[m_wcsl].toDouble());
}

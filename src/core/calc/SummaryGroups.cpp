/*
 * Keeps the per-group notes of a summary walk. addStatistic maps the walk's statistic index to the
 * group's own list through statisticOf, and addTotal merges total lines by name with a linear
 * search. contribution rebuilds what a row merged from the lines handed over by setLines, which
 * must be set before it is called.
 */
#include "core/calc/SummaryGroups.h"

SummaryGroups::SummaryGroups(QList<int> groupOfRow, int groupCount)
    : m_groupOfRow(std::move(groupOfRow)), m_groups(size_t(groupCount))
{
}

void SummaryGroups::addStatistic(Group& group, int statistic, const QString& name,
                                 const QString& unit, int code, double rounded)
{
    // Grows with -1 entries, so a statistic this group has not yet seen gets its position on its
    // first contribution.
    if (size_t(statistic) >= group.statisticOf.size())
        group.statisticOf.resize(size_t(statistic) + 1, -1);
    int& position = group.statisticOf[size_t(statistic)];
    if (position < 0) {
        position = int(group.statistics.size());
        group.statistics.append({name, unit, code, rounded});
        return;
    }
    Statistic& sum = group.statistics[position];
    sum.value = sum.value + rounded;
}

void SummaryGroups::addTotal(Group& group, const QString& name, const QString& unit, int code,
                             double rounded)
{
    for (Statistic& statistic : group.statistics) {
        if (statistic.name == name) {
            statistic.value = statistic.value + rounded;
            return;
        }
    }
    group.statistics.append({name, unit, code, rounded});
}

SummaryContribution SummaryGroups::contribution(const RowNote& row) const
{
    SummaryContribution contribution = m_lines[size_t(row.line)];
    // A row without quota code joined its line by name, and a later row may have given that line a
    // code; clearing it restores the keys the row merged with.
    if (!row.withQuotaCode)
        contribution.quotaCode.clear();
    contribution.quantity = row.quantity;
    return contribution;
}

#pragma once

#include "core/calc/SummaryLines.h"

#include <QList>
#include <QString>
#include <array>
#include <cmath>
#include <vector>

// The detail rows of one summary walk split into groups, such as the
// locations of the distribution list. The walk over all rows notes what each
// row merged and which statistics it added, each group's in its own tally,
// so that a group's column is filled from its notes instead of a walk of its
// own: every row is read, sized and matched once.
class SummaryGroups
{
public:
    // The unrounded sums behind the total lines.
    enum Sum
    {
        AreaSum,
        InsulationSum,
        SupportCountSum,
        SupportWeightSum,
        WeightSum,
        ExtensionSum,
        SumCount
    };
    using Totals = std::array<long double, SumCount>;

    // What one row merged: its detail line in the walk's lines, its quantity,
    // and the match value it found no item for (NaN when it did, or did not ask).
    struct RowNote
    {
        qint64 rowid = 0;
        int line = -1;
        bool withQuotaCode = false;
        double quantity = 0;
        double unmatched = std::nan("");
    };
    struct Statistic
    {
        QString name;
        QString unit;
        int code = 0;
        long double value = 0; // sum of rounded contributions
    };
    struct Group
    {
        std::vector<RowNote> rows;
        QList<Statistic> statistics;  // in the order of their first contribution
        std::vector<int> statisticOf; // the walk's statistic → position above, -1
        Totals totals{};
    };

    // `groupOfRow[i]` is the group, from 0 to `groupCount` - 1, of the i-th
    // row the walk reads.
    SummaryGroups(QList<int> groupOfRow, int groupCount);

    int groupOfRow(int position) const { return m_groupOfRow[position]; }
    Group& group(int index) { return m_groups[size_t(index)]; }
    const Group& group(int index) const { return m_groups[size_t(index)]; }
    int groupCount() const { return int(m_groups.size()); }

    // Notes of the walk.
    // A contribution of `rounded` to the walk's statistic `statistic`.
    static void addStatistic(Group& group, int statistic, const QString& name, const QString& unit,
                             int code, double rounded);
    // A total line's statistic, merged by name.
    static void addTotal(Group& group, const QString& name, const QString& unit, int code,
                         double rounded);
    // The quota code, name, spec and unit of the walk's lines, as the walk left them.
    void setLines(std::vector<SummaryContribution> lines) { m_lines = std::move(lines); }
    // The contribution a row noted: the line's keys, without quota code for a
    // row that had none.
    SummaryContribution contribution(const RowNote& row) const;

private:
    QList<int> m_groupOfRow;
    std::vector<Group> m_groups;
    std::vector<SummaryContribution> m_lines;
};

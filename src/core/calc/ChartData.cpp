/*
 * Builds bar-chart data from a project's visible detail rows or from its progress table. For a
 * summed chart, Contributions gives each row's rounded share of area, insulation or support
 * weight. Grouping then files the row under a bar by thickness, location, system or name, and the
 * groups are sorted and turned into ChartBars that carry their rowids. The progress chart instead
 * reads the summary lines and finds each line's detail rows by the name and spec the summary would
 * write for them. BuildChart chooses between the two paths.
 */
#include "core/calc/ChartData.h"

#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/Distribution.h"
#include "core/calc/FastRounding.h"
#include "core/calc/NameCategories.h"
#include "core/calc/NumberText.h"
#include "core/calc/RowContext.h"
#include "core/storage/Columns.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"
#include "core/storage/Rounding.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

struct FieldInfo
{
    QString caption; // "风管面积"
    QString axis;    // "面积(㎡)"
    QString unit;
    int decimals; // as the summary rounds each contribution
};

// Area, and any value outside the listed cases, falls through to the area texts and 2 decimals.
FieldInfo fieldInfo(ChartField field)
{
    switch (field) {
    case ChartField::Insulation:
        return {QStringLiteral("保温体积"), QStringLiteral("保温体积(立米)"),
                QStringLiteral("立米"), 4};
    case ChartField::SupportWeight:
        return {QStringLiteral("支吊架重量"), QStringLiteral("支吊架重量(㎏)"),
                QStringLiteral("㎏"), 2};
    case ChartField::Area:
        break;
    }
    return {QStringLiteral("风管面积"), QStringLiteral("面积(㎡)"), QStringLiteral("㎡"), 2};
}

// Thickness gets the last caption, and so does every kind not listed, Progress among them;
// chartKindCaption handles Progress before calling this.
QString groupCaption(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Location:
        return QStringLiteral("所在位置");
    case ChartKind::System:
        return QStringLiteral("所在系统");
    case ChartKind::Name:
        return QStringLiteral("名称");
    default:
        return QStringLiteral("厚度");
    }
}

// Example: a filtered table with the description "X" gives "(X)". An unfiltered table or an empty
// description gives an empty string.
QString filterSuffix(const Table& detail, const QString& filterDescription)
{
    if (!detail.isFiltered() || filterDescription.isEmpty())
        return QString();
    return QStringLiteral("(") + filterDescription + QStringLiteral(")");
}

// The visible detail rows, as the summary walks them; a row being appended is not yet one.
std::vector<const Row*> visibleRows(const Table& detail)
{
    std::vector<const Row*> rows;
    rows.reserve(size_t(detail.viewSize()));
    for (int i = 0; i < detail.viewSize(); ++i) {
        if (detail.viewRow(i).rowid != 0)
            rows.push_back(&detail.viewRow(i));
    }
    return rows;
}

// One bar in the making: an unrounded sum of rounded contributions.
struct Group
{
    QString label;
    // Rounded contributions are added here without rounding; barOf() rounds the sum once.
    long double sum = 0;
    double order = 0; // the thickness, for the thickness chart
    // Rowids in the order the rows were visited, which is the view order.
    QList<qint64> rows;
};

// The groups of a chart. Each distinct stored value finds its group once,
// since most values repeat from row to row.
class Grouping
{
public:
    explicit Grouping(ChartKind kind) : m_kind(kind) {}

    Group& of(const QVariant& stored)
    {
        // Thickness groups by numeric value. Every other kind groups by the stored text, cached in
        // m_byText so that repeated texts skip trimming and case folding.
        if (m_kind == ChartKind::Thickness)
            return m_groups[size_t(ofThickness(stored.toDouble()))];
        const QString text = stored.toString();
        auto known = m_byText.constFind(text);
        if (known == m_byText.constEnd())
            known = m_byText.insert(text, ofText(text));
        return m_groups[size_t(*known)];
    }
    std::vector<Group>& groups() { return m_groups; }

private:
    int ofThickness(double thickness)
    {
        auto known = m_byThickness.constFind(thickness);
        if (known == m_byThickness.constEnd()) {
            const QString text = formatNumber(thickness);
            // The formatted text is the key, so thicknesses whose formatted texts match share one
            // group. The label is "δ" followed by that text.
            known = m_byThickness.insert(thickness, indexOf(text, QStringLiteral("δ") + text));
            m_groups[size_t(*known)].order = thickness;
        }
        return *known;
    }
    int ofText(const QString& text)
    {
        // Names are grouped by their exact stored text, which is also the label.
        if (m_kind == ChartKind::Name)
            return indexOf(text, text);
        // Locations and systems group as the distribution list's columns do.
        const QString value = TrimBlanksAndControls(text);
        // The key is the trimmed, case-folded value, and the label comes from the first value
        // seen. Example: " Floor" and "floor" form one group labelled "Floor". A blank value takes
        // the distribution list's column name for blanks.
        return indexOf(value.toCaseFolded(), DistributionColumnName(value));
    }
    int indexOf(const QString& key, const QString& label)
    {
        // Groups are only appended here, so the indices held in the hashes stay valid until the
        // groups are sorted after the walk.
        auto found = m_byKey.constFind(key);
        if (found == m_byKey.constEnd()) {
            found = m_byKey.insert(key, int(m_groups.size()));
            m_groups.push_back({label, 0, 0, {}});
        }
        return *found;
    }

    ChartKind m_kind;
    QHash<QString, int> m_byKey;
    QHash<QString, int> m_byText;
    QHash<double, int> m_byThickness;
    std::vector<Group> m_groups;
};

// Each row's contribution to the summed field, rounded as the summary's
// statistic lines round it; nothing for a row that adds nothing. A value
// above 0 counts even where it rounds to 0, as it makes a statistic line.
class Contributions
{
public:
    Contributions(Project& project, const QString& categoryCode, ChartField field)
        : m_detail(project.detail()), m_fields(m_detail), m_field(field),
          m_decimals(fieldInfo(field).decimals),
          m_categories(project, categoryCode, field == ChartField::SupportWeight),
          m_hasCategory(FindCategory(project.categories(), categoryCode).has_value())
    {
    }

    // Whether the duct category chosen for the project exists.
    bool hasCategory() const { return m_hasCategory; }

    std::optional<double> of(const Row& row)
    {
        // The row's category is found from its name text.
        RowCategories::Loaded& category =
            m_categories.forName(row.values[m_fields[DetailColumn::Name]].toString());
        if (!category.category)
            return std::nullopt;
        const long double value = unrounded(row, category);
        // Written as !(value > 0) so that zero, negative values and NaN are all rejected.
        if (!(value > 0))
            return std::nullopt;
        // Rounded to the field's decimals before it is summed. Example: two areas of 1.234 and
        // 1.236 add 1.23 and 1.24, giving 2.47.
        return roundKFast(value, m_decimals);
    }

private:
    long double unrounded(const Row& row, RowCategories::Loaded& category)
    {
        // Area and insulation are read from the stored result columns. Support weight, and any
        // other field, is computed from the match item.
        switch (m_field) {
        case ChartField::Area:
            return row.values[m_fields[DetailColumn::Area]].toDouble();
        case ChartField::Insulation:
            return row.values[m_fields[DetailColumn::Insulation]].toDouble();
        case ChartField::SupportWeight:
            break;
        }
        return supportWeight(row, category);
    }

    // Supports × their weight of the item the row matches; 0 when it matches none.
    long double supportWeight(const Row& row, RowCategories::Loaded& category)
    {
        const RowContext context = contextOf(row, category.code);
        try {
            const auto [value, item] = category.matches->find(context);
            // A zero value or no item gives 0, which of() then drops.
            if (value == 0 || !item)
                return 0;
            // Example: a quantity of 10 with 0.5 supports per metre and 2.3 kg per support gives 5
            // × 2.3 = 11.5 kg.
            const long double supports =
                static_cast<long double>(context.quantity) * item->supportsPerMetre;
            return supports * item->supportWeight;
        } catch (const Failure&) {
            return 0; // the summary reports it; the chart leaves the row out
        }
    }

    // The codes a category's match formula may name, filled as the summary fills them.
    RowContext contextOf(const Row& row, const QString& categoryCode) const
    {
        auto text = [&row](int field) { return row.values[field].toString(); };
        auto number = [&row](int field) { return row.values[field].toDouble(); };
        RowContext context;
        context.name = text(m_fields[DetailColumn::Name]);
        context.size = text(m_fields[DetailColumn::Size]);
        context.categoryCode = categoryCode;
        context.location = text(m_fields[DetailColumn::Location]);
        context.system = text(m_fields[DetailColumn::System]);
        context.remark = text(m_fields[DetailColumn::Remark]);
        context.unit = text(m_fields[DetailColumn::Unit]);
        const double multiplier = number(m_fields[DetailColumn::UnitMultiplier]);
        // The quantity is the value the table shows, through rowValue, not the raw stored one.
        const long double shown =
            m_detail.rowValue(row, m_fields[DetailColumn::Quantity]).toDouble();
        // A multiplier that is not positive counts as 1. Example: a shown 3 with multiplier 1000
        // gives 3000; with multiplier 0 it gives 3.
        context.quantity = double(shown * (multiplier > 0 ? multiplier : 1.0));
        context.quotaCode = text(m_fields[DetailColumn::QuotaCode]);
        context.results = {number(m_fields[DetailColumn::Thickness]),
                           number(m_fields[DetailColumn::Area]),
                           number(m_fields[DetailColumn::Insulation])};
        context.extension = number(m_fields[DetailColumn::Extension]);
        // Must come after the quantity is set, because the parse uses it.
        context.geometry = ParseSizeSpec(context.size, context.quantity);
        return context;
    }

    const Table& m_detail;
    const DetailColumns m_fields;
    ChartField m_field;
    int m_decimals;
    RowCategories m_categories;
    bool m_hasCategory;
};

ChartBar barOf(Group& group)
{
    // The rows are moved out, so each group can become a bar only once. remaining is always 0
    // outside the progress chart.
    return {group.label, roundSignificant(group.sum), 0, std::move(group.rows)};
}

// The largest groups first (ties in order of appearance), the rest as one bar "其他".
QList<ChartBar> largestFirst(std::vector<Group>& groups)
{
    // Sorted by sum, largest first; stable_sort keeps ties in the order the groups appeared.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.sum > b.sum; });
    QList<ChartBar> bars;
    Group rest{QStringLiteral("其他"), 0, 0, {}};
    for (size_t i = 0; i < groups.size(); ++i) {
        // With exactly kChartTopBars groups there is no "其他" bar. With one more group, that group
        // alone makes up the rest bar.
        if (int(i) < kChartTopBars) {
            bars.append(barOf(groups[i]));
            continue;
        }
        rest.sum += groups[i].sum;
        rest.rows += groups[i].rows;
    }
    if (groups.size() > size_t(kChartTopBars))
        bars.append(barOf(rest));
    return bars;
}

QList<ChartBar> inThicknessOrder(std::vector<Group>& groups)
{
    // Thinnest first. Every group becomes a bar, with no rest bar.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.order < b.order; });
    QList<ChartBar> bars;
    for (Group& group : groups)
        bars.append(barOf(group));
    return bars;
}

ChartData summedChart(Project& project, const QString& categoryCode, ChartKind kind,
                      ChartField field, const QString& filterDescription)
{
    Table& detail = project.detail();
    const FieldInfo info = fieldInfo(field);
    ChartData data;
    data.kind = kind;
    data.field = field;
    data.title = QStringLiteral("各") + groupCaption(kind) + info.caption + QStringLiteral("(") +
                 info.unit + QStringLiteral(")") + filterSuffix(detail, filterDescription);
    data.valueAxis = info.axis;
    const std::vector<const Row*> rows = visibleRows(detail);
    // No stored visible row gives only a hint, with no bars and a total of 0.
    if (rows.empty()) {
        data.hint = QStringLiteral("工程量明细表中没有记录,没有可以显示的图表。");
        return data;
    }
    const DetailColumns fields(detail);
    // The column that holds each kind's group key; any kind not listed here uses the name column.
    const int groupField = kind == ChartKind::Thickness  ? fields[DetailColumn::Thickness]
                           : kind == ChartKind::Location ? fields[DetailColumn::Location]
                           : kind == ChartKind::System   ? fields[DetailColumn::System]
                                                         : fields[DetailColumn::Name];
    Contributions contributions(project, categoryCode, field);
    Grouping grouping(kind);
    for (const Row* row : rows) {
        const std::optional<double> value = contributions.of(*row);
        if (!value)
            continue;
        // A group is created only for a row that contributes, so there are no bars exactly when no
        // row contributed.
        Group& group = grouping.of(row->values[groupField]);
        group.sum += *value;
        group.rows.append(row->rowid);
    }
    std::vector<Group>& groups = grouping.groups();
    long double total = 0;
    // The total adds the unrounded group sums and is rounded once, so it can differ from the sum
    // of the rounded bars.
    for (const Group& group : groups)
        total += group.sum;
    data.total = roundSignificant(total);
    data.bars = kind == ChartKind::Thickness ? inThicknessOrder(groups) : largestFirst(groups);
    // The hint tells a missing duct category apart from missing results.
    if (data.bars.isEmpty())
        data.hint = contributions.hasCategory()
                        ? QStringLiteral("没有可以汇总的计算结果,请先计算工程量。")
                        : QStringLiteral("找不到风管类别“") + categoryCode +
                              QStringLiteral("”,没有可以汇总的计算结果。");
    return data;
}

// ---- the progress chart ----------------------------------------------------------

// The spec a detail row's summary line carries, as the summary writes it.
class SummarySpecs
{
public:
    SummarySpecs(Project& project, const QString& categoryCode)
        : m_fields(project.detail()),
          m_categorised(FindCategory(project.categories(), categoryCode).has_value()),
          m_byNameAndSize(project.option(Option::mcgghzall)),
          m_byNameOnly(project.option(Option::mchzall))
    {
    }

    QString of(const Row& row) const
    {
        // With mchzall set, the spec is empty. Otherwise the size text is used when the category
        // is missing or mcgghzall is set, and "δ" plus the thickness is used in the remaining
        // case.
        if (m_byNameOnly)
            return QString();
        if (!m_categorised || m_byNameAndSize)
            return row.values[m_fields[DetailColumn::Size]].toString();
        return QStringLiteral("δ") +
               formatNumber(row.values[m_fields[DetailColumn::Thickness]].toDouble());
    }

private:
    DetailColumns m_fields;
    bool m_categorised, m_byNameAndSize, m_byNameOnly;
};

// The visible detail rows by the name and spec of the summary line they go into.
QHash<QString, QList<qint64>> rowsByLine(Project& project, const QString& categoryCode)
{
    const Table& detail = project.detail();
    const DetailColumns fields(detail);
    const SummarySpecs specs(project, categoryCode);
    QHash<QString, QList<qint64>> rows;
    for (const Row* row : visibleRows(detail))
        rows[row->values[fields[DetailColumn::Name]].toString() + QChar(0) + specs.of(*row)].append(
            row->rowid);
    return rows;
}

// Completed over total of lines in one unit; the mean share when units differ.
double overallShare(const QList<ChartBar>& bars, const QList<double>& totals,
                    const QList<double>& completed, const QStringList& units)
{
    if (bars.isEmpty())
        return 0;
    // True only when every line shares the first line's unit.
    const bool oneUnit = units.count(units.first()) == units.size();
    long double numerator = 0, denominator = 0;
    for (int i = 0; i < bars.size(); ++i) {
        // Example with one unit: totals 10 and 30 with 5 and 3 done give 8/40 = 20%. With
        // differing units, shares of 50 and 10 give 60/200 = 30%.
        numerator += oneUnit ? completed[i] : bars[i].value;
        denominator += oneUnit ? totals[i] : 100.0;
    }
    // A zero denominator gives 0.
    return denominator > 0 ? roundK(numerator / denominator * 100, 2) : 0;
}

ChartData progressChart(Project& project, const QString& categoryCode)
{
    ChartData data;
    data.kind = ChartKind::Progress;
    data.valueAxis = QStringLiteral("百分数(％)");
    data.title = QStringLiteral("完成进度");
    // Without the isbfs option the chart has only a hint.
    if (!project.option(Option::isbfs)) {
        data.hint = QStringLiteral("工程不在形象进度管理模式,没有完成进度图表。");
        return data;
    }
    const Table& summary = project.summary();
    const int name = summary.field(SummaryColumn::Name);
    const int spec = summary.field(SummaryColumn::Size);
    const int unit = summary.field(SummaryColumn::Unit);
    const int total = summary.field(SummaryColumn::Total);
    const int done = summary.field(SummaryColumn::Done);
    const int share = summary.field(SummaryColumn::Percent);
    const int group = summary.field(SummaryColumn::Group);
    const QHash<QString, QList<qint64>> detailRows = rowsByLine(project, categoryCode);
    QList<double> totals, completed, lineTotals, lineCompleted;
    QStringList units, lineUnits;
    QList<ChartBar> lineBars;
    for (int i = 0; i < summary.viewSize(); ++i) {
        const Row& row = summary.viewRow(i);
        const double lineTotal = row.values[total].toDouble();
        // Zero, negative and non-numeric totals are all skipped.
        if (!(lineTotal > 0))
            continue; // a line without a total has no share
        ChartBar bar;
        const QString lineName = row.values[name].toString();
        const QString lineSpec = row.values[spec].toString();
        // Name and spec are joined by a space; the outer trim removes that space when the spec is
        // empty.
        bar.label = (lineName.trimmed() + QLatin1Char(' ') + lineSpec.trimmed()).trimmed();
        // The share is read through rowValue, while the total and the done quantity are read from
        // the raw values.
        bar.value = summary.rowValue(row, share).toDouble();
        // Clamped at 0: a share of 105 leaves 0 remaining.
        bar.remaining = std::max(0.0, roundK(100.0L - bar.value, 2));
        // The untrimmed name and spec match the keys rowsByLine builds. A line with no such detail
        // rows gets an empty list.
        bar.rows = detailRows.value(lineName + QChar(0) + lineSpec);
        data.bars.append(bar);
        // Lines whose group column holds 1 are collected apart, for the overall share below.
        if (row.values[group].toInt() == 1) {
            lineBars.append(bar);
            lineTotals.append(lineTotal);
            lineCompleted.append(row.values[done].toDouble());
            lineUnits.append(row.values[unit].toString());
        }
        totals.append(lineTotal);
        completed.append(row.values[done].toDouble());
        units.append(row.values[unit].toString());
    }
    if (data.bars.isEmpty()) {
        data.hint = QStringLiteral("形象进度表中没有总数量,请先汇总形成总数量。");
        return data;
    }
    // The detail lines speak for the whole; statistic lines repeat their quantities.
    data.total = lineBars.isEmpty() ? overallShare(data.bars, totals, completed, units)
                                    : overallShare(lineBars, lineTotals, lineCompleted, lineUnits);
    // The title is replaced to show the overall share.
    data.title = QStringLiteral("完成进度(总体 ") + formatNumber(data.total) + QStringLiteral("%)");
    return data;
}

} // namespace

ChartData BuildChart(Project& project, const QString& categoryCode, ChartKind kind,
                     ChartField field, const QString& filterDescription)
{
    // The progress chart ignores the field and the filter description.
    if (kind == ChartKind::Progress)
        return progressChart(project, categoryCode);
    return summedChart(project, categoryCode, kind, field, filterDescription);
}

std::optional<ChartKind> chartKindNamed(const QString& name)
{
    // Built once. The lookup is exact and case-sensitive, and any other name gives nullopt.
    static const QHash<QString, ChartKind> kinds = {
        {QStringLiteral("thickness"), ChartKind::Thickness},
        {QStringLiteral("location"), ChartKind::Location},
        {QStringLiteral("system"), ChartKind::System},
        {QStringLiteral("name"), ChartKind::Name},
        {QStringLiteral("progress"), ChartKind::Progress}};
    if (const auto found = kinds.constFind(name); found != kinds.constEnd())
        return *found;
    return std::nullopt;
}

std::optional<ChartField> chartFieldNamed(const QString& name)
{
    static const QHash<QString, ChartField> fields = {
        {QStringLiteral("area"), ChartField::Area},
        {QStringLiteral("insulation"), ChartField::Insulation},
        {QStringLiteral("weight"), ChartField::SupportWeight}};
    if (const auto found = fields.constFind(name); found != fields.constEnd())
        return *found;
    return std::nullopt;
}

QString chartKindCaption(ChartKind kind)
{
    // Handled first because groupCaption would give the thickness caption for Progress.
    if (kind == ChartKind::Progress)
        return QStringLiteral("完成进度");
    return QStringLiteral("按") + groupCaption(kind);
}

QString chartFieldCaption(ChartField field)
{
    return fieldInfo(field).caption;
}

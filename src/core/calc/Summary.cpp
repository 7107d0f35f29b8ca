/*
 * Builds the quantity summary from the detail table. A Walk visits the visible rows, or all rows,
 * and fills a RowContext for each one. It finds the row's category by name, merges a line into the
 * target table through SummaryLines, and collects statistics and totals. When SummaryGroups is
 * given, the walk also notes each row's line, so FillGroups can later replay the lines into one
 * column per group. Repaired unit multipliers and unmatched colours are queued and applied once
 * when the walk ends, or when it throws. Statistics go to the scratch table, and
 * MoveStatisticsToSummary then copies them into the summary. RunSummaryCommand runs all this in
 * one edit step with views suspended, the summary's compute hook detached and a database
 * transaction, then reports Failure messages.
 */
#include "core/calc/Summary.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/FastRounding.h"
#include "core/calc/NameCategories.h"
#include "core/calc/NumberText.h"
#include "core/calc/RowContext.h"
#include "core/calc/SummaryGroups.h"
#include "core/calc/SummaryLines.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Rounding.h"

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Walks of five rows or fewer open no progress window and so cannot be cancelled.
constexpr int kRowsWithoutProgress = 5;
constexpr int kDetailGroup = 1;

// Statistic codes; a multiple of 1000 marks a total.
enum StatisticCode
{
    AreaTotal = 11000,
    AreaByThickness = 11001,
    AreaByName = 11501,
    AreaByNameAndThickness = 12001,
    InsulationTotal = 13000,
    InsulationByName = 13001,
    WeightTotal = 14000,
    WeightByThickness = 14001,
    WeightByName = 15001,
    WeightByNameAndThickness = 16001,
    SupportCountTotal = 24000,
    SupportCountByName = 24001,
    SupportWeightTotal = 25000,
    SupportWeightByName = 25001,
    ExtensionTotal = 30000,
    ExtensionByName = 30001,
};

// The summary options of the project, read once per run.
struct SummaryOptions
{
    // All options are read here once, so changes made during the run do not affect it.
    explicit SummaryOptions(const Project& project)
    {
        auto on = [&project](Option id) { return project.option(id); };
        byNameAndSize = on(Option::mcgghzall);
        byNameOnly = on(Option::mchzall);
        areaTotal = on(Option::fgmjall);
        areaByThickness = on(Option::fgmjfhd);
        areaByName = on(Option::fgmjfmc);
        areaByNameAndThickness = on(Option::fgmjfmchd);
        insulationTotal = on(Option::fgbwall);
        insulationByName = on(Option::fgbwfmc);
        weightTotal = on(Option::fgzlall);
        weightByThickness = on(Option::fgzlfhd);
        weightByName = on(Option::fgzlfmc);
        weightByNameAndThickness = on(Option::fgzlfmchd);
        supportCountTotal = on(Option::fgzjslall);
        supportCountByName = on(Option::fgzjslfmc);
        supportWeightTotal = on(Option::fgzjzlall);
        supportWeightByName = on(Option::fgzjzlfmc);
        extensionTotal = on(Option::hzextall);
        extensionByName = on(Option::hzextfmc);
    }
    // Only the weight and support options need match items. RowCategories gets this flag, and
    // summariseRow skips addWeights when it is false.
    bool needsWeights() const
    {
        return supportCountTotal || supportWeightTotal || weightTotal || supportCountByName ||
               supportWeightByName || weightByName || weightByThickness || weightByNameAndThickness;
    }

    bool byNameAndSize, byNameOnly;
    bool areaTotal, areaByThickness, areaByName, areaByNameAndThickness;
    bool insulationTotal, insulationByName;
    bool weightTotal, weightByThickness, weightByName, weightByNameAndThickness;
    bool supportCountTotal, supportCountByName, supportWeightTotal, supportWeightByName;
    bool extensionTotal, extensionByName;
};

using Totals = SummaryGroups::Totals;

// Closes a shown progress window when the walk ends, also by an error.
class ProgressWindow
{
public:
    ProgressWindow(Progress& progress, bool shown) : m_progress(progress), m_shown(shown) {}
    ~ProgressWindow()
    {
        // finish is called only when shown, which matches start being called only when shown.
        if (m_shown)
            m_progress.finish();
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    // Returns false when nothing is shown. As used here, a true result from step means the user
    // cancelled.
    bool cancelled() { return m_shown && m_progress.step(); }

private:
    Progress& m_progress;
    bool m_shown;
};

// Label texts built once per name and kept in m_nameLabels.
struct NameLabels
{
    QString area, insulation, extension, supportCount, supportWeight, weight;
};

struct ThicknessLabels
{
    QString area, weight;
};

// The sort value of size-based lines. Example "1000*630" gives 1630. It is 0 when the size holds
// no number or more than six.
double sumOfSizeNumbers(const SizeSpec& size)
{
    if (size.count < 1 || size.count > 6)
        return 0;
    long double sum = 0;
    for (int i = 0; i < size.count; ++i)
        sum += size.numbers[i];
    return double(sum);
}

} // namespace

// Separators are tried in order, and the first one found after the start cuts the code. Example
// "FG-1(a)" gives "FG". A separator at index 0 returns the whole code at once, without trying the
// separators after it: "-A(B)" stays "-A(B)".
QString CategoryShortName(const QString& categoryCode)
{
    static const QString separators[] = {QStringLiteral("-"), QStringLiteral("－"),
                                         QStringLiteral("("), QStringLiteral("（")};
    for (const QString& separator : separators) {
        const qsizetype at = categoryCode.indexOf(separator);
        if (at > 0)
            return categoryCode.left(at);
        if (at == 0)
            return categoryCode;
    }
    return categoryCode;
}

// One run of RunSummary over the visible detail rows (or the rows given):
// it reads them through its own walk and writes the multipliers it repairs
// and the unmatched marks as one change set at its end, so the user's order,
// filter and current row stay; a stop at a row makes that row current.
class Summarizer::Walk
{
public:
    // m_categories reads m_options, and m_fields reads m_detail. Both work only because these
    // members are declared, and so initialised, after the ones they read.
    Walk(Summarizer& owner, Table& target, const QString& quantityField, SummaryRows rows,
         SummaryGroups* groups)
        : m_owner(owner), m_project(owner.m_project), m_detail(m_project.detail()),
          m_fields(m_detail), m_options(m_project), m_prompter(owner.m_prompter),
          m_lines(target, quantityField, owner.m_prompter),
          m_categories(m_project, owner.m_categoryCode, m_options.needsWeights()), m_rows(rows),
          m_groups(groups)
    {
    }

    bool run();

private:
    bool walkRows();
    std::vector<const Row*> rowsToWalk();
    bool summariseRow(const Row& row);
    void fillContext(const Row& row);
    void takeCategory(RowCategories::Loaded& category);
    void addCategorisedLine();
    void addUncategorisedLine();
    void addLine(const SummaryContribution& line);
    void addStatistics();
    bool addWeights(const Row& row);
    void addStatistic(const QString& name, const QString& unit, int code, long double value,
                      int decimals);
    void addToTotal(SummaryGroups::Sum sum, long double value);
    void addTotals(
        const Totals& totals,
        const std::function<void(const QString&, const QString&, int, long double, int)>& add);
    void addAllTotals();
    void markUnmatched(const Row& row);
    void writeRow(qint64 rowid, int column, const QVariant& value);
    void applyWrites();
    const QString& thicknessText(double thickness);
    const NameLabels& labelsOf(const QString& name);
    const ThicknessLabels& labelsOfThickness();
    const ThicknessLabels& labelsOfNameAndThickness(const QString& name);
    QString text(const Row& row, int field) const { return row.values[field].toString(); }
    double number(const Row& row, int field) const { return row.values[field].toDouble(); }
    // `Dwbs`, 1 where it is not above 0 (the walk repairs it)
    double unitMultiplier(const Row& row) const
    {
        // Values that are 0, negative or not numbers count as 1, the same rule summariseRow uses
        // when it repairs the column.
        const double value = number(row, m_fields[DetailColumn::UnitMultiplier]);
        return value > 0 ? value : 1.0;
    }

    Summarizer& m_owner;
    Project& m_project;
    Table& m_detail;
    const DetailColumns m_fields;
    const SummaryOptions m_options;
    Prompter& m_prompter;
    SummaryLines m_lines;
    RowCategories m_categories;
    // Points into m_categories. takeCategory compares this pointer to tell when the category
    // changes.
    RowCategories::Loaded* m_category = nullptr; // the row's
    QString m_categoryShortName;
    RowContext m_context;
    SizeSpecReader m_sizes;
    // Set for each row from results[0] through thicknessText, and used as the key of the thickness
    // labels.
    QString m_thickness; // [JG1] as text
    double m_sizeSum = 0;
    Totals m_totals{};
    const SummaryRows m_rows;
    SummaryGroups* m_groups;
    // Both stay null when no SummaryGroups is given, and every note and group update checks them.
    SummaryGroups::Group* m_group = nullptr; // the current row's, when the walk notes groups
    SummaryGroups::RowNote* m_note = nullptr;
    ChangeSet m_writes;
    // 0 means the walk did not stop at a row; applyWrites goes to a row only when this is
    // non-zero.
    qint64 m_stoppedAt = 0; // the row that stopped the walk
    // Statistic names built once per name and thickness
    QHash<double, QString> m_thicknessTexts;
    QHash<QString, NameLabels> m_nameLabels;
    QHash<QString, ThicknessLabels> m_thicknessLabels;
    QHash<QString, ThicknessLabels> m_nameAndThicknessLabels;
};

const QString& Summarizer::Walk::thicknessText(double thickness)
{
    auto found = m_thicknessTexts.find(thickness);
    if (found == m_thicknessTexts.end())
        found = m_thicknessTexts.insert(thickness, formatNumber(thickness));
    return *found;
}

const NameLabels& Summarizer::Walk::labelsOf(const QString& name)
{
    auto found = m_nameLabels.find(name);
    if (found == m_nameLabels.end()) {
        const QString prefix = QStringLiteral(" ") + name;
        found = m_nameLabels.insert(
            name,
            {prefix + QStringLiteral(" 面积(㎡)"), prefix + QStringLiteral("保温体积(立米)"),
             prefix + QStringLiteral(" 扩展值"), prefix + QStringLiteral(" 支吊架数量(个)"),
             prefix + QStringLiteral(" 支吊架重量(㎏)"), prefix + QStringLiteral(" 重量(㎏)")});
    }
    return *found;
}

const ThicknessLabels& Summarizer::Walk::labelsOfThickness()
{
    auto found = m_thicknessLabels.find(m_thickness);
    if (found == m_thicknessLabels.end()) {
        const QString prefix = QStringLiteral(" δ") + m_thickness;
        found = m_thicknessLabels.insert(m_thickness, {prefix + QStringLiteral(" 面积(㎡)"),
                                                       prefix + QStringLiteral(" 重量(㎏)")});
    }
    return *found;
}

const ThicknessLabels& Summarizer::Walk::labelsOfNameAndThickness(const QString& name)
{
    const QString key = name + QStringLiteral("δ") + m_thickness;
    auto found = m_nameAndThicknessLabels.find(key);
    if (found == m_nameAndThicknessLabels.end()) {
        const QString prefix = QStringLiteral(" ") + key;
        found = m_nameAndThicknessLabels.insert(
            key, {prefix + QStringLiteral(" 面积(㎡)"), prefix + QStringLiteral(" 重量(㎏)")});
    }
    return *found;
}

// Statistics from an earlier run are cleared first, because mergeStatistic adds to any statistic
// of the same name. If the walk throws, the queued writes, the pending lines and the statistics
// are still saved before the exception is rethrown.
bool Summarizer::Walk::run()
{
    m_owner.clearStatistics();
    bool completed = false;
    try {
        completed = walkRows();
    } catch (...) {
        applyWrites();
        m_lines.flush();
        m_owner.writeStatistics();
        throw;
    }
    applyWrites();
    // The groups receive the lines only on a normal return, whether completed or stopped; a throw
    // skips this.
    if (m_groups) {
        std::vector<SummaryContribution> lines;
        for (int line = 0; line < m_lines.lineCount(); ++line)
            lines.push_back(m_lines.lineValues(line));
        m_groups->setLines(std::move(lines));
    }
    m_lines.flush();
    m_owner.writeStatistics();
    return completed;
}

bool Summarizer::Walk::walkRows()
{
    // Posts any pending edit before the rows are read.
    m_detail.post();
    const std::vector<const Row*> rows = rowsToWalk();
    const int rowCount = int(rows.size());
    const bool showsProgress = rowCount > kRowsWithoutProgress;
    if (showsProgress)
        m_owner.m_progress.start(QStringLiteral("正在汇总") + m_owner.SummaryScopeName +
                                     QStringLiteral("工程量,请稍候..."),
                                 rowCount);
    // Created after start, so its destructor closes the window even when summariseRow throws.
    ProgressWindow window(m_owner.m_progress, showsProgress);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_groups) {
            // groupOfRow takes the walk position, so the groups must have been laid out for this
            // same row order.
            m_group = &m_groups->group(m_groups->groupOfRow(int(i)));
            m_note = &m_group->rows.emplace_back();
            m_note->rowid = rows[i]->rowid;
        }
        if (!summariseRow(*rows[i])) {
            // Only a stop by summariseRow records the row. A cancel leaves m_stoppedAt at 0, so
            // the current row does not move. Both skip addAllTotals, so a stopped walk writes no
            // total lines.
            m_stoppedAt = rows[i]->rowid;
            return false;
        }
        if (window.cancelled())
            return false;
    }
    addAllTotals();
    return true;
}

std::vector<const Row*> Summarizer::Walk::rowsToWalk()
{
    // All uses the table's full order. Otherwise the walk takes the rows the view shows, which
    // respects the user's filter. The walk changes the detail table only in applyWrites, after the
    // loop.
    const bool all = m_rows == SummaryRows::All;
    const int count = all ? m_detail.orderSize() : m_detail.viewSize();
    std::vector<const Row*> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[size_t(i)] = all ? &m_detail.orderRow(i) : &m_detail.viewRow(i);
    return rows;
}

// False when the run stops at this row.
bool Summarizer::Walk::summariseRow(const Row& row)
{
    // `!(x > 0)` also catches NaN. The fix is only queued, but unitMultiplier already reads such
    // values as 1, so this row's quantity uses 1.
    if (!(number(row, m_fields[DetailColumn::UnitMultiplier]) > 0))
        writeRow(row.rowid, m_fields[DetailColumn::UnitMultiplier], 1.0);
    fillContext(row);
    // Rows without a category add only their line, never statistics or weights.
    if (!m_category->category) {
        addUncategorisedLine();
        return true;
    }
    addCategorisedLine();
    addStatistics();
    return !m_options.needsWeights() || addWeights(row);
}

void Summarizer::Walk::fillContext(const Row& row)
{
    // Clearing first keeps values from the previous row out. density, weight and the support
    // fields are never set here, so they stay 0 in this context.
    m_context.clear();
    m_context.name = text(row, m_fields[DetailColumn::Name]);
    m_context.size = text(row, m_fields[DetailColumn::Size]);
    // Must run before categoryCode is read, because it sets m_category.
    takeCategory(m_categories.forName(m_context.name));
    m_context.categoryCode = m_category->code;
    m_context.location = text(row, m_fields[DetailColumn::Location]);
    m_context.system = text(row, m_fields[DetailColumn::System]);
    m_context.remark = text(row, m_fields[DetailColumn::Remark]);
    m_context.unit = text(row, m_fields[DetailColumn::Unit]);
    const long double shown = m_detail.rowValue(row, m_fields[DetailColumn::Quantity]).toDouble();
    // Example: a shown quantity of 12.5 with a multiplier of 2 gives [SL] 25.
    m_context.quantity = double(shown * unitMultiplier(row));
    m_context.quotaCode = text(row, m_fields[DetailColumn::QuotaCode]);
    m_context.results = {number(row, m_fields[DetailColumn::Thickness]),
                         number(row, m_fields[DetailColumn::Area]),
                         number(row, m_fields[DetailColumn::Insulation])};
    m_context.extension = number(row, m_fields[DetailColumn::Extension]);
    // Needs the quantity set first, because the surface area is the row quantity's surface.
    m_context.geometry = m_sizes.read(m_context.size, m_context.quantity);
    m_sizeSum = sumOfSizeNumbers(m_context.geometry);
    m_thickness = thicknessText(m_context.results[0]);
}

void Summarizer::Walk::takeCategory(RowCategories::Loaded& category)
{
    // The short name is recomputed only when the category changes. If the new category is empty,
    // the old short name stays, but only categorised lines read it.
    if (m_category == &category)
        return;
    m_category = &category;
    if (category.category)
        m_categoryShortName = CategoryShortName(category.category->code);
}

void Summarizer::Walk::addCategorisedLine()
{
    SummaryContribution line;
    line.extension = m_context.extension;
    line.name = m_context.name;
    // By name and size the line carries the quantity and the size text. By name only it carries
    // the area ([JG2]) in ㎡. Otherwise it carries the area grouped by thickness, with the spec "δ"
    // plus the thickness, e.g. "δ0.5".
    if (m_options.byNameAndSize) {
        line.sortValue = m_sizeSum;
        line.quantity = m_context.quantity;
        line.unit = m_context.unit;
        line.quotaCode = m_context.quotaCode;
        line.spec = m_context.size;
    } else if (m_options.byNameOnly) {
        line.quantity = m_context.results[1];
        line.unit = QStringLiteral("㎡");
    } else {
        line.sortValue = m_context.results[0];
        line.quantity = m_context.results[1];
        line.unit = m_context.unit;
        line.quotaCode = m_context.quotaCode;
        line.spec = QStringLiteral("δ") + m_thickness;
        line.categoryShortName = m_categoryShortName;
    }
    addLine(line);
}

void Summarizer::Walk::addUncategorisedLine()
{
    SummaryContribution line;
    line.extension = m_context.extension;
    line.quantity = m_context.quantity;
    line.unit = m_context.unit;
    line.name = m_context.name;
    // By name only, the line drops its size, quota code and sort value, so rows merge by name
    // alone.
    if (!m_options.byNameOnly) {
        line.sortValue = m_sizeSum;
        line.quotaCode = m_context.quotaCode;
        line.spec = m_context.size;
    }
    addLine(line);
}

void Summarizer::Walk::addLine(const SummaryContribution& line)
{
    // AddSummaryRow returns the index of the line the contribution merged into, and the note keeps
    // it for FillGroups.
    const int merged = m_lines.AddSummaryRow(line);
    if (m_note) {
        m_note->line = merged;
        m_note->withQuotaCode = !line.quotaCode.isEmpty();
        m_note->quantity = line.quantity;
    }
}

void Summarizer::Walk::addStatistic(const QString& name, const QString& unit, int code,
                                    long double value, int decimals)
{
    // mergeStatistic returns -1 for values that are not above 0, so groups never note those.
    const auto [statistic, rounded] = m_owner.mergeStatistic(name, unit, code, value, decimals);
    if (m_group && statistic >= 0)
        SummaryGroups::addStatistic(*m_group, statistic, name, unit, code, rounded);
}

void Summarizer::Walk::addToTotal(SummaryGroups::Sum sum, long double value)
{
    // Totals add up unrounded long double values; they are rounded only when written in
    // addAllTotals.
    m_totals[sum] += value;
    if (m_group)
        m_group->totals[sum] += value;
}

void Summarizer::Walk::addStatistics()
{
    const QString& name = m_context.name;
    const double area = m_context.results[1];
    const double insulation = m_context.results[2];
    const double extension = m_context.extension;
    if (m_options.areaTotal)
        addToTotal(SummaryGroups::AreaSum, area);
    if (m_options.insulationTotal)
        addToTotal(SummaryGroups::InsulationSum, insulation);
    if (m_options.areaByThickness)
        addStatistic(labelsOfThickness().area, QStringLiteral("㎡"), AreaByThickness, area, 2);
    if (m_options.areaByName)
        addStatistic(labelsOf(name).area, QStringLiteral("㎡"), AreaByName, area, 2);
    if (m_options.insulationByName)
        addStatistic(labelsOf(name).insulation, QStringLiteral("立米"), InsulationByName,
                     insulation, 4);
    if (m_options.areaByNameAndThickness)
        addStatistic(labelsOfNameAndThickness(name).area, QStringLiteral("㎡"),
                     AreaByNameAndThickness, area, 2);
    if (m_options.extensionByName)
        addStatistic(labelsOf(name).extension, QString(), ExtensionByName, extension, 2);
    if (m_options.extensionTotal)
        addToTotal(SummaryGroups::ExtensionSum, extension);
}

// False when the run stops at this row.
bool Summarizer::Walk::addWeights(const Row& row)
{
    // A match value of 0 counts as a failed computation and stops the walk at this row with a
    // message.
    const auto [value, item] = m_category->matches->find(m_context);
    if (value == 0) {
        m_prompter.plain(QStringLiteral("类别编码代号\"") + m_category->code +
                         QStringLiteral("\"的匹配值计算错误!"));
        return false;
    }
    if (!item) {
        markUnmatched(row);
        // fillGroup asks again for every noted row whose unmatched value is not NaN.
        if (m_note)
            m_note->unmatched = value;
        // Answering No returns false, and walkRows then records this row as the stopping point.
        return m_owner.askToContinue(value);
    }
    const QString& name = m_context.name;
    const long double quantity = m_context.quantity;
    // Example: 12 m × 0.5 supports per metre gives 6 supports, and × 3.2 kg gives 19.2 kg.
    const long double supports = quantity * item->supportsPerMetre;
    const long double supportWeight = supports * item->supportWeight;
    // density × thickness × area, rounded to 2 decimals per row before any summing. Example: 7.85
    // × 0.5 × 10 gives 39.25.
    const double weight = roundKFast(
        static_cast<long double>(item->density) * m_context.results[0] * m_context.results[1], 2);
    if (m_options.supportCountTotal)
        addToTotal(SummaryGroups::SupportCountSum, supports);
    if (m_options.supportWeightTotal)
        addToTotal(SummaryGroups::SupportWeightSum, supportWeight);
    if (m_options.weightTotal)
        addToTotal(SummaryGroups::WeightSum, weight);
    if (m_options.supportCountByName)
        addStatistic(labelsOf(name).supportCount, QStringLiteral("个"), SupportCountByName,
                     supports, 2);
    if (m_options.supportWeightByName)
        addStatistic(labelsOf(name).supportWeight, QStringLiteral("㎏"), SupportWeightByName,
                     supportWeight, 2);
    if (m_options.weightByName)
        addStatistic(labelsOf(name).weight, QStringLiteral("㎏"), WeightByName, weight, 2);
    if (m_options.weightByThickness)
        addStatistic(labelsOfThickness().weight, QStringLiteral("㎏"), WeightByThickness, weight,
                     2);
    if (m_options.weightByNameAndThickness)
        addStatistic(labelsOfNameAndThickness(name).weight, QStringLiteral("㎏"),
                     WeightByNameAndThickness, weight, 2);
    return true;
}

void Summarizer::Walk::markUnmatched(const Row& row)
{
    writeRow(row.rowid, m_fields[DetailColumn::Color], kUnmatchedColor);
}

void Summarizer::Walk::writeRow(qint64 rowid, int column, const QVariant& value)
{
    m_writes.updates.append({rowid, {column}, {value}});
}

void Summarizer::Walk::applyWrites()
{
    // std::exchange leaves m_writes empty, so the same changes are never applied twice.
    if (!m_writes.isEmpty())
        m_detail.applyChanges(std::exchange(m_writes, ChangeSet()));
    // Moves to the stopping row only after the writes are applied.
    if (m_stoppedAt != 0)
        m_detail.gotoBookmark(m_stoppedAt);
}

void Summarizer::Walk::addTotals(
    const Totals& sums,
    const std::function<void(const QString&, const QString&, int, long double, int)>& add)
{
    struct Total
    {
        bool on;
        const char16_t* name;
        const char16_t* unit;
        int code;
        SummaryGroups::Sum sum;
        int decimals;
    };
    // The order of this array is the order in which total lines are appended.
    const Total totals[] = {
        {m_options.insulationTotal, u"风管类总保温体积(立米)", u"立米", InsulationTotal,
         SummaryGroups::InsulationSum, 4},
        {m_options.areaTotal, u"风管类总面积(㎡)", u"㎡", AreaTotal, SummaryGroups::AreaSum, 2},
        {m_options.supportCountTotal, u"风管类支吊架总数量(个)", u"个", SupportCountTotal,
         SummaryGroups::SupportCountSum, 2},
        {m_options.supportWeightTotal, u"风管类支吊架总重量(㎏)", u"㎏", SupportWeightTotal,
         SummaryGroups::SupportWeightSum, 2},
        {m_options.weightTotal, u"风管类总重量(㎏)", u"㎏", WeightTotal, SummaryGroups::WeightSum,
         2},
        {m_options.extensionTotal, u"扩展值汇总", u"", ExtensionTotal, SummaryGroups::ExtensionSum,
         2},
    };
    for (const Total& total : totals) {
        if (total.on)
            add(QString::fromUtf16(total.name), QString::fromUtf16(total.unit), total.code,
                sums[total.sum], total.decimals);
    }
}

// The total lines of the walk, and of each group it notes.
void Summarizer::Walk::addAllTotals()
{
    // Overall totals go through AddStatistic, which rounds them and drops those that are not above
    // 0.
    addTotals(m_totals,
              [this](const QString& name, const QString& unit, int code, long double value,
                     int decimals) { m_owner.AddStatistic(name, unit, code, value, decimals); });
    for (int i = 0; m_groups && i < m_groups->groupCount(); ++i) {
        SummaryGroups::Group& group = m_groups->group(i);
        addTotals(group.totals, [&group](const QString& name, const QString& unit, int code,
                                         long double value, int decimals) {
            // Group totals follow the same rule: only values above 0, rounded to the total's
            // decimals.
            if (value > 0)
                SummaryGroups::addTotal(group, name, unit, code, roundKFast(value, decimals));
        });
    }
}

// ---- Summarizer -----------------------------------------------------------

Summarizer::Summarizer(Project& project, const QString& categoryCode, Prompter& prompter,
                       Progress& progress)
    : m_project(project), m_categoryCode(categoryCode), m_prompter(prompter), m_progress(progress)
{
}

bool Summarizer::RunSummary(Table& target, const QString& quantityField, SummaryRows rows,
                            SummaryGroups* groups)
{
    // Each run builds a fresh Walk; only the statistics held by the Summarizer carry over between
    // calls.
    return Walk(*this, target, quantityField, rows, groups).run();
}

void Summarizer::AddStatistic(const QString& name, const QString& unit, int code, long double value,
                              int decimals)
{
    mergeStatistic(name, unit, code, value, decimals);
}

std::pair<int, double> Summarizer::mergeStatistic(const QString& name, const QString& unit,
                                                  int code, long double value, int decimals)
{
    // NaN, zero and negative values are dropped and return index -1.
    if (!(value > 0))
        return {-1, 0};
    const double rounded = roundKFast(value, decimals);
    // Statistics merge by name alone, and the first unit and code stay. Each value is rounded
    // before it is added: 1.234 and 2.346 at 2 decimals give 1.23 + 2.35 = 3.58.
    if (const auto same = m_statisticByName.constFind(name); same != m_statisticByName.constEnd()) {
        Statistic& statistic = m_statistics[*same];
        statistic.value = statistic.value + rounded;
        return {*same, rounded};
    }
    m_statisticByName.insert(name, int(m_statistics.size()));
    m_statistics.append({name, rounded, unit, code});
    return {int(m_statistics.size()) - 1, rounded};
}

bool Summarizer::askToContinue(double unmatchedValue)
{
    return m_prompter.ask(Prompter::Icon::Question, QStringLiteral("计算"),
                          QStringLiteral("在匹配项列表中没有匹配到 ") +
                              formatNumber(unmatchedValue) + QStringLiteral(",是否继续?"),
                          Prompter::YesButton | Prompter::NoButton) == Prompter::Answer::Yes;
}

// Returns the index of the first group whose pass stopped, or -1 when every group completed.
// lineOfSlot is shared by all groups, so a line made for one group is reused by the next.
int Summarizer::FillGroups(Table& target, const QStringList& fields, const SummaryGroups& groups)
{
    SummaryLines lines(target, fields, m_prompter);
    // The line each noted line and quota code merges into: found once, as
    // every later merge of the same keys finds the same line.
    std::vector<int> lineOfSlot;
    int stopped = -1;
    try {
        for (int group = 0; group < groups.groupCount() && stopped < 0; ++group) {
            if (!fillGroup(lines, groups, group, fields[group], lineOfSlot))
                stopped = group;
        }
    } catch (...) {
        // Lines written so far are flushed before the exception propagates.
        lines.flush();
        throw;
    }
    lines.flush();
    return stopped;
}

// False when the group's pass stopped: "否" to a row without match item, or cancel.
bool Summarizer::fillGroup(SummaryLines& lines, const SummaryGroups& groups, int group,
                           const QString& field, std::vector<int>& lineOfSlot)
{
    const SummaryGroups::Group& rows = groups.group(group);
    const bool showsProgress = rows.rows.size() > size_t(kRowsWithoutProgress);
    if (showsProgress)
        m_progress.start(QStringLiteral("正在汇总") + field + QStringLiteral("工程量,请稍候..."),
                         int(rows.rows.size()));
    ProgressWindow window(m_progress, showsProgress);
    for (const SummaryGroups::RowNote& row : rows.rows) {
        const size_t slot = size_t(row.line) * 2 + (row.withQuotaCode ? 1 : 0);
        if (slot >= lineOfSlot.size())
            lineOfSlot.resize(slot + 1, -1);
        if (lineOfSlot[slot] < 0)
            lineOfSlot[slot] = lines.AddSummaryRow(groups.contribution(row), group);
        else
            lines.addToLine(lineOfSlot[slot], row.quantity, group);
        if (!std::isnan(row.unmatched) && !askToContinue(row.unmatched)) {
            // Moves the detail table to the row the user declined.
            m_project.detail().gotoBookmark(row.rowid);
            return false;
        }
        if (window.cancelled())
            return false;
    }
    // Group statistics are added only after all the group's rows, rounded to significant digits.
    for (const SummaryGroups::Statistic& statistic : rows.statistics)
        lines.addStatistic(statistic.name, statistic.unit, statistic.code,
                           roundSignificant(statistic.value), group);
    return true;
}

void Summarizer::clearStatistics()
{
    m_statistics.clear();
    m_statisticByName.clear();
}

// Replaces the lines of `tpgclls` by the statistics collected.
void Summarizer::writeStatistics()
{
    Table& scratch = m_project.scratch();
    scratch.post();
    if (!scratch.isEmpty())
        scratch.clear();
    const int name = scratch.field(ScratchColumn::Size);
    const int value = scratch.field(ScratchColumn::Quantity);
    const int unit = scratch.field(ScratchColumn::Unit);
    const int code = scratch.field(ScratchColumn::Order);
    for (const Statistic& statistic : std::as_const(m_statistics)) {
        scratch.append();
        scratch.setValue(name, statistic.name);
        scratch.setValue(value, roundSignificant(statistic.value));
        scratch.setValue(unit, statistic.unit);
        scratch.setValue(code, statistic.code);
        scratch.post();
    }
}

void Summarizer::MoveStatisticsToSummary(Table& target, const QString& quantityField)
{
    Table& scratch = m_project.scratch();
    scratch.post();
    const int name = scratch.field(ScratchColumn::Size);
    const int value = scratch.field(ScratchColumn::Quantity);
    const int unit = scratch.field(ScratchColumn::Unit);
    const int code = scratch.field(ScratchColumn::Order);
    SummaryLines lines(target, quantityField, m_prompter);
    // Reads only the rows the scratch view shows, in view order.
    for (int i = 0; i < scratch.viewSize(); ++i) {
        const Row& row = scratch.viewRow(i);
        lines.addStatistic(row.values[name].toString(), row.values[unit].toString(),
                           row.values[code].toInt(), row.values[value].toDouble());
    }
    lines.flush();
}

// ---- the command ----------------------------------------------------------

namespace {

// Empties the summary table, or in progress mode sets every current quantity to 0.
void clearSummary(Project& project)
{
    Table& summary = project.summary();
    summary.post();
    if (summary.isEmpty())
        return;
    // In progress mode (isbfs) the rows stay and only their quantities are reset.
    if (project.option(Option::isbfs))
        summary.fillColumn(summary.field(SummaryColumn::Quantity), 0.0);
    else
        summary.clear();
}

QString summaryCaption(const Table& detail, const QString& filterDescription)
{
    const QString title = QStringLiteral("工程量汇总表");
    if (!detail.isFiltered())
        return title;
    return title + QStringLiteral("(") + filterDescription + QStringLiteral(")");
}

// Detaches the summary's computed columns for a scope.
class HookDetached
{
public:
    // Reattached in the destructor, even when the summary throws.
    explicit HookDetached(Table& table) : m_table(table) { m_table.setComputeHookAttached(false); }
    ~HookDetached() { m_table.setComputeHookAttached(true); }
    HookDetached(const HookDetached&) = delete;
    HookDetached& operator=(const HookDetached&) = delete;

private:
    Table& m_table;
};

bool summarise(Project& project, Summarizer& summarizer, SummaryOrder order,
               const QString& filterDescription)
{
    Table& detail = project.detail();
    Table& summary = project.summary();
    clearSummary(project);
    project.markModified(); // the summary table is made anew, outside the history
    detail.post();
    // An empty scope name keeps the progress text free of any scope.
    summarizer.SummaryScopeName.clear();
    // A stopped walk returns here, before the statistics move and before the sort and caption are
    // set; its statistics stay in the scratch table.
    if (!summarizer.RunSummary(summary, columnName(SummaryColumn::Quantity)))
        return false;
    summarizer.MoveStatisticsToSummary(summary, columnName(SummaryColumn::Quantity));
    summary.setSort(order == SummaryOrder::ByName ? QStringLiteral("px;zmm;pxgg;gg")
                                                  : columnName(SummaryColumn::Group));
    const bool progressMode = project.option(Option::isbfs);
    // The caption is stored under a different parameter in progress mode.
    project.setParam(progressMode ? QStringLiteral("hzbbfscapstr") : QStringLiteral("hzbcapstr"),
                     summaryCaption(detail, filterDescription));
    return true;
}

} // namespace

SummaryResult RunSummaryCommand(Document& document, const QString& categoryCode, SummaryOrder order,
                                const QString& filterDescription, Prompter& prompter,
                                Progress& progress)
{
    // Returns Busy without changing anything while another operation runs or a pending edit cannot
    // be committed.
    if (document.isBusy() || !document.commitPendingEdits())
        return SummaryResult::Busy;
    Document::BusyScope busy(document);
    Document::Edit step(document, QStringLiteral("汇总"));
    Project& project = document.project();
    SummaryResult result = SummaryResult::Failed;
    QString failure;
    {
        ViewSuspension detailViews(project.detail());
        ViewSuspension summaryViews(project.summary());
        ViewSuspension itemViews(project.matchItems());
        ViewSuspension scratchViews(project.scratch());
        HookDetached detached(project.summary());
        Transaction transaction(project.database());
        Summarizer summarizer(project, categoryCode, prompter, progress);
        // Only Failure is caught here; any other exception leaves through the scopes, which then
        // restore views and hooks.
        try {
            result = summarise(project, summarizer, order, filterDescription)
                         ? SummaryResult::Completed
                         : SummaryResult::Stopped;
        } catch (const Failure& error) {
            failure = error.message();
        }
        try {
            transaction.commit(); // a stopped run keeps the detail lines written so far
        } catch (const Failure& error) {
            result = SummaryResult::Failed;
            failure = error.message();
        }
        // Runs inside the block, while views are still suspended; the error is shown only after
        // the block has restored them.
        project.summary().first();
    }
    if (!failure.isEmpty())
        prompter.error(QString(), failure);
    return result;
}

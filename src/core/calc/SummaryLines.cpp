/*
 * Merges summary contributions into an in-memory copy of a summary table's lines and writes them
 * back in one pass. The constructor reads every line of the table's view into m_lines and indexes
 * each under three keys. AddSummaryRow and addStatistic then find or append lines and add into
 * per-field running sums that are flagged as changed. flush comes last: it writes changed existing
 * lines by bookmark, appends new ones with the table's sort lifted, and then empties the lines and
 * indexes.
 */
#include "core/calc/SummaryLines.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/storage/Rounding.h"
#include "core/storage/Table.h"

#include <algorithm>

namespace {

// Summary tables and the distribution list share the positions of their
// first fields, after the computed or numbering `xh`.
enum LineField
{
    // These are column positions in a row's values, used both when reading lines and in setValue.
    CategoryField = 1,  // Xmbm
    QuotaField,         // Deh
    NameField,          // Zmm
    SpecField,          // Gg
    FirstQuantityField, // Sl
    UnitField,          // Dw
    ExtensionField,     // Ext
    GroupField,         // px
    SortValueField,     // Pxgg
};

// Keeps the first line registered under a key.
template <typename Key> void insertIfAbsent(QHash<Key, int>& hash, const Key& key, int line)
{
    if (!hash.contains(key))
        hash.insert(key, line);
}

// Restores a table's order when the lines have been written in row order.
class UnsortedScope
{
public:
    // The sort is lifted only when one was set; the destructor puts back the same string, also
    // when flush leaves by an exception.
    explicit UnsortedScope(Table& table) : m_table(table), m_sort(table.sort())
    {
        if (!m_sort.isEmpty())
            m_table.setSort(QString());
    }
    ~UnsortedScope()
    {
        if (!m_sort.isEmpty())
            m_table.setSort(m_sort);
    }
    UnsortedScope(const UnsortedScope&) = delete;
    UnsortedScope& operator=(const UnsortedScope&) = delete;

private:
    Table& m_table;
    QString m_sort;
};

} // namespace

SummaryLines::SummaryLines(Table& target, const QString& quantityField, Prompter& prompter)
    : SummaryLines(target, QStringList{quantityField}, prompter)
{
}

SummaryLines::SummaryLines(Table& target, const QStringList& quantityFields, Prompter& prompter)
    : m_target(target), m_prompter(prompter)
{
    for (const QString& field : quantityFields)
        m_quantityColumns.push_back(target.requireField(field));
    readExisting();
}

void SummaryLines::readExisting()
{
    // Posts the table's pending edit before its view is read.
    m_target.post();
    m_lines.reserve(m_target.viewSize());
    for (int i = 0; i < m_target.viewSize(); ++i) {
        const Row& row = m_target.viewRow(i);
        Line line;
        line.rowid = row.rowid;
        line.values.categoryShortName = row.values[CategoryField].toString();
        line.values.quotaCode = row.values[QuotaField].toString();
        line.values.name = row.values[NameField].toString();
        line.values.spec = row.values[SpecField].toString();
        line.values.unit = row.values[UnitField].toString();
        for (int column : m_quantityColumns)
            line.sums.push_back({row.values[column].toDouble(), false});
        m_lines.push_back(line);
        // Indexing in table order means that, among duplicate lines, the first is the one later
        // contributions join.
        index(int(m_lines.size()) - 1);
    }
}

// Registers a line under its keys unless an earlier line holds them.
void SummaryLines::index(int line)
{
    const SummaryContribution& values = m_lines[line].values;
    const NameKey nameKey{values.name, values.spec, values.unit};
    insertIfAbsent(m_byName, nameKey, line);
    insertIfAbsent(m_byQuotaCode, FullKey{values.quotaCode, nameKey}, line);
    insertIfAbsent(m_byLineName, values.name, line);
}

void SummaryLines::addToLine(int line, long double quantity, int field)
{
    // Sums are kept in long double; rounding to 15 significant digits happens only when flush
    // writes them.
    Sum& sum = m_lines[line].sums[field];
    sum.value = sum.value + quantity;
    sum.changed = true;
}

int SummaryLines::AddSummaryRow(const SummaryContribution& contribution, int field)
{
    const NameKey nameKey{contribution.name, contribution.spec, contribution.unit};
    const auto sameName = m_byName.constFind(nameKey);
    // For example, a contribution without quota code for name A, spec 50, unit m joins the first
    // A/50/m line, whatever quota code that line has; only when no such line exists is a new one
    // appended.
    if (contribution.quotaCode.isEmpty()) {
        if (sameName == m_byName.constEnd())
            return appendLine(contribution, field);
        addToLine(*sameName, contribution.quantity, field);
        return *sameName;
    }
    const FullKey fullKey{contribution.quotaCode, nameKey};
    if (const auto sameCode = m_byQuotaCode.constFind(fullKey);
        sameCode != m_byQuotaCode.constEnd()) {
        addToLine(*sameCode, contribution.quantity, field);
        return *sameCode;
    }
    // Only a first name line still without quota code is taken over; if that line already has code
    // Q1, a contribution with Q2 appends a second A/50/m line.
    if (sameName != m_byName.constEnd() && m_lines[*sameName].values.quotaCode.isEmpty()) {
        const int line = *sameName;
        addToLine(line, contribution.quantity, field);
        m_lines[line].values.quotaCode = contribution.quotaCode;
        m_lines[line].quotaChanged = true;
        // The full key was just found absent, so this always registers the line under it.
        insertIfAbsent(m_byQuotaCode, fullKey, line);
        return line;
    }
    return appendLine(contribution, field);
}

void SummaryLines::addStatistic(const QString& name, const QString& unit, int code, double value,
                                int field)
{
    // Statistics match by name alone, so one joins the first line of that name even when its spec
    // or unit differ.
    if (const auto same = m_byLineName.constFind(name); same != m_byLineName.constEnd()) {
        addToLine(*same, value, field);
        return;
    }
    SummaryContribution line;
    line.name = name;
    line.unit = unit;
    // The statistic's code becomes the line's sort group, px.
    line.sortGroup = code;
    line.quantity = value;
    appendLine(line, field);
}

int SummaryLines::appendLine(const SummaryContribution& contribution, int field)
{
    Line line;
    line.values = contribution;
    // The other fields start at 0 and unchanged, so flush leaves them empty on the new row.
    line.sums.resize(m_quantityColumns.size());
    line.sums[field] = {contribution.quantity, true};
    m_lines.push_back(line);
    const int added = int(m_lines.size()) - 1;
    index(added);
    return added;
}

void SummaryLines::flush()
{
    UnsortedScope unsorted(m_target); // appended lines then stay last, without re-sorting
    for (Line& line : m_lines) {
        if (line.rowid != 0)
            writeChanged(line);
        else
            writeNew(line);
    }
    // Afterwards the object holds no lines, so a later merge would append lines without knowing
    // those already written.
    m_lines.clear();
    m_byQuotaCode.clear();
    m_byName.clear();
    m_byLineName.clear();
}

void SummaryLines::writeChanged(const Line& line)
{
    const bool changed =
        std::any_of(line.sums.begin(), line.sums.end(), [](const Sum& sum) { return sum.changed; });
    // Skips lines nothing was added to, and lines whose row the bookmark no longer finds.
    if (!(changed || line.quotaChanged) || !m_target.gotoBookmark(line.rowid))
        return;
    for (size_t field = 0; field < line.sums.size(); ++field) {
        // Only changed fields are written, so a column the run did not touch keeps its stored
        // value.
        if (line.sums[field].changed)
            m_target.setValue(m_quantityColumns[field], roundSignificant(line.sums[field].value));
    }
    if (line.quotaChanged)
        m_target.setValue(QuotaField, line.values.quotaCode);
    m_target.post();
}

void SummaryLines::writeNew(const Line& line)
{
    const SummaryContribution& values = line.values;
    std::vector<double> quantities; // an overflow ends the run before anything is appended
    for (const Sum& sum : line.sums)
        quantities.push_back(roundSignificant(sum.value));
    // A Failure from append, setValue or post cancels the pending row and is reported; flush then
    // goes on with the next line.
    try {
        m_target.append();
        m_target.setValue(CategoryField, values.categoryShortName);
        m_target.setValue(QuotaField, values.quotaCode);
        m_target.setValue(NameField, values.name);
        m_target.setValue(SpecField, values.spec);
        m_target.setValue(UnitField, values.unit);
        m_target.setValue(ExtensionField, values.extension);
        m_target.setValue(GroupField, values.sortGroup);
        m_target.setValue(SortValueField, values.sortValue);
        for (size_t field = 0; field < line.sums.size(); ++field) {
            if (line.sums[field].changed)
                m_target.setValue(m_quantityColumns[field], quantities[field]);
        }
        m_target.post();
    } catch (const Failure&) {
        m_target.cancel();
        m_prompter.error(QStringLiteral("汇总"), QStringLiteral("汇总到工程量汇总表中时出错!"));
    }
}

#include "core/calc/SummaryLines.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/storage/Rounding.h"
#include "core/storage/Table.h"

namespace {

// Summary tables and the distribution list share the positions of their
// first fields, after the computed or numbering `xh`.
enum LineField
{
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
    : m_target(target), m_prompter(prompter), m_quantityColumn(target.requireField(quantityField))
{
    readExisting();
}

void SummaryLines::readExisting()
{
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
        line.quantity = row.values[m_quantityColumn].toDouble();
        m_lines.push_back(line);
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

void SummaryLines::addTo(int line, long double quantity)
{
    m_lines[line].quantity = m_lines[line].quantity + quantity;
    m_lines[line].changed = true;
}

void SummaryLines::AddSummaryRow(const SummaryContribution& contribution)
{
    const NameKey nameKey{contribution.name, contribution.spec, contribution.unit};
    const auto sameName = m_byName.constFind(nameKey);
    if (contribution.quotaCode.isEmpty()) {
        if (sameName != m_byName.constEnd())
            addTo(*sameName, contribution.quantity);
        else
            appendLine(contribution);
        return;
    }
    const FullKey fullKey{contribution.quotaCode, nameKey};
    if (const auto sameCode = m_byQuotaCode.constFind(fullKey);
        sameCode != m_byQuotaCode.constEnd()) {
        addTo(*sameCode, contribution.quantity);
        return;
    }
    if (sameName != m_byName.constEnd() && m_lines[*sameName].values.quotaCode.isEmpty()) {
        const int line = *sameName;
        addTo(line, contribution.quantity);
        m_lines[line].values.quotaCode = contribution.quotaCode;
        m_lines[line].quotaChanged = true;
        insertIfAbsent(m_byQuotaCode, fullKey, line);
        return;
    }
    appendLine(contribution);
}

void SummaryLines::addStatistic(const QString& name, const QString& unit, int code, double value)
{
    if (const auto same = m_byLineName.constFind(name); same != m_byLineName.constEnd()) {
        addTo(*same, value);
        return;
    }
    SummaryContribution line;
    line.name = name;
    line.unit = unit;
    line.sortGroup = code;
    line.quantity = value;
    appendLine(line);
}

void SummaryLines::appendLine(const SummaryContribution& contribution)
{
    Line line;
    line.values = contribution;
    line.quantity = contribution.quantity;
    line.changed = true;
    m_lines.push_back(line);
    index(int(m_lines.size()) - 1);
}

void SummaryLines::flush()
{
    UnsortedScope unsorted(m_target); // appended lines then stay last, without re-sorting
    for (Line& line : m_lines) {
        if (line.rowid != 0) {
            if (line.changed || line.quotaChanged)
                writeChanged(line);
        } else {
            writeNew(line);
        }
    }
    m_lines.clear();
    m_byQuotaCode.clear();
    m_byName.clear();
    m_byLineName.clear();
}

void SummaryLines::writeChanged(const Line& line)
{
    if (!m_target.gotoBookmark(line.rowid))
        return;
    if (line.changed)
        m_target.setValue(m_quantityColumn, roundSignificant(line.quantity));
    if (line.quotaChanged)
        m_target.setValue(QuotaField, line.values.quotaCode);
    m_target.post();
}

void SummaryLines::writeNew(const Line& line)
{
    const SummaryContribution& values = line.values;
    const double quantity = roundSignificant(line.quantity); // an overflow ends the run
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
        m_target.setValue(m_quantityColumn, quantity);
        m_target.post();
    } catch (const Failure&) {
        m_target.cancel();
        m_prompter.error(QStringLiteral("汇总"), QStringLiteral("汇总到工程量汇总表中时出错!"));
    }
}

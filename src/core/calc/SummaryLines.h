#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class Prompter;
class Table;

// One contribution to a line of a summary table (`gclhz`, `gclhzbfs` or `gclylb`).
struct SummaryContribution
{
    double sortValue = 0;      // Pxgg
    int sortGroup = 1;         // px
    double extension = 0;      // Ext
    double quantity = 0;       // added into the quantity field
    QString unit;              // Dw
    QString quotaCode;         // Deh
    QString spec;              // Gg
    QString name;              // Zmm
    QString categoryShortName; // Xmbm
};

// The lines of a summary table held in memory with keyed lookups, so that
// merging stays linear in the number of detail rows. Contributions are
// merged here and written to the table by flush(), in one go.
class SummaryLines
{
public:
    // Reads the lines the table already has; `quantityField` is the field
    // merged contributions add to ("sl" or a value column of the list).
    SummaryLines(Table& target, const QString& quantityField, Prompter& prompter);
    // The same with several quantity fields, addressed by their position in
    // `quantityFields`: the distribution list fills all its value columns at once.
    SummaryLines(Table& target, const QStringList& quantityFields, Prompter& prompter);

    // Merges one detail contribution into quantity field `field` and returns
    // its line. A quota code first looks for its own line, then takes over a
    // line of the same name, spec and unit that has none; a contribution
    // without quota code joins the first line of the same name, spec and unit.
    int AddSummaryRow(const SummaryContribution& contribution, int field = 0);
    // Adds to a line that AddSummaryRow returned: what merging a contribution
    // of the same quota code, name, spec and unit there again does.
    void addToLine(int line, long double quantity, int field = 0);
    // The line's quota code, name, spec and unit as they are now, with the
    // values of the contribution that created it.
    const SummaryContribution& lineValues(int line) const { return m_lines[size_t(line)].values; }
    int lineCount() const { return int(m_lines.size()); }

    // Merges a statistic into the first line of the same name, else appends it.
    void addStatistic(const QString& name, const QString& unit, int code, double value,
                      int field = 0);

    // Writes changed and new lines, each quantity at its 15 significant digits.
    // A new line gets its quantities in the fields merged into, so a line that
    // only a column pass of the distribution list creates leaves `sl` empty.
    // A line that cannot be appended is reported ("汇总到工程量汇总表中时出错!")
    // and skipped.
    void flush();

private:
    struct Sum
    {
        long double value = 0; // running value of a quantity field
        bool changed = false;
    };
    struct Line
    {
        qint64 rowid = 0; // 0 for a line not yet in the table
        SummaryContribution values;
        std::vector<Sum> sums; // one per quantity field
        bool quotaChanged = false;
    };
    struct NameKey
    {
        QString name, spec, unit;
        bool operator==(const NameKey&) const = default;
    };
    struct FullKey
    {
        QString quotaCode;
        NameKey rest;
        bool operator==(const FullKey&) const = default;
    };
    friend size_t qHash(const NameKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.name, key.spec, key.unit);
    }
    friend size_t qHash(const FullKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.quotaCode, key.rest.name, key.rest.spec, key.rest.unit);
    }

    void readExisting();
    void index(int line);
    int appendLine(const SummaryContribution& contribution, int field);
    void writeChanged(const Line& line);
    void writeNew(const Line& line);

    Table& m_target;
    Prompter& m_prompter;
    std::vector<int> m_quantityColumns;
    std::vector<Line> m_lines; // table order, then new lines in order of creation
    QHash<FullKey, int> m_byQuotaCode;
    QHash<NameKey, int> m_byName;
    QHash<QString, int> m_byLineName;
};

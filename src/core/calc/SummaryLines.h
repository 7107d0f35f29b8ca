#pragma once

#include <QHash>
#include <QString>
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

    // Merges one detail contribution. A quota code first looks for its own
    // line, then takes over a line of the same name, spec and unit that has
    // none; a contribution without quota code joins the first line of the
    // same name, spec and unit.
    void AddSummaryRow(const SummaryContribution& contribution);

    // Merges a statistic into the first line of the same name, else appends it.
    void addStatistic(const QString& name, const QString& unit, int code, double value);

    // Writes changed and new lines, each quantity at its 15 significant digits.
    // A new line gets its quantity in the field being summed, so a line that
    // only a column pass of the distribution list creates leaves `sl` empty.
    // A line that cannot be appended is reported ("汇总到工程量汇总表中时出错!")
    // and skipped.
    void flush();

private:
    struct Line
    {
        qint64 rowid = 0; // 0 for a line not yet in the table
        SummaryContribution values;
        long double quantity = 0; // running value of the quantity field
        bool changed = false;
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
    void addTo(int line, long double quantity);
    void appendLine(const SummaryContribution& contribution);
    void writeChanged(const Line& line);
    void writeNew(const Line& line);

    Table& m_target;
    Prompter& m_prompter;
    int m_quantityColumn;
    std::vector<Line> m_lines; // table order, then new lines in order of creation
    QHash<FullKey, int> m_byQuotaCode;
    QHash<NameKey, int> m_byName;
    QHash<QString, int> m_byLineName;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Database;
class Project;
class Table;
struct RowContext;

// What the calculation and the summary read of a category (`tplb` row).
struct Category
{
    QString code;             // `Dh`
    QString matchFormula;     // `Dependgs`, such as "[db]"
    QString extensionFormula; // `Extgs`
};

// A match item (`tphd` row): the parameters that apply to one size range.
struct MatchItem
{
    double thickness = 0;        // `Ggs`: the sheet thickness δ, result 1
    double above = 0;            // `Fwx`: lower end, excluded
    double upTo = 0;             // `Fwd`: upper end, included
    QString quotaCode;           // `Deh`
    int insulationThickness = 0; // `Bwhd`, millimetres
    double density = 0;          // `Md`
    double supportsPerMetre = 0; // `Zjsl`
    double supportWeight = 0;    // `Zjzl`
    QString extensionFormula;    // `Extgs`

    // Open below, closed above; an item whose two ends equal the value holds it too.
    bool holds(double value) const;
};

// The category code that item `index` of the radio group "风管类别选择" stands for:
// 0 "空调风管", 1 "防排烟风管".
QString ActiveCategoryCode(int index);

// The category whose `Dh` equals `code`, made the current category row after
// any display filter of the category table is removed; nothing when absent.
std::optional<Category> FindCategory(Table& categories, const QString& code);

// The match items of a category in matching order (`Ggs`, `Ggt`, `Fwx`, `Fwd`),
// read from the file so that the item grid's filter and order do not matter.
QList<MatchItem> LoadMatchItems(Database& database, const QString& categoryCode);

// The first item whose range holds the value, or nullptr.
const MatchItem* FindMatchItem(const QList<MatchItem>& items, double value);

// The matched item's extension formula when it is neither empty nor "0",
// otherwise the category's.
QString ExtensionFormula(const Category& category, const MatchItem* item);

// The row's match value: the category's `Dependgs` with the row's codes
// substituted, evaluated by the project's evaluator; throws Failure.
double MatchValue(const Project& project, const Category& category, const RowContext& context);

class FormulaCodes;

// The match value and match item of each distinct set of the values a
// category's match formula reads, found once per walk: rows of the same size
// (and whatever else the formula reads) are matched by one evaluation.
class MatchCache
{
public:
    MatchCache(const Project& project, const Category& category, const QList<MatchItem>& items);
    ~MatchCache();

    struct Match
    {
        double value = 0;
        const MatchItem* item = nullptr; // nullptr when no item holds the value
    };
    // Throws Failure as MatchValue does; a failure is not kept.
    Match find(const RowContext& context);

private:
    const Project& m_project;
    const Category& m_category;
    const QList<MatchItem>& m_items;
    std::unique_ptr<FormulaCodes>
        m_codes; // sorted out at the first row, as MatchValue would fail there
    QHash<QByteArray, Match> m_matches;
    QByteArray m_key; // the row's, room kept from row to row
};

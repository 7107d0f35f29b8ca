/*
 * Finds, for one detail row, the match item of a category whose size range holds the row's match
 * value, and picks the extension formula that applies. A pass locates the category with
 * FindCategory and reads its items in matching order with LoadMatchItems. A MatchCache built over
 * both then serves each row: it evaluates the match formula once per distinct set of the values it
 * reads. A match keeps a pointer into the loaded item list, which must outlive the cache and stay
 * unchanged.
 */
#include "core/calc/CategoryMatching.h"

#include "core/calc/RowContext.h"
#include "core/storage/Columns.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

// For above 500 and upTo 1000, the value 500 is not held and 1000 is; an item with both ends 0
// holds 0.
bool MatchItem::holds(double value) const
{
    return (above < value && value <= upTo) || (above == value && value == upTo);
}

// Any index other than 1 gives "空调风管".
QString ActiveCategoryCode(int index)
{
    return index == 1 ? QStringLiteral("防排烟风管") : QStringLiteral("空调风管");
}

std::optional<Category> FindCategory(Table& categories, const QString& code)
{
    if (categories.isFiltered())
        categories.setFiltered(false);
    if (!categories.locate(columnName(CategoryColumn::Code), code))
        return std::nullopt;
    return Category{
        categories.value(categories.field(CategoryColumn::Code)).toString(),
        categories.value(categories.field(CategoryColumn::DependFormula)).toString(),
        categories.value(categories.field(CategoryColumn::ExtensionFormula)).toString()};
}

QList<MatchItem> LoadMatchItems(Database& database, const QString& categoryCode)
{
    // SQLite orders empty values first, then numbers, then texts, as the table objects do.
    auto query = database.prepare(
        QStringLiteral("SELECT Ggs, Fwx, Fwd, Deh, Bwhd, Md, Zjsl, Zjzl, Extgs FROM tphd "
                       "WHERE Dh = ? ORDER BY Ggs, Ggt, Fwx, Fwd, rowid"));
    query->bind(1, categoryCode);
    QList<MatchItem> items;
    while (query->step()) {
        MatchItem item;
        item.thickness = query->column(0).toDouble();
        item.above = query->column(1).toDouble();
        item.upTo = query->column(2).toDouble();
        item.quotaCode = query->column(3).toString();
        item.insulationThickness = query->column(4).toInt();
        item.density = query->column(5).toDouble();
        item.supportsPerMetre = query->column(6).toDouble();
        item.supportWeight = query->column(7).toDouble();
        item.extensionFormula = query->column(8).toString();
        items.append(item);
    }
    return items;
}

// When ranges overlap, the first item in load order wins.
const MatchItem* FindMatchItem(const QList<MatchItem>& items, double value)
{
    for (const MatchItem& item : items) {
        if (item.holds(value))
            return &item;
    }
    return nullptr;
}

// "0" counts as no formula, so such an item falls back to the category's.
QString ExtensionFormula(const Category& category, const MatchItem* item)
{
    if (item && !item->extensionFormula.isEmpty() && item->extensionFormula != QLatin1String("0"))
        return item->extensionFormula;
    return category.extensionFormula;
}

double MatchValue(const Project& project, const Category& category, const RowContext& context)
{
    return project.evaluate(context.SubstituteCodes(category.matchFormula));
}

MatchCache::MatchCache(const Project& project, const Category& category,
                       const QList<MatchItem>& items)
    : m_project(project), m_category(category), m_items(items)
{
}

MatchCache::~MatchCache() = default;

// The key is rebuilt into the reused m_key. A throwing MatchValue leaves before the insert, so a
// failure is never cached and the next row with the same key evaluates again.
MatchCache::Match MatchCache::find(const RowContext& context)
{
    if (!m_codes)
        m_codes = std::make_unique<FormulaCodes>(m_category.matchFormula);
    m_codes->key(context, m_key);
    if (const auto found = m_matches.constFind(m_key); found != m_matches.constEnd())
        return *found;
    const double value = MatchValue(m_project, m_category, context);
    const Match match{value, FindMatchItem(m_items, value)};
    m_matches.insert(m_key, match);
    return match;
}

/*
 * Decides which duct category each detail name belongs to, and which loaded category each detail
 * row is computed with. NameCategories reads the choices once from the params table. RowCategories
 * consults it only with option mclbjs on; otherwise every row gets the radio code. RowCategories
 * loads each category code once per instance. The count and notice functions find the rows whose
 * name points at the other category.
 */
#include "core/calc/NameCategories.h"

#include "core/calc/CategoryMatching.h"
#include "core/storage/Columns.h"
#include "core/storage/Project.h"

namespace {

constexpr int kDuctCategories = 2;

int ductCategoryIndex(const QString& categoryName)
{
    for (int index = 0; index < kDuctCategories; ++index) {
        if (categoryName == ActiveCategoryCode(index))
            return index;
    }
    return -1;
}

} // namespace

NameCategories::NameCategories(Project& project)
{
    const Table& params = project.params();
    if (!params.isOpen())
        return;
    // The param row's Name column holds the category code and its Data column holds the detail
    // name; a repeated name keeps its last row's choice.
    const int category = params.field(ParamColumn::Name);
    const int name = params.field(ParamColumn::Data);
    for (int i = 0; i < params.orderSize(); ++i) {
        const Row& row = params.orderRow(i);
        const int index = ductCategoryIndex(params.rowValue(row, category).toString());
        if (index >= 0)
            m_chosen.insert(params.rowValue(row, name).toString(), index);
    }
}

int NameCategories::ductCategoryOf(const QString& name) const
{
    // A stored choice wins; otherwise a name that is itself a duct category code maps to its own
    // index.
    return m_chosen.value(name, ductCategoryIndex(name));
}

RowCategories::RowCategories(Project& project, const QString& radioCode, bool withItems)
    : m_project(project), m_radioCode(radioCode), m_withItems(withItems)
{
    if (project.option(Option::mclbjs))
        m_names.emplace(project);
}

RowCategories::Loaded& RowCategories::forName(const QString& name)
{
    if (!m_names)
        return loaded(m_radioCode);
    const int own = m_names->ductCategoryOf(name);
    return loaded(own >= 0 ? ActiveCategoryCode(own) : m_radioCode);
}

RowCategories::Loaded& RowCategories::loaded(const QString& code)
{
    // Entries are held by shared_ptr so that a returned Loaded keeps its address when later
    // inserts grow the hash.
    auto found = m_loaded.constFind(code);
    if (found != m_loaded.constEnd())
        return **found;
    auto entry = std::make_shared<Loaded>();
    entry->code = code;
    entry->category = FindCategory(m_project.categories(), code);
    if (entry->category && m_withItems) {
        m_project.matchItems().post();
        entry->items = LoadMatchItems(m_project.database(), entry->category->code);
        entry->matches = std::make_unique<MatchCache>(m_project, *entry->category, entry->items);
    }
    return **m_loaded.insert(code, entry);
}

int CountRowsOfOtherDuctCategory(Project& project, int radioItem)
{
    const NameCategories categories(project);
    const Table& detail = project.detail();
    const int nameColumn = detail.field(DetailColumn::Name);
    // Names repeat over thousands of rows: look each one up once.
    QHash<QString, bool> otherByName;
    int count = 0;
    for (int i = 0; i < detail.orderSize(); ++i) {
        const QString name = detail.rowValue(detail.orderRow(i), nameColumn).toString();
        auto found = otherByName.constFind(name);
        if (found == otherByName.constEnd()) {
            const int own = categories.ductCategoryOf(name);
            // Example: with radioItem 0, a name chosen as 1 counts every row that has that name;
            // names with no duct category never count.
            found = otherByName.insert(name, own >= 0 && own != radioItem);
        }
        count += *found ? 1 : 0;
    }
    return count;
}

QString MixedCategoryNotice(Project& project, int radioItem)
{
    if (project.option(Option::mclbjs))
        return QString();
    const int count = CountRowsOfOtherDuctCategory(project, radioItem);
    if (count == 0)
        return QString();
    // radioItem must be 0 or 1 for 1 - radioItem to name the other category.
    return QStringLiteral("有 %1 条记录的名称属于%2，当前按%3计算")
        .arg(count)
        .arg(ActiveCategoryCode(1 - radioItem), ActiveCategoryCode(radioItem));
}

/*
 * Builds the drop-down value lists from the rows of the detail table and keeps them current as
 * values are typed. rebuild refills every list from scratch through DistinctList, which keeps
 * values in first-seen order and ignores letter case. It also assembles entryNames as the table's
 * own names ahead of the predefined ones. Between rebuilds, addToTop inserts single new values.
 */
#include "core/editing/PickLists.h"

#include "core/editing/RecordEntry.h"
#include "core/storage/Columns.h"
#include "core/storage/Table.h"

#include <QSet>
#include <algorithm>

namespace {

// An ordered list of distinct texts, compared without letter case.
class DistinctList
{
public:
    // Clearing the bound list on construction is what makes each rebuild start from empty lists.
    explicit DistinctList(QStringList& list) : m_list(list) { m_list.clear(); }
    bool add(const QString& text)
    {
        // Because of case folding, "Abc" arriving after "abc" is refused, and the first spelling
        // seen is the one kept.
        if (m_seen.contains(text.toCaseFolded()))
            return false;
        m_seen.insert(text.toCaseFolded());
        m_list.append(text);
        return true;
    }

private:
    QStringList& m_list;
    QSet<QString> m_seen;
};

} // namespace

PickLists::PickLists()
{
    entryNames = predefinedNames();
}

const QStringList& PickLists::predefinedNames()
{
    static const QStringList names = {
        QStringLiteral("空调风管"),   QStringLiteral("送排风风管"),   QStringLiteral("防排烟风管"),
        QStringLiteral("不锈钢风管"), QStringLiteral("普通钢板风管"), QStringLiteral("复合风管"),
        QStringLiteral("无缝钢管"),   QStringLiteral("焊接钢管"),     QStringLiteral("镀锌钢管"),
        QStringLiteral("螺旋钢管"),   QStringLiteral("静压箱"),       QStringLiteral("其他...")};
    return names;
}

void PickLists::rebuild(Table& detail)
{
    DistinctList nameList(names), locationList(locations), systemList(systems), codeList(codes),
        remarkList(remarks), specList(sizes);
    // Seeded with the predefined names, so a table name equal to one of them, in any letter case,
    // is not listed twice in entryNames.
    QSet<QString> entrySeen;
    for (const QString& name : predefinedNames())
        entrySeen.insert(name.toCaseFolded());
    QStringList newEntries;
    // When the table is closed, the six lists are still left cleared, because their DistinctLists
    // already emptied them, and entryNames is reset to the predefined names.
    if (!detail.isOpen()) {
        entryNames = predefinedNames();
        return;
    }
    const int mc = detail.field(DetailColumn::Name);
    const int wz = detail.field(DetailColumn::Location);
    const int xt = detail.field(DetailColumn::System);
    const int bz = detail.field(DetailColumn::Remark);
    const int isjs = detail.field(DetailColumn::Code);
    const int gg = detail.field(DetailColumn::Size);

    for (int i = 0; i < detail.orderSize(); ++i) {
        const Row& row = detail.orderRow(i);
        auto text = [&](int column) { return detail.rowValue(row, column).toString().trimmed(); };
        const QString name = text(mc);
        nameList.add(name);
        if (!entrySeen.contains(name.toCaseFolded())) {
            entrySeen.insert(name.toCaseFolded());
            newEntries.append(name);
        }
        locationList.add(text(wz));
        systemList.add(text(xt));
        remarkList.add(text(bz));
        codeList.add(text(isjs));
        specList.add(text(gg));
    }
    // Each new name went to the top, so the later rows' names stand first.
    std::reverse(newEntries.begin(), newEntries.end());
    // Example: rows named A, B, A give newEntries [A, B], which is reversed to [B, A] and then
    // followed by the predefined names.
    entryNames = newEntries + predefinedNames();
}

void PickLists::addToTop(const QString& column, const QString& value)
{
    using C = DetailColumn;
    const std::pair<DetailColumn, QStringList*> lists[] = {
        {C::Name, &names}, {C::Location, &locations}, {C::System, &systems},
        {C::Code, &codes}, {C::Remark, &remarks},     {C::Size, &sizes}};
    for (const auto& [name, list] : lists) {
        // The column is matched by name with letter case ignored; a name matching none of the six
        // changes nothing.
        if (column.compare(columnName(name), Qt::CaseInsensitive) == 0)
            RecordEntry::addToTop(*list, value);
    }
    if (column.compare(columnName(DetailColumn::Name), Qt::CaseInsensitive) == 0)
        RecordEntry::addToTop(entryNames, value);
}

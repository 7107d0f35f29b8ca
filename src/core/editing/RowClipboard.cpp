/*
 * Copies detail rows of one project and pastes them into another. copy() packs columns 1 to 18 of
 * the chosen rows and, for each distinct non-empty code among them that has a tplb row, keeps that
 * first tplb row and every tphd row with that Dh, both read by column name. paste() applies the
 * rows to the target detail table, then inserts the categories whose code the target's tplb lacks
 * along with their match items, and returns the inverses of all applied change sets as one undo
 * step. m_codes and m_categories are parallel lists, so entry i of each belongs to the same code.
 */
#include "core/editing/RowClipboard.h"

#include "core/editing/RowCommands.h"
#include "core/storage/Columns.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"

#include <QSet>
#include <sqlite3.h>

namespace {

QList<RowClipboard::NamedRow> readRows(Database& db, const QString& sql, const QString& code)
{
    // Each result row becomes a list of (column name, value) pairs in the query's column order,
    // and the code is bound to the first parameter.
    QList<RowClipboard::NamedRow> rows;
    auto query = db.prepare(sql);
    query->bind(1, code);
    while (query->step()) {
        RowClipboard::NamedRow row;
        for (int c = 0; c < query->columnCount(); ++c)
            row.append(
                {QString::fromUtf8(sqlite3_column_name(query->handle(), c)), query->column(c)});
        rows.append(row);
    }
    return rows;
}

// The values of a named row in the column order of the table.
QList<QVariant> inColumnOrder(const Table& table, const RowClipboard::NamedRow& row)
{
    // Slots start empty. A name the table lacks (fieldIndex below 0) is dropped, and a column the
    // row lacks stays empty, so {Dh: "A", X: 1} on a table without X fills only the Dh slot.
    QList<QVariant> values(table.columnCount());
    for (const auto& [name, value] : row) {
        const int c = table.fieldIndex(name);
        if (c >= 0)
            values[c] = value;
    }
    return values;
}

} // namespace

void RowClipboard::clear()
{
    // All four members are reset together so that categories from an earlier copy do not stay
    // beside new rows.
    m_rows = PackedRows();
    m_codes.clear();
    m_categories.clear();
    m_matchItems.clear();
}

void RowClipboard::copy(Project& source, const QList<qint64>& rowids)
{
    clear();
    Table& detail = source.detail();
    const int codeColumn = detail.field(DetailColumn::Code);
    for (qint64 rowid : rowids) {
        const Row* row = detail.rowByRowid(rowid);
        if (!row)
            continue;
        const QString code = row->values[codeColumn].toString();
        // A code already kept is not queried again. A code whose tplb lookup finds nothing is not
        // kept, so it is looked up again for each later row that carries it.
        if (!code.isEmpty() && !m_codes.contains(code)) {
            const auto categories = readRows(
                source.database(), QStringLiteral("SELECT * FROM tplb WHERE Dh=? LIMIT 1"), code);
            if (!categories.isEmpty()) {
                m_codes.append(code);
                // Only the first tplb row of a code is kept, and its match items are appended to
                // one flat list shared by all codes.
                m_categories.append(categories.first());
                m_matchItems.append(readRows(
                    source.database(),
                    QStringLiteral("SELECT * FROM tphd WHERE Dh=? ORDER BY Dh,Ggs,Ggt,Fwx,Fwd"),
                    code));
            }
        }
    }
    // The rows are packed for all given keys in their given order, separately from the category
    // lookups above.
    m_rows = detail.packRows(rowids, FirstColumn, LastColumn);
}

// The rows as the target's detail table takes them: as they are when its
// columns are those of the source, else value by value.
ChangeSet RowClipboard::rowsFor(const Table& detail) const
{
    ChangeSet rows;
    // Equal widths mean the packed rows fit as they are. Otherwise each row is rebuilt at the
    // target's width, copying only those of columns 1 to 18 that both sides have: a target of 12
    // columns gets columns 1 to 11, and the rest are dropped.
    if (m_rows.width() == detail.columnCount()) {
        rows.packed = m_rows;
        return rows;
    }
    rows.inserts.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        QList<QVariant> values(detail.columnCount());
        for (int c = FirstColumn; c <= LastColumn && c < values.size() && c < m_rows.width(); ++c)
            values[c] = m_rows.value(i, c);
        rows.inserts.append({0, values});
    }
    return rows;
}

std::unique_ptr<RowChangeCommand> RowClipboard::paste(Project& target) const
{
    Table& detail = target.detail();
    Table& categories = target.categories();
    Table& items = target.matchItems();
    QList<std::pair<Table*, ChangeSet>> inverses;

    ChangeSet inverse = detail.applyChanges(rowsFor(detail));
    // An empty inverse means the detail table did not change, so it adds no part to the step.
    if (!inverse.isEmpty())
        inverses.append({&detail, std::move(inverse)});

    // Categories the target lacks come along, and their match items with them.
    QSet<QString> present;
    {
        // The target's codes are read once up front, so the loop below needs no query per code.
        auto query = target.database().prepare(QStringLiteral("SELECT Dh FROM tplb"));
        while (query->step())
            present.insert(query->column(0).toString());
    }
    ChangeSet newCategories;
    QSet<QString> added;
    for (int i = 0; i < m_codes.size(); ++i) {
        if (present.contains(m_codes[i]))
            continue;
        added.insert(m_codes[i]);
        // Category rows are mapped by name into the target's column order, so differing column
        // layouts still line up.
        newCategories.inserts.append({0, inColumnOrder(categories, m_categories[i])});
    }
    if (!newCategories.isEmpty()) {
        inverses.append({&categories, categories.applyChanges(newCategories)});
        ChangeSet newItems;
        const int dh = items.field(MatchItemColumn::Code);
        for (const NamedRow& item : m_matchItems) {
            QList<QVariant> values = inColumnOrder(items, item);
            // Only match items of categories added here are inserted. Items of categories the
            // target already had are left out.
            if (added.contains(values[dh].toString()))
                newItems.inserts.append({0, values});
        }
        if (!newItems.isEmpty())
            inverses.append({&items, items.applyChanges(newItems)});
    }
    // If nothing was applied, no command is returned. Otherwise the label counts every clipboard
    // row, e.g. "粘贴 4 条记录" for four rows.
    if (inverses.isEmpty())
        return nullptr;
    return std::make_unique<RowChangeCommand>(
        RowCommands::countText(QStringLiteral("粘贴"), rowCount()), std::move(inverses));
}

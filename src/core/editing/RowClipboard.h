#pragma once

#include "core/storage/EditCommand.h"
#include "core/storage/RowStore.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>

class Project;
class Table;

// The row clipboard shared by all project windows: detail rows by their
// columns 1 to 18 (`Isjs` to `color`) and the categories their codes refer
// to, with the match items of those categories. Values keep their types.
class RowClipboard
{
public:
    // A category or match-item row: its values by column name.
    using NamedRow = QList<std::pair<QString, QVariant>>;

    static constexpr int FirstColumn = 1;
    static constexpr int LastColumn = 18;

    bool isEmpty() const { return m_rows.isEmpty(); }
    int rowCount() const { return m_rows.size(); }
    QVariant value(int row, int column) const { return m_rows.value(row, column); }
    const QStringList& codes() const { return m_codes; }
    const QList<NamedRow>& categories() const { return m_categories; }
    const QList<NamedRow>& matchItems() const { return m_matchItems; }

    // Replaces the content with the rows with these keys, in this order, and
    // the categories of their codes found in the source project (exact match).
    void copy(Project& source, const QList<qint64>& rowids);
    void clear();

    // "粘贴 N 条记录": appends the rows to the target's detail table and the
    // categories it lacks, with their match items, as one step.
    std::unique_ptr<RowChangeCommand> paste(Project& target) const;

private:
    ChangeSet rowsFor(const Table& detail) const;

    PackedRows m_rows; // columns 1..18 of the detail rows, the others empty, keys 0
    QStringList m_codes;
    QList<NamedRow> m_categories;
    QList<NamedRow> m_matchItems;
};

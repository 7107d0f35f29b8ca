#pragma once

#include "core/storage/RowStore.h"
#include "core/storage/Schema.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <optional>
#include <vector>

class Database;
class Statement;

// The columns of one open table: the known ones in the layout's order with
// its labels, then any others the file holds; the form a value takes in
// each of them, and how a row's cells are read from the file.
class TableColumns
{
public:
    // Reads the columns of `table` as the file has them; throws Failure when
    // the table is missing, leaving the columns as they were.
    void load(Database& db, const QString& table);
    void clear();

    int count() const { return int(m_columns.size()); }
    const ColumnDef& operator[](int column) const { return m_columns[column]; }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when unknown
    // True when every column of an order ("a;b") is one of these, none twice.
    bool isSortOrder(const QString& order) const;
    // Positions of the stored columns, the key excluded.
    const QList<int>& stored() const { return m_stored; }
    int key() const { return m_key; } // -1 without a key column
    // A column that writes of values may set: stored and not the key.
    bool isWritable(int column) const
    {
        return column >= 0 && column < count() && m_columns[column].isStored() && column != m_key;
    }
    bool collatesTexts() const { return m_collatesTexts; } // texts sort by pinyin
    std::vector<bool> computedMask() const;                // true for each computed column
    // The row key by the table's own key column where it has one: a column
    // named "rowid", "oid" or "_rowid_" (a value column of the distribution
    // list) hides SQLite's own name for it.
    QString rowidName() const;

    // A value as the column would hold it once written: texts cut to the
    // column's width unless `cutTexts` is false, numbers converted; throws
    // Failure when the column refuses it.
    QVariant coerce(int column, const QVariant& value, bool cutTexts = true) const;
    // Typed cell updates as the columns would hold them, cells of columns
    // that cannot be written left out; nothing when every cell already fits.
    std::optional<CellChanges> storedCells(const CellChanges& cells, bool wholeTexts) const;

    // The statement that reads every row: the key, then the stored columns.
    QString selectSql(const QString& table) const;
    // Gives `slot` the cells of the row a select statement stands on, and
    // returns its key.
    qint64 readRow(Statement& query, RowStore& store, quint32 slot) const;

private:
    QVariant storedValue(int column, const QVariant& raw) const;

    // How each stored column's cells are read: as the file holds them, as
    // doubles (texts stay texts), or through a variant.
    enum class Read
    {
        AsStored,
        AsDouble,
        AsVariant
    };

    QList<ColumnDef> m_columns;
    QHash<QString, int> m_fieldIndex; // lower-case name -> position
    QList<int> m_stored;
    std::vector<Read> m_reads; // one per stored column
    int m_key = -1;
    bool m_countsBytes = false; // text widths in GBK bytes
    bool m_collatesTexts = false;
};

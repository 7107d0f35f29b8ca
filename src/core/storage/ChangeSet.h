#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

#include "core/storage/RowStore.h"

// A set of row changes applied to one table in one go: rows to delete, rows
// to update and rows to insert, in that order. Applying one returns another
// that undoes it.
struct ChangeSet
{
    struct Insert
    {
        qint64 rowid = 0;       // 0: the engine assigns a new key; else the row gets this key back
        QList<QVariant> values; // in column order; computed and key columns are ignored
    };
    struct Update
    {
        qint64 rowid = 0;
        QList<int> columns; // the columns written, each with its value below
        QList<QVariant> values;
    };

    QList<qint64> deletes;
    QList<Update> updates;
    QList<Insert> inserts;
    // Rows inserted as a table of the same columns held them (rows deleted by
    // a change, given back by its inverse); a key of 0 gets a new key.
    PackedRows packed;
    // Typed cell updates of rows the table holds, in the store's own form.
    // A set that has them has nothing else: they are applied on their own.
    CellChanges cells;
    // Texts are written whole, even past their column's width: values that
    // were in the table before (every inverse holds only those) and the
    // deletion mark, whose "×" must not push the end of a full code out.
    bool wholeTexts = false;

    bool isEmpty() const
    {
        return deletes.isEmpty() && updates.isEmpty() && inserts.isEmpty() && packed.isEmpty() &&
               cells.isEmpty();
    }
    int size() const
    {
        return int(deletes.size() + updates.size() + inserts.size()) + packed.size() +
               cells.rowCount();
    }
    int insertCount() const { return int(inserts.size()) + packed.size(); }
    // Approximate memory held, in bytes: what a history of steps is budgeted by.
    qint64 cost() const;
};

// Collects, while a table records, the change set that undoes what it wrote.
// A row touched several times is undone to its state before the first touch.
class ChangeRecorder
{
public:
    // Whether writing `after` over `before` changes the cell (a change of type counts).
    static bool differs(const QVariant& before, const QVariant& after)
    {
        return before != after || before.typeId() != after.typeId();
    }
    // `before` holds the values of `columns` before the write, each of which
    // the write changed.
    void rowUpdated(qint64 rowid, const QList<int>& columns, const QList<QVariant>& before);
    // The same for whole rows: only the columns whose values differ count.
    void rowUpdated(qint64 rowid, const QList<QVariant>& before, const QList<QVariant>& after,
                    const QList<int>& columns);
    void rowInserted(qint64 rowid);
    void rowDeleted(qint64 rowid, const QList<QVariant>& values);
    bool isEmpty() const { return m_inverse.isEmpty(); }
    ChangeSet take();

private:
    ChangeSet m_inverse;
    QHash<qint64, int> m_updated;   // rowid -> index in m_inverse.updates
    QHash<qint64, bool> m_inserted; // rowid -> still present
};

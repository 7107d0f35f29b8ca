#pragma once

#include "core/storage/ChangeSet.h"
#include "core/storage/RowOrder.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Database;
class Statement;
class TableColumns;

// Writes the rows of one table: to the file first, through statements
// prepared once per table and new keys it assigns itself, then to the cells
// of the store; and tells the recorders what it wrote. Where rows stand is
// the order's business.
class TableWriter
{
public:
    TableWriter(const TableColumns& columns, RowStore& store, RowOrder& rows);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // The table's columns are loaded: statements are prepared for them anew.
    void attach(Database& db, const QString& table);
    void detach();

    void addRecorder(ChangeRecorder* recorder) { m_recorders.push_back(recorder); }
    void removeRecorder(ChangeRecorder* recorder);

    // One row of an edit buffer: `values` in column order. An insert gives
    // the new row its key and its cells.
    void insert(Row& row, const QList<QVariant>& values);
    void update(const Row& row, const QList<QVariant>& values);
    void remove(const Row& row);

    // Every row of the table: all of them, or one column of each. The rows
    // held in memory must be dropped or read again after.
    void removeAll();
    void setColumn(int column, const QVariant& value);

    // What a change set did to the rows held, for the views to follow.
    struct Applied
    {
        bool wrote = false;
        ChangeSet inverse;
        std::vector<Row*> updated; // rows changed in place (and maybe moved)
        bool deleted = false;
        int inserted = 0; // the last rows of the order
        const Row* lastInserted = nullptr;
        bool moved = false;     // rows wait out of place: the order needs repair
        bool cellsOnly = false; // typed cell updates, nothing else
    };
    // Checks the set, writes it in one transaction and takes it into the
    // store and the order. A failure (Failure when a value does not fit its
    // column) leaves the rows as they were and rolls the file back. Without
    // `keepInverse` the inverse holds only the keys of the rows inserted.
    // Typed cell updates take one UPDATE per row of the cells that change.
    Applied apply(const ChangeSet& changes, bool keepInverse);
    // Deletes rows by key from the file alone, for a table whose rows are not read.
    void deleteStored(const QList<qint64>& rowids);

private:
    // A change set taken apart, checked before anything is written.
    struct DeletedRow
    {
        Row* row;
        QList<QVariant> values; // as they were, only for the recorders
    };
    struct UpdatedRow
    {
        Row* row;
        QList<int> columns; // only cells whose value changes
        QList<QVariant> before;
        QList<QVariant> after;
    };
    struct Batch
    {
        std::vector<DeletedRow> deleted;
        std::vector<UpdatedRow> updated;
        // A new row already has its cells in the store (and its key, if
        // given); it joins the order only once the file has it.
        std::vector<std::unique_ptr<Row>> inserted;
        bool isEmpty() const { return deleted.empty() && updated.empty() && inserted.empty(); }
    };
    Batch check(const ChangeSet& changes);
    std::vector<DeletedRow> rowsToDelete(const QList<qint64>& rowids) const;
    std::vector<UpdatedRow> rowsToUpdate(const ChangeSet& changes,
                                         const std::vector<DeletedRow>& deleted) const;
    std::vector<std::unique_ptr<Row>> rowsToInsert(const ChangeSet& changes);
    void releaseRows(const std::vector<std::unique_ptr<Row>>& rows);
    void write(Batch& batch);
    qint64 nextKey() const;
    void writeInserts(const std::vector<std::unique_ptr<Row>>& rows);
    ChangeSet record(const Batch& batch, bool keepInverse) const;
    void store(const Batch& batch);
    void place(Batch& batch, Applied& applied);

    // Typed cell updates take a column mask per row; wider tables take them as updates.
    using ColumnMask = quint64; // bit c: column c
    static constexpr int kMaskColumns = 64;
    static ChangeSet asUpdates(const CellChanges& cells, bool wholeTexts);
    Applied applyCells(const CellChanges& cells, bool wholeTexts, bool keepInverse);
    struct CellWrite
    {
        const CellChanges* given = nullptr;
        std::optional<CellChanges> stored; // when a given cell needed converting
        struct Touched
        {
            Row* row;
            int index; // row of cells()
            ColumnMask columns;
        };
        std::vector<Touched> touched;
        const CellChanges& cells() const { return stored ? *stored : *given; }
    };
    CellWrite writeCells(const CellChanges& cells, bool wholeTexts);
    static ColumnMask cellsOfRow(const CellChanges& cells, int row, int* at);
    ColumnMask changedCells(const Row& row, const CellChanges& cells, int* at,
                            ColumnMask given) const;
    void writeCellsOfRow(const Row& row, const CellChanges& cells, const int* at,
                         ColumnMask columns);
    ChangeSet storeCells(const CellWrite& written, bool keepInverse);

    Statement& updateStatement(const QList<int>& columns);
    Statement& deleteStatement();
    QString insertSql(bool withKey, int rows) const;

    const TableColumns& m_columns;
    RowStore& m_store;
    RowOrder& m_rows;
    Database* m_db = nullptr;
    QString m_name;
    QString m_rowid; // as SQL names the key
    std::vector<ChangeRecorder*> m_recorders;

    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<Statement> m_delete;
    std::unique_ptr<Statement> m_insertWithKey;                 // one row
    std::unique_ptr<Statement> m_insertBatch;                   // many rows
    static constexpr int kMaxParameters = 999;                  // the least any SQLite allows
    std::map<QList<int>, std::unique_ptr<Statement>> m_updates; // by the columns they set
    std::map<ColumnMask, std::unique_ptr<Statement>> m_cellUpdates;
};

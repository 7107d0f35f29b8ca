#pragma once

#include "core/storage/ChangeSet.h"
#include "core/storage/RowOrder.h"
#include "core/storage/RowStore.h"
#include "core/storage/Schema.h"
#include "core/storage/TableColumns.h"
#include "core/storage/TableWriter.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Database;

// A table object: one table of an open database with a sort order, a filter,
// a current row, an edit buffer and bookmarks. Rows live in memory in the
// current order (RowOrder); every post writes through to SQLite at once
// (TableWriter). The table keeps the cursor and the edit buffer and tells
// its views what changed.
class Table : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Closed,
        Browse,
        Edit,
        Insert
    };
    using Bookmark = qint64;
    using RowPredicate = std::function<bool(const Table&, const Row&)>;
    // Fills one computed column of a row; may throw Failure.
    using ComputeHook = std::function<QVariant(const Table&, const Row&, int column)>;
    using NewRowHook = std::function<void(Table&)>;

    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    // Opening and closing
    // Without `withRows` the table opens with its columns and no rows; a
    // refresh() reads them.
    void open(Database& db, const QString& tableName, bool withRows = true);
    void close();
    bool isOpen() const { return m_state != State::Closed; }
    void setTableName(const QString& name); // only while closed
    const QString& tableName() const { return m_name; }
    Database* database() const { return m_db; }
    void refresh(); // re-read all rows, keeping order, filter and the current row where possible

    // Columns
    int columnCount() const { return m_columns.count(); }
    const ColumnDef& column(int index) const { return m_columns[index]; }
    // Case-insensitive; -1 when unknown.
    int fieldIndex(const QString& name) const { return m_columns.fieldIndex(name); }
    int requireField(const QString& name) const;
    // A column named by its table's enumeration (Columns.h); throws Failure when missing.
    template <typename Column> int field(Column column) const;

    // Order: column names separated by ";", ascending; empty values first,
    // then numbers, then texts (by pinyin in the detail, summary and
    // distribution tables, else as stored); ties keep input order.
    void setSort(const QString& order);
    const QString& sort() const { return m_sort; }
    // True when every column of the order is one of the table's, none twice.
    bool isSortOrder(const QString& order) const { return m_columns.isSortOrder(order); }

    // Filter
    void setFilterPredicate(RowPredicate predicate);
    void setFilterExpression(const QString& expression); // "wz='value'"
    void setFiltered(bool on);
    bool isFiltered() const { return m_rows.isFiltered(); }
    bool hasPredicateFilter() const { return m_rows.hasPredicateFilter(); }

    // Traversal
    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    void moveBy(int count);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.viewSize() == 0; }
    // Rows counted by the engine: a filter expression reduces them, a predicate does not.
    int recordCount() const { return m_rows.recordCount(bool(m_pending)); }
    // The current row's 1-based position, by the same rule; 0 when there is none.
    int recNo() const;
    // The rows traversal sees, for views such as the grid model.
    int viewSize() const { return m_rows.viewSize(); }
    const Row& viewRow(int index) const { return *m_rows.viewRow(index); }
    // Every posted row in the current order, the filter aside: passes walk
    // these without touching what the user sees.
    int orderSize() const { return m_rows.orderSize(); }
    const Row& orderRow(int index) const { return m_rows.orderRow(index); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // Locate: the first row whose column equals the value exactly.
    bool locate(const QString& column, const QVariant& value);

    // Editing
    State state() const { return m_state; }
    void append();
    void appendRecord(const QList<QVariant>& values); // in column order, then post
    // Lets `fill` complete the row being appended in place (its values in
    // column order); the columns it returns are then kept as setValue keeps
    // a value. Spares copying every value of a row out and back.
    using AppendingFill = std::function<const QList<int>&(QList<QVariant>& values)>;
    void fillAppending(const AppendingFill& fill);
    void edit();
    void post();
    void cancel();
    void remove();
    void setNewRowHook(NewRowHook hook) { m_newRowHook = std::move(hook); }
    // The key of the row an append posted last, seen or not.
    Bookmark lastAppended() const { return m_lastAppended; }

    // Bulk changes: applies the set in one transaction, repairs order, filter,
    // positions and row numbers once, sends one reset and returns the set that
    // undoes it. After inserts the last inserted row that is seen becomes
    // current; otherwise the current row stays, or the row now at its place.
    // Without `keepInverse` nothing is kept to undo it: the set returned holds
    // only the keys of the rows it inserted.
    ChangeSet applyChanges(const ChangeSet& changes, bool keepInverse = true);
    // For a table whose rows are not read (a command that needs none of
    // them): the keys in the order a read gives the rows, and deletes by key
    // straight in the file, in one transaction.
    QList<qint64> storedKeys() const;
    void deleteStored(const QList<qint64>& rowids);
    // Every post and delete is also reported to the recorders (see ChangeRecording).
    void addRecorder(ChangeRecorder* recorder) { m_writer.addRecorder(recorder); }
    void removeRecorder(ChangeRecorder* recorder) { m_writer.removeRecorder(recorder); }
    // Changes with every write of rows and every (re)load, never repeats: equal
    // values mean the rows are as they were.
    quint64 generation() const { return m_generation; }
    // A posted row by its key; nullptr when there is none.
    const Row* rowByRowid(qint64 rowid) const { return m_rows.find(rowid); }
    // The posted rows with these keys, in this order, cells as they are held
    // (columns outside [first, last] empty), to be inserted elsewhere with
    // new keys.
    PackedRows packRows(const QList<qint64>& rowids, int first = 0, int last = -1) const;
    // Writes to every row at once, outside the recorders' undo: deletes them
    // all, or gives one column the same value in each. The current row stays
    // where it can; views get one reset.
    void clear();
    void fillColumn(int column, const QVariant& value);

    // Bookmarks (the row's key; valid until the row is deleted)
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark mark);
    static constexpr Bookmark NoBookmark = 0;

    // Field access on the current row (the edit buffer while editing)
    QVariant value(int column) const;
    QVariant value(const QString& name) const { return value(requireField(name)); }
    void setValue(int column, const QVariant& value);
    void setValue(const QString& name, const QVariant& value)
    {
        setValue(requireField(name), value);
    }
    // Field access on any row of the view, computed columns included.
    QVariant rowValue(const Row& row, int column) const;
    // A value as the column would hold it once written: texts cut to the
    // column's width, numbers converted; throws Failure when the column refuses it.
    QVariant storedForm(int column, const QVariant& value) const
    {
        return m_columns.coerce(column, value);
    }

    // Row number shown as `xh`: position in the view under a filter
    // expression, among all rows under a predicate, -1 for an unposted row.
    int rowNumber(const Row& row) const { return m_rows.rowNumber(row); }

    // Computed columns
    void setComputeHook(ComputeHook hook) { m_hook = std::move(hook); }
    void setComputeHookAttached(bool attached) { m_hookAttached = attached; }
    bool isComputeHookAttached() const { return m_hookAttached && bool(m_hook); }

    // Views' notifications, suspended while bulk work runs (nested).
    void suspendViews() { ++m_suspended; }
    void resumeViews();
    bool viewsSuspended() const { return m_suspended > 0; }

signals:
    void aboutToReset();
    void reset();
    void rowChanged(int viewIndex);
    void aboutToInsertRow(int viewIndex);
    void rowInserted(int viewIndex);
    void aboutToRemoveRow(int viewIndex);
    void rowRemoved(int viewIndex);
    void currentChanged();

private:
    void requireOpen() const;
    // The row at the current place of the view; nullptr when there is none.
    Row* currentRow() const
    {
        return m_current >= 0 && m_current < viewSize() ? m_rows.viewRow(m_current) : nullptr;
    }
    void loadColumns();
    void loadRows();
    void resetStore();
    // Posts a pending edit or append.
    void checkBrowse()
    {
        if (m_state == State::Edit || m_state == State::Insert)
            post();
    }
    void postEdit();
    void postAppend();
    void reposition(Row* row);
    void showMoved(const Row* row);
    void showReordered(Bookmark mark);
    void setCurrent(int index);
    void showApplied(const TableWriter::Applied& applied, Bookmark mark, int oldCurrent);
    void showRepaired(const TableWriter::Applied& applied, Bookmark mark, int oldCurrent);
    void showAppended(int count);
    void changed(); // a write or load: a new generation
    void notifyReset();
    void notifyRowChanged(int viewIndex);

    Database* m_db = nullptr;
    QString m_name;
    State m_state = State::Closed;
    TableColumns m_columns;
    RowStore m_store; // the cells of all posted rows
    RowOrder m_rows{m_store};
    TableWriter m_writer{m_columns, m_store, m_rows};
    quint64 m_generation = 0;
    std::unique_ptr<Row> m_pending; // row being appended
    QList<QVariant> m_buffer;       // edit buffer
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    QString m_sort;
    Bookmark m_lastAppended = NoBookmark;

    ComputeHook m_hook;
    bool m_hookAttached = true;
    NewRowHook m_newRowHook;
    int m_suspended = 0;
    bool m_changedWhileSuspended = false;
};

// Records the inverse of what a table writes during a scope.
class ChangeRecording
{
public:
    explicit ChangeRecording(Table& table) : m_table(table) { m_table.addRecorder(&m_recorder); }
    ~ChangeRecording() { m_table.removeRecorder(&m_recorder); }
    ChangeRecording(const ChangeRecording&) = delete;
    ChangeRecording& operator=(const ChangeRecording&) = delete;
    ChangeSet take() { return m_recorder.take(); }

private:
    Table& m_table;
    ChangeRecorder m_recorder;
};

// Suspends a table's views for a scope; resumes them also when the work fails.
class ViewSuspension
{
public:
    explicit ViewSuspension(Table& table) : m_table(table) { m_table.suspendViews(); }
    ~ViewSuspension() { m_table.resumeViews(); }
    ViewSuspension(const ViewSuspension&) = delete;
    ViewSuspension& operator=(const ViewSuspension&) = delete;

private:
    Table& m_table;
};

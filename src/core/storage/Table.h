#pragma once

#include "core/storage/ChangeSet.h"
#include "core/storage/RowStore.h"
#include "core/storage/Schema.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Database;
class Statement;

// One row as held in memory: its SQLite rowid and a value per column
// (computed columns stay empty here; the hook fills them on read). The values
// live in the table's compact store; a row being appended has none yet.
struct Row
{
    qint64 rowid = 0; // 0 while an appended row is not yet posted
    RowValues values;
    int orderIndex = -1; // position among all rows in the current order
    int viewIndex = -1;  // position among the rows the filter passes
};

// A table object: one table of an open database with a sort order, a filter,
// a current row, an edit buffer and bookmarks. Rows live in memory in the
// current order; every post writes through to SQLite at once.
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
    int columnCount() const { return int(m_columns.size()); }
    const ColumnDef& column(int index) const { return m_columns[index]; }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when unknown
    int requireField(const QString& name) const;
    // A column named by its table's enumeration (Columns.h); throws Failure when missing.
    template <typename Column> int field(Column column) const;

    // Order: column names separated by ";", ascending; empty values first,
    // then numbers, then texts (by pinyin in the detail, summary and
    // distribution tables, else as stored); ties keep input order.
    void setSort(const QString& order);
    const QString& sort() const { return m_sort; }
    // True when every column of the order is one of the table's, none twice.
    bool isSortOrder(const QString& order) const;

    // Filter
    void setFilterPredicate(RowPredicate predicate);
    void setFilterExpression(const QString& expression); // "wz='value'"
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    bool hasPredicateFilter() const { return m_filtered && bool(m_predicate); }

    // Traversal
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int count);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_view.empty(); }
    // Rows counted by the engine: a filter expression reduces them, a predicate does not.
    int recordCount() const;
    // The current row's 1-based position, by the same rule; 0 when there is none.
    int recNo() const;
    // The rows traversal sees, for views such as the grid model.
    int viewSize() const { return int(m_view.size()); }
    const Row& viewRow(int index) const { return *m_view[index]; }
    // Every posted row in the current order, the filter aside: passes walk
    // these without touching what the user sees.
    int orderSize() const { return int(m_order.size()); }
    const Row& orderRow(int index) const { return *m_order[size_t(index)]; }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // Locate: the first row whose column equals the value exactly.
    bool locate(const QString& column, const QVariant& value);

    // Editing
    State state() const { return m_state; }
    void append();
    void appendRecord(const QList<QVariant>& values); // in column order, then post
    void edit();
    void post();
    void cancel();
    void remove();
    void setNewRowHook(NewRowHook hook) { m_newRowHook = std::move(hook); }

    // Bulk changes: applies the set in one transaction, repairs order, filter,
    // positions and row numbers once, sends one reset and returns the set that
    // undoes it. After inserts the last inserted row that is seen becomes
    // current; otherwise the current row stays, or the row now at its place.
    // Without `keepInverse` nothing is kept to undo it: the set returned holds
    // only the keys of the rows it inserted.
    ChangeSet applyChanges(const ChangeSet& changes, bool keepInverse = true);
    // Every post and delete is also reported to the recorders (see ChangeRecording).
    void addRecorder(ChangeRecorder* recorder) { m_recorders.push_back(recorder); }
    void removeRecorder(ChangeRecorder* recorder);
    // Changes with every write of rows and every (re)load, never repeats: equal
    // values mean the rows are as they were.
    quint64 generation() const { return m_generation; }
    // A posted row by its key; nullptr when there is none.
    const Row* rowByRowid(qint64 rowid) const;
    // The posted rows with these keys, in this order, cells as they are held
    // (columns outside [first, last] empty), to be inserted elsewhere with
    // new keys.
    PackedRows packRows(const QList<qint64>& rowids, int first = 0, int last = -1) const;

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
    QVariant storedForm(int column, const QVariant& value) const { return coerce(column, value); }

    // Row number shown as `xh`: position in the view under a filter
    // expression, among all rows under a predicate, -1 for an unposted row.
    int rowNumber(const Row& row) const;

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
    void loadColumns();
    QString rowidName() const;
    void loadRows();
    void resetStore();
    void sortRows();
    void rebuildView();
    void ensureRowidIndex() const;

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
    // A new row already has its cells in the store (and its key, if given);
    // it joins the order only once the file has it.
    using InsertedRow = std::unique_ptr<Row>;
    std::vector<DeletedRow> rowsToDelete(const QList<qint64>& rowids) const;
    std::vector<UpdatedRow> rowsToUpdate(const ChangeSet& changes,
                                         const std::vector<DeletedRow>& deleted) const;
    std::vector<InsertedRow> rowsToInsert(const ChangeSet& changes);
    void releaseRows(const std::vector<InsertedRow>& rows);
    void writeChanges(const std::vector<DeletedRow>& deleted,
                      const std::vector<UpdatedRow>& updated,
                      const std::vector<InsertedRow>& inserted);
    qint64 nextKey() const;
    void writeInserts(const std::vector<InsertedRow>& rows);
    ChangeSet recordChanges(const std::vector<DeletedRow>& deleted,
                            const std::vector<UpdatedRow>& updated,
                            const std::vector<InsertedRow>& inserted, bool keepInverse);
    Statement& updateStatement(const QList<int>& columns);
    // Typed cell updates (ChangeSet::cells): one UPDATE per row of the cells
    // that change, the store's cells replaced in place, undone in the same form.
    ChangeSet applyCells(const CellChanges& cells, bool wholeTexts, bool keepInverse);
    std::optional<CellChanges> storedCells(const CellChanges& cells, bool wholeTexts) const;
    ChangeSet asUpdates(const CellChanges& cells, bool wholeTexts) const;
    using ColumnMask = quint64; // bit c: column c
    ColumnMask changedCells(const Row& row, const CellChanges& cells, int* at,
                            ColumnMask given) const;
    static ColumnMask cellsOfRow(const CellChanges& cells, int row, int* at);
    void writeCells(const Row& row, const CellChanges& cells, const int* at, ColumnMask columns);
    void repairAfterCells(const std::vector<Row*>& rows, bool moved, Bookmark mark, int oldCurrent);
    void mergeIntoOrder();
    void showAppended(size_t count);
    void renumberOrder();
    bool accepts(const Row& row) const;
    bool lessThan(const Row& a, const Row& b) const;
    void checkBrowse(); // posts a pending edit or append
    void setCurrent(int index);
    // `cutTexts` false keeps a text whole past the column's width.
    QVariant coerce(int column, const QVariant& value, bool cutTexts = true) const;
    qint64 writeInsert(QList<QVariant>& values); // sets the key column; returns the key
    void prepareInsert();
    QString insertSql(bool withKey, int rows) const;
    void writeUpdate(qint64 rowid, const QList<QVariant>& values);
    void storeRow(Row& row, const QList<QVariant>& values); // gives a posted row its cells
    void reposition(Row* row);
    void changed(); // a write or load: a new generation
    void notifyReset();
    void notifyRowChanged(int viewIndex);
    QVariant storedValue(int column, const QVariant& raw) const;

    Database* m_db = nullptr;
    QString m_name;
    State m_state = State::Closed;
    QList<ColumnDef> m_columns;
    QHash<QString, int> m_fieldIndex; // lower-case name -> position
    QList<int> m_storedColumns;       // positions of the stored columns, key excluded
    int m_keyColumn = -1;
    bool m_countsBytes = false;   // text widths in GBK bytes
    bool m_collatesTexts = false; // texts sort by pinyin (TextCollation)

    RowStore m_store; // the cells of all posted rows
    quint64 m_generation = 0;
    std::vector<std::unique_ptr<Row>> m_order; // all posted rows in order
    std::vector<Row*> m_view;                  // rows the filter passes (+ a pending append)
    mutable QHash<qint64, Row*> m_byRowid;     // bookmark index, built when first needed
    mutable bool m_rowidIndexValid = false;
    std::vector<ChangeRecorder*> m_recorders;
    std::unique_ptr<Row> m_pending; // row being appended
    QList<QVariant> m_buffer;       // edit buffer
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    QString m_sort;
    QList<int> m_sortColumns;
    bool m_filtered = false;
    RowPredicate m_predicate;
    int m_filterColumn = -1;
    QString m_filterValue;

    ComputeHook m_hook;
    bool m_hookAttached = true;
    NewRowHook m_newRowHook;
    int m_suspended = 0;
    bool m_changedWhileSuspended = false;

    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<Statement> m_delete;
    std::unique_ptr<Statement> m_insertWithKey;                 // one row
    std::unique_ptr<Statement> m_insertBatch;                   // many rows
    static constexpr int kMaxParameters = 999;                  // the least any SQLite allows
    std::map<QList<int>, std::unique_ptr<Statement>> m_updates; // by the columns they set
    std::map<ColumnMask, std::unique_ptr<Statement>> m_cellUpdates;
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

#pragma once

#include "core/storage/RowStore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Statement;
class TableColumns;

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

// Which rows of a table are seen, and in which order: every posted row in the
// sort order, the view of the rows the filter passes (and of a row being
// appended, always last), each row's place in both, and the row numbers
// (`xh`) shown for them. Owns the rows; their cells stay in the store.
class RowOrder
{
public:
    using Predicate = std::function<bool(const Row&)>;

    explicit RowOrder(RowStore& store) : m_store(store) {}
    RowOrder(const RowOrder&) = delete;
    RowOrder& operator=(const RowOrder&) = delete;

    // Rows
    void clear();
    // Adds the rows a select of the columns reads, in input order.
    void load(Statement& query, const TableColumns& columns);
    int orderSize() const { return int(m_order.size()); }
    Row& orderRow(int index) const { return *m_order[size_t(index)]; }
    int viewSize() const { return int(m_view.size()); }
    Row* viewRow(int index) const { return m_view[size_t(index)]; }

    // Rows by key. The index is built on the first look-up after a load:
    // loading 100,000 rows need not pay for it.
    Row* find(qint64 rowid) const;
    void ensureIndex() const;
    void addToIndex(Row* row);
    void reserveIndex(qsizetype more);

    // Order: by the sort columns (cells as the store compares them), ties by key.
    void setSortColumns(const QList<int>& columns) { m_sortColumns = columns; }
    const QList<int>& sortColumns() const { return m_sortColumns; }
    void setCollated(bool on);                     // texts by pinyin
    bool sortsBy(const QList<int>& columns) const; // one of them is a sort column
    // Whether writing `values` over the row's cells changes its sort key.
    bool sortKeyChanges(const Row& row, const QList<QVariant>& values) const;
    void sort();
    // A row marked as moved goes back to its place with the next repair.
    static void markMoved(Row& row) { row.orderIndex = -1; }
    // Places and view again after rows were moved, removed or inserted.
    void repair(bool moved);

    // Filter: a predicate, or a column equal to a text (case-insensitive).
    void setPredicate(Predicate predicate);
    void setEquality(int column, const QString& value);
    // The column name and text of an expression "wz='value'"; throws Failure
    // for any other expression.
    static std::pair<QString, QString> parseEquality(const QString& expression);
    void setFiltered(bool on) { m_filtered = on; }
    bool isFiltered() const { return m_filtered; }
    bool hasPredicateFilter() const { return m_filtered && bool(m_predicate); }
    void rebuildView();

    // Rows counted as the engine counts them: a filter expression reduces
    // them, a predicate does not; a row being appended is not counted.
    int recordCount(bool appending) const;
    // Row number shown as `xh`: position in the view under a filter
    // expression, among all rows under a predicate, -1 for an unposted row.
    int rowNumber(const Row& row) const;
    // The view position of the first row whose cell equals `value` exactly
    // (texts case-sensitive); -1 when none does.
    int findInView(int column, const QVariant& value) const;

    // One row at a time
    int showAppending(Row* row);       // the row being appended joins the view last
    void hideAppending(int viewIndex); // and leaves it
    // The row being appended, now posted, leaves the view's end and joins
    // the order: last when the order allows it, seen there or not, else at
    // its place, the view built again.
    enum class Placed
    {
        ShownLast,
        HiddenLast,
        InPlace
    };
    Placed addPosted(std::unique_ptr<Row> row);
    void moveToPlace(Row* row); // after its sort key changed
    // The row leaves view, order and index; its cells leave the store.
    void remove(int viewIndex);

    // Many rows at a time
    void markRemoved(Row& row); // leaves the index now, the order with removeMarked()
    void removeMarked();
    // An inserted row joins the order last; false (and marked as moved) when
    // it is out of place or `inOrder` says the order is broken already.
    bool addInserted(std::unique_ptr<Row> row, bool inOrder);
    // The last `count` rows of the order join the view one by one, each
    // announced before and after; returns the view position of the last one
    // shown, or -1.
    using ViewNotice = std::function<void(int viewIndex)>;
    int showLast(int count, const ViewNotice& aboutToShow, const ViewNotice& shown);

private:
    bool lessThan(const Row& a, const Row& b) const;
    void mergeMoved();
    void renumber();
    bool accepts(const Row& row) const;
    bool fitsLast(const Row& row) const;
    void insertInPlace(std::unique_ptr<Row> row);

    static constexpr int kRemoved = -2; // orderIndex of a row removeMarked() drops

    RowStore& m_store;                         // the rows' cells
    std::vector<std::unique_ptr<Row>> m_order; // all posted rows in order
    std::vector<Row*> m_view;                  // rows the filter passes (+ a pending append)
    mutable QHash<qint64, Row*> m_byRowid;
    mutable bool m_indexValid = false;

    QList<int> m_sortColumns;
    bool m_collated = false;
    bool m_filtered = false;
    Predicate m_predicate;
    int m_filterColumn = -1;
    QString m_filterValue;
};

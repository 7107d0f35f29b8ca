/*
 * Implements the table object's cursor, edit buffer and view notifications on top of RowOrder,
 * which holds the posted rows in sort order and filters them into a view, and TableWriter, which
 * writes every post, delete and bulk change to SQLite at once. The state moves between Closed,
 * Browse, Edit and Insert. Most navigation, ordering and bulk calls first run checkBrowse, which
 * posts a pending edit or append. Edits collect in m_buffer, and an appended row waits in
 * m_pending at the end of the view until it is posted. Each write or load calls changed() for a
 * new generation, and notifications go through notifyReset and notifyRowChanged, so suspended
 * views get one reset when they resume.
 */
#include "core/storage/Table.h"

#include "core/Failure.h"
#include "core/storage/Database.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace {

// Changes of more rows reset the views instead.
constexpr size_t kRowsNotifiedOneByOne = 1000;

} // namespace

Table::Table(QObject* parent) : QObject(parent) {}

Table::~Table() = default;

// ---- opening -------------------------------------------------------------

void Table::open(Database& db, const QString& tableName, bool withRows)
{
    // Closing first drops any previous rows, pending edit and writer attachment, so open can be
    // called again on an open table.
    close();
    m_db = &db;
    m_name = tableName;
    try {
        loadColumns();
        if (withRows)
            loadRows();
        else
            resetStore();
    } catch (...) {
        m_db = nullptr;
        m_columns.clear();
        throw;
    }
    m_state = State::Browse;
    // Reapplies the stored order string now that the columns are known: names are resolved only
    // while open, so an order set while closed takes effect here, and an unknown name throws
    // Failure.
    setSort(m_sort);
}

void Table::close()
{
    // A repeated close does nothing, so views get no second reset.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_pending.reset();
    m_rows.clear();
    // Zero columns: the store holds no cells until the next load.
    m_store.reset(0);
    m_writer.detach();
    m_current = -1;
    m_eof = m_bof = true;
    notifyReset();
}

void Table::setTableName(const QString& name)
{
    // m_name is what loadColumns reads and the writer attaches to, so it cannot change under an
    // open table.
    if (isOpen())
        throw Failure(QStringLiteral("表已打开，不能更换为 ") + name);
    m_name = name;
}

void Table::requireOpen() const
{
    if (!isOpen())
        throw Failure(QStringLiteral("表 %1 未打开").arg(m_name));
}

void Table::loadColumns()
{
    // Columns come first: the collation flag and the writer both depend on them.
    m_columns.load(*m_db, m_name);
    m_rows.setCollated(m_columns.collatesTexts());
    m_writer.attach(*m_db, m_name);
}

void Table::loadRows()
{
    WholeTableRead reading(*m_db);
    auto query = m_db->prepare(m_columns.selectSql(m_name));
    m_rows.clear();
    resetStore();
    // The generation changes before the rows are read, so it also differs from the old one when
    // the load throws.
    changed();
    m_rows.load(*query, m_columns);
}

// Computed columns are filled on read: their cells would always be empty.
void Table::resetStore()
{
    m_store.reset(columnCount(), m_columns.computedMask());
}

void Table::refresh()
{
    requireOpen();
    // The bookmark is the row's key, taken before the reload replaces every Row object. A pending
    // edit or append is dropped, not posted.
    const Bookmark mark = bookmark();
    m_pending.reset();
    m_state = State::Browse;
    loadColumns();
    loadRows();
    showReordered(mark);
}

// The rows are ordered and filtered anew; the bookmarked row stays current
// where it can, else the first.
void Table::showReordered(Bookmark mark)
{
    // Callers have already reached Browse, so gotoBookmark below posts nothing.
    m_rows.sort();
    m_rows.rebuildView();
    if (!gotoBookmark(mark))
        setCurrent(isEmpty() ? -1 : 0);
    notifyReset();
}

// ---- columns -------------------------------------------------------------

int Table::requireField(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Failure(QStringLiteral("表 %1 没有字段 %2").arg(m_name, name));
    return index;
}

// ---- order and filter ----------------------------------------------------

void Table::setSort(const QString& order)
{
    QList<int> columns;
    // Parts are split on ';' with empty ones skipped and then trimmed, so "wz; xh" gives two
    // columns. While closed nothing is resolved and the string is only stored for open().
    for (const QString& part : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (isOpen())
            columns.append(requireField(part.trimmed()));
    }
    m_sort = order;
    m_rows.setSortColumns(columns);
    if (!isOpen())
        return;
    // Posting first means a posted row that changes its sort key is already in place before the
    // current row is read.
    checkBrowse();
    // The current row is followed by its place, not its key: opening a table
    // need not index 100,000 keys for it.
    const Row* kept = currentRow();
    m_rows.sort();
    m_rows.rebuildView();
    // A current row that the filter hides after sorting (viewIndex -1) gives way to the first row.
    if (kept && kept->viewIndex >= 0)
        setCurrent(kept->viewIndex);
    else
        setCurrent(isEmpty() ? -1 : 0);
    notifyReset();
}

void Table::setFilterPredicate(RowPredicate predicate)
{
    // The predicate is wrapped so that RowOrder, which only sees rows, can call it with this
    // table.
    if (predicate)
        m_rows.setPredicate(
            [this, test = std::move(predicate)](const Row& row) { return test(*this, row); });
    else
        m_rows.setPredicate(nullptr);
    // A new filter only rebuilds the view when filtering is already on; otherwise it waits for
    // setFiltered(true).
    if (isFiltered())
        setFiltered(true);
}

void Table::setFilterExpression(const QString& expression)
{
    // An unknown column throws in requireField before the filter changes.
    const auto [column, value] = RowOrder::parseEquality(expression);
    m_rows.setEquality(requireField(column), value);
    if (isFiltered())
        setFiltered(true);
}

void Table::setFiltered(bool on)
{
    // The flag is kept while closed; the view is rebuilt only for an open table.
    m_rows.setFiltered(on);
    if (!isOpen())
        return;
    checkBrowse();
    m_rows.rebuildView();
    // Changing the filter always moves to the first row, with no attempt to keep the current one.
    setCurrent(isEmpty() ? -1 : 0);
    notifyReset();
}

// ---- traversal -----------------------------------------------------------

void Table::setCurrent(int index)
{
    m_current = index;
    // Both flags are true only for an empty view.
    m_eof = m_bof = isEmpty();
    if (!m_suspended)
        emit currentChanged();
}

void Table::setCurrentIndex(int index)
{
    checkBrowse();
    // An index outside the view is ignored without an error.
    if (index >= 0 && index < viewSize())
        setCurrent(index);
}

void Table::first()
{
    requireOpen();
    checkBrowse();
    setCurrent(isEmpty() ? -1 : 0);
}

void Table::last()
{
    requireOpen();
    checkBrowse();
    // On an empty view this sets the current index to -1.
    setCurrent(viewSize() - 1);
}

void Table::moveBy(int count)
{
    requireOpen();
    checkBrowse();
    if (isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    // Summing in 64 bits keeps a large count from overflowing int.
    const qint64 target = qint64(m_current) + count;
    const int lastIndex = viewSize() - 1;
    // Example: with 10 rows, current 8 and count 3, the target 11 gives current 9 and eof true.
    // Count -20 gives target -12, current 0 and bof true.
    m_current = int(std::clamp<qint64>(target, 0, lastIndex));
    m_eof = target > lastIndex;
    m_bof = target < 0;
    if (!m_suspended)
        emit currentChanged();
}

int Table::recNo() const
{
    const Row* row = currentRow();
    return row ? rowNumber(*row) : 0;
}

bool Table::locate(const QString& column, const QVariant& value)
{
    requireOpen();
    const int c = requireField(column);
    // The value is coerced to its stored form before comparing; a refused value throws before any
    // pending edit is posted.
    const QVariant wanted = m_columns.coerce(c, value);
    checkBrowse();
    const int found = m_rows.findInView(c, wanted);
    if (found < 0)
        return false;
    setCurrent(found);
    return true;
}

// ---- editing -------------------------------------------------------------

void Table::append()
{
    requireOpen();
    checkBrowse();
    // The new row's values live in the edit buffer until it is posted.
    m_pending = std::make_unique<Row>();
    m_buffer = QList<QVariant>(columnCount());
    m_state = State::Insert;
    // The pending row takes the index just past the current view.
    const int index = viewSize();
    if (!m_suspended)
        emit aboutToInsertRow(index);
    // aboutToInsertRow and rowInserted bracket the change, as item models require.
    m_rows.showAppending(m_pending.get());
    m_current = index;
    m_eof = m_bof = false;
    // The hook runs in Insert with the new row current, so its setValue calls fill the buffer.
    if (m_newRowHook)
        m_newRowHook(*this);
    if (m_suspended) {
        m_changedWhileSuspended = true;
    } else {
        emit rowInserted(index);
        emit currentChanged();
    }
}

void Table::appendRecord(const QList<QVariant>& values)
{
    append();
    // Values past columnCount are ignored, and computed and AutoIncrement columns are skipped.
    for (int i = 0; i < values.size() && i < columnCount(); ++i) {
        if (m_columns[i].isStored() && m_columns[i].type != ColumnType::AutoIncrement)
            setValue(i, values[i]);
    }
    // If the writer throws, the row stays appended in Insert.
    post();
}

void Table::fillAppending(const AppendingFill& fill)
{
    if (m_state != State::Insert)
        throw Failure(QStringLiteral("没有正在追加的记录"));
    // fill returns the indexes of the columns it changed, and only those are coerced. Computed and
    // AutoIncrement cells keep what fill wrote.
    for (int column : fill(m_buffer)) {
        const ColumnType type = m_columns[column].type;
        if (type != ColumnType::Computed && type != ColumnType::AutoIncrement)
            m_buffer[column] = m_columns.coerce(column, m_buffer[column]);
    }
}

void Table::edit()
{
    requireOpen();
    // In Edit or Insert the existing buffer is kept.
    if (m_state != State::Browse)
        return;
    const Row* row = currentRow();
    if (!row)
        throw Failure(QStringLiteral("没有当前记录"));
    // The buffer is a copy; the row itself only changes when postEdit writes it.
    m_buffer = row->values;
    m_state = State::Edit;
}

void Table::cancel()
{
    // Leaving Edit drops the buffer's changes; the row is redrawn because value() and rowValue()
    // showed buffer values while editing.
    if (m_state == State::Edit) {
        m_state = State::Browse;
        notifyRowChanged(m_current);
    } else if (m_state == State::Insert) {
        m_state = State::Browse;
        const int index = m_pending->viewIndex;
        if (!m_suspended)
            emit aboutToRemoveRow(index);
        m_rows.hideAppending(index);
        m_pending.reset();
        if (m_suspended)
            m_changedWhileSuspended = true;
        else
            emit rowRemoved(index);
        // The row that took its place becomes current, or the new last row. Example: 5 rows plus
        // the pending one at 5 gives current 4.
        setCurrent(isEmpty() ? -1 : std::min(index, viewSize() - 1));
    }
}

void Table::post()
{
    requireOpen();
    // In Browse, post does nothing.
    if (m_state == State::Edit)
        postEdit();
    else if (m_state == State::Insert)
        postAppend();
}

void Table::postEdit()
{
    Row* row = m_rows.viewRow(m_current);
    // Compared before the write, while the row still holds its old values.
    const bool orderChanged = m_rows.sortKeyChanges(*row, m_buffer);
    m_writer.update(*row, m_buffer); // throws with the row still in edit
    changed();
    // The state and generation change only after the write succeeded.
    m_state = State::Browse;
    if (orderChanged)
        reposition(row);
    else
        notifyRowChanged(row->viewIndex);
}

void Table::postAppend()
{
    m_writer.insert(*m_pending, m_buffer); // throws with the row still appended
    m_lastAppended = m_pending->rowid;
    changed();
    m_buffer.clear();
    m_state = State::Browse;
    const Row* row = m_pending.get();
    // addPosted takes the row, but the object does not move, so `row` stays valid.
    switch (m_rows.addPosted(std::move(m_pending))) {
    case RowOrder::Placed::ShownLast: // the usual case (input order): views keep their rows
        notifyRowChanged(row->viewIndex);
        setCurrent(row->viewIndex);
        break;
    // The posted row is not in the view: views reset and the last visible row becomes current.
    case RowOrder::Placed::HiddenLast:
        notifyReset();
        setCurrent(isEmpty() ? -1 : viewSize() - 1);
        break;
    case RowOrder::Placed::InPlace:
        showMoved(row);
        break;
    }
}

// Moves a posted row to its place in the order after its sort key changed.
void Table::reposition(Row* row)
{
    m_rows.moveToPlace(row);
    showMoved(row);
}

void Table::showMoved(const Row* row)
{
    notifyReset();
    // A row that left the view leaves the current index where it was, clamped to the last row; an
    // empty view gives -1.
    setCurrent(row->viewIndex >= 0 ? row->viewIndex : std::min(m_current, viewSize() - 1));
}

void Table::remove()
{
    requireOpen();
    // An unposted append is cancelled, not written.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is dropped, not posted.
    m_state = State::Browse;
    const Row* row = currentRow();
    if (!row)
        throw Failure(QStringLiteral("没有当前记录"));
    // The file is written first; if that throws, the row stays in memory and in the view.
    m_writer.remove(*row);
    changed();
    const int index = m_current;
    if (!m_suspended)
        emit aboutToRemoveRow(index);
    m_rows.remove(index);
    if (m_suspended)
        m_changedWhileSuspended = true;
    else
        emit rowRemoved(index);
    setCurrent(isEmpty() ? -1 : std::min(index, viewSize() - 1));
    m_eof = isEmpty();
}

// ---- bookmarks -----------------------------------------------------------

Table::Bookmark Table::bookmark() const
{
    const Row* row = currentRow();
    return row ? row->rowid : NoBookmark;
}

bool Table::gotoBookmark(Bookmark mark)
{
    if (mark == NoBookmark)
        return false;
    checkBrowse();
    const Row* row = m_rows.find(mark);
    // A missing or filtered-out row leaves the current row unchanged.
    if (!row || row->viewIndex < 0)
        return false;
    setCurrent(row->viewIndex);
    return true;
}

PackedRows Table::packRows(const QList<qint64>& rowids, int first, int last) const
{
    std::vector<RowStore::SlotKey> held;
    held.reserve(size_t(rowids.size()));
    // Keys without a posted row are skipped, so the result can be shorter than `rowids`.
    for (qint64 rowid : rowids) {
        if (const Row* row = rowByRowid(rowid))
            held.push_back({row->values.slot(), 0});
    }
    return m_store.pack(held, first, last);
}

// ---- bulk changes --------------------------------------------------------

ChangeSet Table::applyChanges(const ChangeSet& changes, bool keepInverse)
{
    requireOpen();
    checkBrowse();
    m_rows.ensureIndex();
    const Bookmark mark = bookmark();
    const int oldCurrent = m_current;
    TableWriter::Applied applied = m_writer.apply(changes, keepInverse);
    // When nothing was written, the generation, views and current row stay as they were.
    if (!applied.wrote)
        return ChangeSet();
    changed();
    showApplied(applied, mark, oldCurrent);
    return std::move(applied.inverse);
}

// A scan of the table itself, in the order of the read of the rows.
QList<qint64> Table::storedKeys() const
{
    requireOpen();
    // NOT INDEXED has SQLite scan the table itself instead of an index, so keys come in table
    // order.
    auto query = m_db->prepare(QStringLiteral("SELECT %1 FROM %2 NOT INDEXED")
                                   .arg(m_columns.rowidName(), quotedName(m_name)));
    QList<qint64> keys;
    while (query->step())
        keys.append(sqlite3_column_int64(query->handle(), 0));
    return keys;
}

void Table::deleteStored(const QList<qint64>& rowids)
{
    requireOpen();
    // Only allowed with no rows read, so no row in memory outlives its deleted record.
    if (m_rows.orderSize() != 0)
        throw Failure(QStringLiteral("表 %1 的记录已读入").arg(m_name));
    m_writer.deleteStored(rowids);
    changed();
}

// Rows changed in place or added at the end reach the views one by one,
// which keeps their rows and selections.
void Table::showApplied(const TableWriter::Applied& applied, Bookmark mark, int oldCurrent)
{
    // Updates only count as in-place when unfiltered, because an update could move a row into or
    // out of the filtered view.
    const bool inPlace =
        !applied.deleted && !applied.moved && (applied.updated.empty() || !isFiltered());
    // Example: 3 updates and 10 inserts make 13, at most 1000, so each row is notified. 1500
    // cells-only updates unfiltered give one reset with no repair.
    if (inPlace && applied.updated.size() + size_t(applied.inserted) <= kRowsNotifiedOneByOne) {
        for (const Row* row : applied.updated)
            notifyRowChanged(row->viewIndex);
        showAppended(applied.inserted);
    } else if (inPlace && applied.cellsOnly) {
        notifyReset(); // rows and the current row stay where they are
    } else {
        showRepaired(applied, mark, oldCurrent);
    }
}

// The order and the view are repaired once; the last row inserted that is
// seen becomes current, else the current row stays, or the row now at its place.
void Table::showRepaired(const TableWriter::Applied& applied, Bookmark mark, int oldCurrent)
{
    m_rows.repair(applied.moved);
    int current = -1;
    // An inserted row hidden by the filter or order does not become current.
    if (applied.lastInserted && applied.lastInserted->viewIndex >= 0) {
        current = applied.lastInserted->viewIndex;
    } else if (const Row* kept = m_rows.find(mark); kept && kept->viewIndex >= 0) {
        current = kept->viewIndex;
    } else if (!isEmpty()) {
        // With the old row gone, the same index clamped to the view is used.
        current = std::clamp(oldCurrent, 0, viewSize() - 1);
    }
    notifyReset();
    setCurrent(current);
}

// The last `count` rows of the order, just appended, join the view one by
// one; the last one seen becomes current.
void Table::showAppended(int count)
{
    // The two callbacks bracket each row joining the view; a negative result (no row shown) leaves
    // the current row as it was.
    const int shown = m_rows.showLast(
        count,
        [this](int index) {
            if (!m_suspended)
                emit aboutToInsertRow(index);
        },
        [this](int index) {
            if (m_suspended)
                m_changedWhileSuspended = true;
            else
                emit rowInserted(index);
        });
    if (shown >= 0)
        setCurrent(shown);
}

// ---- whole-table writes --------------------------------------------------

void Table::clear()
{
    requireOpen();
    checkBrowse();
    // The file is emptied first; the store is reset with the same columns, so the table stays open
    // and empty.
    m_writer.removeAll();
    changed();
    m_rows.clear();
    resetStore();
    setCurrent(-1);
    notifyReset();
}

void Table::fillColumn(int column, const QVariant& value)
{
    requireOpen();
    checkBrowse();
    // A refused value throws before anything is written. The rows are then sorted again, since the
    // column may be part of the order.
    const QVariant stored = m_columns.coerce(column, value);
    const Bookmark mark = bookmark();
    m_writer.setColumn(column, stored);
    changed();
    showReordered(mark);
}

// ---- field access --------------------------------------------------------

QVariant Table::value(int column) const
{
    requireOpen();
    // Only this accessor checks the range; setValue does not.
    if (column < 0 || column >= columnCount())
        throw Failure(QStringLiteral("字段序号 %1 超出范围").arg(column));
    const Row* row = currentRow();
    if (!row)
        return QVariant();
    // Computed columns always go through rowValue, so the hook sees the buffer while editing.
    if (m_state == State::Browse || m_columns[column].type == ColumnType::Computed)
        return rowValue(*row, column);
    return m_buffer[column];
}

QVariant Table::rowValue(const Row& row, int column) const
{
    // A pending row counts as appending only in Insert; after a cancel it is no longer shown.
    const bool appending = &row == m_pending.get() && m_state == State::Insert;
    if (m_columns[column].type != ColumnType::Computed)
        return appending ? m_buffer[column] : row.values[column];
    // Without an attached hook, a stored row's computed cell is null.
    if (!isComputeHookAttached())
        return appending ? m_buffer[column] : QVariant();
    // While appending or editing the current row, the hook gets a copy holding the buffer's
    // values, so computed cells follow unposted edits.
    if (appending || (m_state != State::Browse && currentRow() == &row)) {
        Row buffered = row;
        buffered.values = RowValues(m_buffer);
        return m_hook(*this, buffered, column);
    }
    return m_hook(*this, row, column);
}

void Table::setValue(int column, const QVariant& value)
{
    requireOpen();
    if (m_state == State::Browse)
        edit();
    const ColumnType type = m_columns[column].type;
    // Writes to computed and AutoIncrement columns are ignored after the edit has started.
    if (type == ColumnType::Computed || type == ColumnType::AutoIncrement)
        return;
    m_buffer[column] = m_columns.coerce(column, value);
}

// ---- notifications -------------------------------------------------------

void Table::changed()
{
    static std::atomic<quint64> last{0}; // shared by all tables: a reopened one never repeats
    // Counting starts at 1, so a generation of 0 means the table was never loaded or written.
    m_generation = ++last;
}

void Table::notifyReset()
{
    // While suspended only the flag is set; resumeViews sends the reset.
    if (m_suspended) {
        m_changedWhileSuspended = true;
        return;
    }
    emit aboutToReset();
    emit reset();
}

void Table::notifyRowChanged(int viewIndex)
{
    if (m_suspended)
        m_changedWhileSuspended = true;
    else if (viewIndex >= 0)
        emit rowChanged(viewIndex);
}

void Table::resumeViews()
{
    // Nested suspensions send one reset, at the outermost resume and only if something changed. An
    // extra resume does nothing.
    if (m_suspended > 0 && --m_suspended == 0 && m_changedWhileSuspended) {
        m_changedWhileSuspended = false;
        emit aboutToReset();
        emit reset();
    }
}

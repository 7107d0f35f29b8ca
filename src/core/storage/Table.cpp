#include "core/storage/Table.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/GbkText.h"
#include "core/storage/TextCollation.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace {

// Order of stored values: empty first, then numbers, then texts. Reads the
// variants in place: sorting 100,000 rows calls this millions of times.
int typeRank(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    return v.typeId() == QMetaType::QString ? 2 : 1;
}

double numberOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double*>(v.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qint64*>(v.constData()));
    default:
        return v.toDouble();
    }
}

// Equality of stored values (locate, changed sort keys): texts exactly.
int compareValues(const QVariant& a, const QVariant& b)
{
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ra == 2)
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()), Qt::CaseSensitive);
    return 0;
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

Table::Table(QObject* parent) : QObject(parent) {}

Table::~Table() = default;

// ---- opening -------------------------------------------------------------

void Table::open(Database& db, const QString& tableName, bool withRows)
{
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
    setSort(m_sort);
}

void Table::close()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_pending.reset();
    m_view.clear();
    m_order.clear();
    m_store.reset(0);
    m_byRowid.clear();
    m_rowidIndexValid = false;
    m_insert.reset();
    m_updates.clear();
    m_cellUpdates.clear();
    m_delete.reset();
    m_insertWithKey.reset();
    m_insertBatch.reset();
    m_current = -1;
    m_eof = m_bof = true;
    notifyReset();
}

void Table::setTableName(const QString& name)
{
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
    if (!m_db->tableExists(m_name))
        throw Failure(QStringLiteral("找不到表 ") + m_name);
    // Stored columns as the file has them (the distribution list grows columns).
    QList<ColumnDef> stored;
    auto info = m_db->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(m_name)));
    while (info->step()) {
        stored.append(ColumnDef::fromSqlDeclaration(
            info->column(1).toString(), info->column(2).toString(), info->column(5).toInt() > 0));
    }
    auto takeStored = [&stored](const QString& name) -> std::optional<ColumnDef> {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (stored[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return stored.takeAt(i);
        }
        return std::nullopt;
    };
    // Known columns in the layout's order with its labels, then any others.
    m_columns.clear();
    if (const TableDef* def = Schema::find(m_name)) {
        for (const ColumnDef& known : def->columns) {
            if (!known.isStored()) {
                m_columns.append(known);
            } else if (auto found = takeStored(known.name)) {
                ColumnDef column = *found;
                column.label = known.label;
                m_columns.append(column);
            }
        }
    }
    m_columns.append(stored);

    m_countsBytes = Schema::countsBytes(m_name);
    m_collatesTexts = TextCollation::ordersTable(m_name);
    m_store.setCollated(m_collatesTexts);
    m_fieldIndex.clear();
    m_storedColumns.clear();
    m_keyColumn = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        m_fieldIndex.insert(m_columns[i].name.toLower(), i);
        if (m_columns[i].type == ColumnType::AutoIncrement)
            m_keyColumn = i;
        else if (m_columns[i].isStored())
            m_storedColumns.append(i);
    }
    m_insert.reset();
    m_updates.clear();
    m_cellUpdates.clear();
    m_delete.reset();
    m_insertWithKey.reset();
    m_insertBatch.reset();
}

QVariant Table::storedValue(int column, const QVariant& raw) const
{
    if (!raw.isValid())
        return raw;
    switch (m_columns[column].type) {
    case ColumnType::Double:
        return raw.typeId() == QMetaType::QString ? raw : QVariant(raw.toDouble());
    case ColumnType::Boolean:
        return QVariant(raw.toBool());
    default:
        return raw;
    }
}

// The row id by the table's own key column where it has one: a column named
// "rowid", "oid" or "_rowid_" (a value column of the distribution list) hides
// SQLite's own name for it.
QString Table::rowidName() const
{
    return m_keyColumn >= 0 ? quotedName(m_columns[m_keyColumn].name) : QStringLiteral("rowid");
}

void Table::loadRows()
{
    QStringList names{rowidName()};
    for (int c : m_storedColumns)
        names.append(quotedName(m_columns[c].name));
    auto query = m_db->prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), quotedName(m_name)));
    m_order.clear();
    m_byRowid.clear();
    m_rowidIndexValid = false;
    resetStore();
    changed();
    // Cells are built straight from SQLite's column values: numbers as they
    // are, texts interned, no variant or string made per cell.
    enum class Load
    {
        AsStored,
        AsDouble,
        AsVariant
    };
    std::vector<Load> loads;
    for (int c : m_storedColumns) {
        const ColumnType type = m_columns[c].type;
        loads.push_back(type == ColumnType::Double    ? Load::AsDouble
                        : type == ColumnType::Boolean ? Load::AsVariant
                                                      : Load::AsStored);
    }
    sqlite3_stmt* statement = query->handle();
    while (query->step()) {
        auto row = std::make_unique<Row>();
        row->rowid = sqlite3_column_int64(statement, 0);
        const quint32 slot = m_store.allocate();
        for (int i = 0; i < int(loads.size()); ++i) {
            const int c = m_storedColumns[i];
            if (loads[i] == Load::AsVariant) {
                m_store.setValue(slot, c, storedValue(c, query->column(i + 1)));
            } else if (loads[i] == Load::AsDouble &&
                       sqlite3_column_type(statement, i + 1) == SQLITE_TEXT) {
                m_store.setFromStatement(slot, c, statement, i + 1, false); // text stays text
            } else {
                m_store.setFromStatement(slot, c, statement, i + 1, loads[i] == Load::AsDouble);
            }
        }
        if (m_keyColumn >= 0)
            m_store.setInteger(slot, m_keyColumn, row->rowid);
        row->values = RowValues(&m_store, slot);
        m_order.push_back(std::move(row));
    }
}

// Computed columns are filled on read: their cells would always be empty.
void Table::resetStore()
{
    std::vector<bool> computed(static_cast<size_t>(columnCount()));
    for (int c = 0; c < columnCount(); ++c)
        computed[size_t(c)] = m_columns[c].type == ColumnType::Computed;
    m_store.reset(columnCount(), computed);
}

void Table::storeRow(Row& row, const QList<QVariant>& values)
{
    const quint32 slot = m_store.allocate();
    m_store.setValues(slot, values);
    row.values = RowValues(&m_store, slot);
}

void Table::refresh()
{
    requireOpen();
    const Bookmark mark = bookmark();
    m_pending.reset();
    m_state = State::Browse;
    loadColumns();
    loadRows();
    sortRows();
    rebuildView();
    if (!gotoBookmark(mark))
        setCurrent(m_view.empty() ? -1 : 0);
    notifyReset();
}

// ---- columns -------------------------------------------------------------

int Table::fieldIndex(const QString& name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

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
    for (const QString& part : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (isOpen())
            columns.append(requireField(part.trimmed()));
    }
    m_sort = order;
    m_sortColumns = columns;
    if (!isOpen())
        return;
    checkBrowse();
    // The current row is followed by its place, not its key: opening a table
    // need not index 100,000 keys for it.
    const Row* kept =
        m_current >= 0 && m_current < int(m_view.size()) ? m_view[m_current] : nullptr;
    sortRows();
    rebuildView();
    if (kept && kept->viewIndex >= 0)
        setCurrent(kept->viewIndex);
    else
        setCurrent(m_view.empty() ? -1 : 0);
    notifyReset();
}

bool Table::isSortOrder(const QString& order) const
{
    QSet<int> seen;
    for (const QString& part : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int field = fieldIndex(part.trimmed());
        if (field < 0 || seen.contains(field))
            return false;
        seen.insert(field);
    }
    return true;
}

bool Table::lessThan(const Row& a, const Row& b) const
{
    for (int c : m_sortColumns) {
        if (const int r = m_store.compare(a.values.slot(), b.values.slot(), c))
            return r < 0;
    }
    return a.rowid < b.rowid;
}

void Table::sortRows()
{
    if (m_collatesTexts)
        m_store.rankTexts();
    const auto less = [this](const auto& a, const auto& b) { return lessThan(*a, *b); };
    // Rows come from the file in input order, which is usually the order wanted.
    if (!std::is_sorted(m_order.begin(), m_order.end(), less))
        std::sort(m_order.begin(), m_order.end(), less);
    renumberOrder();
}

void Table::renumberOrder()
{
    for (int i = 0; i < int(m_order.size()); ++i)
        m_order[i]->orderIndex = i;
}

bool Table::accepts(const Row& row) const
{
    if (!m_filtered)
        return true;
    if (m_predicate)
        return m_predicate(*this, row);
    if (m_filterColumn < 0)
        return true;
    const QVariant& v = row.values[m_filterColumn];
    return v.toString().compare(m_filterValue, Qt::CaseInsensitive) == 0;
}

void Table::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_order.size() + 1);
    for (const auto& row : m_order) {
        if (accepts(*row)) {
            row->viewIndex = int(m_view.size());
            m_view.push_back(row.get());
        } else {
            row->viewIndex = -1;
        }
    }
}

void Table::setFilterPredicate(RowPredicate predicate)
{
    m_predicate = std::move(predicate);
    m_filterColumn = -1;
    if (m_filtered)
        setFiltered(true);
}

void Table::setFilterExpression(const QString& expression)
{
    static const QRegularExpression equality(QStringLiteral("^\\s*(\\w+)\\s*=\\s*'(.*)'\\s*$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto match = equality.match(expression);
    if (!match.hasMatch())
        throw Failure(QStringLiteral("无法识别的筛选条件: ") + expression);
    m_predicate = nullptr;
    m_filterColumn = requireField(match.captured(1));
    m_filterValue = match.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (m_filtered)
        setFiltered(true);
}

void Table::setFiltered(bool on)
{
    m_filtered = on;
    if (!isOpen())
        return;
    checkBrowse();
    rebuildView();
    setCurrent(m_view.empty() ? -1 : 0);
    notifyReset();
}

// ---- traversal -----------------------------------------------------------

void Table::setCurrent(int index)
{
    m_current = index;
    m_eof = m_bof = m_view.empty();
    if (!m_suspended)
        emit currentChanged();
}

void Table::setCurrentIndex(int index)
{
    checkBrowse();
    if (index >= 0 && index < int(m_view.size()))
        setCurrent(index);
}

void Table::first()
{
    requireOpen();
    checkBrowse();
    setCurrent(m_view.empty() ? -1 : 0);
}

void Table::last()
{
    requireOpen();
    checkBrowse();
    setCurrent(int(m_view.size()) - 1);
}

void Table::next()
{
    moveBy(1);
}

void Table::prior()
{
    moveBy(-1);
}

void Table::moveBy(int count)
{
    requireOpen();
    checkBrowse();
    if (m_view.empty()) {
        m_eof = m_bof = true;
        return;
    }
    const qint64 target = qint64(m_current) + count;
    const int lastIndex = int(m_view.size()) - 1;
    m_current = int(std::clamp<qint64>(target, 0, lastIndex));
    m_eof = target > lastIndex;
    m_bof = target < 0;
    if (!m_suspended)
        emit currentChanged();
}

int Table::recordCount() const
{
    if (hasPredicateFilter())
        return int(m_order.size());
    return int(m_view.size()) - (m_pending ? 1 : 0);
}

int Table::recNo() const
{
    if (m_current < 0 || m_current >= int(m_view.size()))
        return 0;
    return rowNumber(*m_view[m_current]);
}

int Table::rowNumber(const Row& row) const
{
    if (row.rowid == 0)
        return -1;
    return (hasPredicateFilter() ? row.orderIndex : row.viewIndex) + 1;
}

bool Table::locate(const QString& column, const QVariant& value)
{
    requireOpen();
    const int c = requireField(column);
    const QVariant wanted = coerce(c, value);
    checkBrowse();
    for (int i = 0; i < int(m_view.size()); ++i) {
        const QVariant& v = m_view[i]->values[c];
        if (compareValues(v, wanted) == 0) {
            setCurrent(i);
            return true;
        }
    }
    return false;
}

// ---- editing -------------------------------------------------------------

void Table::checkBrowse()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Table::append()
{
    requireOpen();
    checkBrowse();
    // The new row's values live in the edit buffer until it is posted.
    m_pending = std::make_unique<Row>();
    m_buffer = QList<QVariant>(columnCount());
    m_state = State::Insert;
    const int index = int(m_view.size());
    if (!m_suspended)
        emit aboutToInsertRow(index);
    m_pending->viewIndex = index;
    m_view.push_back(m_pending.get());
    m_current = index;
    m_eof = m_bof = false;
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
    for (int i = 0; i < values.size() && i < columnCount(); ++i) {
        if (m_columns[i].isStored() && m_columns[i].type != ColumnType::AutoIncrement)
            setValue(i, values[i]);
    }
    post();
}

void Table::edit()
{
    requireOpen();
    if (m_state != State::Browse)
        return;
    if (m_current < 0 || m_current >= int(m_view.size()))
        throw Failure(QStringLiteral("没有当前记录"));
    m_buffer = m_view[m_current]->values;
    m_state = State::Edit;
}

void Table::cancel()
{
    if (m_state == State::Edit) {
        m_state = State::Browse;
        notifyRowChanged(m_current);
    } else if (m_state == State::Insert) {
        m_state = State::Browse;
        const int index = m_pending->viewIndex;
        if (!m_suspended)
            emit aboutToRemoveRow(index);
        m_view.erase(m_view.begin() + index);
        m_pending.reset();
        if (m_suspended)
            m_changedWhileSuspended = true;
        else
            emit rowRemoved(index);
        setCurrent(m_view.empty() ? -1 : std::min(index, int(m_view.size()) - 1));
    }
}

void Table::post()
{
    requireOpen();
    if (m_state == State::Edit) {
        Row* row = m_view[m_current];
        bool orderChanged = false;
        for (int c : m_sortColumns)
            orderChanged |= compareValues(row->values[c], m_buffer[c]) != 0;
        writeUpdate(row->rowid, m_buffer); // throws with the row still in edit
        for (ChangeRecorder* recorder : m_recorders)
            recorder->rowUpdated(row->rowid, row->values, m_buffer, m_storedColumns);
        m_store.setValues(row->values.slot(), m_buffer);
        m_state = State::Browse;
        if (orderChanged)
            reposition(row);
        else
            notifyRowChanged(row->viewIndex);
    } else if (m_state == State::Insert) {
        QList<QVariant> values = m_buffer;
        m_pending->rowid = writeInsert(values); // throws with the row still appended
        for (ChangeRecorder* recorder : m_recorders)
            recorder->rowInserted(m_pending->rowid);
        storeRow(*m_pending, values);
        m_buffer.clear();
        m_state = State::Browse;
        Row* row = m_pending.get();
        m_view.pop_back(); // an unposted row always stands last
        if (m_rowidIndexValid)
            m_byRowid.insert(row->rowid, row);
        if (m_order.empty() || !lessThan(*row, *m_order.back())) {
            // The usual case (input order): the row stays last, views keep their rows.
            row->orderIndex = int(m_order.size());
            m_order.push_back(std::move(m_pending));
            if (accepts(*row)) {
                row->viewIndex = int(m_view.size());
                m_view.push_back(row);
                notifyRowChanged(row->viewIndex);
                setCurrent(row->viewIndex);
                return;
            }
            row->viewIndex = -1;
            notifyReset();
            setCurrent(m_view.empty() ? -1 : int(m_view.size()) - 1);
            return;
        }
        m_order.push_back(std::move(m_pending));
        reposition(row);
    }
}

// Moves a posted row to its place in the order after its sort key changed.
void Table::reposition(Row* row)
{
    auto owner = std::find_if(m_order.begin(), m_order.end(),
                              [row](const auto& r) { return r.get() == row; });
    std::unique_ptr<Row> held = std::move(*owner);
    m_order.erase(owner);
    auto place =
        std::upper_bound(m_order.begin(), m_order.end(), row,
                         [this](Row* r, const auto& other) { return lessThan(*r, *other); });
    m_order.insert(place, std::move(held));
    renumberOrder();
    rebuildView();
    notifyReset();
    setCurrent(row->viewIndex >= 0 ? row->viewIndex : std::min(m_current, int(m_view.size()) - 1));
}

void Table::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    m_state = State::Browse;
    if (m_current < 0 || m_current >= int(m_view.size()))
        throw Failure(QStringLiteral("没有当前记录"));
    Row* row = m_view[m_current];
    const quint32 slot = row->values.slot();
    if (!m_delete)
        m_delete = m_db->prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quotedName(m_name), rowidName()));
    m_delete->reset();
    m_delete->bind(1, row->rowid);
    m_delete->step();
    changed();
    for (ChangeRecorder* recorder : m_recorders)
        recorder->rowDeleted(row->rowid, row->values);
    const int index = m_current;
    if (!m_suspended)
        emit aboutToRemoveRow(index);
    if (m_rowidIndexValid)
        m_byRowid.remove(row->rowid);
    m_view.erase(m_view.begin() + index);
    for (int i = index; i < int(m_view.size()); ++i)
        m_view[i]->viewIndex = i;
    const int orderIndex = row->orderIndex;
    m_order.erase(m_order.begin() + orderIndex);
    m_store.release(slot);
    for (int i = orderIndex; i < int(m_order.size()); ++i)
        m_order[i]->orderIndex = i;
    if (m_suspended)
        m_changedWhileSuspended = true;
    else
        emit rowRemoved(index);
    setCurrent(m_view.empty() ? -1 : std::min(index, int(m_view.size()) - 1));
    m_eof = m_view.empty();
}

void Table::prepareInsert()
{
    if (!m_insert)
        m_insert = m_db->prepare(insertSql(false, 1));
}

QString Table::insertSql(bool withKey, int rows) const
{
    QStringList names, marks;
    if (withKey) {
        names.append(QStringLiteral("rowid"));
        marks.append(QStringLiteral("?"));
    }
    for (int c : m_storedColumns) {
        names.append(quotedName(m_columns[c].name));
        marks.append(QStringLiteral("?"));
    }
    const QString values = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList tuples;
    for (int r = 0; r < rows; ++r)
        tuples.append(values);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(quotedName(m_name), names.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')));
}

qint64 Table::writeInsert(QList<QVariant>& values)
{
    prepareInsert();
    m_insert->reset();
    for (int i = 0; i < m_storedColumns.size(); ++i)
        m_insert->bind(i + 1, values.value(m_storedColumns[i]));
    m_insert->step();
    changed();
    const qint64 rowid = m_db->lastInsertRowId();
    if (m_keyColumn >= 0) {
        values.resize(std::max(int(values.size()), columnCount()));
        values[m_keyColumn] = rowid;
    }
    return rowid;
}

void Table::writeUpdate(qint64 rowid, const QList<QVariant>& values)
{
    Statement& update = updateStatement(m_storedColumns);
    update.reset();
    for (int i = 0; i < m_storedColumns.size(); ++i)
        update.bind(i + 1, values.value(m_storedColumns[i]));
    update.bind(int(m_storedColumns.size()) + 1, rowid);
    update.step();
    changed();
}

// ---- bookmarks -----------------------------------------------------------

Table::Bookmark Table::bookmark() const
{
    if (m_current < 0 || m_current >= int(m_view.size()))
        return NoBookmark;
    return m_view[m_current]->rowid;
}

bool Table::gotoBookmark(Bookmark mark)
{
    if (mark == NoBookmark)
        return false;
    checkBrowse();
    ensureRowidIndex();
    const Row* row = m_byRowid.value(mark, nullptr);
    if (!row || row->viewIndex < 0)
        return false;
    setCurrent(row->viewIndex);
    return true;
}

// Built on the first use after a load: loading 100,000 rows need not pay for it.
void Table::ensureRowidIndex() const
{
    if (m_rowidIndexValid)
        return;
    m_byRowid.clear();
    m_byRowid.reserve(qsizetype(m_order.size()));
    for (const auto& r : m_order)
        m_byRowid.insert(r->rowid, r.get());
    m_rowidIndexValid = true;
}

const Row* Table::rowByRowid(qint64 rowid) const
{
    ensureRowidIndex();
    return m_byRowid.value(rowid, nullptr);
}

PackedRows Table::packRows(const QList<qint64>& rowids, int first, int last) const
{
    std::vector<RowStore::SlotKey> held;
    held.reserve(size_t(rowids.size()));
    for (qint64 rowid : rowids) {
        if (const Row* row = rowByRowid(rowid))
            held.push_back({row->values.slot(), 0});
    }
    return m_store.pack(held, first, last);
}

// ---- bulk changes --------------------------------------------------------

void Table::removeRecorder(ChangeRecorder* recorder)
{
    m_recorders.erase(std::remove(m_recorders.begin(), m_recorders.end(), recorder),
                      m_recorders.end());
}

// The rows a change set deletes, each once, as they are now.
std::vector<Table::DeletedRow> Table::rowsToDelete(const QList<qint64>& rowids) const
{
    std::vector<DeletedRow> rows;
    rows.reserve(size_t(rowids.size()));
    QSet<qint64> seen;
    seen.reserve(rowids.size());
    for (qint64 rowid : rowids) {
        Row* row = m_byRowid.value(rowid, nullptr);
        if (row && !seen.contains(rowid)) {
            seen.insert(rowid);
            rows.push_back({row, m_recorders.empty() ? QList<QVariant>() : row->values.toList()});
        }
    }
    return rows;
}

// The cells a change set really changes, with their values before; rows
// being deleted and values written over themselves are left out.
std::vector<Table::UpdatedRow> Table::rowsToUpdate(const ChangeSet& changes,
                                                   const std::vector<DeletedRow>& deleted) const
{
    const QList<ChangeSet::Update>& updates = changes.updates;
    QSet<const Row*> deleting;
    for (const DeletedRow& d : deleted)
        deleting.insert(d.row);
    std::vector<UpdatedRow> rows;
    rows.reserve(size_t(updates.size()));
    QHash<qint64, size_t> at; // a row named twice: the later value wins
    at.reserve(updates.size());
    for (const ChangeSet::Update& update : updates) {
        Row* row = m_byRowid.value(update.rowid, nullptr);
        if (!row || deleting.contains(row))
            continue;
        UpdatedRow* pending = nullptr;
        if (auto found = at.constFind(update.rowid); found != at.constEnd()) {
            pending = &rows[*found];
        } else {
            at.insert(update.rowid, rows.size());
            pending = &rows.emplace_back(UpdatedRow{row, {}, {}, {}});
        }
        for (int i = 0; i < update.columns.size() && i < update.values.size(); ++i) {
            const int c = update.columns[i];
            if (c < 0 || c >= columnCount() || !m_columns[c].isStored() || c == m_keyColumn)
                continue;
            QVariant after = coerce(c, update.values[i], !changes.wholeTexts);
            if (const qsizetype known = pending->columns.indexOf(c); known >= 0) {
                pending->after[known] = std::move(after);
                continue;
            }
            QVariant before = m_store.value(row->values.slot(), c);
            if (!ChangeRecorder::differs(before, after))
                continue;
            pending->columns.append(c);
            pending->before.append(std::move(before));
            pending->after.append(std::move(after));
        }
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const UpdatedRow& r) { return r.columns.isEmpty(); }),
               rows.end());
    return rows;
}

Statement& Table::updateStatement(const QList<int>& columns)
{
    std::unique_ptr<Statement>& statement = m_updates[columns];
    if (!statement) {
        QStringList sets;
        for (int c : columns)
            sets.append(quotedName(m_columns[c].name) + QStringLiteral("=?"));
        statement =
            m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                              .arg(quotedName(m_name), sets.join(QLatin1Char(',')), rowidName()));
    }
    return *statement;
}

// The new rows of a change set, their values checked and stored; a value
// that does not fit its column releases the rows stored so far.
std::vector<Table::InsertedRow> Table::rowsToInsert(const ChangeSet& changes)
{
    if (!changes.packed.isEmpty() && changes.packed.width() != columnCount())
        throw Failure(QStringLiteral("表 %1 的字段与插入的记录不符").arg(m_name));
    std::vector<InsertedRow> rows;
    rows.reserve(size_t(changes.inserts.size() + changes.packed.size()));
    const auto add = [&](qint64 rowid) {
        rows.push_back(std::make_unique<Row>());
        rows.back()->rowid = rowid;
        rows.back()->values = RowValues(&m_store, m_store.allocate());
        return rows.back()->values.slot();
    };
    try {
        for (const ChangeSet::Insert& insert : changes.inserts) {
            const quint32 slot = add(insert.rowid);
            for (int c : m_storedColumns) {
                if (c < insert.values.size())
                    m_store.setValue(slot, c, coerce(c, insert.values[c], !changes.wholeTexts));
            }
        }
        // Packed rows came out of this table: their cells need no check.
        std::vector<quint32> targets;
        targets.reserve(size_t(changes.packed.size()));
        for (int i = 0; i < changes.packed.size(); ++i)
            targets.push_back(add(changes.packed.rowid(i)));
        m_store.unpack(changes.packed, targets);
    } catch (...) {
        releaseRows(rows);
        throw;
    }
    return rows;
}

void Table::releaseRows(const std::vector<InsertedRow>& rows)
{
    for (const InsertedRow& row : rows)
        m_store.release(row->values.slot());
}

// The key SQLite would give the next new row: one past the largest key the
// table holds or, for a counted key, has ever held.
qint64 Table::nextKey() const
{
    auto largest = [this](const QString& sql, bool byName) {
        std::unique_ptr<Statement> query = m_db->prepare(sql);
        if (byName)
            query->bind(1, m_name);
        return query->step() ? query->column(0).toLongLong() : 0;
    };
    qint64 last =
        largest(QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(m_name)), false);
    if (m_keyColumn >= 0 && m_db->tableExists(QStringLiteral("sqlite_sequence")))
        last = std::max(last, largest(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE "
                                                     "name = ? COLLATE NOCASE"),
                                      true));
    if (last == std::numeric_limits<qint64>::max())
        throw Failure(storageFailureText(SQLITE_FULL));
    return last + 1;
}

// New rows go with their keys, many to a statement: SQLite's cost per
// statement is then paid once for a batch instead of once per row.
void Table::writeInserts(const std::vector<InsertedRow>& rows)
{
    if (rows.empty())
        return;
    if (std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row->rowid == 0; })) {
        qint64 next = nextKey(); // past the keys given in this set too
        for (const InsertedRow& row : rows)
            next = std::max(next, row->rowid + 1);
        for (const InsertedRow& row : rows) {
            if (row->rowid == 0)
                row->rowid = next++;
        }
    }
    const int batch = std::clamp(kMaxParameters / int(m_storedColumns.size() + 1), 1, 32);
    for (size_t i = 0; i < rows.size();) {
        const int count = rows.size() - i >= size_t(batch) ? batch : 1;
        std::unique_ptr<Statement>& insert = count == 1 ? m_insertWithKey : m_insertBatch;
        if (!insert)
            insert = m_db->prepare(insertSql(true, count));
        insert->reset();
        int parameter = 1;
        for (int r = 0; r < count; ++r, ++i) {
            insert->bind(parameter++, rows[i]->rowid);
            for (int c : m_storedColumns)
                m_store.bind(*insert, parameter++, rows[i]->values.slot(), c);
        }
        insert->step();
    }
}

void Table::writeChanges(const std::vector<DeletedRow>& deleted,
                         const std::vector<UpdatedRow>& updated,
                         const std::vector<InsertedRow>& inserted)
{
    Transaction transaction(*m_db);
    if (!deleted.empty()) {
        if (!m_delete)
            m_delete = m_db->prepare(
                QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quotedName(m_name), rowidName()));
        for (const DeletedRow& d : deleted) {
            m_delete->reset();
            m_delete->bind(1, d.row->rowid);
            m_delete->step();
        }
    }
    for (const UpdatedRow& u : updated) {
        Statement& update = updateStatement(u.columns);
        update.reset();
        for (int i = 0; i < u.after.size(); ++i)
            update.bind(i + 1, u.after[i]);
        update.bind(int(u.after.size()) + 1, u.row->rowid);
        update.step();
    }
    writeInserts(inserted);
    transaction.commit();
    changed();
}

// Tells the table's recorders what was written and returns the inverse. The
// rows of one change set are distinct, so the inverse needs no merging.
ChangeSet Table::recordChanges(const std::vector<DeletedRow>& deleted,
                               const std::vector<UpdatedRow>& updated,
                               const std::vector<InsertedRow>& inserted, bool keepInverse)
{
    for (ChangeRecorder* recorder : m_recorders) {
        for (const DeletedRow& d : deleted)
            recorder->rowDeleted(d.row->rowid, d.values);
        for (const UpdatedRow& u : updated)
            recorder->rowUpdated(u.row->rowid, u.columns, u.before);
        for (const InsertedRow& row : inserted)
            recorder->rowInserted(row->rowid);
    }
    ChangeSet inverse;
    inverse.wholeTexts = true;
    inverse.deletes.reserve(qsizetype(inserted.size()));
    for (const InsertedRow& row : inserted)
        inverse.deletes.append(row->rowid);
    if (!keepInverse)
        return inverse;
    inverse.updates.reserve(qsizetype(updated.size()));
    for (const UpdatedRow& u : updated)
        inverse.updates.append({u.row->rowid, u.columns, u.before});
    std::vector<RowStore::SlotKey> gone;
    gone.reserve(deleted.size());
    for (const DeletedRow& d : deleted)
        gone.push_back({d.row->values.slot(), d.row->rowid});
    inverse.packed = m_store.pack(gone);
    return inverse;
}

// The last `count` rows of the order, just appended, join the view one by
// one; the last one seen becomes current.
void Table::showAppended(size_t count)
{
    int shown = -1;
    for (size_t i = m_order.size() - count; i < m_order.size(); ++i) {
        Row* row = m_order[i].get();
        row->viewIndex = -1;
        if (!accepts(*row))
            continue;
        shown = int(m_view.size());
        if (!m_suspended)
            emit aboutToInsertRow(shown);
        row->viewIndex = shown;
        m_view.push_back(row);
        if (m_suspended)
            m_changedWhileSuspended = true;
        else
            emit rowInserted(shown);
    }
    if (shown >= 0)
        setCurrent(shown);
}

// Rows marked out of place (orderIndex -1) go to their places: the others
// are still in order among themselves, so sorting the few and merging them
// costs O(n + k log k) instead of sorting everything again.
void Table::mergeIntoOrder()
{
    if (m_collatesTexts)
        m_store.rankTexts();
    const auto less = [this](const auto& a, const auto& b) { return lessThan(*a, *b); };
    const auto moved = std::stable_partition(m_order.begin(), m_order.end(),
                                             [](const auto& r) { return r->orderIndex >= 0; });
    if (!std::is_sorted(moved, m_order.end(), less)) // rows put back come in order
        std::sort(moved, m_order.end(), less);
    std::inplace_merge(m_order.begin(), moved, m_order.end(), less);
    renumberOrder();
}

ChangeSet Table::applyChanges(const ChangeSet& changes, bool keepInverse)
{
    requireOpen();
    checkBrowse();
    ensureRowidIndex();
    if (!changes.cells.isEmpty())
        return applyCells(changes.cells, changes.wholeTexts, keepInverse);
    const Bookmark mark = bookmark();
    const int oldCurrent = m_current;

    // Everything is checked and written first: a failure leaves memory as it was
    // and the transaction rolls the file back.
    const std::vector<DeletedRow> deleted = rowsToDelete(changes.deletes);
    const std::vector<UpdatedRow> updated = rowsToUpdate(changes, deleted);
    std::vector<InsertedRow> inserted = rowsToInsert(changes);
    if (deleted.empty() && updated.empty() && inserted.empty())
        return ChangeSet();
    try {
        writeChanges(deleted, updated, inserted);
    } catch (...) {
        releaseRows(inserted);
        throw;
    }
    ChangeSet inverse = recordChanges(deleted, updated, inserted, keepInverse);

    // Memory follows, repaired once.
    bool orderChanged = false;
    for (const UpdatedRow& u : updated) {
        bool moves = false;
        for (int i = 0; i < u.columns.size(); ++i) {
            m_store.setValue(u.row->values.slot(), u.columns[i], u.after[i]);
            moves |= m_sortColumns.contains(u.columns[i]);
        }
        if (moves) {
            u.row->orderIndex = -1;
            orderChanged = true;
        }
    }
    if (!deleted.empty()) {
        for (const DeletedRow& d : deleted) {
            m_byRowid.remove(d.row->rowid);
            m_store.release(d.row->values.slot());
            d.row->orderIndex = -2; // marks the row for removal below
        }
        m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                     [](const auto& r) { return r->orderIndex == -2; }),
                      m_order.end());
    }
    Row* lastInserted = nullptr;
    m_byRowid.reserve(m_byRowid.size() + qsizetype(inserted.size()));
    for (InsertedRow& row : inserted) {
        if (m_keyColumn >= 0)
            m_store.setInteger(row->values.slot(), m_keyColumn, row->rowid);
        lastInserted = row.get();
        m_byRowid.insert(lastInserted->rowid, lastInserted);
        const bool inPlace =
            !orderChanged && (m_order.empty() || !lessThan(*lastInserted, *m_order.back()));
        lastInserted->orderIndex = inPlace ? int(m_order.size()) : -1;
        orderChanged |= !inPlace;
        m_order.push_back(std::move(row));
    }
    // A few rows changed in place or added at the end: views keep their rows
    // and selections.
    if (deleted.empty() && !orderChanged && (updated.empty() || !m_filtered) &&
        updated.size() + inserted.size() <= 1000) {
        for (const UpdatedRow& u : updated)
            notifyRowChanged(u.row->viewIndex);
        showAppended(inserted.size());
        return inverse;
    }
    if (orderChanged)
        mergeIntoOrder();
    else
        renumberOrder();
    rebuildView();

    int current = -1;
    if (lastInserted && lastInserted->viewIndex >= 0) {
        current = lastInserted->viewIndex;
    } else if (const Row* kept = m_byRowid.value(mark, nullptr); kept && kept->viewIndex >= 0) {
        current = kept->viewIndex;
    } else if (!m_view.empty()) {
        current = std::clamp(oldCurrent, 0, int(m_view.size()) - 1);
    }
    notifyReset();
    setCurrent(current);
    return inverse;
}

// ---- cell changes ----------------------------------------------------------

// The cells as the columns would hold them, or nothing when every cell already
// does (the usual case: passes write values of the columns' own types).
// Cells of unknown, computed or key columns are left out.
std::optional<CellChanges> Table::storedCells(const CellChanges& cells, bool wholeTexts) const
{
    const auto fits = [&](int index) {
        const int c = cells.column(index);
        if (c >= columnCount() || !m_columns[c].isStored() || c == m_keyColumn)
            return false;
        const QVariant value = cells.value(index);
        return !ChangeRecorder::differs(value, coerce(c, value, !wholeTexts));
    };
    int index = 0;
    while (index < cells.size() && fits(index))
        ++index;
    if (index == cells.size())
        return std::nullopt;
    CellChanges stored;
    for (int r = 0; r < cells.rowCount(); ++r) {
        stored.beginRow(cells.rowid(r));
        for (int i = cells.first(r); i < cells.end(r); ++i) {
            const int c = cells.column(i);
            if (c < columnCount() && m_columns[c].isStored() && c != m_keyColumn)
                stored.add(c, coerce(c, cells.value(i), !wholeTexts));
        }
    }
    return stored;
}

// Tables too wide for a column mask take the way of variant updates.
ChangeSet Table::asUpdates(const CellChanges& cells, bool wholeTexts) const
{
    ChangeSet changes;
    changes.wholeTexts = wholeTexts;
    for (int r = 0; r < cells.rowCount(); ++r) {
        ChangeSet::Update update{cells.rowid(r), {}, {}};
        for (int i = cells.first(r); i < cells.end(r); ++i) {
            update.columns.append(cells.column(i));
            update.values.append(cells.value(i));
        }
        changes.updates.append(std::move(update));
    }
    return changes;
}

// The columns a row of `cells` sets; `at` gets, per column, the index of its
// cell (the last one, when a column is named twice).
Table::ColumnMask Table::cellsOfRow(const CellChanges& cells, int row, int* at)
{
    ColumnMask columns = 0;
    for (int i = cells.first(row); i < cells.end(row); ++i) {
        at[cells.column(i)] = i;
        columns |= ColumnMask(1) << cells.column(i);
    }
    return columns;
}

Table::ColumnMask Table::changedCells(const Row& row, const CellChanges& cells, int* at,
                                      ColumnMask given) const
{
    ColumnMask changed = 0;
    for (ColumnMask rest = given; rest; rest &= rest - 1) {
        const int c = __builtin_ctzll(rest);
        if (m_store.differs(row.values.slot(), c, cells, at[c]))
            changed |= ColumnMask(1) << c;
    }
    return changed;
}

void Table::writeCells(const Row& row, const CellChanges& cells, const int* at, ColumnMask columns)
{
    std::unique_ptr<Statement>& statement = m_cellUpdates[columns];
    if (!statement) {
        QStringList sets;
        for (ColumnMask rest = columns; rest; rest &= rest - 1)
            sets.append(quotedName(m_columns[__builtin_ctzll(rest)].name) + QStringLiteral("=?"));
        statement =
            m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                              .arg(quotedName(m_name), sets.join(QLatin1Char(',')), rowidName()));
    }
    statement->reset();
    int parameter = 1;
    for (ColumnMask rest = columns; rest; rest &= rest - 1)
        cells.bind(*statement, parameter++, at[__builtin_ctzll(rest)]);
    statement->bindInteger(parameter, row.rowid);
    statement->step();
}

// Everything is checked and written to the file first, as applyChanges does;
// memory follows. Only the cells that change are written and kept for undo.
ChangeSet Table::applyCells(const CellChanges& given, bool wholeTexts, bool keepInverse)
{
    constexpr int kMaskColumns = 64;
    if (columnCount() > kMaskColumns)
        return applyChanges(asUpdates(given, wholeTexts), keepInverse);
    const std::optional<CellChanges> stored = storedCells(given, wholeTexts);
    const CellChanges& cells = stored ? *stored : given;
    const Bookmark mark = bookmark();
    const int oldCurrent = m_current;

    struct Touched
    {
        Row* row;
        int index; // row of `cells`
        ColumnMask columns;
    };
    std::vector<Touched> touched;
    int at[kMaskColumns];
    {
        Transaction transaction(*m_db);
        for (int r = 0; r < cells.rowCount(); ++r) {
            Row* row = m_byRowid.value(cells.rowid(r), nullptr);
            if (!row)
                continue;
            const ColumnMask columns = changedCells(*row, cells, at, cellsOfRow(cells, r, at));
            if (!columns)
                continue;
            writeCells(*row, cells, at, columns);
            touched.push_back({row, r, columns});
        }
        transaction.commit(); // also when nothing changed: an enclosing transaction goes on
        if (touched.empty())
            return ChangeSet();
    }
    changed();

    ColumnMask sortColumns = 0;
    for (int c : std::as_const(m_sortColumns))
        sortColumns |= ColumnMask(1) << c;
    ChangeSet inverse;
    inverse.wholeTexts = true;
    if (keepInverse)
        inverse.cells.reserve(touched.size(), touched.size() * 4);
    bool moved = false;
    std::vector<Row*> rows;
    rows.reserve(touched.size());
    for (const Touched& t : touched) {
        cellsOfRow(cells, t.index, at);
        const quint32 slot = t.row->values.slot();
        if (!m_recorders.empty()) {
            QList<int> columns;
            QList<QVariant> before;
            for (ColumnMask rest = t.columns; rest; rest &= rest - 1) {
                columns.append(__builtin_ctzll(rest));
                before.append(m_store.value(slot, columns.back()));
            }
            for (ChangeRecorder* recorder : m_recorders)
                recorder->rowUpdated(t.row->rowid, columns, before);
        }
        if (keepInverse)
            inverse.cells.beginRow(t.row->rowid);
        for (ColumnMask rest = t.columns; rest; rest &= rest - 1) {
            const int c = __builtin_ctzll(rest);
            m_store.put(slot, c, cells, at[c], keepInverse ? &inverse.cells : nullptr);
        }
        if (t.columns & sortColumns) {
            t.row->orderIndex = -1;
            moved = true;
        }
        rows.push_back(t.row);
    }
    repairAfterCells(rows, moved, mark, oldCurrent);
    return inverse;
}

// Rows changed in place keep their places unless a sort key changed; a filter
// looks at them again.
void Table::repairAfterCells(const std::vector<Row*>& rows, bool moved, Bookmark mark,
                             int oldCurrent)
{
    constexpr size_t kRowsNotifiedOneByOne = 1000;
    if (!moved && !m_filtered) {
        if (rows.size() > kRowsNotifiedOneByOne) {
            notifyReset();
            return;
        }
        for (const Row* row : rows)
            notifyRowChanged(row->viewIndex);
        return;
    }
    if (moved)
        mergeIntoOrder();
    rebuildView();
    int current = -1;
    if (const Row* kept = m_byRowid.value(mark, nullptr); kept && kept->viewIndex >= 0)
        current = kept->viewIndex;
    else if (!m_view.empty())
        current = std::clamp(oldCurrent, 0, int(m_view.size()) - 1);
    notifyReset();
    setCurrent(current);
}

// ---- field access --------------------------------------------------------

QVariant Table::value(int column) const
{
    requireOpen();
    if (column < 0 || column >= columnCount())
        throw Failure(QStringLiteral("字段序号 %1 超出范围").arg(column));
    if (m_current < 0 || m_current >= int(m_view.size()))
        return QVariant();
    const Row& row = *m_view[m_current];
    if (m_state == State::Browse || m_columns[column].type == ColumnType::Computed)
        return rowValue(row, column);
    return m_buffer[column];
}

QVariant Table::rowValue(const Row& row, int column) const
{
    if (&row == m_pending.get() && m_state == State::Insert) {
        Row buffered = row;
        buffered.values = RowValues(m_buffer);
        return m_columns[column].type != ColumnType::Computed || !isComputeHookAttached()
                   ? m_buffer[column]
                   : m_hook(*this, buffered, column);
    }
    if (m_columns[column].type != ColumnType::Computed)
        return row.values[column];
    if (!isComputeHookAttached())
        return QVariant();
    if (m_current >= 0 && m_current < int(m_view.size()) && m_view[m_current] == &row &&
        m_state != State::Browse) {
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
    if (type == ColumnType::Computed || type == ColumnType::AutoIncrement)
        return;
    m_buffer[column] = coerce(column, value);
}

QVariant Table::coerce(int column, const QVariant& value, bool cutTexts) const
{
    const ColumnDef& def = m_columns[column];
    if (!value.isValid() || value.isNull())
        return QVariant(); // empty is always the invalid variant, which sorts first
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && value.toString().isEmpty())
        return QVariant();
    bool ok = true;
    auto failure = [&]() {
        return Failure(QStringLiteral("“%1”不是字段 %2 的有效值").arg(value.toString(), def.name));
    };
    switch (def.type) {
    case ColumnType::Text: {
        // Most texts fit: no GBK character is wider than two bytes.
        if (isText) {
            const qsizetype size = static_cast<const QString*>(value.constData())->size();
            if (size * 2 <= def.width || (!m_countsBytes && size <= def.width))
                return value;
        }
        const QString text = value.toString();
        if (!cutTexts)
            return text;
        if (m_countsBytes)
            return truncateToGbkBytes(text, def.width);
        return text.size() > def.width ? text.left(def.width) : text;
    }
    case ColumnType::Memo:
        return value.toString();
    case ColumnType::Double: {
        if (value.typeId() == QMetaType::Double)
            return value;
        const double d = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw failure();
        return d;
    }
    case ColumnType::Boolean:
        return value.typeId() == QMetaType::Bool ? value : QVariant(value.toBool());
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::Word:
    case ColumnType::AutoIncrement: {
        double d;
        if (value.typeId() == QMetaType::LongLong)
            d = double(*static_cast<const qint64*>(value.constData()));
        else if (value.typeId() == QMetaType::Double)
            d = *static_cast<const double*>(value.constData());
        else
            d = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        const double low = def.type == ColumnType::Word
                               ? 0
                               : (def.type == ColumnType::SmallInt ? -32768 : -2147483648.0);
        const double high = def.type == ColumnType::Word
                                ? 65535
                                : (def.type == ColumnType::SmallInt ? 32767 : 2147483647.0);
        if (!ok || d < low || d > high)
            throw failure();
        return qint64(std::llround(d));
    }
    case ColumnType::Computed:
        break;
    }
    return value;
}

// ---- notifications -------------------------------------------------------

void Table::changed()
{
    static std::atomic<quint64> last{0}; // shared by all tables: a reopened one never repeats
    m_generation = ++last;
}

void Table::notifyReset()
{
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
    if (m_suspended > 0 && --m_suspended == 0 && m_changedWhileSuspended) {
        m_changedWhileSuspended = false;
        emit aboutToReset();
        emit reset();
    }
}

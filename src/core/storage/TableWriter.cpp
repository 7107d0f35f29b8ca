/*
 * Writes the changes of one table to SQLite and keeps the in-memory rows, their order and the
 * change recorders in step with what was written. attach must come after the columns are loaded,
 * since it takes the key's name from them, and before any write. detach drops the prepared
 * statements, which are cached per column list or column mask. Single-row calls write and update
 * memory together. apply takes a change set through check, write, record, store and place in that
 * order, so memory changes only after the database write has committed. Cell-only change sets take
 * a separate path keyed by column bitmasks.
 */
#include "core/storage/TableWriter.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/TableColumns.h"

#include <sqlite3.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <limits>

TableWriter::TableWriter(const TableColumns& columns, RowStore& store, RowOrder& rows)
    : m_columns(columns), m_store(store), m_rows(rows)
{
}

TableWriter::~TableWriter() = default;

void TableWriter::attach(Database& db, const QString& table)
{
    // Statements prepared for the previous table name its columns, so they are dropped first.
    detach();
    m_db = &db;
    m_name = table;
    // The key's name is taken once here, and every statement built later refers to the key by it.
    m_rowid = m_columns.rowidName();
}

void TableWriter::detach()
{
    m_insert.reset();
    m_updates.clear();
    m_cellUpdates.clear();
    m_delete.reset();
    m_insertWithKey.reset();
    m_insertBatch.reset();
}

void TableWriter::removeRecorder(ChangeRecorder* recorder)
{
    // Every occurrence of the recorder is removed.
    m_recorders.erase(std::remove(m_recorders.begin(), m_recorders.end(), recorder),
                      m_recorders.end());
}

// ---- statements --------------------------------------------------------------

Statement& TableWriter::updateStatement(const QList<int>& columns)
{
    // The cache key is the exact column list, so the same columns in another order get a statement
    // of their own. A failed prepare leaves a null entry, which the next call retries.
    std::unique_ptr<Statement>& statement = m_updates[columns];
    if (!statement) {
        QStringList sets;
        for (int c : columns)
            sets.append(quotedName(m_columns[c].name) + QStringLiteral("=?"));
        statement =
            m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                              .arg(quotedName(m_name), sets.join(QLatin1Char(',')), m_rowid));
    }
    return *statement;
}

Statement& TableWriter::deleteStatement()
{
    if (!m_delete)
        m_delete = m_db->prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quotedName(m_name), m_rowid));
    return *m_delete;
}

// With the key, two rows and stored columns a and b, a table t gives INSERT INTO t (rowid,a,b)
// VALUES (?,?,?),(?,?,?). Binding must follow the same order, key first within each row.
QString TableWriter::insertSql(bool withKey, int rows) const
{
    QStringList names, marks;
    if (withKey) {
        names.append(QStringLiteral("rowid"));
        marks.append(QStringLiteral("?"));
    }
    for (int c : m_columns.stored()) {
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

// ---- one row -------------------------------------------------------------------

void TableWriter::insert(Row& row, const QList<QVariant>& buffer)
{
    // The buffer is copied because the key's cell is filled in below, while the caller's buffer
    // stays as given.
    QList<QVariant> values = buffer;
    if (!m_insert)
        m_insert = m_db->prepare(insertSql(false, 1));
    m_insert->reset();
    const QList<int>& stored = m_columns.stored();
    // Parameters follow the stored positions; a buffer shorter than a position binds an invalid
    // variant there.
    for (int i = 0; i < stored.size(); ++i)
        m_insert->bind(i + 1, values.value(stored[i]));
    m_insert->step();
    const qint64 rowid = m_db->lastInsertRowId();
    if (const int key = m_columns.key(); key >= 0) {
        // The buffer may be shorter than the row, so it grows until the key's cell exists.
        values.resize(std::max(int(values.size()), m_columns.count()));
        values[key] = rowid;
    }
    // Recorders are told before the row gets its slot in the store.
    for (ChangeRecorder* recorder : m_recorders)
        recorder->rowInserted(rowid);
    row.rowid = rowid;
    const quint32 slot = m_store.allocate();
    m_store.setValues(slot, values);
    row.values = RowValues(&m_store, slot);
}

void TableWriter::update(const Row& row, const QList<QVariant>& values)
{
    const QList<int>& stored = m_columns.stored();
    Statement& update = updateStatement(stored);
    update.reset();
    // Every stored column is written, not only the changed ones, so one cached statement serves
    // all rows.
    for (int i = 0; i < stored.size(); ++i)
        update.bind(i + 1, values.value(stored[i]));
    update.bind(int(stored.size()) + 1, row.rowid);
    update.step();
    // Recorders see the old cells through row.values, so they are called before the store is
    // overwritten.
    for (ChangeRecorder* recorder : m_recorders)
        recorder->rowUpdated(row.rowid, row.values, values, stored);
    m_store.setValues(row.values.slot(), values);
}

void TableWriter::remove(const Row& row)
{
    Statement& remove = deleteStatement();
    remove.reset();
    remove.bind(1, row.rowid);
    // Only the database row goes; the row's slot and its place in the order are left to the
    // caller.
    remove.step();
    for (ChangeRecorder* recorder : m_recorders)
        recorder->rowDeleted(row.rowid, row.values);
}

// ---- every row -----------------------------------------------------------------

void TableWriter::removeAll()
{
    m_db->exec(QStringLiteral("DELETE FROM %1").arg(quotedName(m_name)));
    // Recorders are given every row in the order; without recorders the loop does not run.
    for (int i = 0; i < m_rows.orderSize() && !m_recorders.empty(); ++i) {
        const Row& row = m_rows.orderRow(i);
        for (ChangeRecorder* recorder : m_recorders)
            recorder->rowDeleted(row.rowid, row.values);
    }
}

void TableWriter::setColumn(int column, const QVariant& value)
{
    // One statement sets the column in every row, and the value is bound as given, without coerce.
    std::unique_ptr<Statement> update =
        m_db->prepare(QStringLiteral("UPDATE %1 SET %2=?")
                          .arg(quotedName(m_name), quotedName(m_columns[column].name)));
    update->bind(1, value);
    update->step();
    for (int i = 0; i < m_rows.orderSize(); ++i) {
        const quint32 slot = m_rows.orderRow(i).values.slot();
        const QVariant before = m_store.value(slot, column);
        // Rows that already hold the value are neither recorded nor rewritten.
        if (!ChangeRecorder::differs(before, value))
            continue;
        for (ChangeRecorder* recorder : m_recorders)
            recorder->rowUpdated(m_rows.orderRow(i).rowid, {column}, {before});
        m_store.setValue(slot, column, value);
    }
}

// ---- change sets ---------------------------------------------------------------

TableWriter::Applied TableWriter::apply(const ChangeSet& changes, bool keepInverse)
{
    if (!changes.cells.isEmpty()) {
        // Bit masks cannot name columns past kMaskColumns, so wide tables turn the cells into
        // ordinary updates.
        if (m_columns.count() > kMaskColumns)
            return apply(asUpdates(changes.cells, changes.wholeTexts), keepInverse);
        return applyCells(changes.cells, changes.wholeTexts, keepInverse);
    }
    // Everything is checked and written first: memory follows, once.
    Batch batch = check(changes);
    Applied applied;
    // A set that deletes, changes and inserts nothing returns an Applied with wrote still false.
    if (batch.isEmpty())
        return applied;
    write(batch);
    applied.wrote = true;
    // record runs before store because it packs the deleted rows' cells for the inverse, and store
    // releases those slots.
    applied.inverse = record(batch, keepInverse);
    store(batch);
    place(batch, applied);
    return applied;
}

TableWriter::Batch TableWriter::check(const ChangeSet& changes)
{
    Batch batch;
    // Deletes are gathered first so rowsToUpdate can skip rows about to go. Inserts come last
    // because only they allocate slots, so a Failure thrown earlier leaves nothing to release.
    batch.deleted = rowsToDelete(changes.deletes);
    batch.updated = rowsToUpdate(changes, batch.deleted);
    batch.inserted = rowsToInsert(changes);
    return batch;
}

// The rows a change set deletes, each once, as they are now.
std::vector<TableWriter::DeletedRow> TableWriter::rowsToDelete(const QList<qint64>& rowids) const
{
    std::vector<DeletedRow> rows;
    rows.reserve(size_t(rowids.size()));
    QSet<qint64> seen;
    seen.reserve(rowids.size());
    for (qint64 rowid : rowids) {
        // Unknown keys and repeats are skipped. The old values are copied only when some recorder
        // will need them.
        Row* row = m_rows.find(rowid);
        if (row && !seen.contains(rowid)) {
            seen.insert(rowid);
            rows.push_back({row, m_recorders.empty() ? QList<QVariant>() : row->values.toList()});
        }
    }
    return rows;
}

// The cells a change set really changes, with their values before; rows
// being deleted and values written over themselves are left out.
std::vector<TableWriter::UpdatedRow>
TableWriter::rowsToUpdate(const ChangeSet& changes, const std::vector<DeletedRow>& deleted) const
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
        Row* row = m_rows.find(update.rowid);
        if (!row || deleting.contains(row))
            continue;
        UpdatedRow* pending = nullptr;
        if (auto found = at.constFind(update.rowid); found != at.constEnd()) {
            // The vector was reserved for one entry per update and never grows past that, so this
            // pointer stays valid as later rows are added.
            pending = &rows[*found];
        } else {
            at.insert(update.rowid, rows.size());
            pending = &rows.emplace_back(UpdatedRow{row, {}, {}, {}});
        }
        // Columns or values beyond the shorter of the two lists are ignored.
        for (int i = 0; i < update.columns.size() && i < update.values.size(); ++i) {
            const int c = update.columns[i];
            if (!m_columns.isWritable(c))
                continue;
            // coerce can throw Failure, which ends the whole check before anything is written.
            QVariant after = m_columns.coerce(c, update.values[i], !changes.wholeTexts);
            // A column seen before keeps its first before value and takes the later after value,
            // even if that now equals before.
            if (const qsizetype known = pending->columns.indexOf(c); known >= 0) {
                pending->after[known] = std::move(after);
                continue;
            }
            QVariant before = m_store.value(row->values.slot(), c);
            // A cell written with its current value is left out. The before value comes from the
            // store, not the database.
            if (!ChangeRecorder::differs(before, after))
                continue;
            pending->columns.append(c);
            pending->before.append(std::move(before));
            pending->after.append(std::move(after));
        }
    }
    // Rows whose cells were all unchanged or unwritable are dropped.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const UpdatedRow& r) { return r.columns.isEmpty(); }),
               rows.end());
    return rows;
}

// The new rows of a change set, their values checked and stored; a value
// that does not fit its column releases the rows stored so far.
std::vector<std::unique_ptr<Row>> TableWriter::rowsToInsert(const ChangeSet& changes)
{
    // Packed rows must have exactly this table's column count, since their cells go in unchecked.
    if (!changes.packed.isEmpty() && changes.packed.width() != m_columns.count())
        throw Failure(QStringLiteral("表 %1 的字段与插入的记录不符").arg(m_name));
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(size_t(changes.inserts.size() + changes.packed.size()));
    // Each new row gets a fresh slot at once, so after a failure every allocated slot is in rows
    // and can be released.
    const auto add = [&](qint64 rowid) {
        rows.push_back(std::make_unique<Row>());
        rows.back()->rowid = rowid;
        rows.back()->values = RowValues(&m_store, m_store.allocate());
        return rows.back()->values.slot();
    };
    try {
        for (const ChangeSet::Insert& insert : changes.inserts) {
            const quint32 slot = add(insert.rowid);
            // Only stored columns within the given values are set. The key's cell waits for store,
            // once the row has its final key.
            for (int c : m_columns.stored()) {
                if (c < insert.values.size())
                    m_store.setValue(slot, c,
                                     m_columns.coerce(c, insert.values[c], !changes.wholeTexts));
            }
        }
        // Packed rows came out of this table: their cells need no check.
        std::vector<quint32> targets;
        targets.reserve(size_t(changes.packed.size()));
        for (int i = 0; i < changes.packed.size(); ++i)
            targets.push_back(add(changes.packed.rowid(i)));
        // The packed cells are unpacked into the new slots in packed order.
        m_store.unpack(changes.packed, targets);
    } catch (...) {
        // The slots are released and the exception passed on; the Row objects go with the vector.
        releaseRows(rows);
        throw;
    }
    return rows;
}

void TableWriter::releaseRows(const std::vector<std::unique_ptr<Row>>& rows)
{
    for (const auto& row : rows)
        m_store.release(row->values.slot());
}

// The key SQLite would give the next new row: one past the largest key the
// table holds or, for a counted key, has ever held.
qint64 TableWriter::nextKey() const
{
    auto largest = [this](const QString& sql, bool byName) {
        std::unique_ptr<Statement> query = m_db->prepare(sql);
        if (byName)
            query->bind(1, m_name);
        // A query that yields no row counts as 0.
        return query->step() ? query->column(0).toLongLong() : 0;
    };
    qint64 last =
        largest(QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedName(m_name)), false);
    // sqlite_sequence is queried only for tables with a key column and only if it exists; the
    // table name is matched without case. With a largest key of 7 and a sequence of 10, the next
    // key is 11.
    if (m_columns.key() >= 0 && m_db->tableExists(QStringLiteral("sqlite_sequence")))
        last = std::max(last, largest(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE "
                                                     "name = ? COLLATE NOCASE"),
                                      true));
    // At the largest 64-bit key there is no next one, and this is reported as SQLITE_FULL.
    if (last == std::numeric_limits<qint64>::max())
        throw Failure(storageFailureText(SQLITE_FULL));
    return last + 1;
}

// New rows go with their keys, many to a statement: SQLite's cost per
// statement is then paid once for a batch instead of once per row.
void TableWriter::writeInserts(const std::vector<std::unique_ptr<Row>>& rows)
{
    if (rows.empty())
        return;
    // A rowid of 0 asks for a new key.
    if (std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row->rowid == 0; })) {
        qint64 next = nextKey(); // past the keys given in this set too
        // With a nextKey of 5, given keys 3 and 9, and two rows of key 0, next becomes 10 and the
        // two rows get 10 and 11.
        for (const auto& row : rows)
            next = std::max(next, row->rowid + 1);
        for (const auto& row : rows) {
            if (row->rowid == 0)
                row->rowid = next++;
        }
    }
    const QList<int>& stored = m_columns.stored();
    // A batch holds as many rows as fit the parameter limit, counting the key and the stored
    // columns per row, kept between 1 and 32. With 40 rows in batches of 32, one statement writes
    // 32 rows and the other 8 are written one at a time.
    const int batch = std::clamp(kMaxParameters / int(stored.size() + 1), 1, 32);
    for (size_t i = 0; i < rows.size();) {
        const int count = rows.size() - i >= size_t(batch) ? batch : 1;
        // The two statements are cached separately; the batch statement is always prepared for the
        // full batch size.
        std::unique_ptr<Statement>& insert = count == 1 ? m_insertWithKey : m_insertBatch;
        if (!insert)
            insert = m_db->prepare(insertSql(true, count));
        insert->reset();
        int parameter = 1;
        for (int r = 0; r < count; ++r, ++i) {
            // Binding follows insertSql: the key first, then each stored column's cell taken from
            // the store.
            insert->bind(parameter++, rows[i]->rowid);
            for (int c : stored)
                m_store.bind(*insert, parameter++, rows[i]->values.slot(), c);
        }
        insert->step();
    }
}

void TableWriter::deleteStored(const QList<qint64>& rowids)
{
    // Only database rows are deleted, all in one transaction; memory and recorders are left as
    // they are.
    Transaction transaction(*m_db);
    Statement& remove = deleteStatement();
    for (qint64 rowid : rowids) {
        remove.reset();
        remove.bind(1, rowid);
        remove.step();
    }
    transaction.commit();
}

void TableWriter::write(Batch& batch)
{
    try {
        Transaction transaction(*m_db);
        // Deletes run before inserts, so an insert may carry the key of a row deleted in the same
        // set.
        for (const DeletedRow& d : batch.deleted) {
            Statement& remove = deleteStatement();
            remove.reset();
            remove.bind(1, d.row->rowid);
            remove.step();
        }
        for (const UpdatedRow& u : batch.updated) {
            Statement& update = updateStatement(u.columns);
            update.reset();
            for (int i = 0; i < u.after.size(); ++i)
                update.bind(i + 1, u.after[i]);
            update.bind(int(u.after.size()) + 1, u.row->rowid);
            update.step();
        }
        writeInserts(batch.inserted);
        transaction.commit();
    } catch (...) {
        // If anything throws, the transaction ends without commit and the inserted rows' slots are
        // released. Deleted and updated rows are still intact in memory, since store has not run.
        releaseRows(batch.inserted);
        throw;
    }
}

// The rows of one change set are distinct, so the inverse needs no merging.
ChangeSet TableWriter::record(const Batch& batch, bool keepInverse) const
{
    // Each recorder gets all deletes, then all updates, then all inserts.
    for (ChangeRecorder* recorder : m_recorders) {
        for (const DeletedRow& d : batch.deleted)
            recorder->rowDeleted(d.row->rowid, d.values);
        for (const UpdatedRow& u : batch.updated)
            recorder->rowUpdated(u.row->rowid, u.columns, u.before);
        for (const auto& row : batch.inserted)
            recorder->rowInserted(row->rowid);
    }
    ChangeSet inverse;
    inverse.wholeTexts = true;
    // Deleting the inserted rows is always part of the inverse, whether keepInverse is set or not.
    inverse.deletes.reserve(qsizetype(batch.inserted.size()));
    for (const auto& row : batch.inserted)
        inverse.deletes.append(row->rowid);
    if (!keepInverse)
        return inverse;
    inverse.updates.reserve(qsizetype(batch.updated.size()));
    for (const UpdatedRow& u : batch.updated)
        inverse.updates.append({u.row->rowid, u.columns, u.before});
    std::vector<RowStore::SlotKey> gone;
    gone.reserve(batch.deleted.size());
    for (const DeletedRow& d : batch.deleted)
        gone.push_back({d.row->values.slot(), d.row->rowid});
    // The deleted rows' cells are packed with their old keys, so applying the inverse inserts them
    // again through rowsToInsert's packed rows.
    inverse.packed = m_store.pack(gone);
    return inverse;
}

// Updated rows whose sort key changed and inserted rows out of place wait
// for the order's repair; deleted rows leave the order at once.
void TableWriter::place(Batch& batch, Applied& applied)
{
    applied.updated.reserve(batch.updated.size());
    for (const UpdatedRow& u : batch.updated) {
        // Only a change to a column the order sorts by can move a row.
        if (m_rows.sortsBy(u.columns)) {
            RowOrder::markMoved(*u.row);
            applied.moved = true;
        }
        applied.updated.push_back(u.row);
    }
    if (!batch.deleted.empty()) {
        for (const DeletedRow& d : batch.deleted)
            m_rows.markRemoved(*d.row);
        // Deleted rows are marked first and then removed in one pass.
        m_rows.removeMarked();
        applied.deleted = true;
    }
    applied.inserted = int(batch.inserted.size());
    m_rows.reserveIndex(qsizetype(batch.inserted.size()));
    for (std::unique_ptr<Row>& row : batch.inserted) {
        applied.lastInserted = row.get();
        m_rows.addToIndex(row.get());
        // addInserted is told whether no row has been marked moved so far. A false return sets
        // moved, so the order gets repaired.
        applied.moved |= !m_rows.addInserted(std::move(row), !applied.moved);
    }
}

void TableWriter::store(const Batch& batch)
{
    for (const UpdatedRow& u : batch.updated) {
        // Inserted rows got their cells in check, so only updated cells are copied in here.
        for (int i = 0; i < u.columns.size(); ++i)
            m_store.setValue(u.row->values.slot(), u.columns[i], u.after[i]);
    }
    // The deleted rows' slots are freed; record has already packed what the inverse needs.
    for (const DeletedRow& d : batch.deleted)
        m_store.release(d.row->values.slot());
    // Keys assigned in writeInserts reach the key column only now.
    if (const int key = m_columns.key(); key >= 0) {
        for (const auto& row : batch.inserted)
            m_store.setInteger(row->values.slot(), key, row->rowid);
    }
}

// ---- cells -----------------------------------------------------------------------

ChangeSet TableWriter::asUpdates(const CellChanges& cells, bool wholeTexts)
{
    ChangeSet changes;
    changes.wholeTexts = wholeTexts;
    for (int r = 0; r < cells.rowCount(); ++r) {
        // One update is built per row, with its cells in the given order.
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
TableWriter::ColumnMask TableWriter::cellsOfRow(const CellChanges& cells, int row, int* at)
{
    // Each cell sets its column's bit and points at[column] at itself. Only entries for set bits
    // are meaningful afterwards.
    ColumnMask columns = 0;
    for (int i = cells.first(row); i < cells.end(row); ++i) {
        at[cells.column(i)] = i;
        columns |= ColumnMask(1) << cells.column(i);
    }
    return columns;
}

TableWriter::ColumnMask TableWriter::changedCells(const Row& row, const CellChanges& cells, int* at,
                                                  ColumnMask given) const
{
    ColumnMask changed = 0;
    // rest &= rest - 1 clears the lowest set bit, so columns are visited in ascending order: a
    // mask of 0b1010 visits column 1, then column 3.
    for (ColumnMask rest = given; rest; rest &= rest - 1) {
        const int c = __builtin_ctzll(rest);
        if (m_store.differs(row.values.slot(), c, cells, at[c]))
            changed |= ColumnMask(1) << c;
    }
    return changed;
}

void TableWriter::writeCellsOfRow(const Row& row, const CellChanges& cells, const int* at,
                                  ColumnMask columns)
{
    // Statements are cached per column mask. The SET list and the binds both walk the mask in
    // ascending order, so they line up.
    std::unique_ptr<Statement>& statement = m_cellUpdates[columns];
    if (!statement) {
        QStringList sets;
        for (ColumnMask rest = columns; rest; rest &= rest - 1)
            sets.append(quotedName(m_columns[__builtin_ctzll(rest)].name) + QStringLiteral("=?"));
        statement =
            m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                              .arg(quotedName(m_name), sets.join(QLatin1Char(',')), m_rowid));
    }
    statement->reset();
    int parameter = 1;
    for (ColumnMask rest = columns; rest; rest &= rest - 1)
        cells.bind(*statement, parameter++, at[__builtin_ctzll(rest)]);
    // The last parameter is the key in the WHERE clause.
    statement->bindInteger(parameter, row.rowid);
    statement->step();
}

TableWriter::Applied TableWriter::applyCells(const CellChanges& cells, bool wholeTexts,
                                             bool keepInverse)
{
    Applied applied;
    applied.cellsOnly = true;
    const CellWrite written = writeCells(cells, wholeTexts);
    if (written.touched.empty())
        return applied;
    applied.wrote = true;
    applied.inverse = storeCells(written, keepInverse);
    // The order's sort columns form a mask, so a row's move check is a single AND.
    ColumnMask sortColumns = 0;
    for (int c : m_rows.sortColumns())
        sortColumns |= ColumnMask(1) << c;
    applied.updated.reserve(written.touched.size());
    for (const CellWrite::Touched& t : written.touched) {
        if (t.columns & sortColumns) {
            RowOrder::markMoved(*t.row);
            applied.moved = true;
        }
        applied.updated.push_back(t.row);
    }
    return applied;
}

TableWriter::CellWrite TableWriter::writeCells(const CellChanges& given, bool wholeTexts)
{
    CellWrite written;
    written.given = &given;
    // storedCells yields nothing when the given cells already fit, so written keeps a pointer to
    // the given cells as well.
    written.stored = m_columns.storedCells(given, wholeTexts);
    const CellChanges& cells = written.cells();
    int at[kMaskColumns];
    Transaction transaction(*m_db);
    for (int r = 0; r < cells.rowCount(); ++r) {
        Row* row = m_rows.find(cells.rowid(r));
        if (!row)
            continue;
        // Only cells that differ from the stored values are written. A row with none is skipped,
        // as is a key not in the order.
        const ColumnMask columns = changedCells(*row, cells, at, cellsOfRow(cells, r, at));
        if (!columns)
            continue;
        writeCellsOfRow(*row, cells, at, columns);
        written.touched.push_back({row, r, columns});
    }
    transaction.commit(); // also when nothing changed: an enclosing transaction goes on
    return written;
}

ChangeSet TableWriter::storeCells(const CellWrite& written, bool keepInverse)
{
    const CellChanges& cells = written.cells();
    ChangeSet inverse;
    inverse.wholeTexts = true;
    // Room is reserved for the touched rows and four cells per row.
    if (keepInverse)
        inverse.cells.reserve(written.touched.size(), written.touched.size() * 4);
    int at[kMaskColumns];
    for (const CellWrite::Touched& t : written.touched) {
        // This refills at for this row; writeCells computed it earlier but did not keep it.
        cellsOfRow(cells, t.index, at);
        const quint32 slot = t.row->values.slot();
        // Before values are read while the store still holds them, ahead of put.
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
            // put is given the inverse's cells to record into only when keepInverse is set.
            m_store.put(slot, c, cells, at[c], keepInverse ? &inverse.cells : nullptr);
        }
    }
    return inverse;
}

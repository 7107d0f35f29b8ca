/*
 * Builds the column list of one open table by merging the known layout with the columns the file
 * declares. From that list it derives the lookups the rest of storage uses: a lower-case name
 * index, the positions of the stored non-key columns, the key column and a read mode per stored
 * column. load must run first, because selectSql, readRow, coerce and storedCells all index into
 * the lists it fills. selectSql fixes the result order that readRow expects: column 0 is the key,
 * then the stored columns in m_stored order. coerce turns incoming values into the form a column
 * holds, and storedCells applies it to whole batches of cell changes.
 */
#include "core/storage/TableColumns.h"

#include "core/Failure.h"
#include "core/storage/ChangeSet.h"
#include "core/storage/Database.h"
#include "core/storage/GbkText.h"
#include "core/storage/TextCollation.h"

#include <sqlite3.h>

#include <QSet>
#include <QStringList>
#include <cmath>

void TableColumns::load(Database& db, const QString& table)
{
    // This check comes before anything is touched, so a failed load leaves the previous columns
    // and lookups in place.
    if (!db.tableExists(table))
        throw Failure(QStringLiteral("找不到表 ") + table);
    // Stored columns as the file has them (the distribution list grows columns).
    QList<ColumnDef> stored;
    // In the result, column 1 is the name, column 2 the declared type and column 5 the primary-key
    // position, which is above zero for key columns.
    auto info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)));
    while (info->step()) {
        stored.append(ColumnDef::fromSqlDeclaration(
            info->column(1).toString(), info->column(2).toString(), info->column(5).toInt() > 0));
    }
    // The match is taken out of stored, so a file column claimed by the layout is not appended
    // again as an extra one. Names match without regard to case.
    auto takeStored = [&stored](const QString& name) -> std::optional<ColumnDef> {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (stored[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return stored.takeAt(i);
        }
        return std::nullopt;
    };
    m_columns.clear();
    // Known columns keep the layout's order and label but take their definition from the file.
    // Computed ones are not in the file and are added as the layout has them. Known stored columns
    // the file lacks are left out.
    if (const TableDef* def = Schema::find(table)) {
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
    // Whatever the layout did not claim follows, in the file's order.
    m_columns.append(stored);

    m_countsBytes = Schema::countsBytes(table);
    m_collatesTexts = TextCollation::ordersTable(table);
    m_fieldIndex.clear();
    m_stored.clear();
    m_reads.clear();
    m_key = -1;
    // If two names differ only in case, the later position wins the name index. If several columns
    // are AutoIncrement, the last one becomes the key.
    for (int i = 0; i < m_columns.size(); ++i) {
        const ColumnType type = m_columns[i].type;
        m_fieldIndex.insert(m_columns[i].name.toLower(), i);
        if (type == ColumnType::AutoIncrement) {
            m_key = i;
        } else if (m_columns[i].isStored()) {
            m_stored.append(i);
            m_reads.push_back(type == ColumnType::Double    ? Read::AsDouble
                              : type == ColumnType::Boolean ? Read::AsVariant
                                                            : Read::AsStored);
        }
    }
}

void TableColumns::clear()
{
    // Only the column list is emptied. count() becomes zero, so isWritable refuses every column,
    // while the other lookups stay until the next load.
    m_columns.clear();
}

int TableColumns::fieldIndex(const QString& name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

bool TableColumns::isSortOrder(const QString& order) const
{
    QSet<int> seen;
    // Empty parts are skipped, so an empty order counts as valid. For columns a and b, "a; B"
    // passes, "a;A" fails because both parts name one column, and "a;x" fails on the unknown x.
    for (const QString& part : order.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int field = fieldIndex(part.trimmed());
        if (field < 0 || seen.contains(field))
            return false;
        seen.insert(field);
    }
    return true;
}

std::vector<bool> TableColumns::computedMask() const
{
    std::vector<bool> computed(static_cast<size_t>(count()));
    for (int c = 0; c < count(); ++c)
        computed[size_t(c)] = m_columns[c].type == ColumnType::Computed;
    return computed;
}

QString TableColumns::rowidName() const
{
    return m_key >= 0 ? quotedName(m_columns[m_key].name) : QStringLiteral("rowid");
}

QString TableColumns::selectSql(const QString& table) const
{
    // The key, or SQLite's rowid, comes first as result column 0; readRow reads it there and reads
    // the stored columns from column 1 on.
    QStringList names{rowidName()};
    for (int c : m_stored)
        names.append(quotedName(m_columns[c].name));
    return QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), quotedName(table));
}

// Cells are built straight from SQLite's column values: numbers as they are,
// texts interned, no variant or string made per cell.
qint64 TableColumns::readRow(Statement& query, RowStore& store, quint32 slot) const
{
    sqlite3_stmt* statement = query.handle();
    const qint64 rowid = sqlite3_column_int64(statement, 0);
    // Result column i + 1 belongs to stored column m_stored[i], following the order selectSql
    // gives.
    for (int i = 0; i < int(m_reads.size()); ++i) {
        const int c = m_stored[i];
        // Boolean columns go through storedValue, so the cell holds a real bool rather than
        // SQLite's integer.
        if (m_reads[i] == Read::AsVariant) {
            store.setValue(slot, c, storedValue(c, query.column(i + 1)));
        } else if (m_reads[i] == Read::AsDouble &&
                   sqlite3_column_type(statement, i + 1) == SQLITE_TEXT) {
            // A Double column can hold text, and that text is kept as text instead of being read
            // as a number.
            store.setFromStatement(slot, c, statement, i + 1, false); // text stays text
        } else {
            // The last flag asks for a double only in Double columns; other columns keep SQLite's
            // own type.
            store.setFromStatement(slot, c, statement, i + 1, m_reads[i] == Read::AsDouble);
        }
    }
    // The key column is not in m_stored, so its cell is set from the row key read above.
    if (m_key >= 0)
        store.setInteger(slot, m_key, rowid);
    return rowid;
}

QVariant TableColumns::storedValue(int column, const QVariant& raw) const
{
    // An invalid variant stands for an empty cell and is returned unchanged.
    if (!raw.isValid())
        return raw;
    switch (m_columns[column].type) {
    case ColumnType::Double:
        // Text in a Double column is kept as text, matching readRow.
        return raw.typeId() == QMetaType::QString ? raw : QVariant(raw.toDouble());
    case ColumnType::Boolean:
        return QVariant(raw.toBool());
    default:
        return raw;
    }
}

QVariant TableColumns::coerce(int column, const QVariant& value, bool cutTexts) const
{
    const ColumnDef& def = m_columns[column];
    // Null and invalid values, and the empty string just below, all become the invalid variant
    // whatever the column's type.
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
            // This fast path needs no conversion. At two bytes per character, 5 characters fit a
            // width of 10 even when widths count GBK bytes; when widths count characters, 10
            // characters fit. Any other text may still fit and is measured or cut below.
            if (size * 2 <= def.width || (!m_countsBytes && size <= def.width))
                return value;
        }
        // Non-string values are turned into text here. With cutTexts false the text is kept whole
        // even past the width.
        const QString text = value.toString();
        if (!cutTexts)
            return text;
        // With byte widths the text is cut by its GBK byte count; otherwise it is cut by character
        // count.
        if (m_countsBytes)
            return truncateToGbkBytes(text, def.width);
        return text.size() > def.width ? text.left(def.width) : text;
    }
    case ColumnType::Memo:
        return value.toString();
    case ColumnType::Double: {
        if (value.typeId() == QMetaType::Double)
            return value;
        // Text is trimmed first, so " 2.5 " converts; text that does not parse throws.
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
        // 64-bit integers and doubles are read straight from the variant. Anything else is parsed,
        // text after trimming.
        if (value.typeId() == QMetaType::LongLong)
            d = double(*static_cast<const qint64*>(value.constData()));
        else if (value.typeId() == QMetaType::Double)
            d = *static_cast<const double*>(value.constData());
        else
            d = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        // The ranges are: Word 0 to 65535, SmallInt -32768 to 32767, and the 32-bit signed range
        // for Integer and AutoIncrement.
        const double low = def.type == ColumnType::Word
                               ? 0
                               : (def.type == ColumnType::SmallInt ? -32768 : -2147483648.0);
        const double high = def.type == ColumnType::Word
                                ? 65535
                                : (def.type == ColumnType::SmallInt ? 32767 : 2147483647.0);
        // A value that is out of range or not a number throws. A value in range is rounded to
        // nearest with halves away from zero, so "2.5" in a SmallInt becomes 3 while "40000"
        // throws.
        if (!ok || d < low || d > high)
            throw failure();
        return qint64(std::llround(d));
    }
    // Computed columns take the value unchanged.
    case ColumnType::Computed:
        break;
    }
    return value;
}

// The usual case is that every cell fits already: passes write values of the
// columns' own types.
std::optional<CellChanges> TableColumns::storedCells(const CellChanges& cells,
                                                     bool wholeTexts) const
{
    // A cell fits when its column can be written and coercing the cell changes nothing by
    // ChangeRecorder's comparison.
    const auto fits = [&](int index) {
        const int c = cells.column(index);
        if (!isWritable(c))
            return false;
        const QVariant value = cells.value(index);
        return !ChangeRecorder::differs(value, coerce(c, value, !wholeTexts));
    };
    int index = 0;
    // The scan stops at the first cell that does not fit. When none is found, the caller can write
    // the given cells as they are.
    while (index < cells.size() && fits(index))
        ++index;
    if (index == cells.size())
        return std::nullopt;
    // Otherwise every row is rebuilt: cells of unwritable columns are dropped and the rest are
    // coerced, so coerce's Failure can leave here as well.
    CellChanges stored;
    for (int r = 0; r < cells.rowCount(); ++r) {
        stored.beginRow(cells.rowid(r));
        for (int i = cells.first(r); i < cells.end(r); ++i) {
            const int c = cells.column(i);
            if (isWritable(c))
                stored.add(c, coerce(c, cells.value(i), !wholeTexts));
        }
    }
    return stored;
}

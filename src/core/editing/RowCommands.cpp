/*
 * Builds the detail-row edit commands. Each function fills one ChangeSet and applies it through
 * Table::applyChanges. It then hands the returned inverse change set and a label to stepOf, which
 * wraps them as a RowChangeCommand, or yields nullptr when the inverse is empty.
 */
#include "core/editing/RowCommands.h"

#include "core/storage/Columns.h"
#include "core/storage/History.h"
#include "core/storage/Table.h"

#include <memory>

namespace RowCommands {

namespace {

std::unique_ptr<RowChangeCommand> stepOf(const QString& text, Table& table, ChangeSet inverse)
{
    if (inverse.isEmpty())
        return nullptr;
    return std::make_unique<RowChangeCommand>(text, table, std::move(inverse));
}

} // namespace

QString countText(const QString& verb, int rows)
{
    return verb + QLatin1Char(' ') + QString::number(rows) + QStringLiteral(" 条记录");
}

std::unique_ptr<RowChangeCommand> deleteRows(Table& table, const QList<qint64>& rowids,
                                             const QString& verb)
{
    ChangeSet changes;
    changes.deletes = rowids;
    ChangeSet inverse = table.applyChanges(changes);
    // The inverse re-inserts the removed rows, so the label counts the rows it restores rather
    // than the keys passed in.
    const int deleted = inverse.insertCount();
    return stepOf(countText(verb, deleted), table, std::move(inverse));
}

std::unique_ptr<RowChangeCommand> deleteView(Table& table)
{
    QList<qint64> rowids;
    rowids.reserve(table.viewSize());
    for (int i = 0; i < table.viewSize(); ++i) {
        // View rows whose key is 0 are left out of the deletion.
        if (const qint64 rowid = table.viewRow(i).rowid)
            rowids.append(rowid);
    }
    return deleteRows(table, rowids);
}

std::unique_ptr<RowChangeCommand> appendRows(Table& table, const QList<QList<QVariant>>& rows,
                                             const QString& text)
{
    ChangeSet changes;
    changes.inserts.reserve(rows.size());
    // Each insert carries key 0 with its values. The default label counts the rows passed in, e.g.
    // two rows give "增加 2 条记录".
    for (const QList<QVariant>& values : rows)
        changes.inserts.append({0, values});
    ChangeSet inverse = table.applyChanges(changes);
    return stepOf(text.isEmpty() ? countText(QStringLiteral("增加"), int(rows.size())) : text,
                  table, std::move(inverse));
}

std::unique_ptr<RowChangeCommand> setColumn(Table& table, const QList<qint64>& rowids, int column,
                                            const QVariant& value, const QString& text)
{
    ChangeSet changes; // typed cells: one column of many rows
    // Room is reserved for one row entry and one cell per key, since each row gets just this one
    // column.
    changes.cells.reserve(size_t(rowids.size()), size_t(rowids.size()));
    for (qint64 rowid : rowids) {
        changes.cells.beginRow(rowid);
        changes.cells.add(column, value);
    }
    return stepOf(text, table, table.applyChanges(changes));
}

std::unique_ptr<RowChangeCommand> setColour(Table& table, const QList<qint64>& rowids, int code)
{
    // Code 0 becomes a null QVariant, so the colour column is emptied rather than set to 0.
    return setColumn(table, rowids, table.field(DetailColumn::Color),
                     code ? QVariant(code) : QVariant(), QStringLiteral("设置颜色"));
}

} // namespace RowCommands

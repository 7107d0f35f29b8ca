#pragma once

#include "core/storage/EditCommand.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <memory>

class History;
class Table;

// The detail-row commands, each applied through one change set and returned
// as the step that undoes it (nullptr when nothing changed).
namespace RowCommands {

// "删除 N 条记录": the rows with these keys.
std::unique_ptr<RowChangeCommand> deleteRows(Table& table, const QList<qint64>& rowids,
                                             const QString& verb = QStringLiteral("删除"));
// Every row of the table's current view.
std::unique_ptr<RowChangeCommand> deleteView(Table& table);
// "增加 N 条记录": rows of values in column order, after all rows in input order.
std::unique_ptr<RowChangeCommand> appendRows(Table& table, const QList<QList<QVariant>>& rows,
                                             const QString& text = QString());
// Stores `value` in one column of the rows with these keys.
std::unique_ptr<RowChangeCommand> setColumn(Table& table, const QList<qint64>& rowids, int column,
                                            const QVariant& value, const QString& text);
// "颜色": the colour code 11–17 of the rows, or none for 0.
std::unique_ptr<RowChangeCommand> setColour(Table& table, const QList<qint64>& rowids, int code);

QString countText(const QString& verb, int rows); // "删除 3 条记录"

} // namespace RowCommands

#pragma once

#include <QCollatorSortKey>
#include <QString>

// How texts compare in every sort order of the program (detail, summary and
// distribution tables, pick lists): by pinyin through the zh_CN collation,
// letters without regard to case, digit runs by their value. Sorting many
// texts compares sort keys made once per text.
namespace TextCollation {

int compare(const QString& a, const QString& b);
QCollatorSortKey sortKey(const QString& text);
// Sorts in place, equal texts in their given order.
void sort(QStringList& texts);
// Whether a table's sort orders compare texts so: the detail, summary and
// distribution tables. The others (categories, match items, options) keep
// comparing texts as stored.
bool ordersTable(const QString& tableName);

} // namespace TextCollation

#pragma once

#include <QList>
#include <QStringList>

// Rows of cells as spreadsheets exchange them on the clipboard: tab-separated
// text, a cell holding a tab, a line break or a quote in double quotes with
// its quotes doubled, and an HTML table.
namespace TabularText {

using Rows = QList<QStringList>;

// Lines end with "\n", "\r\n" or "\r"; the line end after the last row makes
// no row of its own. A line break inside a quoted cell is kept as "\n".
Rows parse(const QString& text);
// One line per row, each ending with "\n".
QString toTsv(const Rows& rows);
// A table whose first row holds the headings (th), the others the cells (td).
QString toHtml(const Rows& rows);

} // namespace TabularText

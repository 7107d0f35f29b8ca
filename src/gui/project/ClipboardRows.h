#pragma once

#include "core/excel/TabularText.h"

#include <QList>

class DetailGrid;
class QMimeData;

// Copied rows on the system clipboard: as spreadsheets take them (the grid's
// shown columns under their captions, values as shown, in tab-separated text
// and an HTML table) and with a mark of the running program, so that a paste
// knows the rows are in its row clipboard.
namespace ClipboardRows {

// A heading line, then one line per row, in the order of `rowids`.
TabularText::Rows shownCells(const DetailGrid& grid, const QList<qint64>& rowids);
QMimeData* mimeData(const TabularText::Rows& cells);
// Whether this running program put the data there: its row clipboard holds
// the rows of the latest copy (none after a copy without rows).
bool holdsOwnRows(const QMimeData* data);

} // namespace ClipboardRows

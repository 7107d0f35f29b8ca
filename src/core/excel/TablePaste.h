#pragma once

#include "core/excel/ExcelImport.h"
#include "core/excel/TabularText.h"

#include <QList>
#include <optional>

class Document;

// How the columns of rows pasted from a spreadsheet become detail fields: a
// role per pasted column, as the import's column roles, and whether the first
// line holds headings rather than a row.
struct PasteMapping
{
    QList<ColumnRole> roles;
    bool headingLine = false;
};

namespace TablePaste {

// At most this many pasted columns can have a role (the import reads
// columns B to K of the sheet it builds).
constexpr int kMaxMappedColumns = kImportColumns - 1;

// The role a heading names: the grid's caption of a field the import fills
// (名称, 规格, 数量表达式, 单位) or the import's own word for it.
ColumnRole roleOfHeading(const QString& heading);
// The mapping when the first line heads the columns with those captions and
// names a name and a quantity column; nothing otherwise.
std::optional<PasteMapping> mappingFromHeadings(const TabularText::Rows& rows);
// A first guess for columns that are not ours: the roles the headings name,
// and the first line taken for headings when it names one, or when its cells
// are all words above a line with numbers.
PasteMapping suggestedMapping(const TabularText::Rows& rows);
// What makes pasted rows of one kind: their width and, when the first line
// heads them, its texts; the mapping last used is remembered under it.
QString layoutOf(const TabularText::Rows& rows);
// A name and a quantity column, and no more mapped columns than can be read.
bool isComplete(const PasteMapping& mapping);

// Appends a detail row for every pasted row that yields a name and a
// quantity, by the import's rules (names joined, sizes joined with "*", a
// quantity that does not evaluate becomes "0" with colour 16), as one step
// "粘贴 N 条记录"; live results follow. Returns the rows added.
int pasteRows(Document& document, const TabularText::Rows& rows, const PasteMapping& mapping);

QString pasteFailedMessage();

} // namespace TablePaste

#pragma once

#include "core/excel/BiffRecordType.h"
#include "core/excel/SheetWriter.h"

#include <QList>
#include <QString>

class BiffRecordWriter;

// Records of the sheet layout that only the writers use.
namespace BiffRecordType {
constexpr quint16 ExternSheet = 0x0017;
constexpr quint16 Name = 0x0018;
constexpr quint16 Pane = 0x0041;
constexpr quint16 ColInfo = 0x007D;
constexpr quint16 SupBook = 0x01AE;
} // namespace BiffRecordType

// The pieces of a BIFF8 workbook stream that both workbook writers put together.
namespace BiffWorkbookParts {

// Cell formats: the plain one (General, regular), then each number format regular and bold,
// then the title's.
constexpr quint16 PlainXf = 16;
quint16 cellXf(const CellFormat& format);

// Where a sheet's cells lie; firstRow < 0 for a sheet without cells.
struct Extent
{
    int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
    void include(int row, int column);
};

// What the globals say of one sheet.
struct SheetEntry
{
    QString name;
    int headingRow = -1; // printed atop every page; -1: none
};

void writeBof(BiffRecordWriter& out, quint16 kind);
// BOF to the cell formats and the shared string table's place: everything of the globals but
// the sheets' entries, which follow, and the shared strings.
void writeGlobalsHead(BiffRecordWriter& out);
// The sheets' entries; returns the stream positions of their offset fields, filled in later.
QList<qsizetype> writeSheetEntries(BiffRecordWriter& out, const QList<SheetEntry>& sheets);
// The names that print a sheet's heading row atop every page.
void writePrintTitles(BiffRecordWriter& out, const QList<SheetEntry>& sheets);

// A sheet's records before its cells and after them.
void writeSheetHead(BiffRecordWriter& out, const Extent& extent, const QList<int>& widthsInPixels);
void writeSheetTail(BiffRecordWriter& out, bool firstSheet, int frozenRows);

// Excel's rules for sheet names: at most 31 characters, none of : \ / ? * [ ]; an empty
// name becomes "Sheet" + its position from 1.
QString sheetName(const QString& name, int position);

} // namespace BiffWorkbookParts

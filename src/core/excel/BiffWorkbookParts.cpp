#include "core/excel/BiffWorkbookParts.h"

#include "core/excel/BiffRecordWriter.h"

#include <algorithm>
#include <cmath>

namespace BiffWorkbookParts {

namespace {

constexpr int StyleXfCount = 16;
constexpr int NumberFormatCount = CellFormat::MaxDecimals + 2; // General and 0 ... MaxDecimals
// Font records 0-3 are regular; the fourth font index is never used, so the bold font's
// record is the fifth and its index 5, the title's 6.
constexpr quint16 RegularFont = 0, BoldFont = 5, TitleFont = 6;
constexpr quint16 FirstCustomFormat = 164;

void writeU16Record(BiffRecordWriter& out, quint16 type, quint16 value)
{
    out.begin(type);
    out.u16(value);
    out.end();
}

void writeWindow1(BiffRecordWriter& out)
{
    out.begin(BiffRecordType::Window1);
    out.u16(0);      // left
    out.u16(0);      // top
    out.u16(0x4000); // width
    out.u16(0x2000); // height
    out.u16(0x0038); // scroll bars and sheet tabs shown
    out.u16(0);      // active sheet
    out.u16(0);      // first tab shown
    out.u16(1);      // selected sheets
    out.u16(600);    // width of the tab bar, per mille
    out.end();
}

void writeFont(BiffRecordWriter& out, quint16 points, bool bold)
{
    out.begin(BiffRecordType::Font);
    out.u16(points * 20);       // height in twips
    out.u16(bold ? 0x0001 : 0); // not italic, not struck out; bold as readers of BIFF5 see it
    out.u16(0x7FFF);            // automatic colour
    out.u16(bold ? 700 : 400);  // weight
    out.u16(0);                 // no super- or subscript
    out.u8(0);                  // not underlined
    out.u8(0);                  // family
    out.u8(134);                // character set GB2312
    out.u8(0);
    out.shortString(QStringLiteral("宋体"));
    out.end();
}

// The format record of a number of decimals; built-in ones ("0", "0.00") have none.
quint16 formatIndex(int decimals)
{
    if (decimals < 0)
        return 0;
    if (decimals == 0)
        return 1;
    if (decimals == 2)
        return 2;
    return quint16(FirstCustomFormat + (decimals == 1 ? 0 : decimals - 2));
}

void writeFormats(BiffRecordWriter& out)
{
    for (int decimals = 1; decimals <= CellFormat::MaxDecimals; ++decimals) {
        if (decimals == 2)
            continue;
        out.begin(BiffRecordType::Format);
        out.u16(formatIndex(decimals));
        out.string(QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
        out.end();
    }
}

void writeXf(BiffRecordWriter& out, bool style, quint16 font, quint16 format, quint8 used)
{
    out.begin(BiffRecordType::Xf);
    out.u16(font);
    out.u16(format);
    out.u16(style ? 0xFFF5 : 0x0001); // locked; style records have no parent
    out.u8(0x20);                     // aligned to the bottom
    out.u8(0);                        // no rotation
    out.u8(0);                        // no indent
    out.u8(used);                     // attributes this record sets (cells) or leaves (styles)
    out.u32(0);                       // no borders
    out.u32(0);
    out.u16(0x20C0); // automatic pattern colours
    out.end();
}

void writeXfs(BiffRecordWriter& out)
{
    for (int i = 0; i < StyleXfCount; ++i)
        writeXf(out, true, RegularFont, 0, i > 0 ? 0xF4 : 0);
    constexpr quint8 SetsFormatAndFont = 0x0C;
    for (const bool bold : {false, true}) {
        for (int decimals = -1; decimals <= CellFormat::MaxDecimals; ++decimals)
            writeXf(out, false, bold ? BoldFont : RegularFont, formatIndex(decimals),
                    bold || decimals >= 0 ? SetsFormatAndFont : 0);
    }
    writeXf(out, false, TitleFont, 0, SetsFormatAndFont);
}

void writeNormalStyle(BiffRecordWriter& out)
{
    out.begin(BiffRecordType::Style);
    out.u16(0x8000); // built-in style on format record 0
    out.u8(0);       // Normal
    out.u8(0xFF);
    out.end();
}

void writeDimensions(BiffRecordWriter& out, const Extent& extent)
{
    const bool empty = extent.firstRow < 0;
    out.begin(BiffRecordType::Dimensions);
    out.u32(empty ? 0 : extent.firstRow);
    out.u32(empty ? 0 : extent.lastRow + 1);
    out.u16(empty ? 0 : extent.firstColumn);
    out.u16(empty ? 0 : extent.lastColumn + 1);
    out.u16(0);
    out.end();
}

// A column's width in 1/256 of the digit "0" of the standard font (7 pixels), past the
// 5 pixels of margin.
void writeColumnWidths(BiffRecordWriter& out, const QList<int>& pixels)
{
    for (int c = 0; c < pixels.size(); ++c) {
        if (pixels[c] <= 0)
            continue;
        const double characters = std::max(0.0, (pixels[c] - 5) / 7.0);
        out.begin(BiffRecordType::ColInfo);
        out.u16(quint16(c));
        out.u16(quint16(c));
        out.u16(quint16(std::min(255.0, characters) * 256));
        out.u16(15); // the default cell format of a column
        out.u16(0);
        out.u16(0);
        out.end();
    }
}

} // namespace

quint16 cellXf(const CellFormat& format)
{
    if (format.title)
        return quint16(StyleXfCount + 2 * NumberFormatCount);
    const int decimals = std::clamp(format.decimals, -1, int(CellFormat::MaxDecimals));
    return quint16(StyleXfCount + (format.bold ? NumberFormatCount : 0) + decimals + 1);
}

void Extent::include(int row, int column)
{
    if (firstRow < 0) {
        firstRow = lastRow = row;
        firstColumn = lastColumn = column;
        return;
    }
    firstRow = std::min(firstRow, row);
    lastRow = std::max(lastRow, row);
    firstColumn = std::min(firstColumn, column);
    lastColumn = std::max(lastColumn, column);
}

void writeBof(BiffRecordWriter& out, quint16 kind)
{
    out.begin(BiffRecordType::Bof);
    out.u16(BiffBof::Biff8);
    out.u16(kind);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0);      // file history
    out.u32(0x06);   // lowest version that can read the file: Excel 97
    out.end();
}

void writeGlobalsHead(BiffRecordWriter& out)
{
    writeBof(out, BiffBof::Globals);
    writeU16Record(out, BiffRecordType::CodePage, 1200); // UTF-16
    writeWindow1(out);
    writeU16Record(out, BiffRecordType::DateMode, 0);
    for (int i = 0; i < 4; ++i)
        writeFont(out, 10, false);
    writeFont(out, 10, true);
    writeFont(out, 14, true);
    writeFormats(out);
    writeXfs(out);
    writeNormalStyle(out);
}

QList<qsizetype> writeSheetEntries(BiffRecordWriter& out, const QList<SheetEntry>& sheets)
{
    QList<qsizetype> offsetFields;
    for (const SheetEntry& sheet : sheets) {
        out.begin(BiffRecordType::BoundSheet);
        offsetFields.append(out.position());
        out.u32(0); // stream offset of the sheet's BOF
        out.u8(0);  // visible
        out.u8(0);  // worksheet
        out.shortString(sheet.name);
        out.end();
    }
    return offsetFields;
}

// A built-in name "Print_Titles" per sheet, whose formula is the sheet's heading row across
// all columns; it reaches the sheet through the workbook's own reference table.
void writePrintTitles(BiffRecordWriter& out, const QList<SheetEntry>& sheets)
{
    QList<int> titled;
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets[i].headingRow >= 0)
            titled.append(i);
    }
    if (titled.isEmpty())
        return;
    out.begin(BiffRecordType::SupBook);
    out.u16(quint16(sheets.size()));
    out.u16(0x0401); // this workbook
    out.end();
    out.begin(BiffRecordType::ExternSheet);
    out.u16(quint16(titled.size()));
    for (const int sheet : titled) {
        out.u16(0); // the reference table above
        out.u16(quint16(sheet));
        out.u16(quint16(sheet));
    }
    out.end();
    constexpr quint8 PrintTitles = 0x07;
    constexpr quint8 Area3d = 0x3B;
    constexpr quint16 FormulaSize = 11;
    for (int reference = 0; reference < titled.size(); ++reference) {
        const int sheet = titled[reference];
        const auto row = quint16(sheets[sheet].headingRow);
        out.begin(BiffRecordType::Name);
        out.u16(0x0020); // built-in
        out.u8(0);       // no shortcut
        out.u8(1);       // name length
        out.u16(FormulaSize);
        out.u16(0);
        out.u16(quint16(sheet + 1)); // local to the sheet
        out.u32(0);                  // no menu, description, help or status texts
        out.u8(0);                   // the name's characters are one byte each
        out.u8(PrintTitles);
        out.u8(Area3d);
        out.u16(quint16(reference));
        out.u16(row);
        out.u16(row);
        out.u16(0);
        out.u16(0x00FF);
        out.end();
    }
}

void writeSheetHead(BiffRecordWriter& out, const Extent& extent, const QList<int>& widthsInPixels)
{
    writeBof(out, BiffBof::Worksheet);
    writeColumnWidths(out, widthsInPixels);
    writeDimensions(out, extent);
}

void writeSheetTail(BiffRecordWriter& out, bool firstSheet, int frozenRows)
{
    const bool frozen = frozenRows > 0;
    out.begin(BiffRecordType::Window2);
    // Grid lines, headings, zeros, outline symbols; the first sheet selected and shown;
    // rows frozen above the pane.
    out.u16(quint16((firstSheet ? 0x06B6 : 0x00B6) | (frozen ? 0x0108 : 0)));
    out.u16(0);    // top row
    out.u16(0);    // left column
    out.u16(0x40); // automatic grid line colour
    for (int i = 0; i < 5; ++i)
        out.u16(0);
    out.end();
    if (!frozen)
        return;
    out.begin(BiffRecordType::Pane);
    out.u16(0);                   // no columns frozen
    out.u16(quint16(frozenRows)); // rows frozen
    out.u16(quint16(frozenRows)); // first row below them
    out.u16(0);                   // first column
    out.u8(2);                    // the lower pane is active
    out.u8(0);
    out.end();
}

QString sheetName(const QString& name, int position)
{
    constexpr int MaxSheetNameLength = 31;
    QString cleaned = leftWhole(name, MaxSheetNameLength);
    for (QChar& c : cleaned) {
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char('_');
    }
    return cleaned.isEmpty() ? QStringLiteral("Sheet%1").arg(position + 1) : cleaned;
}

} // namespace BiffWorkbookParts

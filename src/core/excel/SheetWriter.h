#pragma once

#include <QString>

// How a cell is shown: its number format and its weight.
struct CellFormat
{
    static constexpr int General = -1;
    static constexpr int MaxDecimals = 6;

    int decimals = General; // a number's fixed decimals ("0.00" for 2), or General
    bool bold = false;
    bool title = false; // the sheet's title line: bold and larger

    bool operator==(const CellFormat&) const = default;
};

// Where an exported table goes: the cells of worksheets by row and column, both 0-based.
class SheetWriter
{
public:
    virtual ~SheetWriter() = default;

    virtual int sheetCount() const = 0;
    virtual void insertSheet(int position, const QString& name) = 0;
    // False for a place the writer cannot hold.
    virtual bool setText(int sheet, int row, int column, const QString& text) = 0;
    virtual bool setNumber(int sheet, int row, int column, double value) = 0;

    // A cell with its format; a writer without formatting writes the plain cell.
    virtual bool writeText(int sheet, int row, int column, const QString& text,
                           const CellFormat& format)
    {
        (void)format;
        return setText(sheet, row, column, text);
    }
    virtual bool writeNumber(int sheet, int row, int column, double value, const CellFormat& format)
    {
        (void)format;
        return setNumber(sheet, row, column, value);
    }

    // Layout that a writer without formatting ignores: the row of a sheet's column headings,
    // kept in view while scrolling and printed atop every page; a column's width in pixels of
    // the grid the table was shown in. Both may come before or after the sheet's cells.
    virtual void setHeadingRow(int sheet, int row)
    {
        (void)sheet;
        (void)row;
    }
    virtual void setColumnWidth(int sheet, int column, int pixels)
    {
        (void)sheet;
        (void)column;
        (void)pixels;
    }
};

// The first `length` code units of `text`, one fewer where the cut would
// split a character written as a surrogate pair: a spreadsheet's limits
// (32,767 in a cell, 31 in a sheet name) never leave half a character.
inline QString leftWhole(const QString& text, qsizetype length)
{
    if (text.size() > length && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

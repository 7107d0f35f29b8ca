#pragma once

#include <QString>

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

    // Layout that a writer without formatting ignores: the first row of a sheet as its
    // heading (bold and kept in view while scrolling), and a column's width in pixels of the
    // grid the table was shown in. Both come before the sheet's cells.
    virtual void setHeadingRow(int sheet) { (void)sheet; }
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

#pragma once

#include "core/excel/Workbook.h"
#include "core/excel/WorkbookCell.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(CellKind kind, std::ostream* os)
{
    static const char* const names[] = {"Empty", "Text", "Number", "Boolean", "Error"};
    *os << names[int(kind)];
}

// Workbooks for the tests, written by independent programs (see fixtures/excel/workbooks.py).
namespace ExcelFixtures {

// Path of a generated workbook or raw stream, for example "xlwt_kinds.xls" or "small.biff".
// The generator runs once per test program, into a temporary folder.
QString path(const QString& name);
QByteArray bytes(const QString& name);

// Stores a stream under the given name in a new compound file, written by libgsf.
QByteArray compoundFile(const QByteArray& stream, const char* streamName = "Workbook");

// The workbook's cells as python3-xlrd reads them: one object per sheet with "name" and
// "cells", each cell [row, column, "text"|"number"|"boolean"|"error", value].
QJsonArray readWithXlrd(const QString& workbookPath);
// The same for an .xlsx as python3-openpyxl reads it with the cached formula results; dates
// as their serial numbers.
QJsonArray readWithOpenpyxl(const QString& workbookPath);
// The first sheet's layout as python3-openpyxl reads it: "bold" (first row), "freeze",
// "widths" (by column letter), "cells" ([type, value] of the first three rows), "rows".
QJsonObject layoutWithOpenpyxl(const QString& workbookPath);
// A workbook's non-empty cells in the form of readWithXlrd.
QJsonArray cellsOf(const Workbook& book);
// Each cell of a sheet's "cells" as compact JSON text, for comparisons that name the cell.
std::vector<std::string> cellTexts(const QJsonArray& cells);

} // namespace ExcelFixtures

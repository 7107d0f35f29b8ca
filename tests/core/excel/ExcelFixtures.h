#pragma once

#include "core/excel/WorkbookCell.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <ostream>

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

} // namespace ExcelFixtures

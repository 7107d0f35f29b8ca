#pragma once

#include "core/excel/ExcelExport.h"

#include <QList>
#include <QString>

class Table;

// The two kinds of workbook an export writes.
enum class ExportFormat
{
    Xlsx, // Office Open XML, the default
    Xls,  // Excel 97-2003, for a name ending in ".xls"
};

ExportFormat exportFormatFor(const QString& path);

// Writes the table's columns into a new workbook file of the kind its name asks for,
// replacing the file. widths: the pixel width of each export column in the grid shown;
// without them each column is as wide as its heading needs. Returns the error text, empty
// when the file is written. headings: those of the columns, by default their labels.
QString writeExportFile(Table& table, const QList<int>& columns, const QList<int>& widths,
                        const QString& path, ExportStyle style, const QStringList& headings = {});

// The filter of the save dialog that offers both kinds, .xlsx first.
QString exportFileFilter();

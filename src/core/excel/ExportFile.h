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
// The name with ".xlsx" in place of its ".xls".
QString xlsxPathFor(const QString& path);

// Why the table does not fit into a sheet of the format; empty when it does. An export
// refuses such a table before it writes anything, rather than cut it.
QString exportLimitText(const Table& table, ExportFormat format, const ExportOptions& options);

// Writes the table's columns into a new workbook file of the kind its name asks for,
// replacing the file. Returns the error text, empty when the file is written.
QString writeExportFile(Table& table, const QList<int>& columns, const QString& path,
                        const ExportOptions& options);
// The plain table. widths: the pixel width of each export column in the grid shown; without
// them each column is as wide as its heading needs. headings: those of the columns, by
// default their labels.
QString writeExportFile(Table& table, const QList<int>& columns, const QList<int>& widths,
                        const QString& path, ExportStyle style, const QStringList& headings = {});

// The filter of the save dialog that offers both kinds, .xlsx first.
QString exportFileFilter();

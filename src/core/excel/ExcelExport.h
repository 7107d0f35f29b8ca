#pragma once

#include <QList>
#include <QString>

class Table;
class SheetWriter;

// How the cells of an exported table are written.
enum class ExportStyle
{
    // As Excel takes typed-in texts: numbers become number cells, codes stay
    // text. For the workbook opened in the desktop's spreadsheet program.
    AsTyped,
    // Every cell a text cell, codes with a leading apostrophe ("Output.xls").
    AllText,
};

// Writes the table's rows in their current order and filter into sheet 0 of
// the writer: the headings (by default the labels of the given columns) in the
// first row, then one row per table row. The table returns to its current row.
void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer, ExportStyle style,
                 const QStringList& headings = {});

// The export columns when no grid says otherwise: every column with a label.
QList<int> labelledColumns(const Table& table);

// Fallback of the export: writes into an existing "Output.xls" of the program folder.
QString outputWorkbookPath(const QString& exeFolder);
QString excelUnavailableText(const QString& exeFolder);
QString outputWorkbookMissingText();

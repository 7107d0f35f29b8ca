#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Project;
class Table;
class SheetWriter;

// How the cells of an exported table are written.
enum class ExportStyle
{
    // Each column as what it holds: texts (names, sizes, expressions, codes, units) as text
    // cells, numbers as number cells with their decimals.
    AsTyped,
    // Every cell a text cell, codes with a leading apostrophe ("Output.xls").
    AllText,
};

// What stands around an estimator's table: a title line, the project and the date above
// the headings, a total line below the rows where the printed report has one.
struct ExportForm
{
    QString title;
    QString projectName;
    QDate date;
    // A "合计" line of the quantity columns (the detail).
    bool totalLine = false;
    // Summary and distribution lines: every line with its unit, written as the screen shows
    // it; total lines bold as printed.
    bool reportLines = false;
};

struct ExportOptions
{
    ExportStyle style = ExportStyle::AsTyped;
    // Headings of the columns, by default their labels.
    QStringList headings;
    // Without a form: each column's pixel width in the grid shown, else as wide as its
    // heading. With a form the columns fit their contents.
    QList<int> widths;
    // None: the plain table, headings in the first row, for programs that read it further.
    std::optional<ExportForm> form;
    // Summary lines of detail rows hold the rows' own quantities ("只分名称、规格汇总"),
    // shown as they are rather than as areas of two decimals.
    bool rowQuantityLines = false;
};

// The form and line rules of a project's table as an estimator hands it on.
ExportForm exportFormOf(const Project& project, const Table& table,
                        const QDate& date = QDate::currentDate());
// The options of an export of one of the project's tables, as a form unless `plain`.
ExportOptions exportOptionsOf(const Project& project, const Table& table, bool plain,
                              const QDate& date = QDate::currentDate());

// Writes the table's rows in their current order and filter into sheet 0 of the writer:
// (with a form: the title, project and date lines,) the headings, one row per table row
// (, the total line). The table returns to its current row.
void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer,
                 const ExportOptions& options);
// The plain table.
void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer, ExportStyle style,
                 const QStringList& headings = {});

// The worksheet rows an export of the table takes.
int exportRowCount(const Table& table, const ExportOptions& options);

// The unit symbols as the screen shows them: kilograms as "kg".
QString shownUnits(QString text);

// The export columns when no grid says otherwise: every column with a label.
QList<int> labelledColumns(const Table& table);

// Fallback of the export: writes into an existing "Output.xls" of the program folder.
QString outputWorkbookPath(const QString& exeFolder);
QString excelUnavailableText(const QString& exeFolder);
QString outputWorkbookMissingText();

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Document;
class Workbook;

// What a sheet column contributes to the detail row being built: the entry
// number of the column's drop-down list in the import dialog.
enum class ColumnRole
{
    None = 0,
    Name = 1,
    Size = 2,
    Quantity = 3,
    Unit = 4,
    Location = 5,
    System = 6,
    Remark = 7,
};

// Roles of the sheet columns A … K.
constexpr int kImportColumns = 11;
using ColumnRoles = std::array<ColumnRole, kImportColumns>;

// The captions of the roles, by entry number: "<请指定>", "名称", "规格", ...
QStringList columnRoleCaptions();

// The role of a command-line keyword: "name", "spec", "qty", "unit", "location",
// "system" or "remark"; nothing for another word.
std::optional<ColumnRole> columnRoleNamed(const QString& keyword);

// 导入 is possible with a name, a size and a quantity column and a
// sheet that reaches at least its fourth row.
bool canImport(const ColumnRoles& roles, int lastUsedRow);

// The 0-based row of a sheet's column headings, or -1: among its first rows, the first
// row of two or more texts, and no numbers, that stands over a column of numbers (the
// quantities or sizes).
int headingRow(const Workbook& workbook, int sheet);

// The roles the headings in the given row name ("名称", "规格", "数量", "单位", "所在位置",
// "所在系统", "备注" and their usual variants); None for the other columns. Only the first
// quantity column is taken.
ColumnRoles rolesFromHeadings(const Workbook& workbook, int sheet, int row);

// What makes a sheet recognisable as one of a kind of bill, for remembering
// how its columns were mapped: its heading texts A … K, or empty without a
// heading row.
QString sheetLayout(const Workbook& workbook, int sheet, int headingRow);

// What an import did with the rows of the sheet. Row numbers are the sheet's own (1-based).
struct ImportReport
{
    int added = 0;
    QList<int> headingRows; // skipped as the user asked
    int emptyRows = 0;      // nothing in the mapped columns
    QList<int> withoutName;
    QList<int> withoutQuantity;
    QList<int> formulaWithoutValue; // a mapped cell holds a formula never computed

    int skipped() const;
    // "导入 N 行，跳过 M 行" and a line for each reason with its rows.
    QString message() const;
};

// Appends a detail row for every sheet row from firstRow on that yields a
// name and a quantity, in one transaction, as one undoable step "导入 N 条记录".
// Rows before firstRow (the headings) are skipped. Throws
// Failure("导入过程中出现错误，请重新编辑后再导入！") when it cannot go on; the
// rows posted before stay, and undo takes them back.
ImportReport importSheet(Document& document, const Workbook& workbook, int sheet,
                         const ColumnRoles& roles, int firstRow = 0);

QString importFailedMessage();

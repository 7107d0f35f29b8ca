#pragma once

#include <QString>
#include <array>

class Document;
class Project;
class Workbook;

// What a sheet column contributes to the detail row being built: the entry
// number of the column's drop-down list in the import dialog.
enum class ColumnRole
{
    None = 0,
    Name = 1,
    Size = 2,
    Quantity = 3,
    Unit = 4
};

// Roles of the sheet columns A … K.
constexpr int kImportColumns = 11;
using ColumnRoles = std::array<ColumnRole, kImportColumns>;

// 导入 is possible with a name, a size and a quantity column and a
// sheet that reaches at least its fourth row.
bool canImport(const ColumnRoles& roles, int lastUsedRow);

// Appends a detail row for every sheet row that yields a name and a quantity,
// in one transaction, as one undoable step "导入 N 条记录". Throws
// Failure("导入过程中出现错误，请重新编辑后再导入！") when it cannot go on; the
// rows posted before stay, and undo takes them back. Returns the rows added.
int importSheet(Document& document, const Workbook& workbook, int sheet, const ColumnRoles& roles);

QString importFailedMessage();

#pragma once

#include "core/excel/WorkbookCell.h"

#include <QString>

// The plain texts of cell values that the import takes over into a project.
namespace CellText {

// Rounded to 15 significant digits, trailing zeros dropped; fixed notation from 0.00001 up
// to 15 digits before the point, else scientific: 1000, 0.5, 1E20, 1E-6.
QString number(double value);
// "TRUE" or "FALSE".
QString boolean(bool value);
// The text a spreadsheet shows for an error code, for example "#DIV/0!".
QString error(quint8 code);
// The cell's value (for a formula its stored result) as plain text; empty for an empty cell.
QString plain(const WorkbookCell& cell);

} // namespace CellText

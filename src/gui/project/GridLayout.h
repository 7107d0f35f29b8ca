#pragma once

#include <QString>

class QTableView;
class TableModel;

// The shown columns of a grid and their widths as one line of text, kept with
// the project: "Mc:180;Gg:150;..." by field name, in column order. Columns
// the text does not name are hidden; names the model lacks are ignored.
namespace GridLayout {

QString describe(const QTableView& grid, const TableModel& model);
// False (and the grid as it was) for an empty or unreadable text.
bool apply(QTableView& grid, const TableModel& model, const QString& text);

} // namespace GridLayout

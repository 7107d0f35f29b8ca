#pragma once

#include "core/reports/ReportLayout.h"

class Document;
class Project;
class QTableView;
class QWidget;

// The print preview of a project's report, from which the user prints: the
// report's table keeps its current row and its views rest while it is shown.
namespace ReportPreview {

// Shows the preview modally. `columns` are the distribution list's printed
// columns (its grid's); the other reports print their template's columns.
void show(QWidget* parent, Project& project, ReportKind kind, QList<ReportColumn> columns = {});

// The summary report's preview (normal or progress), ending with the
// thickness chart when the print settings ask for it.
void showSummary(QWidget* parent, Document& document);

// The shown columns of a grid over the distribution list, in their display
// order and with their widths, as the grid report prints them.
QList<ReportColumn> gridColumns(const QTableView& grid);

} // namespace ReportPreview

/*
 * Opens a modal print preview for one of the project's tables and renders its pages through
 * ReportRenderer on each paint request. While the preview is open the table's views are suspended,
 * and a wait cursor shows during layout and during each rendering. Afterwards the distribution
 * table returns to its first row and the others to their saved bookmark. showSummary adds the
 * chart as a trailing page. gridColumns turns a grid's visible columns into report columns in
 * display order.
 */
#include "gui/print/ReportPreview.h"

#include "charts/ChartFigure.h"
#include "core/calc/CategoryMatching.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/project/TableModel.h"
#include "print/ReportRenderer.h"

#include <QApplication>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

namespace {

// Every kind other than Detail and Distribution, Bill among them, reads the summary table.
Table& tableOf(Project& project, ReportKind kind)
{
    switch (kind) {
    case ReportKind::Detail:
        return project.detail();
    case ReportKind::Distribution:
        return project.distribution();
    default:
        return project.summary();
    }
}

void showPreview(QWidget* parent, Project& project, ReportKind kind, QList<ReportColumn> columns,
                 ReportRenderer::TrailingPage trailing)
{
    Table& table = tableOf(project, kind);
    // Taken before anything moves the row, so the row can be restored once the preview closes. A
    // closed table gets NoBookmark.
    const Table::Bookmark current = table.isOpen() ? table.bookmark() : Table::NoBookmark;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        ViewSuspension suspension(table);
        ReportLayout layout = ReportLayout::forProject(kind, project, std::move(columns));
        // An empty trailing function adds no page after the report; any other adds exactly one.
        layout.setPagesAfter(trailing ? 1 : 0);
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true);
        printer.setDocName(layout.title());
        ReportRenderer renderer(layout, std::move(trailing));
        renderer.preparePage(printer);
        QPrintPreviewDialog preview(&printer, parent);
        preview.setObjectName(QStringLiteral("reportpreview"));
        preview.setWindowTitle(layout.title());
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&renderer](QPrinter* target) {
                             QApplication::setOverrideCursor(Qt::WaitCursor);
                             int from = target->fromPage();
                             int to = target->toPage();
                             // Printing all pages or a selection gives 0 to 0, so the renderer
                             // receives 1 to 0. A range of 2 to 4 passes through as 2 to 4.
                             if (target->printRange() != QPrinter::PageRange)
                                 from = to = 0;
                             renderer.render(*target, std::max(from, 1), to);
                             QApplication::restoreOverrideCursor();
                         });
        // Restored before exec, so the wait cursor covers only the setup and each later rendering,
        // not the time the user spends in the dialog.
        QApplication::restoreOverrideCursor();
        // Nine tenths of the parent's top-level window: a 1000 by 800 window gives 900 by 720.
        // Without a parent the preview is 900 by 700.
        preview.resize(parent ? parent->window()->size() * 9 / 10 : QSize(900, 700));
        preview.exec();
    }
    // The list returns to its first row; the other tables to the row they were on.
    if (table.isOpen() && kind == ReportKind::Distribution)
        table.first();
    else if (table.isOpen() && current != Table::NoBookmark)
        table.gotoBookmark(current);
}

} // namespace

void ReportPreview::show(QWidget* parent, Project& project, ReportKind kind,
                         QList<ReportColumn> columns)
{
    showPreview(parent, project, kind, std::move(columns), {});
}

void ReportPreview::showSummary(QWidget* parent, Document& document)
{
    Project& project = document.project();
    showPreview(
        parent, project, summaryReportKind(project), {},
        ChartFigure::summaryChartPage(project, ActiveCategoryCode(document.ductCategory())));
}

QList<ReportColumn> ReportPreview::gridColumns(const QTableView& grid)
{
    QList<ReportColumn> columns;
    // An empty list comes back when the grid's model is not a TableModel or has no table.
    auto* model = qobject_cast<TableModel*>(grid.model());
    if (!model || !model->table())
        return columns;
    const Table& table = *model->table();
    const QHeaderView* header = grid.horizontalHeader();
    // Walking visual positions keeps the order the user sees after moving columns; logicalIndex
    // maps each one back to the model.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const int field = model->fieldOf(logical);
        // Hidden sections and sections tied to no table field are left out.
        if (header->isSectionHidden(logical) || field < 0)
            continue;
        const QVariant sample = model->headerData(logical, Qt::Horizontal);
        // Double columns print right-aligned and every other type left-aligned; the width is the
        // section's pixel width in tenths of a millimetre.
        const bool number = table.column(field).type == ColumnType::Double;
        columns.append({sample.toString(), table.column(field).name,
                        ReportLayout::pixelsToTenthMillimetres(header->sectionSize(logical)),
                        number ? Qt::AlignRight : Qt::AlignLeft});
    }
    return columns;
}

/*
 * Builds clipboard data from the grid's rows. shownCells reads the captions and display texts of
 * the visible columns, and mimeData packs them as tab-separated text, HTML and a custom format
 * holding the process id. holdsOwnRows compares that mark with the running process's id, so data
 * copied by another process does not match.
 */
#include "gui/project/ClipboardRows.h"

#include "core/storage/Table.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/TableModel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMimeData>

namespace ClipboardRows {

namespace {

const QString kRowsFormat = QStringLiteral("application/x-veltrano-rows");

// Another running copy of the program has its own row clipboard.
QByteArray ownMark()
{
    // The mark is the process id written as decimal text.
    return QByteArray::number(QCoreApplication::applicationPid());
}

QList<int> shownColumns(const DetailGrid& grid)
{
    QList<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    // Walks visual positions, so columns dragged to a new place are copied in their shown order
    // and hidden ones are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            columns.append(logical);
    }
    return columns;
}

} // namespace

TabularText::Rows shownCells(const DetailGrid& grid, const QList<qint64>& rowids)
{
    TabularText::Rows cells;
    const TableModel* model = grid.tableModel();
    // Without a model or table, not even a heading line is produced.
    if (!model || !model->table())
        return cells;
    const QList<int> columns = shownColumns(grid);
    QStringList heading;
    for (int c : columns)
        heading.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    cells.append(heading);
    for (qint64 rowid : rowids) {
        const Row* row = model->table()->rowByRowid(rowid);
        // Rowids no longer in the table, or outside the current view, are skipped.
        if (!row || row->viewIndex < 0)
            continue;
        QStringList line;
        for (int c : columns)
            line.append(model->index(row->viewIndex, c).data(Qt::DisplayRole).toString());
        cells.append(line);
    }
    return cells;
}

QMimeData* mimeData(const TabularText::Rows& cells)
{
    // The returned object is newly allocated; whoever receives it must own it.
    auto* data = new QMimeData;
    data->setText(TabularText::toTsv(cells));
    data->setHtml(TabularText::toHtml(cells));
    data->setData(kRowsFormat, ownMark());
    return data;
}

bool holdsOwnRows(const QMimeData* data)
{
    return data && data->data(kRowsFormat) == ownMark();
}

} // namespace ClipboardRows

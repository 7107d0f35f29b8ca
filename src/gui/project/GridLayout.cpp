/*
 * Turns a grid's visible columns into a field:width text and back, walking the model's columns in
 * index order both ways. describe skips hidden columns, and apply hides every column the text does
 * not name.
 */
#include "gui/project/GridLayout.h"

#include "gui/project/TableModel.h"

#include <QHash>
#include <QStringList>
#include <QTableView>
#include <algorithm>

QString GridLayout::describe(const QTableView& grid, const TableModel& model)
{
    QStringList shown;
    for (int c = 0; c < model.columns().size(); ++c) {
        if (!grid.isColumnHidden(c))
            shown.append(model.columns()[c].field + QLatin1Char(':') +
                         QString::number(grid.columnWidth(c)));
    }
    return shown.join(QLatin1Char(';'));
}

bool GridLayout::apply(QTableView& grid, const TableModel& model, const QString& text)
{
    QHash<QString, int> widths;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Everything after the first colon is read as the width. "Mc:180;Gg:abc;Xx" keeps only Mc
        // at 180. Widths of 0 or less are dropped, and widths above 2000 are capped at 2000.
        const int width = entry.section(QLatin1Char(':'), 1).toInt(&ok);
        if (ok && width > 0)
            widths.insert(entry.section(QLatin1Char(':'), 0, 0), std::min(width, 2000));
    }
    // The grid is touched only when at least one entry could be read, so unusable text leaves
    // every column as it was.
    if (widths.isEmpty())
        return false;
    for (int c = 0; c < model.columns().size(); ++c) {
        const auto it = widths.constFind(model.columns()[c].field);
        // A field missing from the text is hidden, not left unchanged. So applying "Mc:180" shows
        // only the Mc column.
        grid.setColumnHidden(c, it == widths.constEnd());
        if (it != widths.constEnd())
            grid.setColumnWidth(c, *it);
    }
    return true;
}

#pragma once

#include <QList>
#include <QString>

// One column of a grid over a table object: the field it shows, its title,
// its initial width in pixels (0: the grid's default) and whether it shows.
struct GridColumn
{
    QString field;
    QString title;
    int width = 0;
    bool shown = true;
};

// The columns of the detail grid, in their order.
const QList<GridColumn>& detailColumns();

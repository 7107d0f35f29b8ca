#pragma once

#include <QList>
#include <QString>

class Table;

// A column as a table's grid shows it: its field and its caption.
struct GridCaption
{
    QString field;
    QString caption;
};

// The columns of a table's grid in their order, with their captions: every
// column of the detail grid (which columns show is the user's choice), the
// columns the summary grid shows, its progress columns only over the progress
// table (`gclhzbfs`), where `Sl` reads "当前量". Empty for a table without
// such a grid.
QList<GridCaption> gridColumns(const QString& tableName);

// The columns an export writes and their headings: the grid's columns in its
// order where the table has a grid, else every labelled column; each under
// its field's display label (the detail's `sl` reads "数量" where the grid
// says "工程量"), no heading twice.
struct ExportColumns
{
    QList<int> fields;
    QStringList headings;
};
ExportColumns exportColumns(const Table& table);

#pragma once

#include "core/storage/EditCommand.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Table;

// Finding and replacing text in the cells of a table's current view, as the
// grid shows them (numbers in their shortest decimal text).
namespace FindReplace {

struct Options
{
    QString text;
    bool matchCase = false;
    bool wholeCell = false; // the cell's whole text, not a part of it
};

// A cell by its row in the view and its field.
struct Cell
{
    int row = -1;
    int field = -1;
    bool operator==(const Cell&) const = default;
};

bool matches(const QString& cellText, const Options& options);
// The cell's text after replacing: the whole cell, or every occurrence.
QString replaced(const QString& cellText, const Options& options, const QString& replacement);
// The text of a cell; a computed value that fails reads as empty.
QString cellText(const Table& table, int row, int field);
// Whether replacing may write the field.
bool isReplaceable(const Table& table, int field);

// The next matching cell after `from`, row by row and in each row in the
// order of `fields`; with `backwards` the one before it. A row of -1 starts
// before the first row (after the last one backwards); a field not among
// `fields` starts at the beginning of its row (at its end backwards).
std::optional<Cell> find(const Table& table, const QList<int>& fields, Cell from,
                         const Options& options, bool backwards = false);

// "替换 1 处": the one cell, when it matches and may be written.
std::unique_ptr<RowChangeCommand> replaceCell(Table& table, Cell cell, const Options& options,
                                              const QString& replacement);

struct ReplaceAll
{
    std::unique_ptr<RowChangeCommand> step; // nullptr when no value changed
    int count = 0;                          // cells replaced
};
// "替换 N 处": every matching cell of the fields in the view, one step. A
// number field refuses a text that is no number and nothing changes.
ReplaceAll replaceAll(Table& table, const QList<int>& fields, const Options& options,
                      const QString& replacement);

} // namespace FindReplace

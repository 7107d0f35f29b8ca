#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Document;
class Progress;
class Project;
class Prompter;
class Table;

enum class DistributionGrouping
{
    Location, // `Wz`, "所在位置"
    System,   // `Xt`, "所在系统"
};

enum class DistributionResult
{
    Completed,
    Declined, // "否" to the question; nothing changed
    NoValues, // the detail table has no row
    Stopped,  // a value too long, a pass stopped or cancelled
    Failed,   // the list's structure could not be built, or an error was raised
    Busy,     // another long pass of the project is running; nothing was done
};

// The distinct grouping values of all detail rows (the filter aside) in the
// detail table's order: trimmed of blanks and control characters, compared without regard
// to letter case, each spelled as in the first row met; the empty value
// counts. `groupOfRow` receives the position in the result of each row, in
// the table's order.
QStringList CollectGroupingValues(const Table& detail, const QString& field,
                                  QList<int>* groupOfRow = nullptr);

// The value without leading and trailing blanks and control characters.
QString TrimBlanksAndControls(const QString& text);

// The column of a value in the list: the value itself, "未知部位" when empty.
QString DistributionColumnName(const QString& value);

// The caption of the generation command, such as "按所在位置(排序)".
QString DistributionCommandCaption(DistributionGrouping grouping, bool sorted);

// "生成一览表": rebuilds `gclylb` with one column per location (or system)
// value, fills `sl` with a summary over all detail rows and each value column
// with a summary over the rows of that value, then numbers the lines. The
// detail table's order, filter and current row stay as they were, except
// after a stopped column pass, which leaves it filtered to that pass's group. The
// list is ordered by "px;zmm;pxgg;gg" when `sorted`, else by "px".
DistributionResult GenerateDistributionList(Document& document, const QString& categoryCode,
                                            DistributionGrouping grouping, bool sorted,
                                            Prompter& prompter, Progress& progress);

#pragma once

#include "core/storage/EditCommand.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Document;
class Project;
class Prompter;
class Table;

// Changes of one column of many detail rows at once: the batch edit's
// replacement, the multiplier `Cs`, clearing `Isjs` or `Deh`, and the
// deletion marks. Each change is one step of the project's history.
namespace BatchChanges {

// A column the batch edit dialog offers: its title and its field.
struct EditableColumn
{
    QString title;
    QString field;
};
const QList<EditableColumn>& editableColumns();
// The field of an offered column named by its title or field name (letter
// case ignored); -1 when the batch edit does not offer it.
int editableField(const Table& detail, const QString& name);

// The rows a command acts on: the selected ones, or every row of the current
// view when fewer than `minimum` are selected.
QList<qint64> rowsToChange(const Table& detail, const QList<qint64>& selected, int minimum);

// Without a condition every detail row gets `target` in the field; with one,
// each row whose text contains the condition (letter case counts) gets its
// first occurrence replaced by `target`. In a number column every new text
// must be a number, and every new quantity expression must evaluate with the
// project's evaluator, else Failure naming the first row that fails and
// nothing changes. When the rows left the filtered view, filtering is
// switched off.
struct Replacement
{
    std::unique_ptr<RowChangeCommand> step; // nullptr when no value changed
    int count = 0;                          // the changes the message reports
};
Replacement replace(Project& project, const QList<qint64>& rows, int field, const QString& target,
                    const QString& condition = QString());
// The same as a step of the document, the rows' live results written with
// them; returns the count of changes the message reports.
int replace(Document& document, const QList<qint64>& rows, int field, const QString& target,
            const QString& condition = QString());

// "修改(&E)" of the batch edit dialog on the selected rows (on the whole view
// when fewer than two are selected): asks, replaces, records the step and
// shows the count. Nothing happens, and nothing is asked, for a condition
// that is empty or equal to the target. A replacement refused for a value
// the column cannot take shows why and changes nothing. Returns the count,
// or nothing when the replacement did not run.
std::optional<int> runBatchEdit(Document& document, Prompter& prompter,
                                const QList<qint64>& selected, int field, const QString& target,
                                const std::optional<QString>& condition);

// "工程量倍数": `Cs` of the rows set to the value.
std::unique_ptr<RowChangeCommand> setMultiplier(Table& detail, const QList<qint64>& rows,
                                                double value);
// A number as the multiplier's input box and the batch edit take it: the
// trimmed text in the C locale; nothing for an empty or non-finite text.
std::optional<double> parseNumber(const QString& text);

enum class Outcome
{
    Done,
    Cancelled, // the user cancelled or gave nothing
    Refused,   // the answer was not a number; the error was shown
};
// The multiplier command: asks for the value of the selected rows (of the
// whole view without a selection) and sets it as one step.
Outcome runMultiplier(Document& document, Prompter& prompter, const QList<qint64>& selected);

// "删除代号..." and "删除定额号...": empties the field of the selected rows;
// without a selection says "至少需要选择一条记录!".
void runClearColumn(Document& document, Prompter& prompter, const QList<qint64>& selected,
                    int field);
std::unique_ptr<RowChangeCommand> clearColumn(Table& detail, const QList<qint64>& rows, int field);

// The deletion mark: a "×" in front of `Isjs`, kept whole even when the
// marked code is then wider than the column, so that removing the mark gives
// back the code exactly. Removing it leaves rows without the mark alone.
std::unique_ptr<RowChangeCommand> addDeletionMarks(Table& detail, const QList<qint64>& rows);
std::unique_ptr<RowChangeCommand> removeDeletionMarks(Table& detail, const QList<qint64>& rows);
inline const QString& deletionMark()
{
    static const QString mark = QStringLiteral("×");
    return mark;
}

// "选定类别...": the row takes the chosen name, and the chosen category as
// its code unless the category is "无"; a category other than "无" is also
// kept as the name's category in `prjparam`. The row's change is one step;
// false for an empty name or a row that is not there.
bool chooseCategory(Document& document, qint64 rowid, const QString& name, const QString& category);

// The full-width character that a location or system box inserts for an
// ASCII one ("(" gives "（"); a null character for the others.
QChar fullWidthOf(QChar typed);

} // namespace BatchChanges

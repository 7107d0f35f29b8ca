#pragma once

#include <QList>
#include <QString>

class Document;
class Progress;
class Project;
class Prompter;

// The operations of progress tracking ("形象进度管理") on the summary rows.
enum class ProgressOperation
{
    CurrentToTotal,     // "至总量": Zsl := Sl
    CurrentToCompleted, // "至完成": Wcsl := Wcsl + Sl
    TotalToCurrent,     // "置总数量为当前量": Sl := Zsl
};

// The caption of the operation's question, such as "当前量到总数量".
QString ProgressOperationTitle(ProgressOperation operation);

// Asks about the selected summary rows (two or more) or all rows, then
// applies the operation to each and marks the project modified. False when
// the user answered "否"; the current summary row stays current.
bool ApplyProgressOperation(Project& project, ProgressOperation operation,
                            const QList<qint64>& selectedRows, Prompter& prompter);

// Opens the summary table of the mode: `gclhzbfs` in progress mode, else `gclhz`.
void OpenSummaryTableOfMode(Project& project, bool progressMode);

enum class ProgressModeSwitch
{
    Switched,  // the table of the mode is open, nothing more was asked
    Filled,    // the empty progress table got its total quantities
    NotFilled, // "否" to the first-fill question, or the summary stopped
};

// Sets the option `isbfs`, opens the summary table of the mode and marks the
// project modified. Turning the mode on with an empty progress table asks
// whether to fill it now; "是" summarises every detail row into it and makes
// each line's quantity its total (`Zsl`), its current quantity 0.
ProgressModeSwitch SwitchProgressMode(Document& document, bool progressMode,
                                      const QString& categoryCode, Prompter& prompter,
                                      Progress& progress);

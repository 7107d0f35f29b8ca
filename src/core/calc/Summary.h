#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Document;
class Progress;
class Project;
class Prompter;
class SummaryGroups;
class SummaryLines;
class Table;

// The category code cut before its first separator, the separators tried in
// the order "-", "－", "(", "（"; the whole code when none occurs or the one
// found is its first character.
QString CategoryShortName(const QString& categoryCode);

enum class SummaryRows
{
    Visible, // the rows the detail table's filter passes
    All,     // every row, the filter aside
};

// The summary engine of a project: walks the visible detail rows, merges
// their detail lines into a target table and collects the statistic lines
// the project's options ask for in `tpgclls`. The distribution list runs it
// once per column with another quantity field.
class Summarizer
{
public:
    // `categoryCode` is the active duct category (ActiveCategoryCode).
    Summarizer(Project& project, const QString& categoryCode, Prompter& prompter,
               Progress& progress);

    // Shown in the progress caption "正在汇总" + name + "工程量,请稍候...".
    QString SummaryScopeName;

    // Merges every visible detail row (or, with SummaryRows::All, every row in
    // the table's order, the filter aside) into `target`, adding into `quantityField`. False when
    // the run stopped (match error, "否", cancel); the detail lines merged so
    // far are written either way. Throws Failure for evaluator and size
    // errors, after writing what was merged. The detail table's order, filter
    // and current row stay, except that a stop at a row makes it current.
    // With `groups`, each row's merges are also noted in its group's tally.
    bool RunSummary(Table& target, const QString& quantityField,
                    SummaryRows rows = SummaryRows::Visible, SummaryGroups* groups = nullptr);

    // The passes of the groups of a walk that ran to the end: group after
    // group, its rows' lines merged into its field of `target` (as they were
    // found in the walk), then its statistics, with the progress window, the
    // questions and the stops of a RunSummary over the group's rows. Returns
    // the group whose pass stopped, or -1; what the passes merged is written
    // either way.
    int FillGroups(Table& target, const QStringList& fields, const SummaryGroups& groups);

    // Merges one statistic contribution into `tpgclls`: values of 0 or less
    // are ignored before any rounding, each contribution is rounded to
    // `decimals` on its own. Every statistic, subtotal or total, comes here
    // unconverted, so that the same contributions give the same line.
    void AddStatistic(const QString& name, const QString& unit, int code, long double value,
                      int decimals);

    // Merges the lines of `tpgclls`, in order, into `target`.
    void MoveStatisticsToSummary(Table& target, const QString& quantityField);

private:
    struct Statistic
    {
        QString name;
        long double value = 0; // sum of rounded contributions
        QString unit;
        int code = 0;
    };
    class Walk;

    // The statistic's position and the rounded contribution; -1 when ignored.
    std::pair<int, double> mergeStatistic(const QString& name, const QString& unit, int code,
                                          long double value, int decimals);
    // "在匹配项列表中没有匹配到 " + value + ",是否继续?"; true for "是".
    bool askToContinue(double unmatchedValue);
    bool fillGroup(SummaryLines& lines, const SummaryGroups& groups, int group,
                   const QString& field, std::vector<int>& lineOfSlot);
    void clearStatistics();
    void writeStatistics();

    Project& m_project;
    QString m_categoryCode;
    Prompter& m_prompter;
    Progress& m_progress;
    QList<Statistic> m_statistics;
    QHash<QString, int> m_statisticByName;
};

enum class SummaryOrder
{
    ByName,  // "px;zmm;pxgg;gg"
    AsTable, // "px": lines of a group in the order they were first written
};

enum class SummaryResult
{
    Completed,
    Stopped, // a match error, "否" or cancel; the detail lines so far stay
    Failed,  // an error was raised and shown
    Busy,    // another long pass of the project is running; nothing was done
};

// "汇总": empties the summary table in use (in progress mode keeps its lines
// with the current quantity 0), summarises the visible detail rows into it,
// moves the statistics after them, orders it and sets its caption, which
// names `filterDescription` when the detail table is filtered.
// Detail rows it repairs are one undoable step of the document, "汇总".
SummaryResult RunSummaryCommand(Document& document, const QString& categoryCode, SummaryOrder order,
                                const QString& filterDescription, Prompter& prompter,
                                Progress& progress);

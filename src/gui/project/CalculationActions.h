#pragma once

#include <QObject>

class ActionStates;
class GuiPrompter;
class ProjectView;

// "计算" and "汇总" of a project view: runs the calculation pass and the
// summary over the window's project, and keeps "汇总" disabled until a pass
// has completed.
class CalculationActions : public QObject
{
    Q_OBJECT
public:
    CalculationActions(ProjectView& view, GuiPrompter& prompter);

    // True when every row was computed. The commands first show the detail
    // page; the summary page's automatic run stays where it is.
    bool calculate(bool showDetail = true);
    // True when the summary ran to the end; `summarized` then follows.
    bool summarize(bool byName, bool showDetail = true);

    bool summaryEnabled() const;
    // Opening the category parameters or confirming the options asks for a new pass.
    void disableSummary();

signals:
    // The summary command filled the summary table and shows its page.
    void summarized();

private:
    QString categoryCode() const;

    ProjectView& m_view;
    GuiPrompter& m_prompter;
};

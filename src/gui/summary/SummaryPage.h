#pragma once

#include "gui/common/ActionRegistry.h"

#include <QWidget>
#include <vector>

class CalculationActions;
class ActionStates;
class DetailGrid;
class GuiPrompter;
class Project;
class ProjectMenus;
class ProjectView;
class QLabel;
class QMenu;
class QTabWidget;
class SummaryModel;

// The page "工程量汇总表": the summary caption above the summary grid, the
// page's operations (in the grid's context menu; the progress operations
// also in 计算) and the progress-tracking mode.
class SummaryPage : public QWidget
{
    Q_OBJECT
public:
    // The page adds its commands to the menus and lives among the pages.
    SummaryPage(ProjectView& view, ProjectMenus& menus, QTabWidget& pages, Project& project,
                GuiPrompter& prompter, CalculationActions& calculation, QWidget* parent = nullptr);

    SummaryModel* model() const { return m_model; }
    DetailGrid* grid() const { return m_grid; }
    QMenu* contextMenu() const { return m_context; }
    QAction* action(const QString& name) const { return m_actions.action(name); }
    QString pageCaption() const;
    QString captionText() const;

    // The application switch "自动计算、汇总" (on unless changed).
    void setAutoCalculate(bool on) { m_autoCalculate = on; }
    void applyStates(const ActionStates& states);

public slots:
    // "工程量汇总表(&M)": shows the page, or offers to summarise first.
    void showSummary();
    // The summary command filled the table: show the page without running again.
    void showAfterSummary();
    // The options changed `isbfs`.
    void switchProgressMode(bool on);
    void addRow();
    void deleteRows();
    void currentToTotal();
    void totalToCurrent();
    void currentToCompleted();
    // "预览...": the summary report of the mode in use; "输出": to Excel.
    void preview();
    void exportToExcel();

private:
    void buildActions();
    void applyMode();
    void pageChanged(int index);
    void refreshCaption();
    bool isCurrentPage() const;
    void applyOperation(int operation);

    int ductCategory() const;

    ProjectView& m_view;
    ProjectMenus& m_menus;
    QTabWidget& m_pages;
    Project& m_project;
    GuiPrompter& m_prompter;
    CalculationActions& m_calculation;
    ActionRegistry m_actions;
    SummaryModel* m_model = nullptr;
    DetailGrid* m_grid = nullptr;
    QLabel* m_caption = nullptr;
    QMenu* m_context = nullptr;
    QAction* m_progressSeparator = nullptr; // in 计算, before the progress operations
    bool m_autoCalculate = true;
    bool m_shownBySummary = false;
    // What the last automatic calculation and summary ran on: the generations
    // of the tables they read and write, and the duct category. Showing the
    // page again with all of them unchanged would give the same summary.
    std::vector<quint64> lastRunInputs() const;
    std::vector<quint64> m_lastRun;
};

#pragma once

#include "core/calc/Distribution.h"
#include "gui/common/ActionRegistry.h"

#include <QWidget>

class ActionStates;
class DetailGrid;
struct GridColumn;
class GuiPrompter;
class Project;
class ProjectMenus;
class ProjectView;
class QMenu;
class QTabWidget;
class TableModel;

// The distribution list page ("工程量分布一览表"): the list `gclylb` in a grid
// with the base columns' labels and widths, its generation commands of
// 计算 › 生成一览表, and append and return in the grid's context menu.
class DistributionPage : public QWidget
{
    Q_OBJECT
public:
    // The page adds its commands to the menus and lives among the pages.
    DistributionPage(ProjectView& view, ProjectMenus& menus, QTabWidget& pages, Project& project,
                     GuiPrompter& prompter, QWidget* parent = nullptr);

    TableModel* model() const { return m_model; }
    DetailGrid* grid() const { return m_grid; }
    QMenu* contextMenu() const { return m_context; }
    // The project is closing: show nothing from now on.
    void detach();

    // The columns of the list as the grid shows them; widths in characters.
    static QList<GridColumn> listColumns(const Table& list, int charWidth);

public slots:
    // 生成一览表: true when the list was generated.
    bool generate(DistributionGrouping grouping, bool sorted);
    // "工程量分布一览表(S)": shows the page, or offers to generate the list first.
    void showList();
    void appendRow();
    // The list's grid report in the print preview, as the grid shows its columns.
    void preview();

private:
    void connectActions();
    void rebuildModel();
    void pageChanged(int index);

    ProjectView& m_view;
    ProjectMenus& m_menus;
    QTabWidget& m_pages;
    Project* m_project;
    GuiPrompter& m_prompter;
    ActionRegistry m_actions;
    TableModel* m_model = nullptr;
    DetailGrid* m_grid = nullptr;
    QMenu* m_context = nullptr;
};

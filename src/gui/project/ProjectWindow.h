#pragma once

#include "core/storage/Document.h"
#include "gui/common/CommandStates.h"
#include "gui/project/PickLists.h"

#include <QWidget>
#include <functional>
#include <memory>

class BatchCommands;
class CalculationCommand;
class RowClipboard;
class DetailGrid;
class DetailModel;
class DistributionPage;
class FilterPanel;
class SortDialog;
class GuiPrompter;
class Project;
class ProjectMenus;
class QButtonGroup;
class QPushButton;
class QTabWidget;
class SummaryPage;
class TableModel;
class Workspace;

// The content of one project's child window: the detail, summary and
// distribution pages over the project's tables, the bottom panel, and the
// commands of its merged menus.
class ProjectWindow : public QWidget, private PendingEditor
{
    Q_OBJECT
public:
    enum Page
    {
        DetailPage,
        SummaryPage,
        DistributionPage
    };

    ProjectWindow(Project& project, Workspace& workspace, GuiPrompter& prompter,
                  QWidget* parent = nullptr);
    ~ProjectWindow() override;

    Project* project() const { return m_project; }
    // The project's document: its history; nullptr once the project closed.
    Document* document() const { return m_document; }
    // The row clipboard shared by the frame's windows.
    void setRowClipboard(RowClipboard* clipboard) { m_clipboard = clipboard; }
    RowClipboard& rowClipboard() const { return *m_clipboard; }
    ProjectMenus& menus() const { return *m_menus; }
    DetailGrid* detailGrid() const { return m_detailGrid; }
    ::DistributionPage* distributionPage() const { return m_distributionPage; }
    QTabWidget* pages() const { return m_pages; }
    const PickLists& pickLists() const { return m_pickLists; }
    // A value the entry dialog met for the first time goes to the top of the
    // pick list of its `tpgcl` column.
    void addPickValue(const QString& column, const QString& value);
    void setEntryNames(const QStringList& names) { m_pickLists.entryNames = names; }
    // The grid moves to the detail table's current row.
    void showCurrentDetailRow();
    QList<qint64> selectedBookmarks() const;
    // 0 for 空调风管, 1 for 防排烟风管.
    int ductCategory() const;

    int rowCount() const; // rows of the detail table's current view
    CalculationCommand& calculation() const { return *m_calculation; }
    ::SummaryPage* summaryPage() const { return m_summaryPage; }
    CommandInputs commandInputs() const;
    void applyStates(const CommandStates& states);
    QString statusText() const;
    FilterPanel* filterPanel() const { return m_filterPanel; }
    // What the filter in force shows, for the summary caption; empty without one.
    QString filterDescription() const;
    // Runs a row command; a storage failure is shown and the rows changed so
    // far stay. The wait cursor is left out for commands that ask first.
    void runRowCommand(const std::function<void()>& command, bool waitCursor = true);
    BatchCommands& batchCommands() const { return *m_batch; }

public slots:
    void rebuildPickLists();
    // Re-reads the detail table, recounts and asks for UpdateMenus; dialogs
    // that change the table ask for it through requestRefresh when they close.
    void refreshAfterDialog();
    void requestRefresh();
    void showDetailPage();
    void selectAllRows();
    void invertSelection();
    void setRowColour(int code); // 0 clears the colour
    // Before a save, a close or the exit: what the document's editors hold
    // (cell editors, the entry dialog's row) is stored, and an appended row
    // left empty is dropped. False when an editor refused.
    bool commitPendingEdits();
    void undo();
    void redo();
    void copyRows();
    void cutRows();
    void pasteRows();
    void deleteRows();
    void deleteAllRows();

    // Commands whose work other parts of the program provide.
    void calculate();
    void summarize(bool byName);
    void importFromExcel();
    void addRecords();
    void editRecord();
    void showCategoryParameters();
    // "删除代号...": clears the category code of the selected rows.
    void clearCategoryCodes();

    // Filtering and sorting of the detail table: the window's view state.
    void toggleFilterPanel();
    void applyFilter();
    void showAllRows();
    void setOrder(const QString& order);
    void showSortDialog();

signals:
    // The command states or the status text may have changed.
    void stateChanged();
    // A copy or cut filled or emptied the row clipboard.
    void clipboardChanged(bool hasRows);
    // Commands whose dialogs the frame holds.
    void optionsRequested();
    void parametersRequested();
    void categoryManagerRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildBottomPanel();
    DetailGrid* addTablePage(TableModel* model, const QString& title);
    void connectCommands();
    void connectModel(TableModel* model);
    void detachProject(Project* closing);
    void markModified();
    void updateCopyCut();
    bool commitPending() override; // the grids' cell editors and appended row

    Project* m_project;
    Workspace& m_workspace;
    GuiPrompter& m_prompter;
    std::unique_ptr<ProjectMenus> m_menus;
    Document* m_document; // the workspace's, until the project closes
    std::unique_ptr<RowClipboard> m_ownClipboard;
    RowClipboard* m_clipboard = nullptr;
    PickLists m_pickLists;
    QTabWidget* m_pages = nullptr;
    DetailModel* m_detailModel = nullptr;
    TableModel* m_summaryModel = nullptr;
    TableModel* m_distributionModel = nullptr;
    DetailGrid* m_detailGrid = nullptr;
    FilterPanel* m_filterPanel = nullptr;
    SortDialog* m_sortDialog = nullptr;
    QString m_filterDescription;
    DetailGrid* m_summaryGrid = nullptr;
    CalculationCommand* m_calculation = nullptr;
    BatchCommands* m_batch = nullptr;
    ::SummaryPage* m_summaryPage = nullptr;
    ::DistributionPage* m_distributionPage = nullptr;
    QButtonGroup* m_category = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_calculateButton = nullptr;
    QPushButton* m_summarizeButton = nullptr;
    int m_lastRowCount = -1; // the count the command states were computed for
};

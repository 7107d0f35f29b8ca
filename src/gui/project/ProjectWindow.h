#pragma once

#include "core/editing/PickLists.h"
#include "core/storage/Document.h"
#include "gui/common/ActionStates.h"
#include "gui/project/ProjectView.h"

#include <functional>
#include <memory>
#include <optional>

class BatchActions;
class CategoryView;
class ChartPage;
class CalculationActions;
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
// commands of its merged menus. Its pages and dialogs see it as a ProjectView.
class ProjectWindow : public ProjectView, private PendingEditor
{
    Q_OBJECT
public:
    enum Page
    {
        DetailPage,
        SummaryPage,
        DistributionPage,
        ChartPage
    };

    ProjectWindow(Project& project, Workspace& workspace, GuiPrompter& prompter,
                  QWidget* parent = nullptr);
    ~ProjectWindow() override;

    Document* document() const override { return m_document; }
    // The row clipboard shared by the frame's windows.
    void setRowClipboard(RowClipboard* clipboard) { m_clipboard = clipboard; }
    RowClipboard& rowClipboard() const { return *m_clipboard; }
    ProjectMenus& menus() const { return *m_menus; }
    DetailGrid* detailGrid() const override { return m_detailGrid; }
    ::DistributionPage* distributionPage() const { return m_distributionPage; }
    QTabWidget* pages() const { return m_pages; }
    const PickLists& pickLists() const override { return m_pickLists; }
    void addPickValue(const QString& column, const QString& value) override;
    void setEntryNames(const QStringList& names) override { m_pickLists.entryNames = names; }
    QList<qint64> selectedBookmarks() const override;
    int rowCount() const override;
    CalculationActions& calculation() const { return *m_calculation; }
    ::SummaryPage* summaryPage() const { return m_summaryPage; }
    ActionInputs actionInputs() const;
    void applyStates(const ActionStates& states);
    QString statusText() const;
    FilterPanel* filterPanel() const { return m_filterPanel; }
    CategoryView* categoryView() const { return m_categoryView; }
    bool categoryViewShown() const;
    QString filterDescription() const override;
    bool filterDetailRows(const DetailFilter& filter) override;
    ::ChartPage* chartPage() const { return m_chartPage; }
    void runRowCommand(const std::function<void()>& command, bool waitCursor = true) override;
    void switchProgressMode(bool on) override;
    BatchActions& batchActions() const { return *m_batch; }

public slots:
    void rebuildPickLists() override;
    void refreshAfterDialog() override;
    void requestRefresh() override;
    void showDetailPage() override;
    void showCurrentDetailRow() override;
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
    void showCategoryParameters() override;
    // "删除代号...": clears the category code of the selected rows.
    void clearCategoryCodes();

    // Filtering and sorting of the detail table: the window's view state.
    void toggleFilterPanel();
    void applyFilter();
    void showAllRows();
    // "分类查看": the tree of codes and names beside the grid.
    void setCategoryViewShown(bool shown);
    void refreshCategoryView();
    void showCategoryRows(const QString& code, const std::optional<QString>& name);
    void setOrder(const QString& order);
    void showSortDialog();

signals:
    // A copy or cut filled or emptied the row clipboard.
    void clipboardChanged(bool hasRows);
    // Commands whose dialogs the frame holds.
    void optionsRequested();
    void parametersRequested();
    void categoryManagerRequested();
    void entryRequested(bool editCurrent);
    void batchEditRequested();
    void importRequested();
    // The project closes: the frame's dialogs store what they hold of it.
    void detaching();
    // A line for the frame's status bar about what a command did (may hold colour markup).
    void notice(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildBottomPanel();
    DetailGrid* addTablePage(TableModel* model, const QString& title);
    void connectActions();
    void connectModel(TableModel* model);
    void detachProject(Project* closing);
    void markModified();
    void updateCopyCut();
    void pasteText(const QString& text);
    bool commitPending() override; // the grids' cell editors and appended row
    void storeGridLayout();
    QString calculationNotice() const;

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
    CategoryView* m_categoryView = nullptr;
    SortDialog* m_sortDialog = nullptr;
    QString m_filterDescription;
    DetailGrid* m_summaryGrid = nullptr;
    CalculationActions* m_calculation = nullptr;
    BatchActions* m_batch = nullptr;
    ::SummaryPage* m_summaryPage = nullptr;
    ::DistributionPage* m_distributionPage = nullptr;
    ::ChartPage* m_chartPage = nullptr;
    QButtonGroup* m_category = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_calculateButton = nullptr;
    QPushButton* m_summarizeButton = nullptr;
    int m_lastRowCount = -1; // the count the command states were computed for
    QString m_defaultLayout; // the detail grid's columns before the project's own
};

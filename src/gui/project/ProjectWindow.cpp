/*
 * Shows one open project as tabbed detail, summary, distribution and chart pages, with a filter
 * panel, a category view and a bottom bar for the duct category and the passes. Menu actions from
 * ProjectMenus lead into slots here. Row edits go through runRowCommand, which shows a Failure and
 * emits stateChanged. Command states computed elsewhere from actionInputs come back through
 * applyStates. The window keeps plain pointers to the project and document until the workspace
 * reports that the project is closing. detachProject then clears them, which is why most slots
 * test m_project first.
 */
#include "gui/project/ProjectWindow.h"

#include "core/Failure.h"
#include "core/calc/CategoryEditing.h"
#include "core/editing/DetailFilter.h"
#include "core/editing/DetailSort.h"
#include "core/editing/RowClipboard.h"
#include "core/editing/RowCommands.h"
#include "core/excel/TablePaste.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/charts/ChartPage.h"
#include "gui/common/ActionIds.h"
#include "gui/common/AppSettings.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/BatchActions.h"
#include "gui/project/CalculationActions.h"
#include "gui/project/CategoryView.h"
#include "gui/project/ClipboardRows.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/DetailModel.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/GridLayout.h"
#include "gui/project/PasteMappingDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ResultsNotice.h"
#include "gui/project/SortDialog.h"
#include "gui/summary/DistributionPage.h"
#include "gui/summary/SummaryModel.h"
#include "gui/summary/SummaryPage.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The project parameter under which the detail grid's column layout is saved and from which it is
// restored.
const QString kGridLayoutParam = QStringLiteral("mxbcolumns");
constexpr int kUnmatchedColour = 18; // the pass's mark of a row without match item

} // namespace

ProjectWindow::ProjectWindow(Project& project, Workspace& workspace, GuiPrompter& prompter,
                             QWidget* parent)
    : ProjectView(parent), m_project(&project), m_workspace(workspace), m_prompter(prompter),
      m_menus(std::make_unique<ProjectMenus>(this)), m_document(workspace.document(project)),
      m_ownClipboard(std::make_unique<RowClipboard>()), m_clipboard(m_ownClipboard.get())
{
    // The document's own state changes are passed on as the window's stateChanged.
    connect(m_document, &Document::stateChanged, this, &ProjectWindow::stateChanged);
    // The editor registration is undone exactly once: by detachProject, or by the destructor while
    // m_document is still set.
    m_document->addEditor(this);
    setWindowTitle(QStringLiteral("工程"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setTabPosition(QTabWidget::South);
    m_detailModel = new DetailModel(project.detail(), this);
    m_detailModel->setDocument(m_document);
    // addTablePage gives the grid a tab of its own. That tab is removed at once so the grid can
    // move into the splitters, and the splitter is then inserted as the DetailPage tab.
    m_detailGrid = addTablePage(m_detailModel, QStringLiteral("工程量明细表"));
    // The filter panel docks below the detail grid, behind a splitter.
    auto* detailPage = new QSplitter(Qt::Vertical, m_pages);
    detailPage->setObjectName(QStringLiteral("detailsplitter"));
    m_pages->removeTab(DetailPage);
    detailPage->addWidget(m_detailGrid);
    m_detailGrid->show(); // the tab widget hid it when the tab went
    m_filterPanel = new FilterPanel(detailPage);
    detailPage->addWidget(m_filterPanel);
    // A 3:2 stretch gives the grid three fifths of any extra height. Because children cannot
    // collapse, neither pane can be dragged down to nothing.
    detailPage->setStretchFactor(0, 3);
    detailPage->setStretchFactor(1, 2);
    detailPage->setChildrenCollapsible(false);
    m_filterPanel->hide();
    // "分类查看" stands left of the grid while the user wants it.
    auto* categorySplit = new QSplitter(Qt::Horizontal, m_pages);
    categorySplit->setObjectName(QStringLiteral("categorysplitter"));
    m_categoryView = new CategoryView(categorySplit);
    categorySplit->addWidget(m_categoryView);
    categorySplit->addWidget(detailPage);
    categorySplit->setStretchFactor(1, 1);
    // The initial split is 200/800, and only the grid side has a stretch factor, so it takes extra
    // width on resize.
    categorySplit->setSizes({200, 800});
    m_categoryView->hide();
    m_pages->insertTab(DetailPage, categorySplit, QStringLiteral("工程量明细表"));
    m_pages->setCurrentIndex(DetailPage);
    m_detailGrid->setObjectName(QStringLiteral("detailgrid"));
    // the grid's hint, shown in the frame's first status panel
    m_detailGrid->setStatusTip(QStringLiteral("按 Ctrl+J 或双击表格输入工程量"));
    // The viewport gets the same tip because the mouse is over the viewport, not the grid's frame,
    // while hovering the cells.
    m_detailGrid->viewport()->setStatusTip(m_detailGrid->statusTip());
    m_calculation = new CalculationActions(*this, prompter);
    // The summary page takes m_calculation, so CalculationActions must be created first.
    m_summaryPage =
        new ::SummaryPage(*this, *m_menus, *m_pages, project, prompter, *m_calculation, m_pages);
    m_summaryModel = m_summaryPage->model();
    m_summaryGrid = m_summaryPage->grid();
    m_pages->addTab(m_summaryPage, m_summaryPage->pageCaption());
    connectModel(m_summaryModel);
    connect(m_summaryModel, &TableModel::edited, this, &ProjectWindow::markModified);
    m_distributionPage =
        new ::DistributionPage(*this, *m_menus, *m_pages, project, prompter, m_pages);
    m_pages->addTab(m_distributionPage, QStringLiteral("工程量分布一览表"));
    m_chartPage = new ::ChartPage(*this, *m_pages, prompter, m_pages);
    m_pages->addTab(m_chartPage, QStringLiteral("工程量图表"));
    // The grids start read-only for a protected project; applyStates applies the same rule again
    // on each update.
    m_detailGrid->setReadOnly(project.container().isProtected);
    m_summaryGrid->setReadOnly(project.container().isProtected);
    // The columns the user arranged come back with the project.
    m_defaultLayout = GridLayout::describe(*m_detailGrid, *m_detailModel);
    // An empty or unreadable parameter leaves the default columns in place.
    GridLayout::apply(*m_detailGrid, *m_detailModel, project.param(kGridLayoutParam));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomPanel());

    m_detailGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is in grid coordinates, so it is mapped to screen coordinates for popup.
    connect(m_detailGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_menus->contextMenu()->popup(m_detailGrid->mapToGlobal(pos));
    });
    // Every project's closing is heard here; detachProject ignores projects other than this one.
    connect(&workspace, &Workspace::projectClosing, this, &ProjectWindow::detachProject);
    connect(m_pages, &QTabWidget::currentChanged, this, &ProjectWindow::stateChanged);
    connectActions();
    m_batch = new BatchActions(*this, *m_menus, prompter);
    connect(m_batch, &BatchActions::batchEditRequested, this, &ProjectWindow::batchEditRequested);
    // Filling the pick lists comes last, because it also fills the filter panel created above.
    rebuildPickLists();
}

ProjectWindow::~ProjectWindow()
{
    if (m_document)
        m_document->removeEditor(this);
}

DetailGrid* ProjectWindow::addTablePage(TableModel* model, const QString& title)
{
    // Each grid is created as a tab of m_pages. Its failures, like the model's edit failures, are
    // shown through the prompter with an empty title.
    auto* grid = new DetailGrid(m_pages);
    grid->setTableModel(model);
    m_pages->addTab(grid, title);
    connectModel(model);
    connect(grid, &DetailGrid::failed, this,
            [this](const QString& message) { m_prompter.error(QString(), message); });
    return grid;
}

void ProjectWindow::connectModel(TableModel* model)
{
    connect(model, &TableModel::editFailed, this,
            [this](const QString& message) { m_prompter.error(QString(), message); });
    connect(model, &QAbstractItemModel::rowsInserted, this, &ProjectWindow::stateChanged);
    // Posting an appended row changes the count without inserting a row.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        if (rowCount() != m_lastRowCount)
            emit stateChanged();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ProjectWindow::stateChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &ProjectWindow::stateChanged);
}

QWidget* ProjectWindow::buildBottomPanel()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 4);
    auto* group = new QGroupBox(QStringLiteral("风管类别选择"), panel);
    group->setObjectName(QStringLiteral("rgpcategory"));
    auto* groupRow = new QHBoxLayout(group);
    m_category = new QButtonGroup(this);
    // The button ids 0 and 1 are the duct category values stored in the document.
    const QStringList categories = {QStringLiteral("空调风管"), QStringLiteral("防排烟风管")};
    for (int i = 0; i < categories.size(); ++i) {
        auto* radio = new QRadioButton(categories[i], group);
        m_category->addButton(radio, i);
        groupRow->addWidget(radio);
    }
    // The group shows the document's duct category and sets it.
    m_category->button(m_document->ductCategory())->setChecked(true);
    // This follows the document's category, for example after undo. setChecked emits idToggled,
    // but that handler sees the category already equal and skips the recalculation.
    connect(m_document, &Document::stateChanged, m_category, [this] {
        if (QAbstractButton* shown =
                m_document ? m_category->button(m_document->ductCategory()) : nullptr)
            shown->setChecked(true);
    });
    // Only a checked button whose id differs from the stored category stores it and recalculates
    // every row. The toggle-off of the previous button is ignored.
    connect(m_category, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && m_document && m_document->ductCategory() != id) {
            m_document->setDuctCategory(id);
            recalculateAll();
        }
    });
    // idClicked also fires on the button that is already checked, so clicking it opens the
    // parameters without changing the category.
    connect(m_category, &QButtonGroup::idClicked, this, &ProjectWindow::showCategoryParameters);
    row->addWidget(group);
    row->addWidget(new ResultsNotice(*m_document, *m_detailModel, panel), 1);
    // Each button's object name is an ActionId name, so applyStates can look up its enabled state
    // by objectName.
    auto button = [panel, row](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    };
    m_importButton = button(ActionId::ImportButton, QStringLiteral("从excel导入(&X)..."));
    // Alt+J is the menu 计算(&J); the button has a letter of its own.
    m_calculateButton = button(ActionId::CalculateButton, QStringLiteral("计算(&K)"));
    m_calculateButton->setToolTip(QStringLiteral("开始计算 (F9)"));
    m_summarizeButton = button(ActionId::SummarizeButton, QStringLiteral("汇总(&Z)"));
    connect(m_importButton, &QPushButton::clicked, this, &ProjectWindow::importFromExcel);
    connect(m_calculateButton, &QPushButton::clicked, this, &ProjectWindow::calculate);
    // The button summarizes with the same by-name flag as 汇总后按名称排序.
    connect(m_summarizeButton, &QPushButton::clicked, this, [this] { summarize(true); });
    return panel;
}

void ProjectWindow::connectActions()
{
    // The helper connects a registered action's triggered signal to a member slot or a lambda. The
    // named action must already exist in m_menus.
    auto on = [this](const QString& name, auto slot) {
        connect(m_menus->action(name), &QAction::triggered, this, slot);
    };
    on(ActionId::SelectAll, &ProjectWindow::selectAllRows);
    on(ActionId::InvertSelection, &ProjectWindow::invertSelection);
    on(ActionId::Undo, &ProjectWindow::undo);
    on(ActionId::Redo, &ProjectWindow::redo);
    on(ActionId::Copy, &ProjectWindow::copyRows);
    on(ActionId::PopupCopy, &ProjectWindow::copyRows);
    on(ActionId::Cut, &ProjectWindow::cutRows);
    on(ActionId::PopupCut, &ProjectWindow::cutRows);
    on(ActionId::Paste, &ProjectWindow::pasteRows);
    on(ActionId::PopupPaste, &ProjectWindow::pasteRows);
    on(ActionId::DeleteRows, &ProjectWindow::deleteRows);
    on(ActionId::PopupDeleteRows, &ProjectWindow::deleteRows);
    on(ActionId::PopupDeleteAll, &ProjectWindow::deleteAllRows);
    on(ActionId::AddRecords, &ProjectWindow::addRecords);
    on(ActionId::EditRecord, &ProjectWindow::editRecord);
    on(ActionId::Calculate, &ProjectWindow::calculate);
    on(ActionId::PopupCalculate, &ProjectWindow::calculate);
    // The two summarize entries share one slot, and the flag chooses the ordering.
    on(ActionId::SummarizeByName, [this] { summarize(true); });
    on(ActionId::SummarizeInOrder, [this] { summarize(false); });
    on(ActionId::PopupImportExcel, &ProjectWindow::importFromExcel);
    on(ActionId::ShowSummary, [this] { m_summaryPage->showSummary(); });
    on(ActionId::ShowDistribution, [this] { m_distributionPage->showList(); });
    on(ActionId::CategoryParameters, &ProjectWindow::showCategoryParameters);
    on(ActionId::DeleteCodes, &ProjectWindow::clearCategoryCodes);
    on(ActionId::PopupDeleteCodes, &ProjectWindow::clearCategoryCodes);
    on(ActionId::PopupCategoryCodes, &ProjectWindow::categoryManagerRequested);
    on(ActionId::PopupOptions, &ProjectWindow::optionsRequested);
    on(ActionId::Filter, &ProjectWindow::toggleFilterPanel);
    on(ActionId::ShowAll, &ProjectWindow::showAllRows);
    on(ActionId::SortByName, [this] { setOrder(DetailSort::byName); });
    on(ActionId::SortBySystem, [this] { setOrder(DetailSort::bySystem); });
    on(ActionId::SortByLocation, [this] { setOrder(DetailSort::byLocation); });
    on(ActionId::SortByInput, [this] { setOrder(DetailSort::byInput); });
    on(ActionId::SortDialog, &ProjectWindow::showSortDialog);
    connect(m_filterPanel, &FilterPanel::filterRequested, this, &ProjectWindow::applyFilter);
    connect(m_categoryView, &CategoryView::rowsChosen, this, &ProjectWindow::showCategoryRows);
    connect(m_categoryView, &CategoryView::allChosen, this, &ProjectWindow::showAllRows);
    // The counts follow the rows while the view is shown.
    connect(this, &ProjectWindow::stateChanged, this, [this] {
        // Queued, so the counts are rebuilt after the change in progress has finished rather than
        // inside the signal that reported it.
        if (m_categoryView->isVisible())
            QMetaObject::invokeMethod(this, &ProjectWindow::refreshCategoryView,
                                      Qt::QueuedConnection);
    });
    connect(m_filterPanel, &FilterPanel::showAllRequested, this, [this] {
        showAllRows();
        m_filterPanel->hide();
    });
    connect(m_filterPanel, &FilterPanel::refreshRequested, this, [this] {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        rebuildPickLists();
        QGuiApplication::restoreOverrideCursor();
    });
    connect(m_filterPanel, &FilterPanel::closeRequested, m_filterPanel, &QWidget::hide);
    // The Escape shortcut only fires while focus is in the filter panel or its children. It then
    // sends focus back to the grid.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_filterPanel, nullptr, nullptr,
                                 Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        m_filterPanel->hide();
        m_detailGrid->setFocus();
    });
    // The colour entries come from the same list the menu was built from, so every colour action
    // found here exists.
    for (const auto& [text, code] : ProjectMenus::colourEntries()) {
        // code = code copies the structured binding; before C++20 a lambda cannot capture a
        // structured binding directly.
        on(ActionId::colourEntry(code), [this, code = code] { setRowColour(code); });
    }
    // A mouse press in the grid re-evaluates copy and cut, since those follow the selection rather
    // than the general state update.
    connect(m_detailGrid, &QAbstractItemView::pressed, this, &ProjectWindow::updateCopyCut);
    m_detailGrid->setRowClipboardKeys(true);
    connect(m_detailGrid, &DetailGrid::copyRowsRequested, this, &ProjectWindow::copyRows);
    connect(m_detailGrid, &DetailGrid::pasteRequested, this, &ProjectWindow::pasteRows);
    // An appended row counts as a change once something is typed into it.
    connect(m_detailGrid, &DetailGrid::appended, this, &ProjectWindow::stateChanged);
    // The grid hands the dropping of a blank appended row to the project. Once the project is
    // detached, the callback answers false.
    m_detailGrid->setBlankAppendDropper(
        [this] { return m_project && m_project->dropBlankAppend(); });
}

// ---- state -------------------------------------------------------------------

QList<qint64> ProjectWindow::selectedBookmarks() const
{
    return m_detailGrid->selectedBookmarks();
}

int ProjectWindow::rowCount() const
{
    if (!m_project || !m_project->detail().isOpen())
        return 0;
    const Table& detail = m_project->detail();
    // While a row is being appended, the view already includes it. For example, a viewSize of 11
    // with an insert in progress reports 10.
    const bool appending = detail.state() == Table::State::Insert;
    return detail.viewSize() - (appending ? 1 : 0);
}

ActionInputs ProjectWindow::actionInputs() const
{
    // hasWindow is set before the early return, so a detached window still reports itself, with
    // the other inputs left at their defaults.
    ActionInputs in;
    in.hasWindow = true;
    if (!m_project)
        return in;
    in.open = m_project->detail().isOpen();
    in.rows = rowCount() > 0;
    in.isProtected = m_project->container().isProtected;
    in.summaryOpen = m_project->summary().isOpen();
    in.distributionOpen = m_project->distribution().isOpen();
    if (m_document) {
        in.canUndo = m_document->history().canUndo();
        in.canRedo = m_document->history().canRedo();
        in.busy = m_document->isBusy();
    }
    in.summaryAllowed = m_calculation->summaryEnabled();
    return in;
}

void ProjectWindow::applyStates(const ActionStates& states)
{
    // This count is the one the states were computed for; connectModel's dataChanged handler
    // compares against it.
    m_lastRowCount = rowCount();
    m_menus->apply(states);
    // The menu names the step; the hint says what undo does.
    const History* history = m_document ? &m_document->history() : nullptr;
    QAction* undo = m_menus->action(ActionId::Undo);
    // With a step to undo, the step's text follows the fixed caption after a space. Otherwise the
    // caption stands alone.
    undo->setText(history && history->canUndo() ? QStringLiteral("撤销(&U) ") + history->undoText()
                                                : QStringLiteral("撤销(&U)"));
    undo->setStatusTip(QStringLiteral("撤销上一步修改"));
    QAction* redo = m_menus->action(ActionId::Redo);
    redo->setText(history && history->canRedo() ? QStringLiteral("重做(&R) ") + history->redoText()
                                                : QStringLiteral("重做(&R)"));
    // value_or(true) means a button that the states do not mention stays enabled.
    for (QPushButton* b : {m_importButton, m_calculateButton, m_summarizeButton})
        b->setEnabled(states.enabled(b->objectName()).value_or(true));
    m_pages->setTabEnabled(DetailPage, states.enabled(ActionId::DetailPage).value_or(true));
    m_pages->setTabEnabled(SummaryPage, states.enabled(ActionId::SummaryPage).value_or(true));
    // Read-only follows protection on every update, not only at construction.
    m_detailGrid->setReadOnly(states.inputs().isProtected);
    m_summaryGrid->setReadOnly(states.inputs().isProtected);
    m_summaryPage->applyStates(states);
    // A long pass lets input through its progress window: keep the user out
    // of the commands that would change the rows under it.
    const bool idle = !states.inputs().busy;
    // Disabling each menu's own action disables the whole menu at once, and disabling the grid
    // blocks typing into cells during the pass.
    m_menus->calcMenu()->menuAction()->setEnabled(idle);
    m_menus->editMenu()->menuAction()->setEnabled(idle);
    m_detailGrid->setEnabled(idle);
}

QString ProjectWindow::statusText() const
{
    if (!m_project)
        return QString();
    // The summary and distribution pages report their own table's view size. Any other page
    // reports the detail rows and whether a filter is in force.
    if (m_pages->currentIndex() == SummaryPage)
        return QStringLiteral("共有 ") + QString::number(m_project->summary().viewSize()) +
               QStringLiteral(" 条记录");
    if (m_pages->currentIndex() == DistributionPage)
        return QStringLiteral("共有 ") + QString::number(m_project->distribution().viewSize()) +
               QStringLiteral(" 条记录");
    const QString state =
        m_project->detail().isFiltered() ? QStringLiteral("筛选状态") : QStringLiteral("全部记录");
    return QStringLiteral("共有 ") + QString::number(rowCount()) + QStringLiteral(" 条记录(") +
           state + QStringLiteral(")");
}

// Cell click: copy and cut follow the selection.
void ProjectWindow::updateCopyCut()
{
    // Copy and cut need selected rows, an attached project and an unprotected container. All four
    // actions switch together.
    const bool on =
        m_detailGrid->hasSelectedRows() && m_project && !m_project->container().isProtected;
    for (const QString& name :
         {ActionId::Copy, ActionId::Cut, ActionId::PopupCopy, ActionId::PopupCut})
        m_menus->action(name)->setEnabled(on);
}

void ProjectWindow::markModified()
{
    if (m_project)
        m_project->markModified();
    emit stateChanged();
}

// ---- entry points ------------------------------------------------------------

void ProjectWindow::rebuildPickLists()
{
    if (!m_project)
        return;
    m_pickLists.rebuild(m_project->detail());
    m_filterPanel->fill(m_pickLists);
}

void ProjectWindow::refreshAfterDialog()
{
    if (!m_project)
        return;
    try {
        m_project->detail().refresh();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    emit stateChanged();
}

void ProjectWindow::requestRefresh()
{
    QMetaObject::invokeMethod(this, &ProjectWindow::refreshAfterDialog, Qt::QueuedConnection);
}

void ProjectWindow::showDetailPage()
{
    m_pages->setCurrentIndex(DetailPage);
}

void ProjectWindow::selectAllRows()
{
    if (m_pages->currentIndex() == SummaryPage)
        m_summaryGrid->selectAllRows();
    else
        m_detailGrid->selectAllRows();
}

void ProjectWindow::invertSelection()
{
    if (m_pages->currentIndex() == SummaryPage) {
        // The summary grid's selection does not drive copy and cut, so updateCopyCut runs only
        // after inverting the detail selection.
        m_summaryGrid->invertSelection();
        return;
    }
    m_detailGrid->invertSelection();
    updateCopyCut();
}

void ProjectWindow::setRowColour(int code)
{
    showDetailPage();
    // The detail page is brought forward before its selection is read. With nothing selected,
    // nothing is recorded.
    const QList<qint64> marks = selectedBookmarks();
    if (marks.isEmpty() || !m_project)
        return;
    // Capturing by reference is enough because runRowCommand calls the command before it returns.
    runRowCommand(
        [&] { m_document->record(RowCommands::setColour(m_project->detail(), marks, code)); });
}

void ProjectWindow::runRowCommand(const std::function<void()>& command, bool waitCursor)
{
    // This does nothing once the project or document is gone; the command is not run and
    // stateChanged is not emitted.
    if (!m_project || !m_document)
        return;
    if (waitCursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        command();
    } catch (const Failure& failure) {
        if (waitCursor)
            QGuiApplication::restoreOverrideCursor();
        m_prompter.error(QString(), failure.message());
        emit stateChanged();
        return;
    }
    if (waitCursor)
        QGuiApplication::restoreOverrideCursor();
    emit stateChanged();
}

void ProjectWindow::undo()
{
    // Undo and redo are refused for a protected project even if the history has steps.
    if (m_project && !m_project->container().isProtected)
        runRowCommand([this] { m_document->undo(); });
}

void ProjectWindow::redo()
{
    if (m_project && !m_project->container().isProtected)
        runRowCommand([this] { m_document->redo(); });
}

// Copy: the selected rows in selection order; no selection empties the clipboard.
void ProjectWindow::copyRows()
{
    if (!m_project)
        return;
    showDetailPage();
    // With no selection the list is empty, and copying it leaves the row clipboard empty. The
    // system clipboard is then left alone.
    const QList<qint64> marks = selectedBookmarks();
    // The copy runs as a row command so a storage failure is shown like any other.
    runRowCommand([&] { m_clipboard->copy(*m_project, marks); });
    // Spreadsheets take the rows too; the mark keeps a paste here to our own rows.
    if (!m_clipboard->isEmpty())
        QGuiApplication::clipboard()->setMimeData(
            ClipboardRows::mimeData(ClipboardRows::shownCells(*m_detailGrid, marks)));
    // Tells listeners whether a paste of our own rows is now possible.
    emit clipboardChanged(!m_clipboard->isEmpty());
}

void ProjectWindow::cutRows()
{
    if (!m_project || m_project->container().isProtected)
        return;
    // The same bookmarks are copied first and then deleted as one recorded step labelled 剪切.
    const QList<qint64> marks = selectedBookmarks();
    copyRows();
    runRowCommand([&] {
        m_document->record(
            RowCommands::deleteRows(m_project->detail(), marks, QStringLiteral("剪切")));
    });
}

// Our own rows when the system clipboard holds our copy or no text; else the
// text, as rows copied from a spreadsheet.
void ProjectWindow::pasteRows()
{
    if (!m_project || m_project->container().isProtected)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Text from elsewhere takes priority. Our own row clipboard is used only when the system
    // clipboard has no text or carries our mark.
    if (data && data->hasText() && !ClipboardRows::holdsOwnRows(data)) {
        pasteText(data->text());
        return;
    }
    if (m_clipboard->isEmpty())
        return;
    // The old selection is cleared before the paste command runs; the command returned by paste is
    // recorded for undo.
    m_detailGrid->clearSelection();
    runRowCommand([this] { m_document->record(m_clipboard->paste(*m_project)); });
}

// Columns headed by our captions map themselves; others are mapped by the user.
void ProjectWindow::pasteText(const QString& text)
{
    const TabularText::Rows rows = TabularText::parse(text);
    if (rows.isEmpty())
        return;
    std::optional<PasteMapping> mapping = TablePaste::mappingFromHeadings(rows);
    if (!mapping) {
        // Rows of a layout pasted before start with the mapping used then.
        const QString layout = TablePaste::layoutOf(rows);
        const PasteMapping suggested = TablePaste::suggestedMapping(rows);
        const std::optional<PasteMapping> remembered = AppSettings::pasteMapping(layout);
        // A remembered mapping is used only when it has as many roles as the rows have columns.
        // For example, a stored five-role mapping offered for six pasted columns falls back to the
        // suggestion.
        const bool fits = remembered && remembered->roles.size() == suggested.roles.size();
        PasteMappingDialog dialog(rows, fits ? *remembered : suggested, this);
        // m_project is checked again because the project can be detached while the modal dialog
        // runs.
        if (dialog.exec() != QDialog::Accepted || !m_project)
            return;
        mapping = dialog.mapping();
        AppSettings::rememberPasteMapping(layout, *mapping);
    }
    showDetailPage();
    m_detailGrid->clearSelection();
    // The value -1 survives only when the command threw. In that case neither the message nor the
    // pick-list rebuild follows, while 0 means no row had both a name and a quantity.
    int added = -1;
    runRowCommand([&] { added = TablePaste::pasteRows(*m_document, rows, *mapping); });
    if (added == 0)
        m_prompter.inform(QString(),
                          QStringLiteral("剪贴板中没有可以粘贴的记录，每行至少需要名称和数量。"));
    else if (added > 0)
        rebuildPickLists();
}

void ProjectWindow::deleteRows()
{
    if (!m_project || m_project->container().isProtected)
        return;
    const QList<qint64> marks = selectedBookmarks();
    Table& detail = m_project->detail();
    // Several selected rows get a question that states their count. Both branches give up when the
    // answer is not Yes or the view is empty.
    if (marks.size() > 1) {
        if (m_prompter.ask(Prompter::Icon::Warning, QStringLiteral("删除"),
                           QStringLiteral("是否确认删除当前选择的 ") +
                               QString::number(marks.size()) + QStringLiteral(" 条记录?"),
                           Prompter::YesButton | Prompter::NoButton,
                           Prompter::Answer::No) != Prompter::Answer::Yes ||
            rowCount() == 0)
            return;
        // All the marked rows are deleted in one recorded step.
        runRowCommand([&] { m_document->record(RowCommands::deleteRows(detail, marks)); });
        return;
    }
    // With one or no selected rows, the table's current row is deleted, not the selection.
    if (m_prompter.ask(Prompter::Icon::Warning, QStringLiteral("删除"),
                       QStringLiteral("是否确认删除当前记录?"),
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes ||
        rowCount() == 0)
        return;
    if (detail.state() == Table::State::Insert) {
        detail.cancel(); // a row being appended is dropped, not deleted
        emit stateChanged();
        return;
    }
    // The current row's bookmark is taken only after the insert case is ruled out.
    const qint64 current = detail.bookmark();
    runRowCommand([&] { m_document->record(RowCommands::deleteRows(detail, {current})); });
}

// Deletes the rows of the current view only: under a filter the others stay.
void ProjectWindow::deleteAllRows()
{
    if (!m_project || m_project->container().isProtected)
        return;
    if (m_prompter.ask(Prompter::Icon::Warning, QStringLiteral("清空数据"),
                       QStringLiteral("是否确认删除当前风管工程量明细表中的全部数据?"),
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    showDetailPage();
    // The question comes before the empty check, so an empty view still asks and then does
    // nothing.
    if (rowCount() == 0)
        return;
    Table& detail = m_project->detail();
    // A pending appended row is cancelled first so it is not part of the recorded deletion of the
    // view.
    if (detail.state() == Table::State::Insert)
        detail.cancel();
    runRowCommand([&] { m_document->record(RowCommands::deleteView(detail)); });
}

bool ProjectWindow::commitPendingEdits()
{
    // Without a document there is nothing pending, so the result counts as committed. stateChanged
    // fires either way.
    const bool committed = !m_document || m_document->commitPendingEdits();
    emit stateChanged();
    return committed;
}

// The grid's columns go with the next save, quietly: arranging columns is
// no change of the project that undo or the save question should know of.
void ProjectWindow::storeGridLayout()
{
    if (!m_project)
        return;
    // The layout is described from the grid as it is now and compared with the project's stored
    // text.
    const QString layout = GridLayout::describe(*m_detailGrid, *m_detailModel);
    const QString stored = m_project->param(kGridLayoutParam);
    // With nothing stored and the grid still at its default, nothing is written. Once a layout has
    // been stored, returning to the default writes it, because it differs from the stored text.
    if (layout != stored && !(stored.isEmpty() && layout == m_defaultLayout))
        m_project->setParam(kGridLayoutParam, layout);
}

bool ProjectWindow::commitPending()
{
    storeGridLayout();
    // The distribution page's grid is fetched at call time and may be null, hence the per-grid
    // check.
    for (DetailGrid* grid : {m_detailGrid, m_summaryGrid, m_distributionPage->grid()}) {
        if (grid)
            grid->commitPendingEdit();
    }
    // The blank appended row is dropped after the commits, so a row that just received text is
    // kept. The method always reports success.
    m_detailGrid->dropBlankAppend();
    return true;
}

// The calculation pass, the summary, the import and the entry dialog are
// provided by their own parts; these are the places they plug into.
// The passes leave the user's view as it was, the selection included.
void ProjectWindow::calculate()
{
    // The selection is saved by bookmark, so it can be restored even if the pass changes the rows
    // the view shows.
    const QList<qint64> selected = selectedBookmarks();
    if (m_calculation->calculate())
        emit notice(calculationNotice());
    // The selection is restored whether or not the pass succeeded.
    m_detailGrid->selectBookmarks(selected);
}

// "计算完成：N 条记录，M 条未匹配", M in red while rows found no match item.
QString ProjectWindow::calculationNotice() const
{
    const Table& detail = m_project->detail();
    // This looks up the colour field that the calculation pass writes.
    const int colour = detail.fieldIndex(columnName(DetailColumn::Color));
    int unmatched = 0;
    // Only rows in the current view are counted; a true comparison adds 1.
    for (int i = 0; i < detail.viewSize(); ++i)
        unmatched += detail.rowValue(detail.viewRow(i), colour).toInt() == kUnmatchedColour;
    // For example, 3 unmatched rows become a red "3", and none gives a plain "0".
    const QString count =
        unmatched ? QStringLiteral("<span style=\"color:#ff0000\">%1</span>").arg(unmatched)
                  : QStringLiteral("0");
    // With 120 rows and 3 unmatched, the notice reads 计算完成：120 条记录，3 条未匹配, with the 3 in red.
    return QStringLiteral("计算完成：%1 条记录，%2 条未匹配").arg(rowCount()).arg(count);
}

void ProjectWindow::summarize(bool byName)
{
    // As with calculate, the user's selection is put back after the pass.
    const QList<qint64> selected = selectedBookmarks();
    m_calculation->summarize(byName);
    m_detailGrid->selectBookmarks(selected);
}

void ProjectWindow::importFromExcel()
{
    if (m_project)
        emit importRequested();
}

void ProjectWindow::addRecords()
{
    if (!m_project || m_project->container().isProtected || !m_document)
        return;
    // The pending cell edit is posted and a blank appended row dropped before the entry dialog is
    // asked for. The false asks for new records rather than editing the current one.
    m_detailGrid->commitPendingEdit();
    m_detailGrid->dropBlankAppend();
    m_detailGrid->clearSelection();
    emit entryRequested(false);
}

// The row is marked modified only when a value of it changes.
void ProjectWindow::editRecord()
{
    // Editing needs an existing row, so an empty view returns without asking.
    if (!m_project || m_project->container().isProtected || !m_document || rowCount() == 0)
        return;
    m_detailGrid->commitPendingEdit();
    m_detailGrid->dropBlankAppend();
    m_detailGrid->clearSelection();
    emit entryRequested(true);
}

void ProjectWindow::addPickValue(const QString& column, const QString& value)
{
    m_pickLists.addToTop(column, value);
    m_filterPanel->addValue(column, value);
}

void ProjectWindow::showCurrentDetailRow()
{
    if (!m_project)
        return;
    const int row = m_project->detail().currentIndex();
    // The grid keeps its current column. Without a current index column() is -1, and std::max
    // turns it into column 0.
    const QModelIndex target =
        m_detailModel->index(row, std::max(0, m_detailGrid->currentIndex().column()));
    // A current row outside the model's rows gives an invalid index, and the grid is left alone.
    if (!target.isValid())
        return;
    // NoUpdate moves the current cell without changing the selection.
    m_detailGrid->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    m_detailGrid->scrollTo(target);
}

void ProjectWindow::switchProgressMode(bool on)
{
    m_summaryPage->switchProgressMode(on);
}

void ProjectWindow::showCategoryParameters()
{
    emit parametersRequested();
}

void ProjectWindow::clearCategoryCodes()
{
    if (!m_project || rowCount() == 0)
        return;
    showDetailPage();
    Table& detail = m_project->detail();
    const QList<qint64> marks = selectedBookmarks();
    // The codes of the selected rows are cleared inside m_document->edit under the label 删除代号. Any
    // Failure is shown by runRowCommand.
    runRowCommand([&] {
        m_document->edit(QStringLiteral("删除代号"),
                         [&] { CategoryEditing::clearCodes(detail, marks, m_prompter); });
    });
}

// ---- filtering and sorting ---------------------------------------------------

QString ProjectWindow::filterDescription() const
{
    // The text is returned only while the table is still filtered. The show-all paths clear it as
    // well.
    return m_project && m_project->detail().isFiltered() ? m_filterDescription : QString();
}

void ProjectWindow::toggleFilterPanel()
{
    showDetailPage();
    m_filterPanel->setVisible(!m_filterPanel->isVisible());
}

void ProjectWindow::applyFilter()
{
    if (!m_project)
        return;
    DetailFilter filter = m_filterPanel->choices();
    // For selected-only filtering, the keys are the grid's selection at the moment the filter is
    // applied.
    if (filter.selectedOnly)
        filter.selectedKeys = selectedBookmarks();
    if (filterDetailRows(filter) && m_filterPanel->closesAfterFiltering())
        m_filterPanel->hide();
}

bool ProjectWindow::filterDetailRows(const DetailFilter& filter)
{
    if (!m_project)
        return false;
    // The pending edit is posted before the view changes under it.
    m_detailGrid->commitPendingEdit();
    // The old description is cleared first, so a refused or failing filter leaves no stale
    // caption.
    m_filterDescription.clear();
    std::optional<QString> description;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // apply gives no description when the filter was refused.
        description = filter.apply(m_project->detail(), m_prompter);
    } catch (const Failure& failure) {
        QGuiApplication::restoreOverrideCursor();
        m_prompter.error(QString(), failure.message());
        emit stateChanged();
        return false;
    }
    QGuiApplication::restoreOverrideCursor();
    // A refused filter leaves the description empty.
    m_filterDescription = description.value_or(QString());
    emit stateChanged();
    // Only an accepted filter reports true, and only then can applyFilter hide the panel.
    return description.has_value();
}

void ProjectWindow::setCategoryViewShown(bool shown)
{
    // The view is rebuilt before it is shown, so it never appears with stale counts.
    if (shown) {
        showDetailPage();
        refreshCategoryView();
    }
    m_categoryView->setVisible(shown);
}

bool ProjectWindow::categoryViewShown() const
{
    // isHidden rather than isVisible, so the answer holds even while the window itself is not
    // shown.
    return !m_categoryView->isHidden();
}

void ProjectWindow::refreshCategoryView()
{
    if (m_project && m_project->detail().isOpen())
        m_categoryView->rebuild(m_project->detail());
}

// The rows of one category code, or of one name within it, as a filter the
// panel's "全显" and "显示全部" end like any other.
void ProjectWindow::showCategoryRows(const QString& code, const std::optional<QString>& name)
{
    if (!m_project)
        return;
    m_detailGrid->commitPendingEdit();
    Table& detail = m_project->detail();
    const int codeField = detail.fieldIndex(columnName(DetailColumn::Code));
    const int nameField = detail.fieldIndex(columnName(DetailColumn::Name));
    // The comparison trims and ignores case, so a stored " ab " matches the code "AB". The wanted
    // text itself is not trimmed.
    const auto same = [](const QVariant& value, const QString& wanted) {
        return value.toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    {
        // Any previous filter is cleared before the category predicate is set. The
        // ViewSuspension's scope ends before the description is cleared.
        ViewSuspension suspension(detail);
        DetailFilter::showAll(detail);
        // The predicate captures copies of the codes, indices and name, so it stays valid after
        // this call returns. An empty name matches every name within the code.
        detail.setFilterPredicate([=](const Table& table, const Row& row) {
            return same(table.rowValue(row, codeField), code) &&
                   (!name || same(table.rowValue(row, nameField), *name));
        });
        detail.setFiltered(true);
    }
    m_filterDescription.clear();
    showDetailPage();
    emit stateChanged();
}

void ProjectWindow::showAllRows()
{
    if (!m_project)
        return;
    m_detailGrid->commitPendingEdit();
    DetailFilter::showAll(m_project->detail());
    m_filterDescription.clear();
    showDetailPage();
    emit stateChanged();
}

void ProjectWindow::setOrder(const QString& order)
{
    if (!m_project)
        return;
    m_detailGrid->commitPendingEdit();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = DetailSort::apply(*m_project, order, m_prompter);
    QGuiApplication::restoreOverrideCursor();
    // stateChanged is emitted only when the sort was applied. The wait cursor is restored either
    // way.
    if (done)
        emit stateChanged();
}

void ProjectWindow::showSortDialog()
{
    if (!m_project)
        return;
    showDetailPage();
    // The dialog is created once and reused. Its setter checks m_project again, because the
    // project can be detached while the dialog is open, and it then answers true.
    if (!m_sortDialog) {
        m_sortDialog = new SortDialog(this);
        m_sortDialog->setOrderSetter([this](const QString& order) {
            if (!m_project)
                return true;
            const bool done = DetailSort::apply(*m_project, order, m_prompter);
            emit stateChanged();
            return done;
        });
    }
    m_sortDialog->exec();
}

// ---- closing -----------------------------------------------------------------

void ProjectWindow::closeEvent(QCloseEvent* event)
{
    // Pending edits are committed first, so the workspace's close sees them.
    commitPendingEdits();
    // When the workspace refuses to close the project, for example when a save question is
    // cancelled, the window stays open.
    if (m_project && !m_workspace.closeProject(*m_project)) {
        event->ignore();
        return;
    }
    event->accept();
}

void ProjectWindow::detachProject(Project* closing)
{
    // Other projects closing are ignored.
    if (closing != m_project)
        return;
    emit detaching();
    // The models and the distribution page let go of the tables before the pointers are cleared.
    for (TableModel* model : {static_cast<TableModel*>(m_detailModel), m_summaryModel})
        model->detach();
    m_distributionPage->detach();
    // The editor is removed here and m_document is cleared, so the destructor does not remove it a
    // second time.
    m_document->removeEditor(this);
    m_document = nullptr;
    m_project = nullptr;
}

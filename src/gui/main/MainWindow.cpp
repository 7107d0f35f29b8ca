/*
 * Runs the main window: a multiple-document area with one ProjectWindow per open project, the
 * frame menus, a three-panel status bar and an optional guide dock. showProject creates project
 * windows and wires their signals back here. On each state change, updateMenus builds ActionStates
 * from the active window's inputs plus the clipboard flags and applies them to the frame's and the
 * window's actions, then refreshes the status text and the guide. Activating a window merges its
 * 编辑 and 计算 menus into the bar. File commands go through the Workspace and report a thrown Failure
 * through the prompter.
 */
#include "gui/main/MainWindow.h"

#include "core/Failure.h"
#include "core/editing/RowClipboard.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/common/ActionStates.h"
#include "gui/common/AppIcon.h"
#include "gui/common/AppSettings.h"
#include "gui/common/GuiPrompter.h"
#include "gui/common/UrlOpener.h"
#include "gui/common/WindowMemory.h"
#include "gui/excel/ExcelExportActions.h"
#include "gui/excel/ImportDialog.h"
#include "gui/main/AboutDialog.h"
#include "gui/main/FileAssociation.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/FrameSettings.h"
#include "gui/main/GuidePanel.h"
#include "gui/main/ModelessWindows.h"
#include "gui/main/WindowArrangement.h"
#include "gui/passwords/PasswordActions.h"
#include "gui/print/PrintActions.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/settings/SetupDialogs.h"
#include "gui/summary/DistributionPage.h"
#include "gui/summary/SummaryPage.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

const QString kOpenTitle = QStringLiteral("打开文件");
// Dynamic property that any export or print sets on a project window; refreshGuide reads it back
// for the last guide step.
const char* const kOutputDone = "veltranoOutputDone"; // an export or print was made

bool isProjectFile(const QString& path)
{
    // Case-insensitive, so x.Vlt and x.VLT both count.
    return QFileInfo(path).suffix().compare(QLatin1String("vlt"), Qt::CaseInsensitive) == 0;
}

bool isWorkbookFile(const QString& path)
{
    static const QStringList suffixes = {QStringLiteral("xls"), QStringLiteral("xlsx"),
                                         QStringLiteral("csv")};
    // Lower-cased first, so the suffix test is case-insensitive as well.
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

// A row is calculated once it has a result label, or the mark of a size
// without a match item.
bool everyRowCalculated(const Table& detail)
{
    // A row passes when its label is non-empty or its colour field holds 18; one row with neither
    // fails the whole table, and an empty table passes.
    const int label = detail.fieldIndex(columnName(DetailColumn::Label));
    const int colour = detail.fieldIndex(columnName(DetailColumn::Color));
    for (int i = 0; i < detail.orderSize(); ++i) {
        const Row& row = detail.orderRow(i);
        if (detail.rowValue(row, label).toString().isEmpty() &&
            detail.rowValue(row, colour).toInt() != 18)
            return false;
    }
    return true;
}

// The local files of a drag that the frame can take: projects and workbooks.
QStringList droppableFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        // Remote URLs give an empty local path and are dropped, as are files with any other
        // suffix.
        if (!path.isEmpty() && (isProjectFile(path) || isWorkbookFile(path)))
            files.append(path);
    }
    return files;
}

// The hourglass for the length of a file operation.
class BusyCursor
{
public:
    // Built at the start of an operation; the destructor restores the cursor even when a Failure
    // leaves the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

MainWindow::MainWindow(Workspace& workspace, GuiPrompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_workspace(workspace), m_prompter(prompter)
{
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(QStringLiteral("Veltrano"));
    setWindowIcon(AppIcon::icon());
    setAcceptDrops(true);
    WindowMemory::install();
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiarea"));
    // The filter on the area's viewport catches its resizes and double clicks, which eventFilter
    // handles.
    m_mdi->viewport()->installEventFilter(this);
    setCentralWidget(m_mdi);
    // The menus are created before connectActions and buildGuide, which look their actions up by
    // id.
    m_menus = std::make_unique<FrameMenus>(this);
    m_rowClipboard = std::make_unique<RowClipboard>();
    // A clipboard change in any program updates the paste state at once.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        readClipboard();
        updateMenus();
    });
    readClipboard();
    // The setup dialogs come before ModelessWindows, which takes them by reference; the lambda
    // lets it ask for the currently active project view each time.
    m_setup = new SetupDialogs(m_workspace.exeFolder(), m_prompter, this);
    m_windows =
        new ModelessWindows(*m_setup, m_prompter, this, [this] { return activeProjectView(); });
    buildStatusBar();
    connectActions();
    buildGuide();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);
    connect(&m_workspace, &Workspace::recentFilesChanged, this, &MainWindow::rebuildRecentMenu);
    rebuildRecentMenu();
    // Workspace notices go to the first status panel, so buildStatusBar must have run before this
    // connect.
    connect(&m_workspace, &Workspace::notice, m_panels[0], &QLabel::setText);
    updateMenus();
}

MainWindow::~MainWindow()
{
    // Our children outlive this part of the object while QWidget tears them
    // down; their signals (activation, destruction) must no longer reach us.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Windows still open go without asking; their projects are discarded.
    for (ProjectWindow* window : projectWindows()) {
        // Each remaining project is discarded without saving; a window whose project is already
        // gone is skipped.
        if (Project* project = window->project())
            m_workspace.discardProject(*project);
    }
}

QString MainWindow::restingText()
{
    return QStringLiteral("提醒：请您对已确认的修改及时存盘,点击保存按钮.取得当前界面的更多帮助,"
                          "请按F1键.");
}

void MainWindow::buildStatusBar()
{
    // Panel 0 takes the spare width with stretch 1 and is at least 400 pixels wide; panels 1 and 2
    // stay at their minimums of 200 and 50.
    const int widths[3] = {400, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("statuspanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    m_panels[1]->setAlignment(Qt::AlignCenter);
    m_panels[0]->setText(restingText());
}

QString MainWindow::statusPanelText(int panel) const
{
    const QString text = m_panels[panel]->text();
    // Rich text is returned as its plain text, so callers compare words and not markup.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void MainWindow::showNotice(const QString& text)
{
    m_panels[0]->setText(text);
}

void MainWindow::connectActions()
{
    // Helper that connects the named frame action's triggered signal to a member function or
    // lambda of this window.
    auto on = [this](const QString& name, auto slot) {
        connect(m_menus->action(name), &QAction::triggered, this, slot);
    };
    on(ActionId::New, &MainWindow::newProject);
    on(ActionId::Open, &MainWindow::openProjects);
    on(ActionId::Close, &MainWindow::closeActiveProject);
    on(ActionId::Save, &MainWindow::saveProject);
    on(ActionId::SaveAs, &MainWindow::saveProjectAs);
    // Exit goes through close, so it reaches closeEvent and an open project may still refuse.
    on(ActionId::Exit, &QWidget::close);
    on(ActionId::About, &MainWindow::showAbout);
    on(ActionId::Help, &MainWindow::showHelp);
    on(ActionId::Readme, &MainWindow::showReadme);
    on(ActionId::Cascade, &MainWindow::cascade);
    on(ActionId::TileStacked, &MainWindow::tileStacked);
    on(ActionId::TileSideBySide, &MainWindow::tileSideBySide);
    on(ActionId::MinimizeAll, [this] {
        for (QMdiSubWindow* window : m_mdi->subWindowList())
            window->showMinimized();
    });
    // QMdiArea keeps minimised windows in a row of its own; nothing to arrange.
    on(ActionId::ArrangeIcons, [] {});
    on(ActionId::ImportExcel, [this] {
        if (ProjectWindow* window = activeProjectWindow())
            window->importFromExcel();
    });
    // A fresh export command is built on each trigger, so the two check-box entries are read as
    // they stand at that moment.
    const auto exportCommand = [this] {
        ExcelExportActions command(m_prompter, m_workspace.exeFolder());
        command.setAlwaysChooseFile(m_menus->action(ActionId::ExportChoosesFile)->isChecked());
        command.setPlain(m_menus->action(ActionId::ExportPlain)->isChecked());
        return command;
    };
    on(ActionId::ExportDetail,
       [this, exportCommand] { exportCommand().exportDetail(activeProjectWindow()); });
    on(ActionId::ExportSummary, [this, exportCommand] {
        if (ProjectWindow* window = activeProjectWindow())
            exportCommand().exportSummary(window->summaryPage()->grid(), window->project());
    });
    // Returns null when no project window is active; the print and password actions get this
    // function and call it when triggered to find their document.
    const auto activeDocument = [this] {
        ProjectWindow* window = activeProjectWindow();
        return window ? window->document() : nullptr;
    };
    PrintActions::connectTo(*m_menus, this, activeDocument, [this] {
        if (ProjectWindow* window = activeProjectWindow())
            window->distributionPage()->preview();
    });
    PasswordActions::connectTo(*m_menus, this, m_prompter, activeDocument,
                               [this] { updateMenus(); });
    on(ActionId::Options, [this] {
        // The association runs only when the option changes from off to on in this dialog, not
        // each time the dialog closes with it on.
        const bool associated = m_setup->switches().registerExtension;
        m_setup->showOptions(activeProjectWindow());
        if (m_setup->switches().registerExtension && !associated)
            associateProjectFiles();
        // The auto-calculate switch is pushed into every open summary page, not only the active
        // one.
        for (ProjectWindow* window : projectWindows())
            window->summaryPage()->setAutoCalculate(m_setup->switches().autoCalculate);
        updateMenus();
    });
    on(ActionId::Library, [this] { m_setup->showLibrary(); });
    // The checked state goes to the active window; with no window the check still changes, and
    // subWindowActivated later sets it from the window that becomes active.
    on(ActionId::CategoryTree, [this](bool checked) {
        if (ProjectWindow* window = activeProjectWindow())
            window->setCategoryViewShown(checked);
    });
    // The window list and the recent list are rebuilt each time their menu is about to open.
    connect(m_menus->windowMenu(), &QMenu::aboutToShow, this, &MainWindow::rebuildWindowList);
    // Files may have gone since the list was made.
    connect(m_menus->recentMenu(), &QMenu::aboutToShow, this, &MainWindow::rebuildRecentMenu);
    // F1 opens help at the section for whichever window is active.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &MainWindow::showContextHelp);
}

// "操作导航": a dock beside the projects, its steps on the active project.
void MainWindow::buildGuide()
{
    m_guide = new GuidePanel(this);
    m_guideDock = new QDockWidget(QStringLiteral("操作导航"), this);
    m_guideDock->setObjectName(QStringLiteral("navdock"));
    m_guideDock->setWidget(m_guide);
    addDockWidget(Qt::RightDockWidgetArea, m_guideDock);
    // Starts hidden; the 操作导航 action shows and hides it.
    m_guideDock->hide();
    QAction* nav = m_menus->action(ActionId::Guide);
    nav->setCheckable(true);
    // Triggering passes the checked state as visibility, and updateMenus then refreshes the guide,
    // which refreshGuide skips while the dock is hidden.
    connect(nav, &QAction::triggered, m_guideDock, &QWidget::setVisible);
    connect(nav, &QAction::triggered, this, &MainWindow::updateMenus);
    // The dock also hides while the frame is destroyed: no member is reached then.
    connect(m_guideDock, &QDockWidget::visibilityChanged, nav,
            [dock = m_guideDock, nav] { nav->setChecked(!dock->isHidden()); });
    // frameAction triggers a frame action by id; windowAction triggers the active project window's
    // own action and does nothing when no project window is active.
    const auto frameAction = [this](const QString& name) {
        return [this, name] { m_menus->action(name)->trigger(); };
    };
    const auto windowAction = [this](const QString& name) {
        return [this, name] {
            if (ProjectWindow* window = activeProjectWindow())
                window->menus().action(name)->trigger();
        };
    };
    m_guide->addStep(QStringLiteral("open"), QStringLiteral("1 新建/打开"),
                     frameAction(ActionId::Open));
    m_guide->addStep(QStringLiteral("input"), QStringLiteral("2 输入或导入"),
                     windowAction(ActionId::AddRecords));
    m_guide->addStep(QStringLiteral("calc"), QStringLiteral("3 计算"),
                     windowAction(ActionId::Calculate));
    m_guide->addStep(QStringLiteral("summary"), QStringLiteral("4 汇总"),
                     windowAction(ActionId::SummarizeByName));
    m_guide->addStep(QStringLiteral("list"), QStringLiteral("5 一览表"),
                     windowAction(ActionId::DistributionByLocation));
    m_guide->addStep(QStringLiteral("output"), QStringLiteral("6 导出/打印"),
                     frameAction(ActionId::ExportSummary));
    // Any export or print counts as the last step of the project it was for.
    for (const QString& name : {ActionId::ExportDetail, ActionId::ExportSummary,
                                ActionId::PrintDetail, ActionId::PrintSummary, ActionId::PrintBill,
                                ActionId::PrintDistribution, ActionId::ExportDistribution}) {
        // The flag goes only on the window that is active at the trigger; with none active,
        // nothing is recorded.
        connect(m_menus->action(name), &QAction::triggered, this, [this] {
            if (ProjectWindow* window = activeProjectWindow()) {
                window->setProperty(kOutputDone, true);
                updateMenus();
            }
        });
    }
}

void MainWindow::refreshGuide(ProjectWindow* window)
{
    if (m_guideDock->isHidden())
        return; // the walk over the rows is for a shown guide only
    Project* project = window ? window->project() : nullptr;
    const auto enabled = [window](const QString& name) {
        // A step's button is enabled when the matching action of the active window is enabled;
        // with no window, every window step is disabled.
        return window && window->menus().action(name)->isEnabled();
    };
    // Example: a project whose detail table is open with 3 rows marks step 2 done; step 3 also
    // needs the document to allow a summary and every row to pass everyRowCalculated.
    const bool rows = project && project->detail().isOpen() && project->detail().orderSize() > 0;
    const auto filled = [](const Table& table) { return table.isOpen() && table.viewSize() > 0; };
    m_guide->setStep(QStringLiteral("open"), true, project);
    m_guide->setStep(QStringLiteral("input"), enabled(ActionId::AddRecords), rows);
    m_guide->setStep(QStringLiteral("calc"), enabled(ActionId::Calculate),
                     rows && window->document() && window->document()->summaryAllowed() &&
                         everyRowCalculated(project->detail()));
    m_guide->setStep(QStringLiteral("summary"), enabled(ActionId::SummarizeByName),
                     project && filled(project->summary()));
    m_guide->setStep(QStringLiteral("list"), enabled(ActionId::DistributionByLocation),
                     project && filled(project->distribution()));
    // The last step is enabled by the frame's summary export together with a project, and is done
    // once the window's output flag is set.
    m_guide->setStep(QStringLiteral("output"),
                     m_menus->action(ActionId::ExportSummary)->isEnabled() && project,
                     window && window->property(kOutputDone).toBool());
}

// ---- project windows -----------------------------------------------------------

ProjectView* MainWindow::activeProjectView() const
{
    // Returns the ProjectWindow as its ProjectView base, or null when the active sub-window holds
    // something else or there is none.
    return activeProjectWindow();
}

QList<ProjectWindow*> MainWindow::projectWindows() const
{
    QList<ProjectWindow*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        // Sub-windows that hold other widgets are skipped.
        if (auto* window = qobject_cast<ProjectWindow*>(sub->widget()))
            windows.append(window);
    }
    return windows;
}

ProjectWindow* MainWindow::activeProjectWindow() const
{
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    return sub ? qobject_cast<ProjectWindow*>(sub->widget()) : nullptr;
}

QMdiSubWindow* MainWindow::subWindowOf(Project* project) const
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* window = qobject_cast<ProjectWindow*>(sub->widget());
        // Compared by pointer; the first sub-window whose window holds this very project object is
        // returned.
        if (window && window->project() == project)
            return sub;
    }
    return nullptr;
}

void MainWindow::showProject(Project* project)
{
    // A null project shows nothing.
    if (!project)
        return;
    if (QMdiSubWindow* existing = subWindowOf(project)) {
        // Brought forward as it was left, only a minimised one restored.
        if (existing->isMinimized())
            existing->showNormal();
        m_mdi->setActiveSubWindow(existing);
        return;
    }
    // A non-empty order notice from the project shows as a temporary status bar message.
    if (!project->orderNotice().isEmpty())
        statusBar()->showMessage(project->orderNotice());
    auto* window = new ProjectWindow(*project, m_workspace, m_prompter);
    window->setRowClipboard(m_rowClipboard.get());
    connect(window, &ProjectWindow::clipboardChanged, this, &MainWindow::setRowClipboardHasRows);
    window->setWindowTitle(project->container().caption);
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    // Closing the sub-window deletes it together with the project window inside.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    // 关闭(&C) of 工程 owns Ctrl+W and Ctrl+F4; the child's own menu giving
    // them too would make both keys ambiguous, and so dead.
    if (QMenu* system = sub->systemMenu()) {
        for (QAction* item : system->actions())
            item->setShortcuts({});
    }
    // The new window takes the cascade slot after the existing ones: with two windows already
    // open, the list size is 3 and it gets index 2.
    sub->setGeometry(WindowArrangement::nextCascadeRect(m_mdi->viewport()->rect(),
                                                        int(m_mdi->subWindowList().size()) - 1));
    connect(window, &ProjectWindow::stateChanged, this, &MainWindow::updateMenus);
    window->summaryPage()->setAutoCalculate(m_setup->switches().autoCalculate);
    connect(window, &ProjectWindow::optionsRequested, this,
            [this] { m_menus->action(ActionId::Options)->trigger(); });
    connect(window, &ProjectWindow::parametersRequested, this, [this, window] {
        m_setup->showParameters(window);
        updateMenus();
    });
    connect(window, &ProjectWindow::categoryManagerRequested, this,
            [this, window] { m_windows->showCategoryManager(*window); });
    connect(window, &ProjectWindow::entryRequested, this,
            [this, window](bool editCurrent) { m_windows->showEntry(*window, editCurrent); });
    connect(window, &ProjectWindow::batchEditRequested, this,
            [this, window] { m_windows->showBatchEdit(*window); });
    // A negative count from importInto is taken as no import and shows no notice.
    connect(window, &ProjectWindow::importRequested, this, [this, window] {
        const int added = m_windows->importInto(*window);
        if (added >= 0)
            showNotice(QStringLiteral("导入完成：%1 条记录").arg(added));
    });
    connect(window, &ProjectWindow::notice, this, &MainWindow::showNotice);
    // Also while the frame goes: its windows are still there then.
    connect(window, &ProjectWindow::detaching, m_windows,
            [windows = m_windows, window] { windows->release(*window); });
    // A window going away re-evaluates the commands once it is gone.
    connect(sub, &QObject::destroyed, this, &MainWindow::updateMenus, Qt::QueuedConnection);
    // The window is shown normal, not maximised, and then activated; activation runs
    // subWindowActivated, which merges this window's menus.
    sub->showNormal();
    m_mdi->setActiveSubWindow(sub);
    updateMenus();
}

void MainWindow::subWindowActivated(QMdiSubWindow* sub)
{
    // Qt reports null when the whole frame loses focus; while a current sub-window remains, the
    // menus and the following windows are left as they are.
    if (!sub && m_mdi->currentSubWindow())
        return; // the frame lost the focus; the current window stays
    auto* window = sub ? qobject_cast<ProjectWindow*>(sub->widget()) : nullptr;
    mergeMenus(window);
    // 分类查看 shows whether the active window has its tree out.
    m_menus->action(ActionId::CategoryTree)->setChecked(window && window->categoryViewShown());
    // The open management window and entry dialog follow the active project.
    m_windows->follow(window);
    updateMenus();
}

// The active project window's 编辑 and 计算 stand between 工程 and 设置.
void MainWindow::mergeMenus(ProjectWindow* window)
{
    // Merging the same window again would insert its menus twice.
    if (m_merged == window)
        return;
    if (m_merged) {
        menuBar()->removeAction(m_merged->menus().editMenu()->menuAction());
        menuBar()->removeAction(m_merged->menus().calcMenu()->menuAction());
        // The previous window's destruction handler is dropped, so its later deletion cannot clear
        // m_merged for the new window.
        disconnect(m_merged, &QObject::destroyed, this, nullptr);
    }
    m_merged = window;
    if (!window)
        return;
    // If the merged window is deleted first, m_merged is cleared, so nothing later removes the
    // actions of a destroyed object.
    connect(window, &QObject::destroyed, this, [this] { m_merged = nullptr; });
    // The edit menu goes in before the calculation menu, both ahead of 设置, which keeps that order
    // on the bar.
    menuBar()->insertAction(m_menus->mergePoint(), window->menus().editMenu()->menuAction());
    menuBar()->insertAction(m_menus->mergePoint(), window->menus().calcMenu()->menuAction());
}

// Text copied in another program can be pasted as rows.
void MainWindow::readClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    m_clipboardHasText = data && data->hasText(); // the text itself may be large
}

void MainWindow::setRowClipboardHasRows(bool hasRows)
{
    m_clipboardHasRows = hasRows;
    updateMenus();
}

void MainWindow::updateMenus()
{
    ProjectWindow* window = activeProjectWindow();
    // A window whose project is gone counts as no window, which also removes its merged menus.
    if (window && !window->project())
        window = nullptr; // closing
    if (!window)
        mergeMenus(nullptr);
    // With no window, default inputs are used and only the clipboard flags come from the frame.
    ActionInputs inputs = window ? window->actionInputs() : ActionInputs();
    inputs.clipboardHasRows = m_clipboardHasRows;
    inputs.clipboardHasText = m_clipboardHasText;
    const ActionStates states(inputs);
    m_menus->apply(states);
    // While the window reports busy, the 工程 and 设置 menus are disabled as a whole, beyond what
    // ActionStates decides for each action.
    m_menus->fileMenu()->menuAction()->setEnabled(!inputs.busy);
    m_menus->mergePoint()->setEnabled(!inputs.busy);
    if (window) {
        window->applyStates(states);
        // The title is reset from the project's caption on every update.
        window->setWindowTitle(window->project()->container().caption);
    }
    m_panels[1]->setText(window ? window->statusText() : QString());
    refreshGuide(window);
}

// ---- file commands --------------------------------------------------------------

void MainWindow::newProject()
{
    try {
        // If creation throws a Failure, it is shown as an error and no window is added.
        showProject(m_workspace.newProject());
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
}

void MainWindow::openFile(const QString& path)
{
    // The wait cursor stays for the whole open, including the error message if the open fails.
    BusyCursor busy;
    try {
        showProject(m_workspace.openProjectFile(path));
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
}

void MainWindow::openIfExists(const QString& path)
{
    // A missing path gives a warning that names the path, and nothing is opened.
    if (QFileInfo::exists(path))
        openFile(path);
    else
        m_prompter.warn(kOpenTitle, path + QStringLiteral("文件不存在!"));
}

void MainWindow::openProjects()
{
    const QStringList files = m_prompter.chooseOpenFiles(
        QStringLiteral("打开工程量表"), QStringLiteral("工程量表(*.Vlt)|*.Vlt|全部文件(*.*)|*.*"));
    for (const QString& file : files)
        openIfExists(file);
}

void MainWindow::saveProject()
{
    ProjectWindow* window = activeProjectWindow();
    if (!window || !window->project())
        return;
    // Edits still in a cell editor are committed first, so the saved file includes them.
    window->commitPendingEdits();
    try {
        m_workspace.saveProject(*window->project());
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // The menus are updated whether the save succeeded or failed.
    updateMenus();
}

void MainWindow::saveProjectAs()
{
    ProjectWindow* window = activeProjectWindow();
    if (!window || !window->project())
        return;
    window->commitPendingEdits();
    try {
        m_workspace.saveProjectAs(*window->project());
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    updateMenus();
}

void MainWindow::closeActiveProject()
{
    // Closing goes through the sub-window, so the project window can still refuse.
    if (QMdiSubWindow* sub = m_mdi->currentSubWindow())
        sub->close();
}

// ---- start-up and hand-over -------------------------------------------------------

void MainWindow::startUp(const QStringList& arguments)
{
    // Start-up order: file association, recovered working copies, files from the command line,
    // then a new project only when none is open, the setting allows it and the template file
    // exists.
    if (m_setup->switches().registerExtension)
        associateProjectFiles();
    for (Project* project : m_workspace.recoverWorkingCopies())
        showProject(project);
    for (const QString& argument : arguments)
        openIfExists(argument);
    if (projectWindows().isEmpty() && m_setup->switches().autoCreateNew &&
        QFileInfo::exists(m_workspace.templatePath()))
        newProject();
    // All windows opened at start are then cascaded, and the last one is active.
    cascade();
    updateMenus();
}

// Each window a step lower and to the right, all as large as the area allows.
void MainWindow::associateProjectFiles()
{
    // Registers the path of the running executable; a failure is reported in the status panel, not
    // in a dialog.
    if (!FileAssociation::registerForUser(QCoreApplication::applicationFilePath()))
        showNotice(QStringLiteral("未能关联 .Vlt 工程文件（需要 xdg-utils 中的 xdg-mime）"));
}

void MainWindow::cascade()
{
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    // One rectangle per window; each window is set to normal before its rectangle is applied, so a
    // maximised one can be moved.
    const QList<QRect> rects =
        WindowArrangement::cascadeRects(m_mdi->viewport()->rect(), int(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
    // The last window in the list ends on top and active.
    if (!windows.isEmpty())
        m_mdi->setActiveSubWindow(windows.last());
}

void MainWindow::tileStacked()
{
    tile(&WindowArrangement::stackedRects);
}

void MainWindow::tileSideBySide()
{
    tile(&WindowArrangement::sideBySideRects);
}

void MainWindow::keepWindowsInside(const QRect& oldArea)
{
    const QRect area = m_mdi->viewport()->rect();
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        // Only windows that were wholly inside the old area are moved; minimised, maximised and
        // partly hidden ones keep their place.
        if (window->isMinimized() || window->isMaximized() || !oldArea.contains(window->geometry()))
            continue;
        window->setGeometry(WindowArrangement::keptInside(window->geometry(), area));
    }
}

// Minimised windows keep their row at the bottom of the area; the others share
// the rest, maximised ones brought back to normal first.
void MainWindow::tile(QList<QRect> (*arrange)(const QRect&, int))
{
    QList<QMdiSubWindow*> windows;
    QRect area = m_mdi->viewport()->rect();
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        // Example: with a viewport whose bottom is 599 and a minimised window whose top is 560,
        // the area's bottom becomes 559, and the other windows are tiled above that.
        if (window->isMinimized())
            area.setBottom(std::min(area.bottom(), window->geometry().top() - 1));
        else
            windows.append(window);
    }
    const QList<QRect> rects = arrange(area, int(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

void MainWindow::receiveHandOver(const QString& text)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Text of four characters or fewer only brings the window forward; longer text is opened as a
    // path.
    if (text.size() > 4)
        openIfExists(text);
}

// ---- menus of lists -----------------------------------------------------------------

// Up to ten files, the first nine numbered for the keyboard; a file that is
// gone is shown greyed until the user removes it.
void MainWindow::rebuildRecentMenu()
{
    QMenu* menu = m_menus->recentMenu();
    // An item may be the one being triggered: it goes once its signal is done.
    for (QAction* item : menu->actions()) {
        menu->removeAction(item);
        // The object name is cleared, so a lookup by name cannot find the old item before
        // deleteLater removes it.
        item->setObjectName(QString());
        item->deleteLater();
    }
    const QStringList& files = m_workspace.recentFiles();
    bool anyMissing = false;
    for (int i = 0; i < std::min<qsizetype>(FrameSettings::kRecentCount, files.size()); ++i) {
        const QString path = files[i];
        // Items 1 to 9 get an ampersand mnemonic; the tenth shows 10 without one.
        const QString number =
            i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
        QAction* item = menu->addAction(number + QDir::toNativeSeparators(path));
        item->setObjectName(QStringLiteral("recentfile%1").arg(i));
        const bool exists = QFileInfo::exists(path);
        item->setEnabled(exists);
        anyMissing |= !exists;
        if (!exists)
            item->setStatusTip(QStringLiteral("文件已不存在"));
        // The path is captured by value, so the item opens the file it showed even after the list
        // changes.
        connect(item, &QAction::triggered, this, [this, path] { openIfExists(path); });
    }
    // An empty list shows a disabled placeholder and no prune or clear entries.
    if (files.isEmpty()) {
        menu->addAction(QStringLiteral("（无）"))->setEnabled(false);
        return;
    }
    menu->addSeparator();
    QAction* prune = menu->addAction(QStringLiteral("移除不存在的文件(&R)"));
    prune->setObjectName(QStringLiteral("recentprune"));
    // Enabled only when at least one listed file is gone.
    prune->setEnabled(anyMissing);
    connect(prune, &QAction::triggered, this, &MainWindow::removeMissingRecentFiles);
    QAction* clear = menu->addAction(QStringLiteral("清除列表(&L)"));
    clear->setObjectName(QStringLiteral("recentclear"));
    // Clearing sets an empty list on the workspace.
    connect(clear, &QAction::triggered, this, [this] { m_workspace.setRecentFiles({}); });
}

void MainWindow::removeMissingRecentFiles()
{
    QStringList missing;
    for (const QString& file : m_workspace.recentFiles()) {
        if (!QFileInfo::exists(file))
            missing.append(file);
    }
    // All missing files are collected first and removed in one call.
    m_workspace.removeRecentFiles(missing);
}

void MainWindow::rebuildWindowList()
{
    QMenu* menu = m_menus->windowMenu();
    const QList<QAction*> items = menu->actions();
    // The first five actions are the arrangement commands from buildWindowMenu; the separator and
    // window entries after them are removed and rebuilt.
    for (int i = 5; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (!windows.isEmpty())
        menu->addSeparator();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        // Entries are numbered from 1 with a mnemonic, and the current window's entry is checked.
        QAction* item = menu->addAction(QStringLiteral("&%1 ").arg(i + 1) + sub->windowTitle());
        item->setCheckable(true);
        item->setChecked(sub == m_mdi->currentSubWindow());
        connect(item, &QAction::triggered, this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
    }
}

// ---- help ---------------------------------------------------------------------------

QString MainWindow::guidePath(const QString& exeFolder)
{
    return QDir(exeFolder).filePath(QStringLiteral("help/index.html"));
}

// The guide's section for the active window: the project window's when one is
// active, else the frame's.
QString MainWindow::helpSection() const
{
    return activeProjectWindow() ? QStringLiteral("project") : QStringLiteral("frame");
}

void MainWindow::showHelp()
{
    openGuide(QString());
}

void MainWindow::showContextHelp()
{
    openGuide(helpSection());
}

void MainWindow::openGuide(const QString& section)
{
    const QString path = guidePath(m_workspace.exeFolder());
    if (!QFileInfo::exists(path)) {
        m_prompter.inform(QStringLiteral("帮助"),
                          QStringLiteral("没有找到帮助文件(help/index.html)!"));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    // The section becomes the URL fragment; without one, the guide opens at its top.
    if (!section.isEmpty())
        url.setFragment(section);
    openWithDesktop(url);
}

// Without a viewer on the desktop the user learns where the file is.
void MainWindow::openWithDesktop(const QUrl& url)
{
    if (!UrlOpener::open(url))
        m_prompter.inform(QStringLiteral("帮助"),
                          QStringLiteral("没有找到打开此文件的程序，请直接打开：") +
                              url.adjusted(QUrl::RemoveFragment).toLocalFile());
}

void MainWindow::showReadme()
{
    // The readme is looked for next to the executable; if it is absent, a message says so and
    // nothing is handed to the desktop.
    const QString path = QDir(m_workspace.exeFolder()).filePath(QStringLiteral("请先阅读.txt"));
    if (QFileInfo::exists(path))
        openWithDesktop(QUrl::fromLocalFile(path));
    else
        m_prompter.inform(QStringLiteral("帮助"), QStringLiteral("没有找到文件(请先阅读.txt)!"));
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

// ---- exit ---------------------------------------------------------------------------

bool MainWindow::closeAllProjects()
{
    // Values still in cell editors count before any window decides to ask.
    for (ProjectWindow* window : projectWindows())
        window->commitPendingEdits();
    // Stops at the first sub-window that refuses to close; windows closed before it stay closed.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->close())
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // When a project refuses, the close is cancelled and no settings are written.
    if (!closeAllProjects()) {
        event->ignore();
        updateMenus();
        return;
    }
    // Settings are written only after every project window has closed.
    writeSettings();
    event->accept();
}

void MainWindow::setSettingsFile(const QString& path)
{
    AppSettings::setFile(path);
}

void MainWindow::writeSettings()
{
    const std::unique_ptr<QSettings> settings = AppSettings::open();
    // Recent files and switches go through FrameSettings; the window geometry is saved separately.
    FrameSettings::write(*settings, m_workspace.recentFiles(), m_setup->switches());
    AppSettings::saveGeometry(*this);
}

bool MainWindow::readSettings()
{
    const std::unique_ptr<QSettings> settings = AppSettings::open();
    m_workspace.setRecentFiles(FrameSettings::readRecentFiles(*settings));
    // Only these two switches are read from settings; the others keep the values the setup dialogs
    // already hold.
    m_setup->switches().registerExtension =
        FrameSettings::readSwitches(*settings).registerExtension;
    m_setup->switches().autoCreateNew = FrameSettings::readSwitches(*settings).autoCreateNew;
    // The result says whether a saved geometry was restored; when it was not, main falls back to
    // the screen's whole work area.
    return AppSettings::restoreGeometry(*this);
}

// ---- events -------------------------------------------------------------------------

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // An empty status tip puts the resting reminder back in panel 0.
        m_panels[0]->setText(tip.isEmpty() ? restingText() : tip);
        // Returning true keeps QMainWindow from showing the tip as its own status bar message.
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags without a project or workbook file are not accepted, so the cursor shows the drop as
    // refused.
    if (!droppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Dropped projects open; a dropped workbook goes through the import dialog
// into the active project (a new one when none is open).
void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = droppableFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    // Every dropped project opens first, so a workbook then imports into the last project opened.
    for (const QString& file : files) {
        if (isProjectFile(file))
            openIfExists(file);
    }
    for (const QString& file : files) {
        if (isWorkbookFile(file)) {
            importWorkbook(file);
            break; // one import dialog at a time
        }
    }
}

void MainWindow::importWorkbook(const QString& path)
{
    // With no project window active, a new project is created; if creation fails there is still no
    // window and the import stops at the next check.
    if (!activeProjectWindow())
        newProject();
    ProjectWindow* window = activeProjectWindow();
    // A protected project takes no import.
    if (!window || !window->project() || window->project()->container().isProtected)
        return;
    AppSettings::rememberFolder(QStringLiteral("import"), path);
    // The import dialog reads the workbook before the window's import command shows it.
    m_windows->import().readWorkbook(path);
    window->importFromExcel();
}

// A double click on the empty frame acts as 打开. When the area shrinks,
// windows that were wholly visible stay so.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize)
        keepWindowsInside(QRect(QPoint(), static_cast<QResizeEvent*>(event)->oldSize()));
    if (watched == m_mdi->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        QAction* open = m_menus->action(ActionId::Open);
        if (open->isEnabled())
            open->trigger();
        // A double click on the empty area is consumed even when 打开 is disabled.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

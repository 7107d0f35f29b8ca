// The main window driven as a user would: menus, start-up, file commands,
// close questions, settings at exit and the hand-over of a later start.
#include "GuiFixture.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/common/ActionStates.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/main/SingleInstance.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <deque>
#include <thread>

namespace {

// Gathers the window title of the widget inside each MDI sub-window, in the area's default
// creation order, so that tests compare project captions and not the frames around them.
QStringList subWindowTitles(const MainWindow& window)
{
    QStringList titles;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        titles.append(sub->widget()->windowTitle());
    return titles;
}

// Lists only the visible top-level menu-bar entries, so menus that are hidden or removed drop out
// of the comparison. This is how the tests see the project menus being merged in and taken out
// again.
QStringList menuBarTitles(const MainWindow& window)
{
    QStringList titles;
    for (QAction* action : window.menuBar()->actions()) {
        if (action->isVisible())
            titles.append(action->text());
    }
    return titles;
}

// The process's working folder for the life of the object.
class CurrentFolder
{
public:
    // Remembers the folder that was current before switching, so the destructor can put it back
    // even when a QVERIFY returns early from the test. The result of setCurrent is not checked.
    explicit CurrentFolder(const QString& path) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    // Copying is deleted so that only one object restores the previous folder, and it does so
    // exactly once.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_previous;
};

} // namespace

// QtTest runs init before each private slot and cleanup after it, so every test starts on a fresh
// workspace and is checked by the fixture's finish at its end.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameMenus_data();
    void frameMenus();
    void menuBarMergesProjectMenus();
    void hiddenItemsKeepTheirShortcuts();
    void hiddenFrameItemsKeepTheirShortcuts();
    void statusBarRests();
    void noWindowDisablesDocumentCommands();
    void startUpCreatesUntitledProject();
    void ctrlNCreatesNextUntitledProject();
    void missingArgumentIsReportedAndStartUpGoesOn();
    void recoveredCopiesOpenInsteadOfUntitled();
    void freshProjectEnablesOnlyAddSaveAndFilter();
    void everyCommandRuleNamesACommandOfTheFrame();
    void passLockKeepsTheUserOut();
    void closeQuestionAfterChange();
    void saveAsGivesFileNameCaptionAndOpenBringsItToFront();
    void exitWritesSettings();
    void laterStartHandsOverItsFile();
    void openingAnOpenFileAgainBringsItsWindowForward_data();
    void openingAnOpenFileAgainBringsItsWindowForward();
    void laterStartInAnotherFolderHandsOverTheFileItNamed();
    void aboutBox();

private:
    void makeWindow();
    Project* activeProject() const;

    // Holds the workspace, the frame window, the scripted prompter and the test folder that the
    // tests reach through it.
    GuiFixture<> m_gui;
};

// Only the workspace is started here. The frame is shown later by makeWindow, so a test can first
// place files such as a recovered copy that start-up should find.
void TestMainWindow::init()
{
    QVERIFY(m_gui.startWorkspace());
}

// A failing QVERIFY in this helper returns from the helper only, but QtTest still records the
// failure for the running test.
void TestMainWindow::makeWindow()
{
    QVERIFY(m_gui.showFrame());
}

// Reports a failure with this message when the fixture's finish returns false after the test.
void TestMainWindow::cleanup()
{
    QVERIFY2(m_gui.finish(), "a question, file choice or answer did not go as scripted");
}

// Returns null when no project window is active, for example after the last one has closed.
Project* TestMainWindow::activeProject() const
{
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    return window ? window->project() : nullptr;
}

// Each row gives an action's object name, its text, its shortcuts in QKeySequence::listToString
// form, and whether the frame menus report it as shown. Two shortcuts are joined by "; ", as in
// the menclose row.
void TestMainWindow::frameMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("shown");
    auto row = [](const char* name, const QString& text, const char* shortcut, bool shown) {
        QTest::newRow(name) << QString::fromLatin1(name) << text << QString::fromLatin1(shortcut)
                            << shown;
    };
    row("mennew", QStringLiteral("新建(&N)"), "Ctrl+N", true);
    row("menopen", QStringLiteral("打开(&O)..."), "Ctrl+O", true);
    row("menclose", QStringLiteral("关闭(&C)"), "Ctrl+W; Ctrl+F4", true);
    row("mennearopen", QStringLiteral("最近打开的文件"), "", true);
    row("mensave", QStringLiteral("保存(&S)"), "Ctrl+S", true);
    row("mensaveas", QStringLiteral("另存为(&A)..."), "", true);
    row("menfromexcel", QStringLiteral("从EXCEL导入(&D)..."), "", false);
    row("EXCELC1", QStringLiteral("导出明细表(&M)"), "", true);
    row("EXCELZ1", QStringLiteral("导出汇总表(&H)"), "", true);
    row("EXCELSAVE", QStringLiteral("导出时选择保存位置(&W)"), "", true);
    row("EXCELPLAIN", QStringLiteral("导出时只写表格(&T)"), "", true);
    row("mentoexcel", QStringLiteral("导出到EXCEL"), "", false);
    row("Y2", QStringLiteral("工程量分布一览表(&Y)"), "", true);
    row("menprnset", QStringLiteral("打印设置(&P)..."), "", true);
    row("menprn", QStringLiteral("打印预览"), "", true);
    row("M1", QStringLiteral("工程量明细表(&M)..."), "Ctrl+P", true);
    row("H2", QStringLiteral("工程量汇总表(&H)"), "", true);
    row("N8", QStringLiteral("工程量汇总格式..."), "", true);
    row("N6", QStringLiteral("工程量清单格式..."), "", true);
    row("Y1", QStringLiteral("工程量分布一览表(&Y)..."), "", true);
    row("menexit", QStringLiteral("退出(&E)"), "Ctrl+Q", true);
    row("mensetup", QStringLiteral("设置(&S)"), "", true);
    row("mentreeexp", QStringLiteral("分类查看(&F)"), "", true);
    row("mennav", QStringLiteral("操作导航(&N)"), "", true);
    row("mensetkey", QStringLiteral("文档密码设置(&M)"), "", true);
    row("mainmenopenpass", QStringLiteral("打开权限..."), "", true);
    row("mainmenprotectpass", QStringLiteral("文档保护..."), "", true);
    row("mainmencancelpass", QStringLiteral("取消文档保护..."), "", true);
    row("mensetlb", QStringLiteral("类别模板库管理(&L)..."), "Ctrl+L", true);
    row("menoption", QStringLiteral("选项(&O)..."), "Ctrl+M", true);
    row("menwindow", QStringLiteral("窗口(&W)"), "", true);
    row("mencascade", QStringLiteral("层叠(&C)"), "", true);
    row("mentilehorz", QStringLiteral("水平平铺(&H)"), "", true);
    row("mentilevert", QStringLiteral("垂直平铺(&V)"), "", true);
    row("menminimizeall", QStringLiteral("全部最小化(&A)"), "", true);
    row("menarrange", QStringLiteral("排列图标(&P)"), "", true);
    row("mengy", QStringLiteral("关于(&H)"), "", true);
    row("R1", QStringLiteral("请先阅读(&R)"), "", true);
    row("H1", QStringLiteral("帮助(&Z)"), "", true);
    row("N18", QStringLiteral("关于本软件(&A)..."), "", true);
}

// Runs with only the frame shown and no project open, so every row names an action that the frame
// itself owns.
void TestMainWindow::frameMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(bool, shown);
    makeWindow();
    QAction* action = m_gui.window->menus().action(name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    // An action with no shortcuts gives an empty string here, which matches the rows whose
    // shortcut is "".
    QCOMPARE(QKeySequence::listToString(action->shortcuts()), shortcut);
    QCOMPARE(m_gui.window->menus().isShown(name), shown);
}

void TestMainWindow::menuBarMergesProjectMenus()
{
    makeWindow();
    QCOMPARE(menuBarTitles(*m_gui.window),
             (QStringList{QStringLiteral("工程(&F)"), QStringLiteral("设置(&S)"),
                          QStringLiteral("窗口(&W)"), QStringLiteral("关于(&H)")}));
    // An empty argument list makes start-up open one untitled project, and its window adds 编辑 and
    // 计算 between 工程 and 设置.
    m_gui.window->startUp({});
    QCOMPARE(menuBarTitles(*m_gui.window),
             (QStringList{QStringLiteral("工程(&F)"), QStringLiteral("编辑(&E)"),
                          QStringLiteral("计算(&J)"), QStringLiteral("设置(&S)"),
                          QStringLiteral("窗口(&W)"), QStringLiteral("关于(&H)")}));
    // The 工程 menu shows exactly its visible entries.
    QStringList fileEntries;
    // Separators are skipped. Hidden actions are still counted, so the expected list below also
    // shows which actions are in the 工程 menu at all.
    for (QAction* action : m_gui.window->menus().fileMenu()->actions()) {
        if (!action->isSeparator())
            fileEntries.append(action->text());
    }
    QCOMPARE(fileEntries,
             (QStringList{QStringLiteral("新建(&N)"), QStringLiteral("打开(&O)..."),
                          QStringLiteral("关闭(&C)"), QStringLiteral("最近打开的文件"),
                          QStringLiteral("保存(&S)"), QStringLiteral("另存为(&A)..."),
                          QStringLiteral("导出明细表(&M)"), QStringLiteral("导出汇总表(&H)"),
                          QStringLiteral("导出时选择保存位置(&W)"),
                          QStringLiteral("导出时只写表格(&T)"), QStringLiteral("打印设置(&P)..."),
                          QStringLiteral("打印预览"), QStringLiteral("退出(&E)")}));
    // The project is marked modified so that closing asks the question, and the scripted 否 lets
    // the window close without saving. After that, the bar is back to the frame's four menus.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    activeProject()->markModified();
    m_gui.window->closeActiveProject();
    QCOMPARE(menuBarTitles(*m_gui.window).size(), 4);
}

void TestMainWindow::hiddenItemsKeepTheirShortcuts()
{
    makeWindow();
    m_gui.window->startUp({});
    // The commands open modal dialogs: close each as it shows; the library is the test's own.
    qputenv("XDG_DATA_HOME", m_gui.folder->file(QStringLiteral("data")).toUtf8());
    // The zero timer fires once the event loop runs, which includes the modal loop the shortcut
    // opens. It then polls up to 200 × 10 ms, about two seconds, for a modal widget and closes it.
    // If no dialog appears, it does nothing. It must be queued before the key click, because the
    // click blocks inside the dialog.
    auto closeNextDialog = [] {
        QTimer::singleShot(0, [] {
            for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
                QTest::qWait(10);
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
    };
    // A hidden entry of the project window's 编辑 menu, with the grid focused.
    ProjectWindow* project = m_gui.window->activeProjectWindow();
    // Adds one empty record, so that 参数设置 has a row to work on and opens its dialog.
    project->project()->detail().appendRecord({}); // 参数设置 needs rows
    // The spy is connected before the key press, so a count of exactly 1 means the hidden action
    // fired once from its shortcut.
    QSignalSpy params(project->menus().action(ActionId::CategoryParameters), &QAction::triggered);
    // The entry is checked to be hidden first, so the test really shows that a hidden entry still
    // answers Ctrl+D.
    QVERIFY(!project->menus().isShown(ActionId::CategoryParameters));
    project->detailGrid()->setFocus();
    closeNextDialog();
    QTest::keyClick(project->detailGrid(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(params.count(), 1);
}

// A hidden entry of the frame's 设置 menu; a window of its own, since focus
// does not come back after the modal dialog offscreen.
void TestMainWindow::hiddenFrameItemsKeepTheirShortcuts()
{
    // A project is opened so that the frame is in its normal working state before Ctrl+L is
    // pressed.
    makeWindow();
    m_gui.window->startUp({});
    qputenv("XDG_DATA_HOME", m_gui.folder->file(QStringLiteral("data")).toUtf8());
    // The same close-on-show timer as in the previous test, queued before the key press that
    // blocks in the library dialog.
    QTimer::singleShot(0, [] {
        for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
            QTest::qWait(10);
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    QSignalSpy library(m_gui.window->menus().action(ActionId::Library), &QAction::triggered);
    // Ctrl+L is the shortcut the data table gives to 类别模板库管理, and it is sent to the frame itself,
    // not to a child widget.
    QTest::keyClick(m_gui.window.get(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(library.count(), 1);
}

// Panel 0 holds the resting reminder while no project is open.
void TestMainWindow::statusBarRests()
{
    makeWindow();
    QCOMPARE(m_gui.window->statusPanelText(0),
             QStringLiteral(
                 "提醒：请您对已确认的修改及时存盘,点击保存按钮.取得当前界面的更多帮助,请按F1键."));
}

void TestMainWindow::noWindowDisablesDocumentCommands()
{
    makeWindow();
    // Each of these names must be disabled while no project window exists. The failure message
    // names the action that was wrongly enabled.
    for (const char* name :
         {"mensave", "mensaveas", "menclose", "menprnset", "menprn", "mentoexcel", "menfromexcel",
          "mentreeexp", "mennav", "mensetkey", "menoption"})
        QVERIFY2(!m_gui.window->menus().action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(m_gui.window->menus().action(ActionId::New)->isEnabled());
    QVERIFY(m_gui.window->menus().action(ActionId::Open)->isEnabled());
    // Panel 1 holds the record count, which is empty while there is no project; after start-up it
    // reads, for example, "共有 0 条记录(全部记录)".
    QCOMPARE(m_gui.window->statusPanelText(1), QString());

    // The same once the last project window has closed.
    m_gui.window->startUp({});
    QVERIFY(m_gui.window->menus().action(ActionId::Save)->isEnabled());
    QVERIFY(!m_gui.window->statusPanelText(1).isEmpty());
    m_gui.window->closeActiveProject();
    // Closing a sub-window may finish later in the event loop, so QTRY polls for up to its default
    // five seconds before the menus are checked.
    QTRY_COMPARE(m_gui.window->projectWindows().size(), 0);
    QVERIFY(!m_gui.window->menus().action(ActionId::Save)->isEnabled());
    QVERIFY(!m_gui.window->menus().action(ActionId::SaveAs)->isEnabled());
    QCOMPARE(m_gui.window->statusPanelText(1), QString());
}

void TestMainWindow::startUpCreatesUntitledProject()
{
    makeWindow();
    m_gui.window->startUp({});
    QCOMPARE(subWindowTitles(*m_gui.window), QStringList{QStringLiteral("未命名 1")});
    // A plain start-up asks nothing: the prompter has recorded no message.
    QVERIFY(m_gui.prompter->shown.isEmpty());
    QCOMPARE(m_gui.window->statusPanelText(1), QStringLiteral("共有 0 条记录(全部记录)"));
}

void TestMainWindow::ctrlNCreatesNextUntitledProject()
{
    makeWindow();
    m_gui.window->startUp({});
    // Ctrl+N on the frame numbers the new project after the existing one and makes the new one the
    // active window.
    QTest::keyClick(m_gui.window.get(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(subWindowTitles(*m_gui.window),
             (QStringList{QStringLiteral("未命名 1"), QStringLiteral("未命名 2")}));
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("未命名 2"));
}

void TestMainWindow::missingArgumentIsReportedAndStartUpGoesOn()
{
    makeWindow();
    // The path lies in the test folder but the file is never created, so start-up has to report
    // it.
    const QString missing = m_gui.folder->file(QStringLiteral("gone.Vlt"));
    m_gui.window->startUp({missing});
    QCOMPARE(m_gui.prompter->shown.size(), 1);
    QCOMPARE(m_gui.prompter->shown[0].icon, Prompter::Icon::Warning);
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("打开文件"));
    // The message is the full path followed directly by the text, with no separator between them.
    // After the warning, start-up still creates 未命名 1.
    QCOMPARE(m_gui.prompter->shown[0].text, missing + QStringLiteral("文件不存在!"));
    QCOMPARE(subWindowTitles(*m_gui.window), QStringList{QStringLiteral("未命名 1")});
}

void TestMainWindow::recoveredCopiesOpenInsteadOfUntitled()
{
    // The copy sits in the workspace's work folder under a name with the "!~" prefix, which
    // start-up then offers for recovery.
    const QString copy = m_gui.workspace->workFolder() + QStringLiteral("/!~plant.tvp");
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), copy));
    // Owner read and write permission is set, since QFile::copy keeps the template's permissions.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(ProjectFile::restoreEngineHeader(copy));
    makeWindow();
    // A copy whose source is not noted may hold changes: it is listed and opens when ticked.
    m_gui.prompter->tickNext(QList<int>{0});
    m_gui.window->startUp({});
    QCOMPARE(m_gui.prompter->choiceLists.size(), 1);
    // The list item shows the name without the "!~" prefix, followed by an ideographic space, and
    // it ends with the note that the copy may hold changes. The caption adds （安全恢复）.
    QVERIFY(m_gui.prompter->choiceLists[0].value(0).text.startsWith(QStringLiteral("plant.tvp　")));
    QVERIFY(m_gui.prompter->choiceLists[0].value(0).text.endsWith(QStringLiteral("　可能有修改")));
    QCOMPARE(subWindowTitles(*m_gui.window), QStringList{QStringLiteral("plant.tvp（安全恢复）")});
    // A recovered copy counts as modified, which is why closing it asks below.
    QVERIFY(activeProject()->isModified());
    // Closing a recovered document asks, and 否 deletes the copy.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    m_gui.window->closeActiveProject();
    QCOMPARE(m_gui.prompter->shown.last().text,
             QStringLiteral("是否保存对 plant.tvp（安全恢复） 的修改？"));
    QVERIFY(!QFile::exists(copy));
}

void TestMainWindow::freshProjectEnablesOnlyAddSaveAndFilter()
{
    makeWindow();
    m_gui.window->startUp({});
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    // Looks up the name in the project window's menus first and falls back to the frame's. A name
    // found in neither would make this dereference a null pointer.
    auto enabled = [&](const char* name) {
        const QString n = QString::fromLatin1(name);
        QAction* a = window->menus().action(n);
        if (!a)
            a = m_gui.window->menus().action(n);
        return a->isEnabled();
    };
    // Only adding, saving and the filter command are enabled on a new empty project. Every edit,
    // copy and selection command, including the pop-up ones and undo, stays disabled until there
    // are records.
    for (const char* name : {"mainmenadd", "mensave", "mainmengl"})
        QVERIFY2(enabled(name), name);
    for (const char* name :
         {"mainmenedit",   "mainmencopy",      "mainmencut",     "mainmenpaste",  "mainmendel",
          "mainmendeldh",  "mainmencolor",     "mainmencolor16", "mainmenjs",     "mainmenpx",
          "mainmenselect", "mainmenselectall", "mainmenhz",      "mainbatchedit", "mainmengclbs",
          "popmencopy",    "popmencut",        "popmenpaste",    "popmendel",     "mainmenundo"})
        QVERIFY2(!enabled(name), name);
    // Save-as is enabled too, while removing document protection is not, since the new project has
    // none.
    QVERIFY(enabled("mensaveas"));
    QVERIFY(!enabled("mainmencancelpass"));
}

// The command-state rules enable commands by name: a name that no action,
// menu or button of the frame carries would silently keep its state. Looked
// at with a project open, so that its menus, pages and buttons are there;
// the project window enables its page tabs by name too.
void TestMainWindow::everyCommandRuleNamesACommandOfTheFrame()
{
    makeWindow();
    // Creates a project with one record whose Mc field is 风管, so that the record-dependent menus,
    // pages and buttons exist.
    QVERIFY(m_gui.newProject({{{"Mc", QStringLiteral("风管")}}}));
    QSet<QString> commands = {ActionId::DetailPage, ActionId::SummaryPage};
    // findChildren searches recursively, so the actions and buttons of the project window inside
    // the MDI area are collected as well.
    for (const QAction* action : m_gui.window->findChildren<QAction*>())
        commands.insert(action->objectName());
    for (const QPushButton* button : m_gui.window->findChildren<QPushButton*>())
        commands.insert(button->objectName());
    QStringList unknown;
    for (const QString& name : ActionStates::names()) {
        if (!commands.contains(name))
            unknown.append(name);
    }
    // Sorting keeps the failure message the same from run to run.
    unknown.sort();
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("unknown: ") + unknown.join(u' ')));
}

void TestMainWindow::passLockKeepsTheUserOut()
{
    makeWindow();
    m_gui.window->startUp({});
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    // The guarded set is the frame's 工程 menu, its merge point, and the project's 计算 and 编辑 menus.
    // The detail grid is checked alongside them.
    const QList<QAction*> guarded = {
        m_gui.window->menus().fileMenu()->menuAction(), m_gui.window->menus().mergePoint(),
        window->menus().calcMenu()->menuAction(), window->menus().editMenu()->menuAction()};
    // A failing QVERIFY inside the lambda returns only from the lambda, so the checks after it
    // still run.
    auto check = [&](bool enabled) {
        for (QAction* action : guarded)
            QVERIFY2(action->isEnabled() == enabled, qPrintable(action->text()));
        QCOMPARE(window->detailGrid()->isEnabled(), enabled);
    };
    {
        // The busy scope holds the lock for as long as this block lasts. Leaving the block
        // releases it, and check(true) then expects everything to be enabled again.
        Document::BusyScope pass(*window->document());
        check(false);
        // Whatever else updates the menus meanwhile keeps the lock.
        emit window->stateChanged();
        check(false);
    }
    check(true);
}

void TestMainWindow::closeQuestionAfterChange()
{
    makeWindow();
    m_gui.window->startUp({});
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    TableModel* model = window->detailGrid()->tableModel();
    window->detailGrid()->setFocus();
    // Return must reach the focused grid, so focus is set on it first.
    QTest::keyClick(window->detailGrid(), Qt::Key_Return); // appends the first row
    const int name = model->columnOfField(QStringLiteral("Mc"));
    // The Mc column is looked up by field name rather than by a fixed index. Writing to it is what
    // marks the project modified.
    QVERIFY(model->setData(model->index(0, name), QStringLiteral("空调风管")));
    QVERIFY(activeProject()->isModified());

    // 取消 keeps the window open. The question names the project by its caption and is titled 关闭文件.
    m_gui.prompter->answerNext(Prompter::Answer::Cancel);
    m_gui.window->closeActiveProject();
    QCOMPARE(m_gui.prompter->shown.last().icon, Prompter::Icon::Question);
    QCOMPARE(m_gui.prompter->shown.last().title, QStringLiteral("关闭文件"));
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("是否保存对 未命名 1 的修改？"));
    QCOMPARE(m_gui.window->projectWindows().size(), 1);

    // Exit asks again; 取消 cancels the exit too.
    m_gui.prompter->answerNext(Prompter::Answer::Cancel);
    // QWidget::close returns false when the close event is refused, which is what 取消 causes here.
    QVERIFY(!m_gui.window->close());
    QCOMPARE(m_gui.window->projectWindows().size(), 1);

    // 否 discards the change, and the window then closes after the event loop has run.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    m_gui.window->closeActiveProject();
    QTRY_COMPARE(m_gui.window->projectWindows().size(), 0);
}

void TestMainWindow::saveAsGivesFileNameCaptionAndOpenBringsItToFront()
{
    makeWindow();
    m_gui.window->startUp({});
    const QString target = m_gui.folder->file(QStringLiteral("大厦.Vlt"));
    // The project has never been saved, so Ctrl+S asks for a file name, and the scripted choice
    // answers that dialog.
    m_gui.prompter->chooseNext(target);
    QTest::keyClick(m_gui.window.get(), Qt::Key_S, Qt::ControlModifier);
    // The prompter records each file dialog as its title followed by filter pairs, all joined by
    // "|".
    QCOMPARE(m_gui.prompter->dialogs,
             QStringList{QStringLiteral("保存工程量表|工程量表(*.Vlt)|*.VLT")});
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("大厦.Vlt"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file must begin with these 16 bytes.
    QCOMPARE(file.read(16), QByteArray("TavrinPyloxZuvo."));
    QCOMPARE(m_gui.workspace->recentFiles(), QStringList{target});
    // The recent-files menu numbers its entries with an accelerator, so the first one reads "&1 "
    // followed by the full path.
    QCOMPARE(m_gui.window->menus().recentMenu()->actions()[0]->text(),
             QStringLiteral("&1 ") + target);

    // Opening the file that is already open brings its window forward and opens no second window,
    // so the count stays at 1.
    m_gui.prompter->openNext({target});
    QTest::keyClick(m_gui.window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_gui.prompter->dialogs.last(),
             QStringLiteral("打开工程量表|工程量表(*.Vlt)|*.Vlt|全部文件(*.*)|*.*"));
    QCOMPARE(m_gui.window->projectWindows().size(), 1);
}

void TestMainWindow::exitWritesSettings()
{
    makeWindow();
    m_gui.window->startUp({});
    const QString target = m_gui.folder->file(QStringLiteral("a.Vlt"));
    m_gui.prompter->chooseNext(target);
    // After a save-as, the project is no longer modified, so close asks nothing and returns true.
    m_gui.window->saveProjectAs();
    QVERIFY(m_gui.window->close());
    // The settings are read back from the fixture's INI file in the test folder after the frame
    // has closed.
    QSettings settings(m_gui.folder->file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("NearOpenFile/0")).toString(), target);
    QCOMPARE(settings.value(QStringLiteral("AlwaysCheckExt/Value")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("Autocreatenew/Value")).toInt(), 1);
    // Autoshownav is never created, and the writing stops where it is missing.
    QVERIFY(!settings.contains(QStringLiteral("Autoshownav/Value")));
    QVERIFY(!settings.contains(QStringLiteral("isautojshz/Value")));
}

void TestMainWindow::laterStartHandsOverItsFile()
{
    makeWindow();
    m_gui.window->startUp({});
    const QString file = m_gui.folder->file(QStringLiteral("second.Vlt"));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), file));
    // Adding the process id to the name keeps parallel test runs from meeting on the same instance
    // name.
    const QString name = QStringLiteral("veltrano-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    QVERIFY(running.listen());
    // Messages received by the listening instance go straight to the frame, as in the running
    // program.
    connect(&running, &SingleInstance::received, m_gui.window.get(), &MainWindow::receiveHandOver);

    // Starts at -1, meaning not finished. The thread stores 1 when the hand-over succeeds and 0
    // when it fails.
    std::atomic<int> handed{-1};
    // The later start runs on its own thread, because handOver blocks for up to its timeout while
    // the main thread must keep the event loop running. The QTRY macros below do that.
    std::thread later([&] { handed = SingleInstance(name).handOver(file, 10000) ? 1 : 0; });
    // The handed-over file opens as a second project window before the sending side's result is
    // checked.
    QTRY_COMPARE(m_gui.window->projectWindows().size(), 2);
    QTRY_VERIFY(handed >= 0);
    later.join();
    QCOMPARE(int(handed), 1);
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("second.Vlt"));

    // A short text only brings the program to the front.
    std::atomic<bool> done{false};
    // With an empty path the hand-over opens nothing. The test waits only for the sender to
    // return, then checks that no window was added and no message shown.
    std::thread empty([&] {
        SingleInstance(name).handOver(QString(), 10000);
        done = true;
    });
    QTRY_VERIFY(done);
    empty.join();
    QCOMPARE(m_gui.window->projectWindows().size(), 2);
    QVERIFY(m_gui.prompter->shown.isEmpty());
}

void TestMainWindow::openingAnOpenFileAgainBringsItsWindowForward_data()
{
    // Every spelling names dir/a.Vlt, either through "." or "..", through a symbolic link, or
    // relative to the working folder.
    QTest::addColumn<QString>("spelling"); // inside the test folder, which is the working folder
    QTest::addColumn<bool>("handedOver");  // else chosen in the open dialog
    QTest::addColumn<bool>("maximised");   // else minimised and behind another window
    QTest::newRow("dot, open dialog") << QStringLiteral("dir/./a.Vlt") << false << false;
    QTest::newRow("dot-dot, hand-over") << QStringLiteral("dir/sub/../a.Vlt") << true << false;
    QTest::newRow("link, open dialog") << QStringLiteral("link.Vlt") << false << false;
    QTest::newRow("link, hand-over, maximised") << QStringLiteral("link.Vlt") << true << true;
    QTest::newRow("relative, open dialog, maximised")
        << QStringLiteral("./dir/a.Vlt") << false << true;
}

void TestMainWindow::openingAnOpenFileAgainBringsItsWindowForward()
{
    QFETCH(QString, spelling);
    QFETCH(bool, handedOver);
    QFETCH(bool, maximised);
    const TestFolder& folder = *m_gui.folder;
    // The dir/sub folder must exist for the ".." spelling to resolve.
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("dir/sub"))));
    const QString a = folder.file(QStringLiteral("dir/a.Vlt"));
    const QString b = folder.file(QStringLiteral("b.Vlt"));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), a));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), b));
    // Creates link.Vlt as a symbolic link to dir/a.Vlt, so one row reaches the open file through a
    // link.
    QVERIFY(QFile::link(a, folder.file(QStringLiteral("link.Vlt"))));
    makeWindow();
    m_gui.window->startUp({a, b});
    QCOMPARE(subWindowTitles(*m_gui.window),
             (QStringList{QStringLiteral("a.Vlt"), QStringLiteral("b.Vlt")}));
    QMdiArea* area = m_gui.window->mdiArea();
    QMdiSubWindow* first = area->subWindowList().first();
    // Two starting states: either a.Vlt is active and maximised, or it is minimised while b.Vlt is
    // active. These checks confirm the state was reached before opening.
    if (maximised) {
        area->setActiveSubWindow(first);
        first->showMaximized();
    } else {
        first->showMinimized();
        area->setActiveSubWindow(area->subWindowList().last());
    }
    if (maximised)
        QCOMPARE(area->currentSubWindow(), first);
    else
        QVERIFY(first->isMinimized() && area->currentSubWindow() != first);

    // The working folder becomes the test folder, so the relative spellings resolve to dir/a.Vlt.
    // It is restored when the test function returns.
    CurrentFolder here(folder.path());
    if (handedOver) {
        m_gui.window->receiveHandOver(spelling);
    } else {
        m_gui.prompter->openNext({spelling});
        m_gui.window->menus().action(ActionId::Open)->trigger();
    }
    QVERIFY(m_gui.prompter->shown.isEmpty());
    // Whatever the spelling, there are still two windows and two projects, and a.Vlt's window is
    // current again. It is no longer minimised and keeps whether it was maximised.
    QCOMPARE(subWindowTitles(*m_gui.window),
             (QStringList{QStringLiteral("a.Vlt"), QStringLiteral("b.Vlt")}));
    QCOMPARE(m_gui.workspace->projects().size(), size_t(2));
    QCOMPARE(area->currentSubWindow(), first);
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("a.Vlt"));
    QVERIFY(!first->isMinimized());
    QCOMPARE(first->isMaximized(), maximised);
    // Only the two recent-file entries, for a.Vlt and b.Vlt, remain: the other spelling adds no
    // third one.
    QCOMPARE(m_gui.window->menus()
                 .recentMenu()
                 ->findChildren<QAction*>(QRegularExpression(QStringLiteral("^recentfile")))
                 .size(),
             2);
}

// A later start passes a path the running program finds although its own
// working folder is another.
void TestMainWindow::laterStartInAnotherFolderHandsOverTheFileItNamed()
{
    const TestFolder& folder = *m_gui.folder;
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("here"))));
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("elsewhere"))));
    const QString file = folder.file(QStringLiteral("here/a.Vlt"));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), file));
    makeWindow();
    m_gui.window->startUp({});
    QString text;
    {
        // The hand-over text is made while "here" is the working folder, so it refers to
        // here/a.Vlt. An empty name gives empty text, which only activates the program.
        CurrentFolder here(folder.file(QStringLiteral("here")));
        text = SingleInstance::handOverText(QStringLiteral("a.Vlt"));
        QCOMPARE(SingleInstance::handOverText(QString()), QString()); // only activates
    }
    // The text is received while the working folder is "elsewhere", so the file is found even
    // though it does not lie under the receiver's own working folder.
    CurrentFolder elsewhere(folder.file(QStringLiteral("elsewhere")));
    m_gui.window->receiveHandOver(text);
    QVERIFY(m_gui.prompter->shown.isEmpty());
    QCOMPARE(m_gui.window->projectWindows().size(), 2);
    // The opened project's source path is the file's full path in "here".
    QCOMPARE(activeProject()->container().sourcePath, file);
}

void TestMainWindow::aboutBox()
{
    makeWindow();
    QString title;
    // The zero timer fires inside the modal loop that trigger starts. It records the dialog's
    // title and accepts it. If no modal dialog is showing, the title stays empty and the
    // comparison fails.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            title = dialog->windowTitle();
            dialog->accept();
        }
    });
    m_gui.window->menus().action(ActionId::About)->trigger();
    QCOMPARE(title, QStringLiteral("关于本软件"));
}

// Creates the application object and runs every private slot. The moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"

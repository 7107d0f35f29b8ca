// Copy, cut, paste, deletion and undo/redo driven through the menus of the
// main window, across two projects.
#include "ScriptedGuiPrompter.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/main/MainWindow.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QTest>

class TestRowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteSelectedAsksAndUndoes();
    void deleteCurrentAsksAboutTheCurrentRow();
    void deleteAllTakesOnlyTheFilteredRows();
    void cutAndPasteMoveRowsBetweenProjects();

private:
    ProjectWindow* openProject(int rows);
    void select(ProjectWindow* window, std::initializer_list<int> rows);
    QAction* action(ProjectWindow* window, const char* name)
    {
        return window->menus().action(QString::fromLatin1(name));
    }
    QStringList names(ProjectWindow* window);

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<ScriptedGuiPrompter> m_prompter;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<MainWindow> m_window;
};

void TestRowCommands::init()
{
    m_folder = std::make_unique<TestFolder>();
    m_prompter = std::make_unique<ScriptedGuiPrompter>();
    m_workspace = std::make_unique<Workspace>(binaryFolder(),
                                              m_folder->file(QStringLiteral("tvtmp")), *m_prompter);
    QVERIFY(m_workspace->prepareWorkFolder());
    installQuantityEvaluator(*m_workspace);
    m_window = std::make_unique<MainWindow>(*m_workspace, *m_prompter);
    m_window->setSettingsFile(m_folder->file(QStringLiteral("settings.ini")));
    m_window->resize(1000, 700);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestRowCommands::cleanup()
{
    for (const auto& shown : m_prompter->unexpected)
        qWarning() << "unexpected:" << shown;
    const bool finished = m_prompter->finished();
    for (ProjectWindow* window : m_window->projectWindows()) {
        if (window->project())
            window->project()->markSaved(); // no close questions
    }
    m_window.reset();
    m_workspace.reset();
    m_prompter.reset();
    m_folder.reset();
    QVERIFY2(finished, "a question or answer did not go as scripted");
}

// A new project with rows named r1, r2, ...; odd rows in 一层, even in 二层.
ProjectWindow* TestRowCommands::openProject(int rows)
{
    m_window->newProject();
    ProjectWindow* window = m_window->activeProjectWindow();
    Table& detail = window->project()->detail();
    for (int i = 1; i <= rows; ++i) {
        detail.append();
        detail.setValue(QStringLiteral("Mc"), QStringLiteral("r%1").arg(i));
        detail.setValue(QStringLiteral("Wz"),
                        i % 2 ? QStringLiteral("一层") : QStringLiteral("二层"));
        detail.setValue(QStringLiteral("Isjs"), i == 1 ? QStringLiteral("A1") : QString());
        detail.post();
    }
    window->project()->markSaved();
    m_window->updateMenus();
    return window;
}

void TestRowCommands::select(ProjectWindow* window, std::initializer_list<int> rows)
{
    DetailGrid* grid = window->detailGrid();
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_window->updateMenus();
}

QStringList TestRowCommands::names(ProjectWindow* window)
{
    QStringList out;
    const Table& detail = window->project()->detail();
    const int mc = detail.fieldIndex(QStringLiteral("Mc"));
    for (int i = 0; i < detail.viewSize(); ++i)
        out.append(detail.viewRow(i).values[mc].toString());
    return out;
}

void TestRowCommands::deleteSelectedAsksAndUndoes()
{
    ProjectWindow* window = openProject(5);
    QAction* undo = action(window, "mainmenundo");
    QAction* redo = action(window, "mainmenredo");
    QCOMPARE(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    select(window, {1, 3});
    m_prompter->answers.push_back(Prompter::Answer::No);
    action(window, "mainmendel")->trigger();
    QCOMPARE(names(window).size(), 5);
    m_prompter->answers.push_back(Prompter::Answer::Yes);
    action(window, "popmendel")->trigger();
    QCOMPARE(m_prompter->shown.last().title, QStringLiteral("删除"));
    QCOMPARE(m_prompter->shown.last().icon, Prompter::Icon::Warning);
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("是否确认删除当前选择的 2 条记录?"));
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5"}));
    QVERIFY(window->project()->isModified());
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("撤销(&U) 删除 2 条记录"));
    QCOMPARE(undo->statusTip(), QStringLiteral("撤销上一步修改"));

    undo->trigger();
    QCOMPARE(names(window), (QStringList{"r1", "r2", "r3", "r4", "r5"}));
    QVERIFY(!window->project()->isModified());
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("重做(&R) 删除 2 条记录"));
    QTest::keyClick(window->detailGrid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5"}));
    QTest::keyClick(window->detailGrid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(window).size(), 5);
}

void TestRowCommands::deleteCurrentAsksAboutTheCurrentRow()
{
    ProjectWindow* window = openProject(3);
    select(window, {2}); // one selected row: the question is about the current row
    window->detailGrid()->setCurrentIndex(window->detailGrid()->model()->index(1, 3));
    m_prompter->answers.push_back(Prompter::Answer::Yes);
    action(window, "mainmendel")->trigger();
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("是否确认删除当前记录?"));
    QCOMPARE(names(window), (QStringList{"r1", "r3"}));
}

void TestRowCommands::deleteAllTakesOnlyTheFilteredRows()
{
    ProjectWindow* window = openProject(10);
    Table& detail = window->project()->detail();
    detail.setFilterExpression(QStringLiteral("wz='二层'"));
    detail.setFiltered(true);
    m_prompter->answers.push_back(Prompter::Answer::No);
    action(window, "popmendelall")->trigger();
    QCOMPARE(detail.viewSize(), 5);
    m_prompter->answers.push_back(Prompter::Answer::Yes);
    action(window, "popmendelall")->trigger();
    QCOMPARE(m_prompter->shown.last().title, QStringLiteral("清空数据"));
    QCOMPARE(m_prompter->shown.last().text,
             QStringLiteral("是否确认删除当前风管工程量明细表中的全部数据?"));
    QCOMPARE(detail.viewSize(), 0);
    detail.setFiltered(false);
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5", "r7", "r9"}));
    action(window, "mainmenundo")->trigger();
    QCOMPARE(names(window).size(), 10);
}

void TestRowCommands::cutAndPasteMoveRowsBetweenProjects()
{
    ProjectWindow* first = openProject(4);
    Project* source = first->project();
    source->database().exec(QStringLiteral("DELETE FROM tplb WHERE Dh='A1'"));
    source->database().exec(QStringLiteral("INSERT INTO tplb (Dh, Mc) VALUES ('A1', 'A1 风管')"));
    select(first, {0, 2});
    QVERIFY(action(first, "mainmencut")->isEnabled());
    QVERIFY(!action(first, "mainmenpaste")->isEnabled());
    action(first, "popmencut")->trigger();
    QCOMPARE(names(first), (QStringList{"r2", "r4"}));
    QCOMPARE(action(first, "mainmenundo")->text(), QStringLiteral("撤销(&U) 剪切 2 条记录"));

    ProjectWindow* second = openProject(1);
    QVERIFY(action(second, "mainmenpaste")->isEnabled());
    action(second, "mainmenpaste")->trigger();
    QCOMPARE(names(second), (QStringList{"r1", "r1", "r3"}));
    QVERIFY(second->project()->isModified());
    auto categoryCount = [](Project* project) {
        auto query =
            project->database().prepare(QStringLiteral("SELECT count(*) FROM tplb WHERE Dh='A1'"));
        query->step();
        return query->column(0).toInt();
    };
    QCOMPARE(categoryCount(second->project()), 1);
    QCOMPARE(action(second, "mainmenundo")->text(), QStringLiteral("撤销(&U) 粘贴 2 条记录"));
    action(second, "mainmenundo")->trigger();
    QCOMPARE(names(second), (QStringList{"r1"}));
    QVERIFY(!second->project()->isModified());
}

QTEST_MAIN(TestRowCommands)
#include "tst_RowCommands.moc"

// Copy, cut, paste, deletion and undo/redo driven through the menus of the
// main window, across two projects.
#include "GuiFixture.h"
#include "gui/common/ActionIds.h"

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
    // Reads the "Mc" column through the fixture, so for projects made by openProject it lists the
    // row names in grid order.
    QStringList names(ProjectWindow* window) { return m_gui.column(window, "Mc"); }

    // Started before and finished after every test slot, so each test opens its own projects from
    // a fresh start.
    GuiFixture<> m_gui;
};

void TestRowCommands::init()
{
    // Qt Test runs init before every test slot; a failed start fails that test before its body
    // runs.
    QVERIFY(m_gui.start());
}

void TestRowCommands::cleanup()
{
    // finish() returning false fails the test with this message, even when every check in the body
    // passed.
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

// A new project with rows named r1, r2, ...; odd rows in 一层, even in 二层.
ProjectWindow* TestRowCommands::openProject(int rows)
{
    QList<GuiFixture<>::Row> values;
    // With rows = 4 this builds r1..r4 with Wz 一层, 二层, 一层, 二层; only r1 gets Isjs "A1", the others
    // an empty string, which the cut and paste test relies on.
    for (int i = 1; i <= rows; ++i)
        values.append({{"Mc", QStringLiteral("r%1").arg(i)},
                       {"Wz", i % 2 ? QStringLiteral("一层") : QStringLiteral("二层")},
                       {"Isjs", i == 1 ? QStringLiteral("A1") : QString()}});
    return m_gui.newProject(values);
}

void TestRowCommands::deleteSelectedAsksAndUndoes()
{
    ProjectWindow* window = openProject(5);
    QAction* undo = m_gui.action(window, ActionId::Undo);
    QAction* redo = m_gui.action(window, ActionId::Redo);
    // Both actions start disabled because a fresh project has no history to step through.
    QCOMPARE(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    // Selection indexes are zero-based: {1, 3} are r2 and r4, which is why r1, r3 and r5 remain.
    m_gui.select(window, {1, 3});
    // Each scripted answer is used by the next question; No must leave all five rows in place.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    m_gui.action(window, ActionId::DeleteRows)->trigger();
    QCOMPARE(names(window).size(), 5);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    // The popup entry runs the same deletion; the question's text counts the 2 selected rows.
    m_gui.action(window, ActionId::PopupDeleteRows)->trigger();
    QCOMPARE(m_gui.prompter->shown.last().title, QStringLiteral("删除"));
    QCOMPARE(m_gui.prompter->shown.last().icon, Prompter::Icon::Warning);
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("是否确认删除当前选择的 2 条记录?"));
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5"}));
    QVERIFY(window->project()->isModified());
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("撤销(&U) 删除 2 条记录"));
    QCOMPARE(undo->statusTip(), QStringLiteral("撤销上一步修改"));

    // Undoing back to the state the project opened in also clears the modified flag.
    undo->trigger();
    QCOMPARE(names(window), (QStringList{"r1", "r2", "r3", "r4", "r5"}));
    QVERIFY(!window->project()->isModified());
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("重做(&R) 删除 2 条记录"));
    // The keys go to the detail grid: Ctrl+Shift+Z redoes the deletion and Ctrl+Z undoes it again.
    QTest::keyClick(window->detailGrid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5"}));
    QTest::keyClick(window->detailGrid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(names(window).size(), 5);
}

void TestRowCommands::deleteCurrentAsksAboutTheCurrentRow()
{
    ProjectWindow* window = openProject(3);
    // The current index is set to row 1 (r2), so r2 is deleted although the one selected row is
    // r3.
    m_gui.select(window, {2}); // one selected row: the question is about the current row
    window->detailGrid()->setCurrentIndex(window->detailGrid()->model()->index(1, 3));
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.action(window, ActionId::DeleteRows)->trigger();
    QCOMPARE(m_gui.prompter->shown.last().text, QStringLiteral("是否确认删除当前记录?"));
    QCOMPARE(names(window), (QStringList{"r1", "r3"}));
}

void TestRowCommands::deleteAllTakesOnlyTheFilteredRows()
{
    ProjectWindow* window = openProject(10);
    Table& detail = window->project()->detail();
    // The filter keeps the even rows r2, r4, r6, r8 and r10, so the view holds 5 of the 10 rows.
    detail.setFilterExpression(QStringLiteral("wz='二层'"));
    detail.setFiltered(true);
    m_gui.prompter->answerNext(Prompter::Answer::No);
    // After No, the view still holds all 5 filtered rows.
    m_gui.action(window, ActionId::PopupDeleteAll)->trigger();
    QCOMPARE(detail.viewSize(), 5);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.action(window, ActionId::PopupDeleteAll)->trigger();
    QCOMPARE(m_gui.prompter->shown.last().title, QStringLiteral("清空数据"));
    QCOMPARE(m_gui.prompter->shown.last().text,
             QStringLiteral("是否确认删除当前风管工程量明细表中的全部数据?"));
    QCOMPARE(detail.viewSize(), 0);
    // With the filter off, only the odd rows that were never in the view remain.
    detail.setFiltered(false);
    QCOMPARE(names(window), (QStringList{"r1", "r3", "r5", "r7", "r9"}));
    // A single undo brings back all 5 deleted rows, giving 10 again.
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(names(window).size(), 10);
}

void TestRowCommands::cutAndPasteMoveRowsBetweenProjects()
{
    ProjectWindow* first = openProject(4);
    Project* source = first->project();
    // The category row "A1" in tplb is replaced by one with a name, so that r1's Isjs points at a
    // known category.
    source->database().exec(QStringLiteral("DELETE FROM tplb WHERE Dh='A1'"));
    source->database().exec(QStringLiteral("INSERT INTO tplb (Dh, Mc) VALUES ('A1', 'A1 风管')"));
    // Rows 0 and 2 are r1 and r3; r1 carries category A1.
    m_gui.select(first, {0, 2});
    QVERIFY(m_gui.action(first, ActionId::Cut)->isEnabled());
    // Paste stays disabled until something has been cut or copied.
    QVERIFY(!m_gui.action(first, ActionId::Paste)->isEnabled());
    m_gui.action(first, ActionId::PopupCut)->trigger();
    QCOMPARE(names(first), (QStringList{"r2", "r4"}));
    QCOMPARE(m_gui.action(first, ActionId::Undo)->text(), QStringLiteral("撤销(&U) 剪切 2 条记录"));

    // The second project opens with its own single row, also named r1.
    ProjectWindow* second = openProject(1);
    QVERIFY(m_gui.action(second, ActionId::Paste)->isEnabled());
    // The pasted rows r1 and r3 go after the project's own r1.
    m_gui.action(second, ActionId::Paste)->trigger();
    QCOMPARE(names(second), (QStringList{"r1", "r1", "r3"}));
    QVERIFY(second->project()->isModified());
    // Counts the tplb rows whose code is A1 in a project's database.
    auto categoryCount = [](Project* project) {
        auto query =
            project->database().prepare(QStringLiteral("SELECT count(*) FROM tplb WHERE Dh='A1'"));
        query->step();
        return query->column(0).toInt();
    };
    // After the paste the second project holds exactly one A1 category row.
    QCOMPARE(categoryCount(second->project()), 1);
    QCOMPARE(m_gui.action(second, ActionId::Undo)->text(),
             QStringLiteral("撤销(&U) 粘贴 2 条记录"));
    // Undoing the paste leaves only the project's own row and clears the modified flag.
    m_gui.action(second, ActionId::Undo)->trigger();
    QCOMPARE(names(second), (QStringList{"r1"}));
    QVERIFY(!second->project()->isModified());
}

// Generates main() for this test class; the .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestRowCommands)
#include "tst_RowCommands.moc"

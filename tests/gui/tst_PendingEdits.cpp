// What the user typed reaches the file: a value still in a cell editor is
// committed by 保存 and by the exit, and an appended row left empty is not
// stored.
#include "GuiFixture.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/main/MainWindow.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

class TestPendingEdits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlSSavesTheValueInTheCellEditor();
    void exitAsksWhileAValueIsInTheCellEditor();
    void appendedRowLeftEmptyIsDropped();
    void enterPastTheLastRowStoresNoBlankRows();
    void undoTakesBackARowStillBeingTyped();
    void resultsFollowATypedQuantity();

private:
    QString makeFile(const QStringList& quantities);
    DetailGrid* openInWindow(const QString& path);
    void typeIntoQuantity(DetailGrid* grid, int row, const QString& text);
    static QStringList storedQuantities(const QString& path);

    GuiFixture<> m_gui;
};

void TestPendingEdits::init()
{
    QVERIFY(m_gui.start());
}

void TestPendingEdits::cleanup()
{
    QVERIFY(m_gui.finish());
}

// A stored project with one row per quantity, written by a workspace of its own.
QString TestPendingEdits::makeFile(const QStringList& quantities)
{
    const QString path = m_gui.folder->file(QStringLiteral("a.Vlt"));
    ScriptedGuiPrompter prompter;
    Workspace workspace(binaryFolder(), m_gui.folder->file(QStringLiteral("tvtmp")), prompter);
    Project* project = workspace.newProject();
    if (!project)
        return QString();
    for (const QString& quantity : quantities) {
        Table& detail = project->detail();
        detail.append();
        detail.setValue(QStringLiteral("Mc"), QStringLiteral("风管"));
        detail.setValue(QStringLiteral("Slmx"), quantity);
        detail.post();
    }
    prompter.chooseNext(path);
    return workspace.saveProjectAs(*project) && prompter.finished() ? path : QString();
}

DetailGrid* TestPendingEdits::openInWindow(const QString& path)
{
    m_gui.window->openFile(path);
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    return window ? window->detailGrid() : nullptr;
}

void TestPendingEdits::typeIntoQuantity(DetailGrid* grid, int row, const QString& text)
{
    const int column = grid->tableModel()->columnOfField(QStringLiteral("Slmx"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClicks(grid, text.left(1)); // any key opens the editor
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, text.mid(1));
    QVERIFY(grid->indexWidget(grid->currentIndex())); // the editor is still open
}

// The quantity expressions the stored file holds, read from a copy of it.
QStringList TestPendingEdits::storedQuantities(const QString& path)
{
    TestFolder scratch;
    const QString copy = scratch.file(QStringLiteral("copy.db"));
    QStringList quantities;
    if (!QFile::copy(path, copy) || !ProjectFile::restoreEngineHeader(copy))
        return {QStringLiteral("unreadable")};
    Database db(copy);
    auto rows = db.prepare(QStringLiteral("SELECT Slmx FROM tpgcl ORDER BY Master"));
    while (rows->step())
        quantities.append(rows->column(0).toString());
    return quantities;
}

void TestPendingEdits::ctrlSSavesTheValueInTheCellEditor()
{
    const QString path = makeFile({QStringLiteral("5")});
    QVERIFY(!path.isEmpty());
    DetailGrid* grid = openInWindow(path);
    QVERIFY(grid);
    typeIntoQuantity(grid, 0, QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(storedQuantities(path), QStringList{QStringLiteral("99")});
    QVERIFY(!m_gui.window->activeProjectWindow()->project()->isModified());
    QCOMPARE(m_gui.prompter->messages, QStringList());
}

void TestPendingEdits::exitAsksWhileAValueIsInTheCellEditor()
{
    const QString path = makeFile({QStringLiteral("5")});
    DetailGrid* grid = openInWindow(path);
    QVERIFY(grid);
    typeIntoQuantity(grid, 0, QStringLiteral("99"));
    // Ctrl+Q: the value is committed first, so the close question comes; the
    // user answers Cancel and everything stays as it was typed.
    m_gui.prompter->answerNext(Prompter::Answer::Cancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_gui.prompter->defaults.size(), 1);
    QVERIFY(m_gui.window->isVisible());
    Project* project = m_gui.window->activeProjectWindow()->project();
    QVERIFY(project->isModified());
    QCOMPARE(
        project->detail().viewRow(0).values[project->detail().fieldIndex(QStringLiteral("Slmx"))],
        QVariant(QStringLiteral("99")));
    QCOMPARE(storedQuantities(path), QStringList{QStringLiteral("5")});
}

void TestPendingEdits::appendedRowLeftEmptyIsDropped()
{
    const QString path = makeFile({QStringLiteral("1"), QStringLiteral("2")});
    DetailGrid* grid = openInWindow(path);
    QVERIFY(grid);
    Project* project = m_gui.window->activeProjectWindow()->project();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 3));
    auto appendRow = [&] {
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(project->detail().state(), Table::State::Insert);
    };
    // Escape leaves it.
    appendRow();
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(project->detail().state(), Table::State::Browse);
    // An editor opened and escaped leaves it too.
    appendRow();
    QTest::keyClicks(grid, QStringLiteral("X"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    // Moving up to another row leaves it.
    appendRow();
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->currentIndex().row(), 1);
    // Saving with it still there stores no blank row.
    appendRow();
    QVERIFY(!project->isModified()); // an empty row is no change
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(storedQuantities(path), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(project->detail().recordCount(), 2);
}

// Enter on the last row appends one row; more Enters stay on it, and the
// calculation after them finds no blank row.
void TestPendingEdits::enterPastTheLastRowStoresNoBlankRows()
{
    ProjectWindow* window = m_gui.newProject(
        {{{"Mc", QStringLiteral("空调风管")}, {"Gg", QStringLiteral("1000*630")}, {"Slmx", 5}},
         {{"Mc", QStringLiteral("空调风管")}, {"Gg", QStringLiteral("500*320")}, {"Slmx", 3}}});
    QVERIFY(window);
    DetailGrid* grid = window->detailGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 3));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->model()->rowCount(), 3); // the one row being appended
    QCOMPARE(grid->currentIndex().row(), 2);
    window->menus().action(ActionId::Calculate)->trigger();
    QCOMPARE(m_gui.prompter->messages, QStringList());
    QCOMPARE(window->project()->detail().recordCount(), 2);
    QVERIFY(!m_gui.column(window, "Jssl1").contains(QString())); // both rows computed
    QCOMPARE(window->document()->history().count(), 1);
    QCOMPARE(window->document()->history().undoText(), QStringLiteral("计算工程量"));
}

// A row appended in the grid with a value still in its cell editor is stored
// as its own step before undo, which then takes it back; redo brings it again.
void TestPendingEdits::undoTakesBackARowStillBeingTyped()
{
    ProjectWindow* window = m_gui.newProject({{{"Mc", QStringLiteral("甲")}, {"Slmx", 1}}});
    QVERIFY(window);
    DetailGrid* grid = window->detailGrid();
    const int name = grid->tableModel()->columnOfField(QStringLiteral("Mc"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, name));
    QTest::keyClick(grid, Qt::Key_Return); // appends
    QTest::keyClicks(grid, QStringLiteral("N"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("EW"));
    QVERIFY(grid->indexWidget(grid->currentIndex()));
    window->undo();
    QCOMPARE(m_gui.column(window, "Mc"), QStringList{QStringLiteral("甲")});
    QVERIFY(!window->project()->isModified());
    window->redo();
    QCOMPARE(m_gui.column(window, "Mc"),
             (QStringList{QStringLiteral("甲"), QStringLiteral("NEW")}));
    QCOMPARE(window->document()->history().undoText(), QStringLiteral("增加记录"));
}

// After a calculation, a quantity typed into the grid changes the row's area
// at once, in the same step; undo takes both back.
void TestPendingEdits::resultsFollowATypedQuantity()
{
    ProjectWindow* window = m_gui.newProject(
        {{{"Mc", QStringLiteral("空调风管")}, {"Gg", QStringLiteral("630*400")}, {"Slmx", 10}}});
    QVERIFY(window);
    window->menus().action(ActionId::Calculate)->trigger();
    const QString area = m_gui.column(window, "Jssl2").value(0);
    QVERIFY(!area.isEmpty());
    typeIntoQuantity(window->detailGrid(), 0, QStringLiteral("20"));
    window->detailGrid()->commitPendingEdit();
    QCOMPARE(m_gui.column(window, "Jssl2").value(0).toDouble(), 2 * area.toDouble());
    QCOMPARE(window->document()->history().undoText(), QStringLiteral("修改记录"));
    window->undo();
    QCOMPARE(m_gui.column(window, "Jssl2").value(0), area);
    QCOMPARE(m_gui.prompter->messages, QStringList());
}

QTEST_MAIN(TestPendingEdits)
#include "tst_PendingEdits.moc"

// The project window's detail grid over a real project: the model, columns,
// colours, selection, Enter, pick lists, protection and failing quantities.
#include "GuiFixture.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/DetailModel.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/ResultsNotice.h"
#include "support/TestFolder.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Three UTF-8 literals for one detail row; addRows converts each with QString::fromUtf8 and writes
// them to the Mc, Gg and Slmx fields in that order.
struct RowText
{
    const char* name;
    const char* spec;
    const char* quantity;
};

} // namespace

// Each test gets a fresh workspace and an empty project from init. Most tests fill the detail
// table first and then call makeWindow, so the window opens over rows that are already posted.
// statusTextCountsRowsAndFilter and rowCommandsFollowTheRows add rows after the window exists, to
// check that it follows the table live.
class TestDetailGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void columnsTitlesWidthsAndVisibility();
    void modelPassesTheTester();
    void cellsShowTheRowsAndComputedQuantity();
    void editingPostsThroughTheTable();
    void colourOfRow_data();
    void colourOfRow();
    void blueColoursExactlyTheSelectedRows();
    void colourWithoutSelectionChangesNothing();
    void selectionIsAListOfBookmarks();
    void enterMovesDownAndAppendsPastTheLastRow();
    void statusTextCountsRowsAndFilter();
    void resultsNoticeTellsUnmatchedAndMixedRows();
    void rowCommandsFollowTheRows();
    void protectedProjectIsReadOnly();
    void badQuantityShowsInItsCellAndNoBoxComesFromPainting();
    void pickLists();
    void largeProjectOpensQuickly();

private:
    // Appends, fills and posts one row at a time, so the rows land in the given order and each is
    // committed before the next append.
    void addRows(std::initializer_list<RowText> rows);
    // Builds the window over m_project, shows it at 900×500 and waits until it is active; action
    // states are applied once now and again on every stateChanged.
    void makeWindow();
    Table& detail() { return m_project->detail(); }
    // Reads the display value at a view row and at the column the model maps to a field name, so
    // tests address cells by field and not by column position.
    QVariant cell(int row, const QString& field) const;

    GuiFixture<> m_gui;
    Project* m_project = nullptr;
    // Held here so that cleanup can destroy the window before the workspace it refers to.
    std::unique_ptr<ProjectWindow> m_window;
};

void TestDetailGrid::init()
{
    // A failed start or a null project stops the test here, before any test body uses m_project.
    QVERIFY(m_gui.startWorkspace());
    m_project = m_gui.workspace->newProject();
    QVERIFY(m_project);
}

void TestDetailGrid::cleanup()
{
    // The window goes first because it holds references to the project and the workspace.
    // m_project is cleared only after the workspace is reset, and finish then checks the fixture's
    // end state.
    m_window.reset();
    m_gui.workspace.reset(); // closing the project asks nothing
    m_project = nullptr;
    QVERIFY(m_gui.finish());
}

void TestDetailGrid::addRows(std::initializer_list<RowText> rows)
{
    for (const RowText& r : rows) {
        detail().append();
        detail().setValue(QStringLiteral("Mc"), QString::fromUtf8(r.name));
        detail().setValue(QStringLiteral("Gg"), QString::fromUtf8(r.spec));
        detail().setValue(QStringLiteral("Slmx"), QString::fromUtf8(r.quantity));
        // post commits the appended row, so the next loop pass starts a fresh append and does not
        // edit this one.
        detail().post();
    }
}

void TestDetailGrid::makeWindow()
{
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->resize(900, 500);
    // Action enablement is recomputed from fresh inputs whenever the window reports a change. The
    // window is the connection's context object, so Qt drops the connection when the window is
    // destroyed.
    connect(m_window.get(), &ProjectWindow::stateChanged, m_window.get(), [this] {
        ActionInputs in = m_window->actionInputs();
        m_window->applyStates(ActionStates(in));
    });
    // No stateChanged has fired yet, so the initial states are applied directly; without this call
    // the menus would show nothing about the current rows until the first change.
    m_window->applyStates(ActionStates(m_window->actionInputs()));
    m_window->show();
    m_window->activateWindow();
    // Later key and mouse events need an active window; a timeout fails the test here rather than
    // in a confusing later check.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

QVariant TestDetailGrid::cell(int row, const QString& field) const
{
    const TableModel* model = m_window->detailGrid()->tableModel();
    return model->index(row, model->columnOfField(field)).data();
}

void TestDetailGrid::columnsTitlesWidthsAndVisibility()
{
    makeWindow();
    DetailGrid* grid = m_window->detailGrid();
    QStringList titles, shown;
    // Gathers every title, and for visible columns only "title:width", so one loop checks the full
    // column order and also which columns show at which widths.
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
        titles.append(title);
        if (!grid->isColumnHidden(i))
            shown.append(title + QLatin1Char(':') + QString::number(grid->columnWidth(i)));
    }
    // Eighteen columns in model order, the hidden ones included.
    QCOMPARE(
        titles,
        (QStringList{QStringLiteral("序号"), QStringLiteral("代号"), QStringLiteral("定额号"),
                     QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("数量表达式"),
                     QStringLiteral("倍数"), QStringLiteral("工程量"), QStringLiteral("单位倍数"),
                     QStringLiteral("单位"), QStringLiteral("所在位置"), QStringLiteral("所在系统"),
                     QStringLiteral("结果1/结果2/结果3"), QStringLiteral("风管厚度"),
                     QStringLiteral("风管面积"), QStringLiteral("结果3"), QStringLiteral("扩展值"),
                     QStringLiteral("备注")}));
    // Only seven of the eighteen are visible, each with a fixed starting width.
    QCOMPARE(shown, (QStringList{QStringLiteral("序号:50"), QStringLiteral("名称:180"),
                                 QStringLiteral("规格:150"), QStringLiteral("数量表达式:130"),
                                 QStringLiteral("工程量:80"), QStringLiteral("风管厚度:64"),
                                 QStringLiteral("风管面积:100")}));
    // Column 3 is 名称, and its header text is centred.
    QCOMPARE(
        grid->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::Alignment(Qt::AlignCenter));
    QStringList pages;
    // Tab titles in tab order; SummaryPage in statusTextCountsRowsAndFilter indexes into this
    // list.
    for (int i = 0; i < m_window->pages()->count(); ++i)
        pages.append(m_window->pages()->tabText(i));
    QCOMPARE(pages,
             (QStringList{QStringLiteral("工程量明细表"), QStringLiteral("工程量汇总表"),
                          QStringLiteral("工程量分布一览表"), QStringLiteral("工程量图表")}));
}

void TestDetailGrid::modelPassesTheTester()
{
    addRows({{"空调风管", "1000*630", "5"}, {"送排风风管", "800*400", "(5+6)*8"}});
    makeWindow();
    // From here on the tester watches every signal and piece of data the model reports and fails
    // the test on any inconsistency. The steps that follow each make one kind of change: an
    // insert, an append undone by cancel, a removal, a re-sort, and a filter switched on and off.
    QAbstractItemModelTester tester(m_window->detailGrid()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    addRows({{"静压箱", "1000*800*600", "2"}});
    detail().append();
    detail().cancel();
    // The last row: the row numbers of the rows after a removed one change.
    detail().setCurrentIndex(2);
    // Removes row 2 of three, the last one.
    detail().remove();
    detail().setSort(QStringLiteral("Mc"));
    detail().setFilterExpression(QStringLiteral("Mc='静压箱'"));
    detail().setFiltered(true);
    detail().setFiltered(false);
    // Three rows minus the removed one; the filter was switched off again, so both remaining rows
    // show.
    QCOMPARE(m_window->detailGrid()->model()->rowCount(), 2);
}

void TestDetailGrid::cellsShowTheRowsAndComputedQuantity()
{
    addRows({{"空调风管", "1000*630", "(5+6)*8"}, {"静压箱", "1000*800*600", "2.5"}});
    makeWindow();
    // xh numbers the view rows from 1 and is not stored in the table.
    QCOMPARE(cell(0, QStringLiteral("xh")).toInt(), 1);
    QCOMPARE(cell(1, QStringLiteral("xh")).toInt(), 2);
    QCOMPARE(cell(0, QStringLiteral("Mc")).toString(), QStringLiteral("空调风管"));
    // (5+6)*8 = 88, shown as an integer without decimals.
    QCOMPARE(cell(0, QStringLiteral("sl")).toString(), QStringLiteral("88"));
    // A fractional quantity keeps its fraction: 2.5 stays 2.5.
    QCOMPARE(cell(1, QStringLiteral("sl")).toString(), QStringLiteral("2.5"));
}

void TestDetailGrid::editingPostsThroughTheTable()
{
    addRows({{"空调风管", "1000*630", "5"}});
    makeWindow();
    TableModel* model = m_window->detailGrid()->tableModel();
    const QModelIndex quantity = model->index(0, model->columnOfField(QStringLiteral("Slmx")));
    QVERIFY(model->flags(quantity) & Qt::ItemIsEditable);
    // Column 0 is the computed row number and refuses editing.
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable)); // 序号 is computed
    // setData posts at once: the table is back in Browse, sl recomputes 3*4 = 12, and the project
    // counts as modified.
    QVERIFY(model->setData(quantity, QStringLiteral("3*4")));
    QCOMPARE(detail().state(), Table::State::Browse);
    QCOMPARE(cell(0, QStringLiteral("sl")).toString(), QStringLiteral("12"));
    QVERIFY(m_project->isModified());
    // A value the column refuses keeps the old one and says why.
    const QModelIndex times = model->index(0, model->columnOfField(QStringLiteral("Cs")));
    // The refusal makes setData return false and sends exactly one message to the prompter. The
    // table is still in Browse afterwards, so no half-finished edit is left pending.
    QVERIFY(!model->setData(times, QStringLiteral("abc")));
    QCOMPARE(m_gui.prompter->messages.size(), 1);
    QCOMPARE(detail().state(), Table::State::Browse);
    // Cs keeps 1, the value a new row starts with (see the Enter test).
    QCOMPARE(cell(0, QStringLiteral("Cs")).toString(), QStringLiteral("1"));
    // Typed the Chinese way, stored in ASCII; other columns keep what was typed.
    const QList<std::tuple<QString, QString, QString>> typed = {
        {QStringLiteral("（5+6）×8"), QStringLiteral("(5+6)*8"), QStringLiteral("88")},
        {QStringLiteral("１２÷4"), QStringLiteral("12/4"), QStringLiteral("3")},
    };
    // Full-width brackets and digits, × and ÷ are stored as ASCII and then evaluated, e.g. １２÷4 is
    // stored as 12/4 and shows 3.
    for (const auto& [text, stored, value] : typed) {
        QVERIFY(model->setData(quantity, text));
        QCOMPARE(cell(0, QStringLiteral("Slmx")).toString(), stored);
        QCOMPARE(cell(0, QStringLiteral("sl")).toString(), value);
    }
    // Gg is not converted: its × stays exactly as typed, unlike in Slmx.
    QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("Gg"))),
                           QStringLiteral("1000×630")));
    QCOMPARE(cell(0, QStringLiteral("Gg")).toString(), QStringLiteral("1000×630"));
}

void TestDetailGrid::colourOfRow_data()
{
    // Each row gives a stored color code and an Isjs text, and the colour name that colourOf is
    // expected to return for them.
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("isjs");
    QTest::addColumn<QString>("colour"); // empty: the grid's normal colour
    QTest::newRow("11") << QVariant(11) << QString() << QStringLiteral("#ff00ff");
    QTest::newRow("12") << QVariant(12) << QString() << QStringLiteral("#800000");
    QTest::newRow("13") << QVariant(13) << QString() << QStringLiteral("#ffff00");
    QTest::newRow("14") << QVariant(14) << QString() << QStringLiteral("#00ff00");
    QTest::newRow("15") << QVariant(15) << QString() << QStringLiteral("#008080");
    QTest::newRow("16") << QVariant(16) << QString() << QStringLiteral("#0000ff");
    QTest::newRow("17") << QVariant(17) << QString() << QStringLiteral("#800080");
    // Code 18 turns red only when Isjs is not empty; without it the row keeps the grid's normal
    // colour.
    QTest::newRow("18 with code") << QVariant(18) << QStringLiteral("A1")
                                  << QStringLiteral("#ff0000");
    QTest::newRow("18 without code") << QVariant(18) << QString() << QString();
    // Codes outside 11–18, and a null code, give an invalid colour, which means the normal colour.
    QTest::newRow("other") << QVariant(5) << QString() << QString();
    QTest::newRow("empty") << QVariant() << QString() << QString();
    // An Isjs beginning with × turns the row grey, both over code 16 and over no code at all.
    QTest::newRow("marked blue") << QVariant(16) << QStringLiteral("×A1")
                                 << QStringLiteral("#808080");
    QTest::newRow("marked plain") << QVariant() << QStringLiteral("×") << QStringLiteral("#808080");
}

void TestDetailGrid::colourOfRow()
{
    QFETCH(QVariant, code);
    QFETCH(QString, isjs);
    QFETCH(QString, colour);
    const QColor c = DetailModel::colourOf(code, isjs);
    // An invalid colour maps to an empty string, so it compares with the empty expected column.
    QCOMPARE(c.isValid() ? c.name() : QString(), colour);
}

void TestDetailGrid::blueColoursExactlyTheSelectedRows()
{
    // Five rows; the colour actions below act on the selected rows only.
    addRows({{"a", "1", "1"}, {"b", "2", "2"}, {"c", "3", "3"}, {"d", "4", "4"}, {"e", "5", "5"}});
    makeWindow();
    DetailGrid* grid = m_window->detailGrid();
    // Rows 0, 2 and 3 are selected as whole rows; rows 1 and 4 are left out.
    for (int row : {0, 2, 3})
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // mainmencolor16 is the 蓝 action, and it writes color code 16.
    QAction* blue = m_window->menus().action(QStringLiteral("mainmencolor16"));
    QCOMPARE(blue->text(), QStringLiteral("蓝"));
    QVERIFY(blue->isEnabled());
    blue->trigger();
    QList<QVariant> colours;
    const int color = detail().fieldIndex(QStringLiteral("color"));
    for (int i = 0; i < detail().viewSize(); ++i)
        colours.append(detail().viewRow(i).values[color]);
    // Only the selected rows get 16; rows 1 and 4 keep a null color.
    QCOMPARE(colours, (QList<QVariant>{16, QVariant(), 16, 16, QVariant()}));
    // A row with code 16 paints in Qt::blue, which matches #0000ff for code 16 in colourOfRow.
    QCOMPARE(grid->model()->index(2, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QVERIFY(m_project->isModified());

    // The auto action resets color to null, and the foreground role then returns an invalid
    // QVariant, the grid's default colour.
    m_window->menus().action(QStringLiteral("mainmencolorauto"))->trigger();
    QVERIFY(detail().viewRow(0).values[color].isNull());
    QVERIFY(!grid->model()->index(0, 3).data(Qt::ForegroundRole).isValid());
}

void TestDetailGrid::colourWithoutSelectionChangesNothing()
{
    addRows({{"a", "1", "1"}, {"b", "2", "2"}});
    makeWindow();
    // Only a current index is set, with no selection: the colour action must change no row, not
    // even the current one, and must leave the project unmodified.
    m_window->detailGrid()->setCurrentIndex(m_window->detailGrid()->model()->index(1, 3));
    m_window->menus().action(QStringLiteral("mainmencolor11"))->trigger();
    const int color = detail().fieldIndex(QStringLiteral("color"));
    QVERIFY(detail().viewRow(0).values[color].isNull());
    QVERIFY(detail().viewRow(1).values[color].isNull());
    QVERIFY(!m_project->isModified());
}

void TestDetailGrid::selectionIsAListOfBookmarks()
{
    addRows({{"a", "1", "1"}, {"b", "2", "2"}, {"c", "3", "3"}, {"d", "4", "4"}});
    makeWindow();
    DetailGrid* grid = m_window->detailGrid();
    // A view row's rowid serves as its bookmark in selectedBookmarks.
    auto mark = [this](int row) { return detail().viewRow(row).rowid; };
    // A plain click makes a row current without selecting it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 3)).center());
    // The grid's current row and the table's current row move together.
    QCOMPARE(grid->currentIndex().row(), 1);
    QVERIFY(m_window->selectedBookmarks().isEmpty());
    QCOMPARE(detail().currentIndex(), 1);
    // Ctrl+click adds rows.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(grid->model()->index(3, 3)).center());
    // Ctrl+click selects row 3 alone; row 1 was only current and is not added.
    QCOMPARE(m_window->selectedBookmarks(), QList<qint64>{mark(3)});

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_I, Qt::ControlModifier); // 反向选择
    QList<qint64> inverted = m_window->selectedBookmarks();
    std::sort(inverted.begin(), inverted.end());
    // Inverting four rows with row 3 selected gives rows 0–2. The list is sorted first because
    // only its contents are compared, not its order.
    QCOMPARE(inverted, (QList<qint64>{mark(0), mark(1), mark(2)}));
    // Inversion leaves the current row where it was.
    QCOMPARE(grid->currentIndex().row(), 3);

    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier); // 全部选择
    // Ctrl+A selects all four rows.
    QCOMPARE(m_window->selectedBookmarks().size(), 4);
}

void TestDetailGrid::enterMovesDownAndAppendsPastTheLastRow()
{
    addRows({{"a", "1", "1"}, {"b", "2", "2"}});
    makeWindow();
    DetailGrid* grid = m_window->detailGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 3));
    // Return on row 0 of two moves the current row down to row 1 and adds nothing.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->model()->rowCount(), 2);
    // Enter on the last row appends row 2 and makes it current in both the grid and the table;
    // Return and Enter act alike.
    QTest::keyClick(grid, Qt::Key_Enter);
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(detail().currentIndex(), 2);
    // A freshly appended row starts with Cs equal to 1.
    QCOMPARE(detail().value(QStringLiteral("Cs")).toDouble(), 1.0);
    // Typing into the new row posts it.
    QTest::keyClicks(grid, QStringLiteral("X"));
    // The first typed key opened an editor, and the editor now has focus instead of the grid.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, QStringLiteral("YZ"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->rowCount(), 4); // Enter in the editor moved on past the last row
    // The text typed into the editor, X then YZ, ends up in Mc of row 2.
    QCOMPARE(detail().viewRow(2).values[detail().fieldIndex(QStringLiteral("Mc"))].toString(),
             QStringLiteral("XYZ"));
    // A non-zero rowid is the sign that the typed row was stored.
    QVERIFY(detail().viewRow(2).rowid != 0);
}

void TestDetailGrid::statusTextCountsRowsAndFilter()
{
    makeWindow();
    // An empty project shows 0 rows and the unfiltered suffix.
    QCOMPARE(m_window->statusText(), QStringLiteral("共有 0 条记录(全部记录)"));
    addRows({{"a", "1", "1"}, {"b", "2", "2"}, {"a", "3", "3"}});
    // The text follows rows appended after the window exists, with no refresh call.
    QCOMPARE(m_window->statusText(), QStringLiteral("共有 3 条记录(全部记录)"));
    // Mc='A' matches both rows named "a", so the filter ignores case: 2 of 3.
    detail().setFilterExpression(QStringLiteral("Mc='A'"));
    detail().setFiltered(true);
    QCOMPARE(m_window->statusText(), QStringLiteral("共有 2 条记录(筛选状态)"));
    // showing the summary page calculates and summarises first
    m_window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    QVERIFY(m_project->summary().recordCount() > 0);
    // On the summary page the count is the summary's own record count, and no filter suffix is
    // added.
    QCOMPARE(m_window->statusText(),
             QStringLiteral("共有 %1 条记录").arg(m_project->summary().recordCount()));
}

void TestDetailGrid::resultsNoticeTellsUnmatchedAndMixedRows()
{
    addRows({{"防排烟风管", "630*400", "1"}, {"风管", "630*400", "1"}});
    // The first row gets color 18 through a plain edit and post on the current record.
    detail().first();
    detail().edit();
    detail().setValue(QStringLiteral("color"), 18);
    detail().post();
    makeWindow();
    auto* notice = m_window->findChild<ResultsNotice*>(QStringLiteral("resultsnotice"));
    QVERIFY(notice);
    // refresh rebuilds the notice text from the current rows and the current settings.
    notice->refresh();
    // One row is reported unmatched, and one as having a name that belongs to smoke-exhaust ducts
    // while it is computed as an air-conditioning duct.
    QVERIFY(notice->text().contains(QStringLiteral("1 条记录未匹配")));
    QVERIFY(notice->text().contains(
        QStringLiteral("有 1 条记录的名称属于防排烟风管，当前按空调风管计算")));
    // Computed as smoke-exhaust ducts, the row is where its name belongs.
    m_gui.workspace->document(*m_project)->setDuctCategory(1);
    notice->refresh();
    // After the category changes to 1, the mixed-row sentence is gone.
    QVERIFY(!notice->text().contains(QStringLiteral("属于")));
}

void TestDetailGrid::rowCommandsFollowTheRows()
{
    makeWindow();
    ProjectMenus& menus = m_window->menus();
    // With no rows, editing and calculation are both disabled.
    QVERIFY(!menus.action(ActionId::EditRecord)->isEnabled());
    QVERIFY(!menus.action(ActionId::Calculate)->isEnabled());
    addRows({{"a", "1", "1"}});
    // With one row, each listed action is enabled; a failure prints the action's name.
    for (const char* name : {"mainmenedit", "mainmencopy", "mainmencut", "mainmendel",
                             "mainmencolor", "mainmencolor16", "mainmenjs", "mainmenpx",
                             "mainmenselect", "mainmenselectall", "mainmenhz", "mainmenhzmc"})
        QVERIFY2(menus.action(QString::fromLatin1(name))->isEnabled(), name);
    // Having rows alone does not enable Paste or Undo.
    QVERIFY(!menus.action(ActionId::Paste)->isEnabled());
    QVERIFY(!menus.action(ActionId::Undo)->isEnabled());
}

void TestDetailGrid::protectedProjectIsReadOnly()
{
    addRows({{"a", "1", "1"}});
    // Protection is set before the window is built, so its first state computation already sees
    // it.
    m_project->container().isProtected = true;
    makeWindow();
    TableModel* model = m_window->detailGrid()->tableModel();
    // Cells are not editable, and setData refuses the change outright.
    QVERIFY(!(model->flags(model->index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("x")));
    // Every action that changes rows or colours is disabled.
    for (const char* name :
         {"mainmenadd", "mainmenedit", "mainmendel", "mainmenpaste", "mainmenjs", "mainmencolor"})
        QVERIFY2(!m_window->menus().action(QString::fromLatin1(name))->isEnabled(), name);
    // Selecting stays available on a protected project.
    QVERIFY(m_window->menus().action(ActionId::SelectMenu)->isEnabled());
    DetailGrid* grid = m_window->detailGrid();
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 3));
    // Return on the last row would normally append; here it adds nothing.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(model->rowCount(), 1); // no row appended
}

// Painting never raises a box: a stored expression that does not evaluate
// shows as an error in its quantity cell, the reason in the cell's tooltip.
void TestDetailGrid::badQuantityShowsInItsCellAndNoBoxComesFromPainting()
{
    // Rows 0, 17 and 39 get an expression that does not evaluate. 39 is the last of the 40 rows,
    // so it is only painted after scrolling to the bottom.
    const QList<int> bad = {0, 17, 39};
    for (int i = 0; i < 40; ++i) {
        detail().append();
        detail().setValue(QStringLiteral("Mc"), QStringLiteral("风管%1").arg(i));
        detail().setValue(QStringLiteral("Slmx"),
                          bad.contains(i) ? QStringLiteral("abc") : QStringLiteral("4"));
        detail().post();
    }
    // Row 1 is then changed to an unclosed bracket, a second kind of failing expression.
    detail().setCurrentIndex(1);
    detail().setValue(QStringLiteral("Slmx"), QStringLiteral("(5+"));
    detail().post();
    makeWindow();
    DetailGrid* grid = m_window->detailGrid();
    TableModel* model = grid->tableModel();
    const int sl = model->columnOfField(QStringLiteral("sl"));
    // grab paints the widget at the top, then at the bottom, then around row 17, so every failing
    // row is painted at least once.
    QVERIFY(!grid->grab().isNull());
    grid->scrollToBottom();
    QVERIFY(!grid->grab().isNull());
    grid->scrollTo(model->index(17, sl));
    grid->viewport()->repaint();
    QCoreApplication::processEvents(); // anything queued by painting comes out now
    // Not a single message reached the prompter from any of the painting.
    QCOMPARE(m_gui.prompter->messages, QStringList());

    struct Expected
    {
        int row;
        QString shown;
        QString tip;
    };
    // A failing cell shows 表达式错误, and its tooltip adds the expression in quotes. A good cell shows
    // its value in both roles, as row 2 does with 4.
    const QList<Expected> cells = {
        {0, QStringLiteral("表达式错误"), QStringLiteral("表达式错误. “abc”")},
        {1, QStringLiteral("表达式错误"), QStringLiteral("表达式错误. “(5+”")},
        {17, QStringLiteral("表达式错误"), QStringLiteral("表达式错误. “abc”")},
        {39, QStringLiteral("表达式错误"), QStringLiteral("表达式错误. “abc”")},
        {2, QStringLiteral("4"), QStringLiteral("4")},
    };
    for (const Expected& e : cells) {
        const QModelIndex index = model->index(e.row, sl);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), e.shown);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), e.tip);
        // A cell failed exactly when its display text and its tooltip differ.
        const bool failed = e.shown != e.tip;
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
                 failed ? QColor(0xFF, 0x00, 0x00) : QColor());
        if (failed) // nothing to take into an editor or onto the clipboard
            QVERIFY(!index.data(Qt::EditRole).isValid());
    }
    // the rest of a failing row shows as it is, in the row's colour
    QCOMPARE(cell(0, QStringLiteral("Mc")).toString(), QStringLiteral("风管0"));
    // Mc on the failing row has no foreground colour set, so it keeps the row's normal colour.
    QVERIFY(!model->index(0, model->columnOfField(QStringLiteral("Mc")))
                 .data(Qt::ForegroundRole)
                 .isValid());

    // an expression typed into the grid that does not evaluate is shown the same way
    QVERIFY(model->setData(model->index(2, model->columnOfField(QStringLiteral("Slmx"))),
                           QStringLiteral("2*")));
    // 2* is accepted as text into Slmx, but its sl shows the error.
    QCOMPARE(cell(2, QStringLiteral("sl")).toString(), QStringLiteral("表达式错误"));
    // Painting the newly failing cell also raises no message.
    grid->viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(m_gui.prompter->messages, QStringList());
}

void TestDetailGrid::pickLists()
{
    // "Zeta" and "zeta" differ only in case; " 800*400 " differs from "800*400" only by its
    // spaces.
    addRows({{"空调风管", "1000*630", "1"},
             {"Zeta", " 800*400 ", "2"},
             {"zeta", "800*400", "3"},
             {"风机", "", "4"}});
    makeWindow();
    const PickLists& lists = m_window->pickLists();
    // Names keep their first-seen order, and a duplicate differing only in case is dropped in
    // favour of the first spelling, Zeta.
    QCOMPARE(lists.names, (QStringList{QStringLiteral("空调风管"), QStringLiteral("Zeta"),
                                       QStringLiteral("风机")}));
    // Sizes are trimmed before duplicates are dropped, and the empty size of 风机 stays in the list
    // as an empty entry.
    QCOMPARE(lists.sizes,
             (QStringList{QStringLiteral("1000*630"), QStringLiteral("800*400"), QString()}));
    // No row sets a location, so the list holds a single empty string.
    QCOMPARE(lists.locations, QStringList{QString()});
    // entryNames begins with the three names in the reverse of their order in names.
    QCOMPARE(
        lists.entryNames.mid(0, 3),
        (QStringList{QStringLiteral("风机"), QStringLiteral("Zeta"), QStringLiteral("空调风管")}));
    // Fourteen entries in all, with 其他... always last.
    QCOMPARE(lists.entryNames.size(), 2 + 12);
    QCOMPARE(lists.entryNames.last(), QStringLiteral("其他..."));
}

// Reports the times of a large project; the numbers go to the log.
void TestDetailGrid::largeProjectOpensQuickly()
{
    {
        // The transaction and the suspension are held only for the bulk insert and end at the
        // closing brace, after the commit, so all 100000 rows arrive as one commit before any
        // window exists.
        Transaction transaction(m_project->database());
        ViewSuspension suspension(detail());
        const int mc = detail().fieldIndex(QStringLiteral("Mc"));
        const int gg = detail().fieldIndex(QStringLiteral("Gg"));
        const int slmx = detail().fieldIndex(QStringLiteral("Slmx"));
        // One values list is reused for every row; only Mc, Gg and Slmx are filled, and the other
        // columns stay null.
        QList<QVariant> values(detail().columnCount());
        for (int i = 0; i < 100000; ++i) {
            values[mc] = QStringLiteral("空调风管");
            values[gg] = QStringLiteral("1000*630");
            // i % 50 cycles the multiplier through 0–49, so the quantities vary from 0 to 11*49 =
            // 539.
            values[slmx] = QStringLiteral("(5+6)*%1").arg(i % 50);
            detail().appendRecord(values);
        }
        transaction.commit();
    }
    // The first time covers building the window, showing it and painting the first screen of rows.
    QElapsedTimer timer;
    timer.start();
    makeWindow();
    m_window->detailGrid()->viewport()->repaint();
    const qint64 shown = timer.elapsed();
    QScrollBar* bar = m_window->detailGrid()->verticalScrollBar();
    timer.restart();
    const int steps = 200;
    for (int i = 0; i < steps; ++i) {
        // Each step scrolls down one page and repaints at once, so the average is the time per
        // page.
        bar->setValue(bar->value() + bar->pageStep());
        m_window->detailGrid()->viewport()->repaint();
    }
    const double perPage = double(timer.elapsed()) / steps;
    qInfo("100000 rows: window shown in %lld ms; a page scrolled and painted in %.2f ms", shown,
          perPage);
    // The only check is that all rows reach the model; the times are logged and never compared
    // with a limit.
    QCOMPARE(m_window->detailGrid()->model()->rowCount(), 100000);
}

QTEST_MAIN(TestDetailGrid)
#include "tst_DetailGrid.moc"

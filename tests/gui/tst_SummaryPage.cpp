// The calculation and summary commands of a project window, the summary page
// with progress tracking and the distribution list page, driven offscreen.
#include "GuiFixture.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/common/ActionIds.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/GridDelegate.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "gui/summary/DistributionPage.h"
#include "gui/summary/SummaryModel.h"
#include "gui/summary/SummaryPage.h"

#include "gui/project/CalculationActions.h"
#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <QTest>
#include <functional>

namespace {

// UTF-8 texts for one detail row. addRows writes them into the fields Mc, Gg, Slmx and Wz, and an
// empty text leaves that field blank.
struct DetailText
{
    const char* name;
    const char* spec;
    const char* quantity;
    const char* location;
};

} // namespace

// Each test gets a new project in a fresh workspace. The window is built only when makeWindow is
// called, so a test can fill detail rows before the window first reads them.
class TestSummaryPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calculateEnablesSummaryAndFillsResults();
    void longPassDisablesTheMenusWhileItRuns();
    void summaryShowsLinesAndBoldTotals();
    void showingThePageCalculatesAndSummarises();
    void everyWayToTheSummaryGivesTheRowsAsTheyAreNow();
    void progressRowsAreRedOrBlue();
    void progressModeColumnsCaptionsAndFirstFillQuestion();
    void completingTwiceAddsTheCurrentQuantityTwice();
    void deletingSeveralRowsAsksWithTheirCount();
    void emptySummaryOffersToSummarise();
    void distributionListColumns();
    void emptyDistributionListOffersToGenerate();
    void numbersTooWideAreCutOnTheLeftWithTheWholeValueInTheTooltip();
    void hintsAndThePopupItemThatCalculates();

private:
    void addRows(std::initializer_list<DetailText> rows);
    void makeWindow();
    void addSummaryLine(const char* name, int px, double current, double total, double done);
    QAction* calcAction(const QString& name) const;
    ::SummaryPage* summaryPage() const;
    ::DistributionPage* distributionPage() const;
    QStringList summaryHeaders(bool shownOnly) const;

    GuiFixture<> m_gui;
    Project* m_project = nullptr;
    // Owned here and reset first in cleanup, because the window holds references to the project,
    // workspace and prompter that the fixture owns.
    std::unique_ptr<ProjectWindow> m_window;
};

void TestSummaryPage::init()
{
    // Starts only the workspace. Unlike the shared-file tests, no main frame is opened.
    QVERIFY(m_gui.startWorkspace());
    m_project = m_gui.workspace->newProject();
    QVERIFY(m_project);
}

void TestSummaryPage::cleanup()
{
    // The window is destroyed before the workspace that owns the project it refers to. finish then
    // reports any scripted answer or question that was not used.
    m_window.reset();
    m_gui.workspace.reset();
    m_project = nullptr;
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

// Each row is appended, filled and posted before the next append, so every row is committed on its
// own.
void TestSummaryPage::addRows(std::initializer_list<DetailText> rows)
{
    Table& detail = m_project->detail();
    for (const DetailText& r : rows) {
        detail.append();
        detail.setValue(QStringLiteral("Mc"), QString::fromUtf8(r.name));
        detail.setValue(QStringLiteral("Gg"), QString::fromUtf8(r.spec));
        detail.setValue(QStringLiteral("Slmx"), QString::fromUtf8(r.quantity));
        detail.setValue(QStringLiteral("Wz"), QString::fromUtf8(r.location));
        detail.post();
    }
}

// Builds the window and makes its action states follow it. stateChanged re-applies the states on
// every change, and the first apply is done by hand because no signal has fired yet.
void TestSummaryPage::makeWindow()
{
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->resize(900, 500);
    connect(m_window.get(), &ProjectWindow::stateChanged, m_window.get(),
            [this] { m_window->applyStates(ActionStates(m_window->actionInputs())); });
    m_window->applyStates(ActionStates(m_window->actionInputs()));
    // Auto calculation is off by default, so switching to the summary page does not calculate or
    // summarise unless a test turns it back on.
    summaryPage()->setAutoCalculate(false);
    m_window->show();
    m_window->activateWindow();
    // Waits until the window is active, so the mouse clicks and key shortcuts sent later reach it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Writes a summary line straight into the summary table, bypassing calculation. The px value
// decides bolding in the model, where multiples of 1000 are total rows.
void TestSummaryPage::addSummaryLine(const char* name, int px, double current, double total,
                                     double done)
{
    Table& summary = m_project->summary();
    summary.append();
    summary.setValue(QStringLiteral("Zmm"), QString::fromUtf8(name));
    summary.setValue(QStringLiteral("px"), px);
    summary.setValue(QStringLiteral("Sl"), current);
    summary.setValue(QStringLiteral("Zsl"), total);
    summary.setValue(QStringLiteral("Wcsl"), done);
    summary.post();
}

QAction* TestSummaryPage::calcAction(const QString& name) const
{
    return m_window->menus().action(name);
}

::SummaryPage* TestSummaryPage::summaryPage() const
{
    // findChild returns the first child of this type, or null if there is none.
    return m_window->findChild<::SummaryPage*>();
}

::DistributionPage* TestSummaryPage::distributionPage() const
{
    return m_window->findChild<::DistributionPage*>();
}

// With shownOnly, hidden columns are skipped, so the list matches the headers the user can see.
QStringList TestSummaryPage::summaryHeaders(bool shownOnly) const
{
    DetailGrid* grid = summaryPage()->grid();
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        if (shownOnly && grid->isColumnHidden(i))
            continue;
        titles.append(grid->model()->headerData(i, Qt::Horizontal).toString());
    }
    return titles;
}

// ---- calculation -----------------------------------------------------------------

void TestSummaryPage::calculateEnablesSummaryAndFillsResults()
{
    addRows({{"风管", "1000*630", "10", ""}});
    makeWindow();
    auto* summarize = m_window->findChild<QPushButton*>(ActionId::SummarizeButton);
    QVERIFY(summarize->isEnabled());          // rows to summarise
    m_window->calculation().disableSummary(); // as changed options do
    QVERIFY(!summarize->isEnabled());
    QVERIFY(!calcAction(ActionId::SummarizeByName)->isEnabled());
    QVERIFY(!calcAction(ActionId::SummarizeInOrder)->isEnabled());

    // The test starts on the distribution page to show that calculating switches to the detail
    // page.
    m_window->pages()->setCurrentIndex(ProjectWindow::DistributionPage);
    QTest::mouseClick(m_window->findChild<QPushButton*>(ActionId::CalculateButton), Qt::LeftButton);
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
    const Table& detail = m_project->detail();
    const Row& row = detail.viewRow(0);
    QCOMPARE(detail.rowValue(row, detail.requireField(QStringLiteral("Jssl2"))).toDouble(), 32.6);
    QVERIFY(detail.rowValue(row, detail.requireField(QStringLiteral("Jslb")))
                .toString()
                .startsWith(QStringLiteral("δ/面积/(")));
    QVERIFY(summarize->isEnabled());
    QVERIFY(calcAction(ActionId::SummarizeByName)->isEnabled());
    QVERIFY(m_gui.prompter->progress.captions.isEmpty()); // one row: no progress window
}

void TestSummaryPage::longPassDisablesTheMenusWhileItRuns()
{
    // Several rows are added, unlike the one-row case above where no progress window appears.
    for (int i = 0; i < 6; ++i)
        addRows({{"风管", "1000*630", "10", ""}});
    makeWindow();
    // Whether the 计算 menu was enabled at each progress step.
    QList<bool> calcMenuDuringSteps;
    QMenu* calcMenu = m_window->menus().calcMenu();
    // The hook runs at each progress step and records whether the calculation menu was enabled at
    // that moment.
    m_gui.prompter->progress.onStep = [&] {
        calcMenuDuringSteps.append(calcMenu->menuAction()->isEnabled());
        return false;
    };
    calcAction(ActionId::Calculate)->trigger();
    QCOMPARE(m_gui.prompter->progress.captions,
             QStringList{QStringLiteral("正在计算工程量,请稍候...")});
    QVERIFY(!calcMenuDuringSteps.isEmpty());
    QVERIFY(!calcMenuDuringSteps.contains(true));
    // The hook captures a local list by reference, so it is cleared before later steps can run
    // after this function returns.
    m_gui.prompter->progress.onStep = {};
    // After the pass, the menu, the grid and the summary commands are enabled again.
    QVERIFY(m_window->menus().calcMenu()->menuAction()->isEnabled());
    QVERIFY(m_window->detailGrid()->isEnabled());
    QVERIFY(calcAction(ActionId::SummarizeByName)->isEnabled());
}

// ---- the summary page ----------------------------------------------------------------

void TestSummaryPage::summaryShowsLinesAndBoldTotals()
{
    addRows({{"风管", "1000*630", "10", ""}, {"风管", "800*400", "5", ""}});
    makeWindow();
    // Calculates first, because the summary is built from the calculated detail rows.
    m_window->calculate();
    m_window->summarize(true);
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::SummaryPage));
    SummaryModel* model = summaryPage()->model();
    QVERIFY(model->rowCount() > 0);
    QCOMPARE(summaryPage()->findChild<QLabel*>(QStringLiteral("hzbcaption"))->text(),
             QStringLiteral("工程量汇总表"));
    QCOMPARE(summaryHeaders(true),
             (QStringList{QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
                          QStringLiteral("数量"), QStringLiteral("计量单位")}));
    // The name column is opened at 300 pixels wide.
    QCOMPARE(summaryPage()->grid()->columnWidth(model->columnOfField(QStringLiteral("Zmm"))), 300);
    QCOMPARE(m_window->statusText(), QStringLiteral("共有 ") + QString::number(model->rowCount()) +
                                         QStringLiteral(" 条记录"));

    // Total rows (multiples of 1000) are bold, the rows of one thickness are not.
    addSummaryLine("合计", 11000, 1, 0, 0);
    addSummaryLine("δ0.5", 11001, 1, 0, 0);
    const Table& summary = m_project->summary();
    const int px = summary.requireField(QStringLiteral("px"));
    int boldRows = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        // Only column 3 is checked for the bold font.
        const QVariant font = model->index(r, 3).data(Qt::FontRole);
        const bool bold = font.isValid() && font.value<QFont>().bold();
        QCOMPARE(bold, summary.viewRow(r).values[px].toInt() % 1000 == 0);
        boldRows += bold ? 1 : 0;
    }
    // Both bounds together prove that bold and plain rows are both present, rather than every row
    // drawn the same way.
    QVERIFY(boldRows >= 1);
    QVERIFY(boldRows < model->rowCount());
}

void TestSummaryPage::showingThePageCalculatesAndSummarises()
{
    addRows({{"风管", "1000*630", "10", ""}});
    makeWindow();
    // With auto calculation on, showing the summary page runs the calculation and the summary
    // itself.
    summaryPage()->setAutoCalculate(true);
    m_window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::SummaryPage));
    QVERIFY(m_project->summary().viewSize() > 0);
    QVERIFY(calcAction(ActionId::SummarizeByName)->isEnabled());

    // Shown again with nothing changed: the summary is the one already there.
    Table& summary = m_project->summary();
    const int quantity = summary.fieldIndex(QStringLiteral("Sl"));
    auto quantities = [&] {
        QList<QVariant> values;
        for (int i = 0; i < summary.viewSize(); ++i)
            values.append(summary.rowValue(summary.viewRow(i), quantity));
        return values;
    };
    // The generation counter changes whenever the table is written, so an unchanged value means
    // the summary was not rebuilt.
    const quint64 written = summary.generation();
    const QList<QVariant> before = quantities();
    m_window->showDetailPage();
    m_window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    QCOMPARE(summary.generation(), written);
    QCOMPARE(quantities(), before);

    // A changed detail row, a changed option or an edited summary: both run again.
    const auto changes = std::vector<std::function<void()>>{
        [&] {
            Table& detail = m_project->detail();
            detail.first();
            detail.setValue(QStringLiteral("Slmx"), QStringLiteral("20"));
            detail.post();
        },
        [&] {
            Table& options = m_project->options();
            options.first();
            options.edit();
            // Writes the last option back with its own value. The post alone is enough to make the
            // summary run again.
            options.setValue(options.columnCount() - 1, options.value(options.columnCount() - 1));
            options.post();
        },
        [&] {
            summary.first();
            summary.remove();
        },
    };
    for (const auto& change : changes) {
        m_window->showDetailPage();
        change();
        const quint64 last = summary.generation();
        m_window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
        // A new generation shows that the summary was written again, and the size check shows it
        // was not left empty.
        QVERIFY(summary.generation() != last);
        QVERIFY(summary.viewSize() > 0);
    }
    // The first change set the quantity to 20 in place of 10, so the summed quantities differ from
    // the first summary.
    QVERIFY(quantities() != before); // the quantity 20 counted
}

// The button, the menu command and the page itself give the same summary
// after an edit and after a filter change: never one of an earlier moment.
void TestSummaryPage::everyWayToTheSummaryGivesTheRowsAsTheyAreNow()
{
    // The two rows have different locations, so a filter on Wz can keep just one of them.
    addRows({{"风管", "1000*630", "10", "一层"}, {"风管", "800*400", "5", "二层"}});
    makeWindow();
    summaryPage()->setAutoCalculate(true);
    Table& detail = m_project->detail();
    // Lines are sorted, so the comparisons below ignore the order of the summary rows and look
    // only at each name=quantity pair.
    auto lines = [this] {
        const Table& summary = m_project->summary();
        const int name = summary.requireField(QStringLiteral("Zmm"));
        const int quantity = summary.requireField(QStringLiteral("Sl"));
        QStringList texts;
        for (int i = 0; i < summary.viewSize(); ++i)
            texts.append(summary.rowValue(summary.viewRow(i), name).toString() + u'=' +
                         summary.rowValue(summary.viewRow(i), quantity).toString());
        texts.sort();
        return texts;
    };
    // Leaves the page and comes back, so the page's own auto path builds the summary.
    auto byPage = [&] {
        m_window->showDetailPage();
        m_window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
        return lines();
    };
    auto byButton = [&] {
        m_window->showDetailPage();
        QTest::mouseClick(m_window->findChild<QPushButton*>(ActionId::SummarizeButton),
                          Qt::LeftButton);
        return lines();
    };
    // Unlike the other two ways, the menu command runs without leaving the summary page first.
    auto byMenu = [&] {
        calcAction(ActionId::SummarizeByName)->trigger();
        return lines();
    };
    auto edit = [&](const char* quantity) {
        // The detail row is changed through the document's named edit, the same route a user edit
        // takes.
        m_gui.workspace->document(*m_project)->edit(QStringLiteral("修改记录"), [&] {
            detail.first();
            detail.edit();
            detail.setValue(QStringLiteral("Slmx"), QString::fromLatin1(quantity));
            detail.post();
        });
    };
    const QStringList first = byPage();
    edit("20");
    const QStringList edited = byButton();
    QVERIFY(edited != first);
    // Each way must give the rows as they are after the edit. A way that kept an earlier summary
    // would still show the old quantity.
    QCOMPARE(byMenu(), edited);
    QCOMPARE(byPage(), edited);
    edit("30");
    const QStringList again = byPage();
    QVERIFY(again != edited);
    QCOMPARE(byButton(), again);

    // With the filter on, only the row with the first location stays visible, and every way must
    // summarise that row alone.
    detail.setFilterExpression(QStringLiteral("Wz='一层'"));
    detail.setFiltered(true);
    const QStringList filtered = byPage();
    QVERIFY(filtered != again);
    QCOMPARE(byButton(), filtered);
    QCOMPARE(byMenu(), filtered);
    detail.setFiltered(false);
    // Removing the filter brings back the same summary as before the filter was set.
    QCOMPARE(byPage(), again);
}

void TestSummaryPage::progressRowsAreRedOrBlue()
{
    // The cases are a table of expected colours. An invalid QColor means no colour is set, as with
    // all zeros or the last case.
    QCOMPARE(SummaryModel::progressColour(20, 100, 100), QColor(Qt::blue));
    QCOMPARE(SummaryModel::progressColour(120, 100, 100), QColor(Qt::red));
    QCOMPARE(SummaryModel::progressColour(0, 0, 0), QColor());
    QCOMPARE(SummaryModel::progressColour(5, 0, 0), QColor(Qt::red));
    QCOMPARE(SummaryModel::progressColour(0, 0, 1), QColor(Qt::red));
    QCOMPARE(SummaryModel::progressColour(10, 100, 50), QColor());
}

void TestSummaryPage::progressModeColumnsCaptionsAndFirstFillQuestion()
{
    makeWindow();
    QVERIFY(!summaryPage()->action(ActionId::SummaryCurrentToCompleted)->isVisible());
    // Declines the question asked when progress mode is first entered, so the progress table is
    // left empty.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    // Progress mode switches the summary to another table with more columns, and shows the
    // completion action in the calculation menu.
    summaryPage()->switchProgressMode(true);
    QCOMPARE(m_gui.prompter->shown.size(), 1);
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("形象进度管理"));
    QCOMPARE(m_gui.prompter->shown[0].icon, Prompter::Icon::Information);
    QCOMPARE(m_project->summary().tableName(), QStringLiteral("gclhzbfs"));
    QVERIFY(m_project->summary().isEmpty());
    QCOMPARE(
        summaryHeaders(true),
        (QStringList{QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
                     QStringLiteral("总数量"), QStringLiteral("当前量"), QStringLiteral("已完量"),
                     QStringLiteral("百分数(％)"), QStringLiteral("计量单位")}));
    QCOMPARE(m_window->pages()->tabText(ProjectWindow::SummaryPage),
             QStringLiteral("工程量汇总表(形象进度管理)"));
    QAction* done = summaryPage()->action(ActionId::SummaryCurrentToCompleted);
    QVERIFY(done->isVisible());
    QVERIFY(m_window->menus().calcMenu()->actions().contains(done));

    // Switching back restores the plain table, its five visible columns and the plain tab title,
    // and hides the completion action again.
    summaryPage()->switchProgressMode(false);
    QCOMPARE(m_project->summary().tableName(), QStringLiteral("gclhz"));
    QCOMPARE(summaryHeaders(true).size(), 5);
    QCOMPARE(m_window->pages()->tabText(ProjectWindow::SummaryPage),
             QStringLiteral("工程量汇总表"));
    QVERIFY(!done->isVisible());
}

void TestSummaryPage::completingTwiceAddsTheCurrentQuantityTwice()
{
    makeWindow();
    m_gui.prompter->answerNext(Prompter::Answer::No);
    summaryPage()->switchProgressMode(true);
    // current 20, total 100, done 60. Each completion adds the current quantity to done: 60 + 20 =
    // 80, then 80 + 20 = 100.
    addSummaryLine("风管", 1, 20, 100, 60);
    m_gui.prompter->shown.clear();
    // Each of the two triggers asks for confirmation, so two Yes answers are queued.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    QAction* done = summaryPage()->action(ActionId::SummaryCurrentToCompleted);
    done->trigger();
    done->trigger();
    QCOMPARE(m_gui.prompter->shown.size(), 2);
    QCOMPARE(m_gui.prompter->shown[0].title, QStringLiteral("当前量到已完量"));
    QCOMPARE(m_gui.prompter->shown[0].icon, Prompter::Icon::Question);
    QCOMPARE(m_gui.prompter->shown[0].text,
             QStringLiteral("此操作针对当前汇总表中的所有记录,是否确认?"));
    const Table& summary = m_project->summary();
    QCOMPARE(summary.rowValue(summary.viewRow(0), summary.requireField(QStringLiteral("Wcsl")))
                 .toDouble(),
             100.0);
    // Completed: drawn blue; bfs 100.
    SummaryModel* model = summaryPage()->model();
    // With done equal to the total, the row is drawn blue, matching progressColour(20, 100, 100).
    QCOMPARE(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(model->index(0, model->columnOfField(QStringLiteral("bfs"))).data().toString(),
             QStringLiteral("100"));
}

void TestSummaryPage::deletingSeveralRowsAsksWithTheirCount()
{
    makeWindow();
    addSummaryLine("甲", 1, 1, 0, 0);
    addSummaryLine("乙", 1, 2, 0, 0);
    addSummaryLine("丙", 1, 3, 0, 0);
    DetailGrid* grid = summaryPage()->grid();
    // Selecting the range in column 0 with the Rows flag selects the first two rows whole, so the
    // question counts 2.
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    summaryPage()->action(ActionId::SummaryDelete)->trigger();
    QCOMPARE(m_gui.prompter->shown.value(0).title, QStringLiteral("删除"));
    QCOMPARE(m_gui.prompter->shown.value(0).icon, Prompter::Icon::Warning);
    QCOMPARE(m_gui.prompter->shown.value(0).text,
             QStringLiteral("是否确认删除当前选择的 2 条记录?"));
    // Two of the three lines are gone, and the project is marked modified.
    QCOMPARE(m_project->summary().viewSize(), 1);
    QVERIFY(m_project->isModified());
}

void TestSummaryPage::emptySummaryOffersToSummarise()
{
    // No calculation or summary is run, so the summary table is still empty when the command runs.
    addRows({{"风管", "1000*630", "10", ""}, {"风管", "800*400", "5", ""}});
    makeWindow();
    // Declining the offer to summarise leaves the window on the detail page.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    calcAction(ActionId::ShowSummary)->trigger();
    QCOMPARE(m_gui.prompter->shown.value(0).title, QStringLiteral("生成工程量汇总表"));
    QCOMPARE(m_gui.prompter->shown.value(0).icon, Prompter::Icon::Information);
    QCOMPARE(m_gui.prompter->shown.value(0).text,
             QStringLiteral("当前工程量汇总表中没有记录,请在工程量明细表中点击\"汇总\"按钮."
                            "是否现在汇总?"));
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
}

// ---- the distribution list ---------------------------------------------------------------

void TestSummaryPage::distributionListColumns()
{
    // Both rows have the same name and spec but different locations. Each location becomes its own
    // column after the fixed columns.
    addRows({{"风管", "1000*630", "10", "A区"}, {"风管", "1000*630", "4", "B区"}});
    makeWindow();
    m_window->calculate();
    // Accepts the question about generating the list now, so the list is built and its page shown.
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    calcAction(ActionId::DistributionByLocation)->trigger();
    QCOMPARE(m_gui.prompter->shown.value(0).title, QStringLiteral("按所在位置(排序)"));
    QCOMPARE(m_gui.prompter->shown.value(0).icon, Prompter::Icon::Question);
    QCOMPARE(m_gui.prompter->shown.value(0).text, QStringLiteral("是否现在生成工程量分布一览表？"));
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::DistributionPage));
    DetailGrid* grid = distributionPage()->grid();
    QStringList shown, hidden;
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
        (grid->isColumnHidden(i) ? hidden : shown).append(title);
    }
    QCOMPARE(
        shown,
        (QStringList{QStringLiteral("序号"), QStringLiteral("项目编码"), QStringLiteral("定额号"),
                     QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("总数量"),
                     QStringLiteral("单位"), QStringLiteral("A区"), QStringLiteral("B区")}));
    QCOMPARE(hidden.size(), 4); // ext, px, pxgg, iID
    QVERIFY(hidden.contains(QStringLiteral("排序1")));
    // The name column is wider than the serial-number column.
    QVERIFY(grid->columnWidth(3) > grid->columnWidth(0));
    QVERIFY(grid->model()->rowCount() > 0);
    QCOMPARE(m_window->statusText(), QStringLiteral("共有 ") +
                                         QString::number(grid->model()->rowCount()) +
                                         QStringLiteral(" 条记录"));
}

void TestSummaryPage::emptyDistributionListOffersToGenerate()
{
    addRows({{"风管", "1000*630", "10", "A区"}, {"风管", "800*400", "5", "B区"}});
    makeWindow();
    m_gui.prompter->answerNext(Prompter::Answer::No);
    // Ctrl+G on the detail grid asks for the distribution list. The list is empty, so the offer to
    // generate it appears, and the No answer keeps the detail page.
    QTest::keyClick(m_window->detailGrid(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_gui.prompter->shown.value(0).title, QStringLiteral("生成一览表表"));
    QCOMPARE(m_gui.prompter->shown.value(0).icon, Prompter::Icon::Information);
    QCOMPARE(m_gui.prompter->shown.value(0).text,
             QStringLiteral("当前一览表中没有记录,请点击\"计算\"菜单下\"生成一览表\","
                            "是否现在生成一览表?"));
    QCOMPARE(m_window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
}

// ---- numbers and hints ----------------------------------------------------------------------

void TestSummaryPage::numbersTooWideAreCutOnTheLeftWithTheWholeValueInTheTooltip()
{
    makeWindow();
    addSummaryLine("风管", 1, 417956.96, 0, 0);
    addSummaryLine("弯头", 1, 123456789012.345, 0, 0);
    DetailGrid* grid = summaryPage()->grid();
    SummaryModel* model = summaryPage()->model();
    const int sl = model->columnOfField(QStringLiteral("Sl"));
    const int name = model->columnOfField(QStringLiteral("Zmm"));
    // Row order is not assumed: the name of row 0 decides which row holds which line.
    const int duct = model->index(0, name).data().toString() == QStringLiteral("风管") ? 0 : 1;
    const int bend = 1 - duct;
    QCOMPARE(model->index(duct, sl).data().toString(), QStringLiteral("417956.96"));
    QCOMPARE(model->index(bend, sl).data().toString(), QStringLiteral("123456789012.345"));
    // A number column gives its full value as a tooltip, while the name column gives none.
    QCOMPARE(model->index(bend, sl).data(Qt::ToolTipRole).toString(),
             QStringLiteral("123456789012.345"));
    QVERIFY(!model->index(bend, name).data(Qt::ToolTipRole).isValid());
    // a number is cut on the left, keeping its last digits; a text as usual
    grid->setColumnWidth(sl, 40);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    // ElideRight is set beforehand, so a change by the delegate to ElideLeft is visible. For a
    // text cell, the same preset must come back unchanged.
    option.textElideMode = Qt::ElideRight;
    qobject_cast<GridDelegate*>(grid->itemDelegate())
        ->initStyleOption(&option, model->index(bend, sl));
    QCOMPARE(option.textElideMode, Qt::ElideLeft);
    QStyleOptionViewItem text;
    text.initFrom(grid);
    text.textElideMode = Qt::ElideRight;
    qobject_cast<GridDelegate*>(grid->itemDelegate())
        ->initStyleOption(&text, model->index(bend, name));
    QCOMPARE(text.textElideMode, Qt::ElideRight);
}

void TestSummaryPage::hintsAndThePopupItemThatCalculates()
{
    addRows({{"风管", "1000*630", "10", ""}});
    makeWindow();
    QCOMPARE(calcAction(ActionId::ShowSummary)->statusTip(),
             QStringLiteral("按规格、型号汇总后表格"));
    QCOMPARE(m_window->detailGrid()->statusTip(), QStringLiteral("按 Ctrl+J 或双击表格输入工程量"));
    // The context-menu item runs the same calculation as the calculate command, giving the same
    // 32.6 for this row.
    QAction* automatic = m_window->menus().action(ActionId::PopupCalculate);
    QVERIFY(automatic);
    QCOMPARE(automatic->text(), QStringLiteral("自动计算"));
    QVERIFY(m_window->menus().contextMenu()->actions().contains(automatic));
    QVERIFY(automatic->isEnabled());
    automatic->trigger();
    const Table& detail = m_project->detail();
    QCOMPARE(
        detail.rowValue(detail.viewRow(0), detail.requireField(QStringLiteral("Jssl2"))).toDouble(),
        32.6);
}

QTEST_MAIN(TestSummaryPage)
#include "tst_SummaryPage.moc"

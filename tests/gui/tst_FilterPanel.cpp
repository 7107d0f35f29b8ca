// The filter panel, the show-all command and the sort entries of the project
// window, driven through its menus; the passes leave the user's view alone.
#include "GuiFixture.h"
#include "gui/common/ActionIds.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/SortDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Each slot starts from the fixture set up in init, builds its own project, and drives the project
// window through its actions and through the panel's child widgets, which it finds by object name.
class TestFilterPanel : public QObject
{
    Q_OBJECT

private slots:
    // Starts the fixture at 1100×760 before every slot; if the start fails, the slot fails before
    // any of its steps run.
    void init();
    // After every slot, m_gui.finish() must report that the prompts went as scripted, or the slot
    // fails with the given text.
    void cleanup();

    void panelFiltersAndShowAllEndsIt();
    void fieldChoicesSwapAndModesDisableLists();
    void selectedRowsModeWithoutSelectionSaysSo();
    void emptyValuesShowACaptionAndStillFilter();
    void newValuesJoinTheOpenPanelInOrder();
    void quickOrdersAndTheSortDialogSetTheOrder();
    void calculationLeavesOrderFilterCurrentRowAndSelection();

private:
    ProjectWindow* openProject();
    // Checks the one list item whose text matches exactly.
    void check(QListWidget* list, const QString& text);
    // Reads the Mc column as the window's grid shows it, so the result follows the current filter
    // and order.
    QStringList names(ProjectWindow* window) { return m_gui.column(window, "Mc"); }
    void screenshot(const QString& name);

    // The fixture all slots share: started in init and finished in cleanup, it makes the projects
    // and windows and records the prompts shown.
    GuiFixture<> m_gui;
};

void TestFilterPanel::init()
{
    QVERIFY(m_gui.start(QSize(1100, 760)));
}

void TestFilterPanel::cleanup()
{
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

// Six rows: 排烟风管, 空调风管, 静压箱 on 一层 and 二层, systems 送风 and 回风.
ProjectWindow* TestFilterPanel::openProject()
{
    const QStringList names = {QStringLiteral("排烟风管"), QStringLiteral("空调风管"),
                               QStringLiteral("静压箱")};
    QList<GuiFixture<>::Row> rows;
    // Row i takes names[i % 3], 一层 for i < 3 and 二层 after, 回风 for odd i and 送风 for even; so 静压箱 on
    // 一层 is row 2 alone, 送风 holds rows 0, 2 and 4, only row 0 has Bz 甲, and Slmx runs 1 to 6,
    // which is where the later slots' expected counts come from.
    for (int i = 0; i < 6; ++i)
        rows.append({{"Mc", names[i % 3]},
                     {"Wz", i < 3 ? QStringLiteral("一层") : QStringLiteral("二层")},
                     {"Xt", i % 2 ? QStringLiteral("回风") : QStringLiteral("送风")},
                     {"Bz", i == 0 ? QStringLiteral("甲") : QString()},
                     {"Gg", QStringLiteral("1000*630")},
                     {"Slmx", QString::number(i + 1)}});
    return m_gui.newProject(rows);
}

void TestFilterPanel::check(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // A count other than one fails the slot, so a value missing from the list or listed twice is
    // caught here rather than some other item being checked.
    QCOMPARE(found.size(), 1);
    found.first()->setCheckState(Qt::Checked);
}

// A picture of the window for a look by eye, when asked for.
void TestFilterPanel::screenshot(const QString& name)
{
    // The folder comes from an environment variable; with it unset or empty the wait still happens
    // but nothing is saved.
    const QString folder = qEnvironmentVariable("VELTRANO_SCREENSHOTS");
    QTest::qWait(50); // layouts settle
    if (!folder.isEmpty())
        m_gui.window->grab().save(QDir(folder).filePath(name));
}

void TestFilterPanel::panelFiltersAndShowAllEndsIt()
{
    ProjectWindow* window = openProject();
    // Starting on the summary page lets the next trigger show that the Filter action switches to
    // the detail page by itself.
    window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    FilterPanel* panel = window->filterPanel();
    // A new window starts with the panel hidden.
    QVERIFY(!panel->isVisible());
    QCOMPARE(m_gui.action(window, ActionId::Filter)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Y")));
    QCOMPARE(m_gui.action(window, ActionId::ShowAll)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    m_gui.action(window, ActionId::Filter)->trigger();
    QCOMPARE(window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
    QVERIFY(panel->isVisible());
    // the lists hold the project's values in pinyin order
    auto items = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    };
    // list(0) holds the Wz values and list(2) the Mc values; by pinyin 二 (er) comes before 一 (yi),
    // and 静 (jing), 空 (kong), 排 (pai) fall in that order.
    QCOMPARE(items(panel->list(0)), (QStringList{QStringLiteral("二层"), QStringLiteral("一层")}));
    QCOMPARE(items(panel->list(2)),
             (QStringList{QStringLiteral("静压箱"), QStringLiteral("空调风管"),
                          QStringLiteral("排烟风管")}));
    // Only lists 0 and 2 get checks; list(1) stays empty, which is the empty middle field spoken
    // of below.
    check(panel->list(0), QStringLiteral("一层"));
    check(panel->list(2), QStringLiteral("静压箱"));
    // cmbop2 takes its first entry, 与: 一层 gives rows 0 to 2, 静压箱 gives rows 2 and 5, and 与 leaves
    // row 2 alone.
    panel->findChild<QComboBox*>(QStringLiteral("cmbop2"))->setCurrentIndex(0); // 与
    // Taken before filtering, while the checks are still visible on the open panel.
    screenshot(QStringLiteral("filter-panel.png"));
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    // (一层 或 nothing) 与 静压箱; no operator beside the empty middle field
    QCOMPARE(names(window), (QStringList{QStringLiteral("静压箱")}));
    // The description gives each field's checked values in quotes, set side by side with no
    // operator text between the two groups.
    QCOMPARE(window->filterDescription(), QStringLiteral("\"一层\"\"静压箱\""));
    // The status line marks the filtered state with (筛选状态); (全部记录) further down marks the
    // unfiltered one.
    QVERIFY(window->statusText().contains(QStringLiteral("(筛选状态)")));
    // chkautoclose is left at its default in this part, so filtering hides the panel; the third
    // part turns it off.
    QVERIFY(!panel->isVisible()); // 筛选后自动关闭

    // Closing the panel keeps the filter; Ctrl+Shift+Y ends it.
    m_gui.action(window, ActionId::Filter)->trigger();
    // btnclose only hides the panel; the table stays filtered.
    panel->findChild<QPushButton*>(QStringLiteral("btnclose"))->click();
    QVERIFY(!panel->isVisible());
    QVERIFY(window->project()->detail().isFiltered());
    // Back on the summary page, ShowAll must both return to the detail page and drop the filter.
    window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    m_gui.action(window, ActionId::ShowAll)->trigger();
    QCOMPARE(window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
    QVERIFY(!window->project()->detail().isFiltered());
    QCOMPARE(names(window).size(), 6);
    QCOMPARE(window->filterDescription(), QString());
    QVERIFY(window->statusText().contains(QStringLiteral("(全部记录)")));

    // "全显(&A)" on the panel also ends it and hides the panel.
    m_gui.action(window, ActionId::Filter)->trigger();
    // The panel reopens with its earlier checks and 与 still set, so reversing them gives the
    // complement of row 2: 6 − 1 = 5 rows.
    panel->findChild<QCheckBox*>(QStringLiteral("chkreverse"))->setChecked(true);
    // With autoclose off the panel stays up after filtering, which lets the test see btnshowall
    // hide it.
    panel->findChild<QCheckBox*>(QStringLiteral("chkautoclose"))->setChecked(false);
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(names(window).size(), 5); // the reverse of the one row above
    QVERIFY(panel->isVisible());
    // btnshowall hides the panel even with autoclose off and brings back all six rows.
    panel->findChild<QPushButton*>(QStringLiteral("btnshowall"))->click();
    QVERIFY(!panel->isVisible());
    QCOMPARE(names(window).size(), 6);
}

void TestFilterPanel::fieldChoicesSwapAndModesDisableLists()
{
    ProjectWindow* window = openProject();
    m_gui.action(window, ActionId::Filter)->trigger();
    FilterPanel* panel = window->filterPanel();
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so the
    // slot emits it by hand to run the panel's reaction to one.
    QComboBox* first = panel->fieldChoice(0);
    first->setCurrentIndex(2);
    emit first->activated(2); // the user picks 名称
    // The pick swaps fields between slots: 名称 comes to the first, 所在位置 goes to the third, and no
    // field shows twice.
    QCOMPARE(panel->fieldChoice(0)->currentText(), QStringLiteral("名称"));
    QCOMPARE(panel->fieldChoice(1)->currentText(), QStringLiteral("所在系统"));
    QCOMPARE(panel->fieldChoice(2)->currentText(), QStringLiteral("所在位置"));

    auto* remarks = panel->findChild<QCheckBox*>(QStringLiteral("chkremark"));
    auto* selected = panel->findChild<QCheckBox*>(QStringLiteral("chkselected"));
    // Remark mode and field mode exclude each other: list(3) is enabled only with chkremark on,
    // and turning it on disables the field lists and chkselected.
    QVERIFY(!panel->list(3)->isEnabled());
    remarks->setChecked(true);
    QVERIFY(panel->list(3)->isEnabled());
    QVERIFY(!panel->list(0)->isEnabled() && !panel->list(2)->isEnabled());
    QVERIFY(!selected->isEnabled());
    // Only row 0 has 甲, and row 0 is 排烟风管; the remark description is the bare value, without the
    // quotes the field description uses.
    check(panel->list(3), QStringLiteral("甲"));
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(names(window), (QStringList{QStringLiteral("排烟风管")}));
    QCOMPARE(window->filterDescription(), QStringLiteral("甲"));
    remarks->setChecked(false);
    selected->setChecked(true);
    // Selected-rows mode disables all four lists and the remark box as well.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!panel->list(i)->isEnabled());
    QVERIFY(!remarks->isEnabled());
    selected->setChecked(false);
    // Turning selected-rows mode off gives back the field lists and the remark box.
    QVERIFY(panel->list(0)->isEnabled() && remarks->isEnabled());
    // × unchecks all, ← inverts
    panel->findChild<QAbstractButton*>(QStringLiteral("btninvert1"))->click();
    // With nothing checked in list(0), inverting checks every item; clearing then unchecks them,
    // seen here on item 1.
    QCOMPARE(panel->list(0)->item(0)->checkState(), Qt::Checked);
    panel->findChild<QAbstractButton*>(QStringLiteral("btnclear1"))->click();
    QCOMPARE(panel->list(0)->item(1)->checkState(), Qt::Unchecked);
}

void TestFilterPanel::selectedRowsModeWithoutSelectionSaysSo()
{
    ProjectWindow* window = openProject();
    m_gui.action(window, ActionId::Filter)->trigger();
    FilterPanel* panel = window->filterPanel();
    panel->findChild<QCheckBox*>(QStringLiteral("chkselected"))->setChecked(true);
    // With no grid selection, the selected-rows mode has nothing to filter by.
    window->detailGrid()->clearSelection();
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    // Exactly one prompt is shown, the table stays unfiltered and the panel stays open for another
    // try.
    QCOMPARE(m_gui.prompter->shown.size(), 1);
    QCOMPARE(m_gui.prompter->shown.last().text,
             QStringLiteral("当前工程量明细表中没有选择任何记录！"));
    QVERIFY(!window->project()->detail().isFiltered());
    QVERIFY(panel->isVisible());

    // With three bookmarks selected the filter keeps those three rows, and the description counts
    // them.
    window->detailGrid()->selectBookmarks({2, 5, 6});
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(window->filterDescription(), QStringLiteral("选择的 3 条记录"));
    QCOMPARE(names(window).size(), 3);
}

// Rows without a system are listed as "(空)" and found by it, alone or
// reversed; the caption is no value of its own.
void TestFilterPanel::emptyValuesShowACaptionAndStillFilter()
{
    ProjectWindow* window =
        m_gui.newProject({{{"Mc", QStringLiteral("甲")}, {"Xt", QStringLiteral("送风")}},
                          {{"Mc", QStringLiteral("乙")}},
                          {{"Mc", QStringLiteral("丙")}, {"Xt", QStringLiteral("  ")}},
                          {{"Mc", QStringLiteral("丁")}, {"Xt", QStringLiteral("(空)")}}});
    m_gui.action(window, ActionId::Filter)->trigger();
    FilterPanel* panel = window->filterPanel();
    QListWidget* systems = panel->list(1);
    QStringList shown;
    for (int i = 0; i < systems->count(); ++i)
        shown.append(systems->item(i)->text());
    // The caption heads the list for Xt values that are missing or blank, and a row whose text is
    // literally (空) is listed apart from it, so the caption never merges with a real value.
    QCOMPARE(shown, (QStringList{FilterPanel::emptyCaption(), QStringLiteral("(空)"),
                                 QStringLiteral("送风")}));
    systems->item(0)->setCheckState(Qt::Checked);
    // Checking item 0, the caption, matches 乙 (no Xt) and 丙 (only spaces) but not 丁, whose text
    // equals (空).
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    // a blank system counts as empty
    QCOMPARE(names(window), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
    m_gui.action(window, ActionId::Filter)->trigger();
    // The reopened panel keeps the caption checked, so reversing leaves 甲 and 丁, the two rows it
    // did not match.
    panel->findChild<QCheckBox*>(QStringLiteral("chkreverse"))->setChecked(true);
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(names(window), (QStringList{QStringLiteral("甲"), QStringLiteral("丁")}));

    // the checked empty value stays checked when the lists are filled again
    m_gui.action(window, ActionId::Filter)->trigger();
    // btnrefresh refills the lists; the caption keeps its check while the literal (空) item does
    // not pick one up, so the kept check follows the caption and not the text.
    panel->findChild<QPushButton*>(QStringLiteral("btnrefresh"))->click();
    QCOMPARE(systems->item(0)->checkState(), Qt::Checked);
    QCOMPARE(systems->item(1)->checkState(), Qt::Unchecked);
}

// A value met for the first time (as the entry dialog meets one) joins the
// open panel's list at its place in the order, the checks staying as they are.
void TestFilterPanel::newValuesJoinTheOpenPanelInOrder()
{
    ProjectWindow* window = openProject();
    m_gui.action(window, ActionId::Filter)->trigger();
    FilterPanel* panel = window->filterPanel();
    // 一层 is checked first so the test can see that check survive the values added after it.
    check(panel->list(0), QStringLiteral("一层"));
    // addPickValue takes a field name and a value; 三层 is new to the Wz list, and 乙 further down is
    // new to the Bz list shown as list(3).
    window->addPickValue(QStringLiteral("Wz"), QStringLiteral("三层"));
    window->addPickValue(QStringLiteral("Wz"), QStringLiteral("一层")); // known: not again
    window->addPickValue(QStringLiteral("Bz"), QStringLiteral("乙"));
    window->addPickValue(QStringLiteral("Gg"), QStringLiteral("500"));      // no list of its own
    window->addPickValue(QStringLiteral("Mc"), QStringLiteral("安装风管")); // first by pinyin
    auto state = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked
                                                    ? QStringLiteral("+")
                                                    : QString()));
        return out;
    };
    // 三 (san) falls between 二 (er) and 一 (yi); the + marks a checked item, so 一层 keeps its check
    // and appears once though added a second time.
    QCOMPARE(state(panel->list(0)), (QStringList{QStringLiteral("二层"), QStringLiteral("三层"),
                                                 QStringLiteral("一层+")}));
    QCOMPARE(state(panel->list(2)),
             (QStringList{QStringLiteral("安装风管"), QStringLiteral("静压箱"),
                          QStringLiteral("空调风管"), QStringLiteral("排烟风管")}));
    // Bz is empty in rows 1 to 5, so the caption leads; the new 乙 follows the row value 甲.
    QCOMPARE(state(panel->list(3)), (QStringList{FilterPanel::emptyCaption(), QStringLiteral("甲"),
                                                 QStringLiteral("乙")}));
    check(panel->list(0), QStringLiteral("三层"));
    panel->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(names(window).size(), 3); // 一层 only: no row is on 三层 yet
    // The checked values of one list are joined with a comma inside a single pair of quotes, in
    // list order, so 三层 comes before 一层.
    QCOMPARE(window->filterDescription(), QStringLiteral("\"三层,一层\""));
}

void TestFilterPanel::quickOrdersAndTheSortDialogSetTheOrder()
{
    ProjectWindow* window = openProject();
    Project* project = window->project();
    // The quick order writes mc as the table's sort text and marks the project modified.
    m_gui.action(window, ActionId::SortByName)->trigger();
    QCOMPARE(project->detail().sort(), QStringLiteral("mc"));
    QVERIFY(project->isModified());
    // In mc order the two 静压箱 rows lead, then 空调风管, the same pinyin order the panel's lists use.
    QCOMPARE(names(window).mid(0, 3),
             (QStringList{QStringLiteral("静压箱"), QStringLiteral("静压箱"),
                          QStringLiteral("空调风管")}));
    // Input order is the sort text master.
    m_gui.action(window, ActionId::SortByInput)->trigger();
    QCOMPARE(project->detail().sort(), QStringLiteral("master"));

    // The dialog: 名称, 规格, 备注 gives mc;gg;bz, and it keeps its choices.
    window->pages()->setCurrentIndex(ProjectWindow::SummaryPage);
    bool checked = false;
    // The SortDialog action does not return until the dialog closes, so the script is queued on a
    // zero timer to run inside the dialog's event loop; a failing check inside the lambda returns
    // from it before checked is set, which the QVERIFY after the trigger then catches.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = window->findChild<SortDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("排序"));
        // Each choice is enabled only once the one before it is set, and btnsort stays disabled
        // while nothing is chosen.
        QVERIFY(!dialog->choice(1)->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("btnsort"))->isEnabled());
        dialog->choice(0)->setCurrentText(QStringLiteral("名称"));
        QVERIFY(dialog->choice(1)->isEnabled() && !dialog->choice(2)->isEnabled());
        dialog->choice(1)->setCurrentText(QStringLiteral("规格"));
        dialog->choice(2)->setCurrentText(QStringLiteral("备注"));
        // The order joins the chosen fields' names with semicolons, in the order of the choices.
        QCOMPARE(dialog->order(), QStringLiteral("mc;gg;bz"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnsort"))->click();
        checked = true;
    });
    m_gui.action(window, ActionId::SortDialog)->trigger();
    QVERIFY(checked);
    // Sorting from the summary page brings up the detail page.
    QCOMPARE(window->pages()->currentIndex(), int(ProjectWindow::DetailPage));
    QCOMPARE(project->detail().sort(), QStringLiteral("mc;gg;bz"));

    checked = false;
    // The reopened dialog still holds mc;gg;bz from the last sort.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = window->findChild<SortDialog*>();
        QCOMPARE(dialog->order(), QStringLiteral("mc;gg;bz"));
        dialog->findChild<QPushButton*>(QStringLiteral("btncancelsort"))->click();
        checked = true;
    });
    m_gui.action(window, ActionId::SortDialog)->trigger();
    QVERIFY(checked);
    // Cancelling puts the table back to master, even though the dialog kept the earlier choices.
    QCOMPARE(project->detail().sort(), QStringLiteral("master"));
}

void TestFilterPanel::calculationLeavesOrderFilterCurrentRowAndSelection()
{
    ProjectWindow* window = openProject();
    Table& detail = window->project()->detail();
    // Sort first, then filter on 送風 values, which keep rows 0, 2 and 4.
    m_gui.action(window, ActionId::SortByName)->trigger();
    m_gui.action(window, ActionId::Filter)->trigger();
    check(window->filterPanel()->list(1), QStringLiteral("送风"));
    window->filterPanel()->findChild<QPushButton*>(QStringLiteral("btnfilter"))->click();
    QCOMPARE(detail.viewSize(), 3);
    DetailGrid* grid = window->detailGrid();
    // Grid row 2 made current and the first two view rows selected by rowid give the calculation a
    // current row and a selection that it could move.
    grid->setCurrentIndex(grid->model()->index(2, 1));
    grid->selectBookmarks({detail.viewRow(0).rowid, detail.viewRow(1).rowid});
    // The selection, bookmark and view order are saved before the calculation to compare with
    // afterwards.
    const QList<qint64> selected = grid->selectedBookmarks();
    const qint64 current = detail.bookmark();
    QList<qint64> rows;
    for (int i = 0; i < detail.viewSize(); ++i)
        rows.append(detail.viewRow(i).rowid);

    m_gui.action(window, ActionId::Calculate)->trigger();
    // The calculation shows no prompt.
    QCOMPARE(m_gui.prompter->shown.size(), 0);
    // Jssl2 above 0 on the first view row shows the calculation wrote its results into the
    // filtered rows.
    QVERIFY(
        detail.rowValue(detail.viewRow(0), detail.fieldIndex(QStringLiteral("Jssl2"))).toDouble() >
        0);
    // Order, filter, bookmark, selection, view order and current grid row all come back unchanged.
    QCOMPARE(detail.sort(), QStringLiteral("mc"));
    QVERIFY(detail.isFiltered());
    QCOMPARE(detail.bookmark(), current);
    QCOMPARE(grid->selectedBookmarks(), selected);
    QList<qint64> after;
    for (int i = 0; i < detail.viewSize(); ++i)
        after.append(detail.viewRow(i).rowid);
    QCOMPARE(after, rows);
    QCOMPARE(grid->currentIndex().row(), 2);
}

QTEST_MAIN(TestFilterPanel)
#include "tst_FilterPanel.moc"

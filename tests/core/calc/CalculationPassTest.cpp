/*
 * Exercises RunCalculationPass on a project from the CalcProject fixture. The pass walks the
 * visible rows of the detail table, matches each row's size against the chosen category's match
 * items, and writes the quota code, label, thickness, area, insulation and extension back to the
 * row. Each test sets up a category and items, then adds rows that start with old results. It sets
 * the options `fgde` and `jsext`, queues prompter answers or a progress cancel, and checks the
 * returned CalculationResult, the current row afterwards, the stored values, the messages shown
 * and the progress calls. The last two tests drive passes too large for one write, with the rows
 * inserted straight through SQL.
 */
#include "core/calc/CalculationPass.h"
#include "CalcProjectFixture.h"
#include "core/storage/Document.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Icon = Prompter::Icon;
using Answer = Prompter::Answer;

// The category code the pass is run for, unless a test passes another one.
const QString kAirDuct = QStringLiteral("空调风管");
// The caption the progress window must receive once for each pass that opens it.
const QString kCaption = QStringLiteral("正在计算工程量,请稍候...");
// The end of the error text for a size with more than three sides; the expected message is the
// size in quotes followed by this text.
const QString kSizeMessage =
    QStringLiteral("”不符合风管类材料输入要求。一条边为圆形风管，二条边为方形风管，三条边为静压箱");

// Results a row holds after a pass.
struct Results
{
    // Compared with the row's Deh; a row that gets no match or is cleared keeps the old code.
    QString quotaCode;
    // A QVariant because cleared rows hold a null label rather than an empty string.
    QVariant label;
    // Compared with Jssl1, Jssl2, Jssl3 and Ext, in that order.
    double thickness, area, insulation, extension;
    QVariant color = QVariant();
};

// What addRow stores before any pass (oldResult 9), so any row the pass never reaches must still
// equal this.
const Results kOld{QStringLiteral("OLD"), QStringLiteral("old"), 9, 9, 9, 9};

class CalculationPassTest : public CalcProject
{
protected:
    // 空调风管 matched on the big side; supports per metre times quantity as extension.
    void addAirDuctCategory()
    {
        // The match value `[db]` is the largest side: 1000*630 matches on 1000 and 600*400*300 on
        // 600. The extension multiplies the item's supports per metre by the row's quantity SL.
        addCategory(kAirDuct, QStringLiteral("[db]"), QStringLiteral("[ZJSL]*[SL]"));
        // Added before 7-4 and overlapping it on (1500, 2000]; V 1800 still gets 7-4, so insertion
        // order alone does not pick the item.
        addItem({kAirDuct, 1.2, 1500, 2500, QStringLiteral("7-5"), 25, 0.34}); // overlaps 7-4
        // Its own extension formula replaces the category's: [JG1] is the item thickness 0.75,
        // giving 75.
        addItem({kAirDuct, 0.75, 630, 1000, QStringLiteral("7-3"), 50, 0.34,
                 QStringLiteral("[JG1]*100")});
        // Another category's item that would hold 5000; the 5000*1000 row staying unmatched shows
        // only items of the chosen category are searched.
        addItem({QStringLiteral("防排烟风管"), 0.1, 0, 5000, QStringLiteral("X-1"), 99, 9});
        addItem({kAirDuct, 0.5, 0, 320, QStringLiteral("7-1"), 30, 0.25});
        // Both ends are 2600, so a lower bound is not exclusive when it equals the upper one.
        addItem({kAirDuct, 1.5, 2600, 2600, QStringLiteral("7-6"), 0, 0});
        // An extension formula of "0" is not used; the row keeps the category's result 0.34*SL.
        addItem({kAirDuct, 0.6, 320, 630, QStringLiteral("7-2"), 40, 0.34, QStringLiteral("0")});
        addItem({kAirDuct, 1.0, 1000, 2000, QStringLiteral("7-4"), 0, 0.5});
    }

    // Runs the pass with the fixture's scripted prompter and progress, so their records add up
    // across calls.
    CalculationResult run(const QString& code = kAirDuct)
    {
        return RunCalculationPass(documentOf(*project), code, prompter, progress);
    }

    // The rounded amounts are compared exactly; Ext, a formula product, is compared with
    // EXPECT_DOUBLE_EQ.
    void expectResults(Table::Bookmark row, const Results& expected)
    {
        EXPECT_EQ(valueOf(row, "Deh").toString(), expected.quotaCode);
        EXPECT_EQ(valueOf(row, "Jslb"), expected.label);
        EXPECT_EQ(valueOf(row, "Jssl1").toDouble(), expected.thickness);
        EXPECT_EQ(valueOf(row, "Jssl2").toDouble(), expected.area);
        EXPECT_EQ(valueOf(row, "Jssl3").toDouble(), expected.insulation);
        EXPECT_DOUBLE_EQ(valueOf(row, "Ext").toDouble(), expected.extension);
        EXPECT_EQ(valueOf(row, "color"), expected.color);
    }

    // `fgde` picks the common insulation formula (area*T/1000) over the actual one; with `jsext`
    // off the pass writes 0 as the extension.
    void setOptions(bool commonInsulation, bool extension)
    {
        project->setOption(QStringLiteral("fgde"), commonInsulation);
        project->setOption(QStringLiteral("jsext"), extension);
    }

    // Hands out queued answers in order and records every message shown as icon, title and text.
    ScriptedPrompter prompter;
    // Records captions, totals, steps and finishes, and can report a cancel at a chosen step.
    ScriptedProgress progress;
};

// The label a matched row receives; it holds the item's insulation thickness, e.g. label(50) for
// 7-3.
QVariant label(int insulation)
{
    return QStringLiteral("δ/面积/(%1)保温量").arg(insulation);
}

// Each row's results worked out by hand. Area: round duct A*3.1416/1000*SL,
// rectangular SL*(A+B)/500, plenum box SL*(AB+BC+AC)/500000, to 2 places.
// Common insulation: area*T/1000 to 4 places. Actual insulation: round
// 3.14159*T*(A+T)*SL/1e6 to 4, rectangular (A+B+2T)*T*SL/500000 to 4, plenum
// box (3T²+(A+B+C)*2T+AB+BC+AC)*T*SL/5e8 to 2.
struct PassCase
{
    // Only size and quantity are set in most cases; the later ones also give multipliers or a
    // colour.
    DetailRow row;
    Results common;          // `fgde` and `jsext` on
    double actualInsulation; // `fgde` off
};

// Two passes over the same rows: first with both options on, then with both off, so every value
// checked after the second pass had to be written again.
TEST_F(CalculationPassTest, ComputesEveryRowWithBothInsulationFormulas)
{
    addAirDuctCategory();
    // The colour the pass gives a row whose size has no match; a row that already holds it and
    // matches loses it.
    const QVariant unmatched = 18;
    const QList<PassCase> cases = {
        // V 1000 -> 7-3 (630, 1000], T 50; area 10*1630/500 = 32.6; 1.63 / 1730*50*10/5e5 = 1.73
        {{QStringLiteral("1000*630"), QStringLiteral("10")},
         {QStringLiteral("7-3"), label(50), 0.75, 32.6, 1.63, 75},
         1.73},
        // 800*3.1416/100 = 25.1328; 1.2565 / 3.14159*50*850*10/1e6 = 1.33517575
        {{QStringLiteral("Φ800"), QStringLiteral("10")},
         {QStringLiteral("7-3"), label(50), 0.75, 25.13, 1.2565, 75},
         1.3352},
        // 1445000/5e5 = 2.89; 0.1445 / (7500+213000+1445000)*50/5e8 = 0.16655
        {{QStringLiteral("1000*630*500"), QStringLiteral("1")},
         {QStringLiteral("7-3"), label(50), 0.75, 2.89, 0.1445, 75},
         0.17},
        // V 600 -> 7-2, T 40, item formula "0" keeps the category's 0.34*1;
        // 540000/5e5 = 1.08; 0.0432 / (4800+104000+540000)*40/5e8 = 0.051904
        {{QStringLiteral("600*400*300"), QStringLiteral("1")},
         {QStringLiteral("7-2"), label(40), 0.6, 1.08, 0.0432, 0.34},
         0.05},
        // sl = Cs 2 * 6 = 12, SL = 12 * Dwbs 0.5 = 6; V 300 -> 7-1, T 30;
        // 0.94248*6 = 5.65488; 0.1695 / 3.14159*30*330*6/1e6 = 0.186610446; 0.25*6
        {{QStringLiteral("Φ300"), QStringLiteral("2*3"), 2.0, 0.5},
         {QStringLiteral("7-1"), label(30), 0.5, 5.65, 0.1695, 1.5},
         0.1866},
        // V 1250 -> 7-4, T 0; 4*2050/500 = 16.4; extension 0.5*4
        {{QStringLiteral("1250*800"), QStringLiteral("4")},
         {QStringLiteral("7-4"), label(0), 1.0, 16.4, 0, 2},
         0},
        // V 1800 lies in 7-4 and 7-5: the thinner sheet comes first
        {{QStringLiteral("1800*1000"), QStringLiteral("1")},
         {QStringLiteral("7-4"), label(0), 1.0, 5.6, 0, 0.5},
         0},
        // V 2100 -> 7-5 only, T 25; 3100/500 = 6.2; 0.155 / 3150*25/5e5 = 0.1575
        {{QStringLiteral("2100*1000"), QStringLiteral("1")},
         {QStringLiteral("7-5"), label(25), 1.2, 6.2, 0.155, 0.34},
         0.1575},
        // V 2600 matches the item whose two ends are 2600; 2600*3.1416/1000 = 8.16816
        {{QStringLiteral("2600"), QStringLiteral("1")},
         {QStringLiteral("7-6"), label(0), 1.5, 8.17, 0, 0},
         0},
        // no item holds 5000: marked, area 2*6000/500 = 24, old quota code kept
        {{QStringLiteral("5000*1000"), QStringLiteral("2")},
         {QStringLiteral("OLD"), QStringLiteral("δ?"), 0, 24, 0, 0, unmatched},
         0},
        // a row marked by an earlier pass that matches now loses the mark;
        // 3.26; 0.163 / 1730*50/5e5 = 0.173
        {{QStringLiteral("1000*630"), QStringLiteral("1"), 1.0, 1.0, unmatched},
         {QStringLiteral("7-3"), label(50), 0.75, 3.26, 0.163, 75},
         0.173},
        // a colour of the user stays; 0.94248 -> 0.94; 0.0282 / 3.14159*9900/1e6 = 0.031101741
        {{QStringLiteral("Φ300"), QStringLiteral("1"), 1.0, 1.0, 13},
         {QStringLiteral("7-1"), label(30), 0.5, 0.94, 0.0282, 0.25, 13},
         0.0311},
        // multipliers not above 0 become 1 before the row is computed
        {{QStringLiteral("1000*630"), QStringLiteral("1"), 0.0, -1.0},
         {QStringLiteral("7-3"), label(50), 0.75, 3.26, 0.163, 75},
         0.173},
        {{QStringLiteral("1000*630"), QStringLiteral("1"), QVariant(), QVariant()},
         {QStringLiteral("7-3"), label(50), 0.75, 3.26, 0.163, 75},
         0.173},
    };
    // Bookmarks in case order, so rows[i] belongs to cases[i].
    QList<Table::Bookmark> rows;
    for (const PassCase& c : cases)
        rows.append(addRow(c.row));
    // Moves the current row away from the first one, so the check after the pass shows that a
    // completed pass puts the current row back.
    project->detail().setCurrentIndex(3);
    const Table::Bookmark current = project->detail().bookmark();
    // Only the 5000 row has no match, so only this question is expected; it quotes the match
    // value, not the whole size.
    const QString question = QStringLiteral("在匹配项列表中没有匹配到 5000,是否继续?");

    setOptions(true, true);
    // Clears the modified flag, so isModified afterwards can only come from the pass.
    project->markSaved();
    // Yes carries the pass past the unmatched row; the row keeps its area and the colour mark.
    prompter.answerNext(Answer::Yes);
    EXPECT_EQ(run(), CalculationResult::Completed);
    EXPECT_TRUE(project->isModified()); // the results are a change to save
    EXPECT_EQ(prompter.shown,
              (QList<ScriptedPrompter::Shown>{{Icon::Question, QStringLiteral("计算"), question}}));
    EXPECT_EQ(project->detail().bookmark(), current);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row.size.toStdString() + " row " + std::to_string(i));
        expectResults(rows[i], cases[i].common);
        EXPECT_EQ(valueOf(rows[i], "Cs").toDouble(), cases[i].row.multiplier.toDouble() > 0
                                                         ? cases[i].row.multiplier.toDouble()
                                                         : 1.0);
        EXPECT_EQ(valueOf(rows[i], "Dwbs").toDouble(), cases[i].row.unitMultiplier.toDouble() > 0
                                                           ? cases[i].row.unitMultiplier.toDouble()
                                                           : 1.0);
    }

    // The 5000 row asks again in this pass, hence a second queued Yes.
    setOptions(false, false);
    prompter.answerNext(Answer::Yes);
    EXPECT_EQ(run(), CalculationResult::Completed);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row.size.toStdString() + " row " + std::to_string(i));
        // Everything else equals the first pass: only the insulation formula changes and the
        // extension becomes 0.
        Results actual = cases[i].common;
        actual.insulation = cases[i].actualInsulation;
        actual.extension = 0;
        expectResults(rows[i], actual);
    }
    // With 14 rows (more than 5), each pass opens the window once with all rows as total, steps
    // once per row and finishes once.
    EXPECT_EQ(progress.captions, (QStringList{kCaption, kCaption}));
    EXPECT_EQ(progress.totals, (QList<int>{int(cases.size()), int(cases.size())}));
    EXPECT_EQ(progress.steps, 2 * cases.size());
    EXPECT_EQ(progress.finished, 2);
}

// Answering No stops at the unmatched row: the row before it is computed, it holds its marked
// results, and the row after it keeps the old ones.
TEST_F(CalculationPassTest, NoToAnUnmatchedRowStopsThereAndKeepsEarlierRows)
{
    addAirDuctCategory();
    setOptions(true, true);
    const Table::Bookmark before = addRow({QStringLiteral("1000*630"), QStringLiteral("10")});
    const Table::Bookmark stopper = addRow({QStringLiteral("5000*1000"), QStringLiteral("2")});
    const Table::Bookmark after = addRow({QStringLiteral("1000*630"), QStringLiteral("1")});
    prompter.answerNext(Answer::No);

    // The current row is left on the row that stopped the pass rather than put back.
    EXPECT_EQ(run(), CalculationResult::Stopped);
    EXPECT_EQ(project->detail().bookmark(), stopper);
    const Results computed{QStringLiteral("7-3"), label(50), 0.75, 32.6, 1.63, 75};
    const Results marked{QStringLiteral("OLD"), QStringLiteral("δ?"), 0, 24, 0, 0, 18};
    expectResults(before, computed);
    expectResults(stopper, marked);
    expectResults(after, kOld);

    // what the pass wrote is in the file, not only in memory
    project = std::make_unique<Project>(path);
    // Read after reopening the file, so these values were stored, not only held in the table.
    expectResults(before, computed);
    expectResults(stopper, marked);
    expectResults(after, kOld);
}

// Seven equal rows, the current one set to index 5 before the pass.
TEST_F(CalculationPassTest, CancelReturnsToTheRememberedRowAndLeavesLaterRows)
{
    addAirDuctCategory();
    setOptions(true, true);
    QList<Table::Bookmark> rows;
    for (int i = 0; i < 7; ++i)
        rows.append(addRow({QStringLiteral("1000*630"), QStringLiteral("10")}));
    project->detail().setCurrentIndex(5);
    // With the cancel at step 3, the checks below expect rows 0 to 2 computed and rows 3 to 6
    // untouched; no question is asked and the window finishes once.
    progress.cancelAtStep = 3;

    EXPECT_EQ(run(), CalculationResult::Cancelled);
    EXPECT_TRUE(prompter.shown.isEmpty());
    // After a cancel the current row returns to the one remembered before the pass.
    EXPECT_EQ(project->detail().bookmark(), rows[5]);
    EXPECT_EQ(progress.finished, 1);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        expectResults(rows[i], i < 3
                                   ? Results{QStringLiteral("7-3"), label(50), 0.75, 32.6, 1.63, 75}
                                   : kOld);
    }
}

TEST_F(CalculationPassTest, ProgressWindowOnlyForMoreThanFiveRows)
{
    addAirDuctCategory();
    // The rows persist across iterations, so the counts grow 0, 5, 6 and earlier rows are computed
    // again.
    for (const int count : {0, 5, 6}) {
        SCOPED_TRACE(count);
        while (project->detail().viewSize() < count)
            addRow({QStringLiteral("1000*630"), QStringLiteral("10")});
        // A fresh recorder per count, so each iteration's totals and steps stand alone.
        progress = ScriptedProgress();
        EXPECT_EQ(run(), CalculationResult::Completed);
        // Five rows open no progress window; six open one with a total of 6.
        EXPECT_EQ(progress.totals, count > 5 ? QList<int>{count} : QList<int>{});
        EXPECT_EQ(progress.steps, count > 5 ? count : 0);
        EXPECT_EQ(progress.finished, count > 5 ? 1 : 0);
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// A message that ends the pass: the row that caused it keeps the cleared
// results written before the message, the rows after it keep their old ones.
TEST_F(CalculationPassTest, SizeAndMatchErrorsStopAtTheRow)
{
    addAirDuctCategory();
    // What a stopping row holds: the old quota code, a null label, zero amounts and no colour,
    // written before the message.
    const Results cleared{QStringLiteral("OLD"), QVariant(), 0, 0, 0, 0};
    struct StopCase
    {
        QString size;
        ScriptedPrompter::Shown message;
    };
    const QList<StopCase> cases = {
        {QStringLiteral("1000*630*500*300"),
         {Icon::Error, QStringLiteral("计算"),
          QStringLiteral("规格“1000*630*500*300") + kSizeMessage}},
        {QStringLiteral("1*2*3*4*5*6"),
         {Icon::Error, QStringLiteral("计算"), QStringLiteral("规格“1*2*3*4*5*6") + kSizeMessage}},
        // no number (or too many), so the match value is 0: reported before the size is checked
        {QString(), {Icon::None, QString(), QStringLiteral("参数空调风管\"的匹配错误!")}},
        {QStringLiteral("1*2*3*4*5*6*7"),
         {Icon::None, QString(), QStringLiteral("参数空调风管\"的匹配错误!")}},
        {QStringLiteral("无"),
         {Icon::None, QString(), QStringLiteral("参数空调风管\"的匹配错误!")}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.size.toStdString());
        // A prompter per case, so its record holds just this case's message.
        ScriptedPrompter stopPrompter;
        // Lifts the filter so the new rows are appended while earlier cases' stopping rows still
        // exist.
        project->detail().setFiltered(false);
        const Table::Bookmark before = addRow({QStringLiteral("Φ800"), QStringLiteral("10")});
        const Table::Bookmark stopper = addRow({c.size, QStringLiteral("10")});
        const Table::Bookmark after = addRow({QStringLiteral("Φ800"), QStringLiteral("10")});
        // Shows only this case's three rows, so earlier stopping rows cannot end the pass first.
        project->detail().setFilterPredicate([&](const Table&, const Row& row) {
            return QList<qint64>{before, stopper, after}.contains(row.rowid);
        });
        project->detail().setFiltered(true);

        EXPECT_EQ(RunCalculationPass(documentOf(*project), kAirDuct, stopPrompter, progress),
                  CalculationResult::Stopped);
        EXPECT_EQ(stopPrompter.shown, QList<ScriptedPrompter::Shown>{c.message});
        EXPECT_EQ(project->detail().bookmark(), stopper);
        // The row before the stop is fully computed: Φ800 gives 800*3.1416/1000*10 = 25.13.
        EXPECT_EQ(valueOf(before, "Jssl2").toDouble(), 25.13);
        expectResults(stopper, cleared);
        expectResults(after, kOld);
    }
}

// An error raised inside ends the pass and is shown in the program's error box.
TEST_F(CalculationPassTest, RaisedErrorsEndThePassAsFailed)
{
    // Each case needs its own match formula or extension, so each gets its own project.
    struct FailCase
    {
        QString matchFormula, extension, size, quantity;
        QString message; // the whole message, or its end when it starts with " “"
    };
    const QList<FailCase> cases = {
        {QStringLiteral("[db]"), QString(), QStringLiteral("1.2.3*5"), QStringLiteral("1"),
         QStringLiteral("规格“1.2.3*5”中的“1.2.3”不是有效的数字")},
        {QStringLiteral("[CZ]"), QString(), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("未定义的系统变量: [CZ]")},
        {QStringLiteral("[db]"), QString(), QStringLiteral("1000*630"), QStringLiteral("5+*"),
         QStringLiteral(" “5+*”")},
        // the name is inserted as text and then refused by the evaluator
        {QStringLiteral("[db]"), QStringLiteral("[MC]*2"), QStringLiteral("1000*630"),
         QStringLiteral("1"), QStringLiteral(" “风管*2”")},
        // numbers that do not fit a double: in the quantity, or in a result computed from it
        {QStringLiteral("[db]"), QString(), QStringLiteral("1000*630"), QStringLiteral("1e308*2"),
         QStringLiteral("运算溢出. “1e308*2”")},
        {QStringLiteral("[db]"), QString(), QStringLiteral("1000*630"), QStringLiteral("1e308"),
         QStringLiteral("运算溢出.")},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Starts a new file so earlier cases' categories and rows do not take part.
        openFreshProject();
        setOptions(true, true);
        addCategory(kAirDuct, c.matchFormula, c.extension);
        // One item spanning 0 to 5000, so each failure can only come from a formula, the size or
        // the quantity.
        addItem({kAirDuct, 0.75, 0, 5000, QStringLiteral("7-3"), 50, 0.34});
        const Table::Bookmark row = addRow({c.size, c.quantity});
        const Table::Bookmark after = addRow({QStringLiteral("Φ800"), QStringLiteral("10")});
        ScriptedPrompter failPrompter;

        EXPECT_EQ(RunCalculationPass(documentOf(*project), kAirDuct, failPrompter, progress),
                  CalculationResult::Failed);
        // A raised error appears as one error box with an empty title.
        ASSERT_EQ(failPrompter.shown.size(), 1);
        EXPECT_EQ(failPrompter.shown[0].icon, Icon::Error);
        EXPECT_EQ(failPrompter.shown[0].title, QString());
        // When the expected text begins with a space and an opening quote, the text before it
        // comes from the evaluator and only the end is compared.
        if (c.message.startsWith(QStringLiteral(" “")))
            EXPECT_TRUE(failPrompter.shown[0].text.endsWith(c.message))
                << failPrompter.shown[0].text.toStdString();
        else
            EXPECT_EQ(failPrompter.shown[0].text, c.message);
        // A failed pass leaves the current row on the row that raised the error.
        EXPECT_EQ(project->detail().bookmark(), row);
        expectResults(after, kOld);
    }
}

// The extension `[MC]*2` fails on the row name, yet the row keeps the results written before it,
// with Ext 0 instead of the old 9.
TEST_F(CalculationPassTest, AFailedExtensionKeepsTheResultsWrittenBeforeIt)
{
    setOptions(true, true);
    addCategory(kAirDuct, QStringLiteral("[db]"), QStringLiteral("[MC]*2"));
    addItem({kAirDuct, 0.75, 630, 1000, QStringLiteral("7-3"), 50, 0.34});
    const Table::Bookmark row = addRow({QStringLiteral("1000*630"), QStringLiteral("10")});
    ScriptedPrompter failPrompter;
    EXPECT_EQ(RunCalculationPass(documentOf(*project), kAirDuct, failPrompter, progress),
              CalculationResult::Failed);
    expectResults(row, {QStringLiteral("7-3"), label(50), 0.75, 32.6, 1.63, 0});
}

// Only a different category exists: the pass completes silently, clears each row's results, drops
// the unmatched colour 18 and keeps the user colour 13.
TEST_F(CalculationPassTest, WithoutTheCategoryRowsGetNoResultsAndNoMessage)
{
    addCategory(QStringLiteral("防排烟风管"), QStringLiteral("[db]"));
    addItem({QStringLiteral("防排烟风管"), 0.75, 0, 5000, QStringLiteral("X-1"), 50, 0.34});
    const Table::Bookmark marked =
        addRow({QStringLiteral("1000*630"), QStringLiteral("10"), 1.0, 1.0, 18});
    const Table::Bookmark coloured =
        addRow({QStringLiteral("1000*630"), QStringLiteral("10"), 1.0, 1.0, 13});

    EXPECT_EQ(run(), CalculationResult::Completed);
    EXPECT_TRUE(prompter.shown.isEmpty());
    expectResults(marked, {QStringLiteral("OLD"), QVariant(), 0, 0, 0, 0});
    expectResults(coloured, {QStringLiteral("OLD"), QVariant(), 0, 0, 0, 0, 13});
}

// No rows means no question and no progress window.
TEST_F(CalculationPassTest, AnEmptyTableCompletesAtOnce)
{
    addAirDuctCategory();
    EXPECT_EQ(run(), CalculationResult::Completed);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_TRUE(progress.totals.isEmpty());
}

// While a BusyScope holds the document, a pass returns Busy and writes nothing; once the scope
// ends, the same call completes.
TEST_F(CalculationPassTest, NoSecondPassWhileOneRuns)
{
    addAirDuctCategory();
    const Table::Bookmark row = addRow({QStringLiteral("1000*630"), QStringLiteral("10")});
    {
        Document::BusyScope running(documentOf(*project));
        EXPECT_TRUE(documentOf(*project).isBusy());
        EXPECT_EQ(run(), CalculationResult::Busy);
        expectResults(row, kOld);
    }
    EXPECT_FALSE(documentOf(*project).isBusy());
    EXPECT_EQ(run(), CalculationResult::Completed);
    EXPECT_EQ(valueOf(row, "Jssl2").toDouble(), 32.6);
}

// The grid's order, filter and the category dialog's filters: each visible
// row is computed once, hidden rows are left alone.
TEST_F(CalculationPassTest, VisibleRowsAreComputedOnceWhateverTheDisplayShows)
{
    addAirDuctCategory();
    setOptions(true, true);
    // Each row gets its own old result, so the hidden row's untouched values can be told from the
    // others.
    auto row = [](const char* size, const char* quantity, const char* location, double old) {
        return DetailRow{QString::fromUtf8(size),
                         QString::fromLatin1(quantity),
                         1.0,
                         1.0,
                         QVariant(),
                         QString::fromLatin1(location),
                         old};
    };
    // sorted on the area: the first row's new area moves it to the end
    const Table::Bookmark unmatched = addRow(row("5000*1000", "2", "A", 0.5));
    // Together with round and box, these rows hold areas of 32.6, 25.13 and 2.89 after the pass.
    const Table::Bookmark rectangular = addRow(row("1000*630", "10", "A", 1));
    const Table::Bookmark round = addRow(row("Φ800", "10", "A", 2));
    const Table::Bookmark hidden = addRow(row("1000*630", "10", "B", 3));
    const Table::Bookmark box = addRow(row("1000*630*500", "1", "A", 4));
    Table& detail = project->detail();
    // Sorting on the area means rows change places as their areas are written; each visible row
    // must still be computed once.
    detail.setSort(QStringLiteral("Jssl2"));
    // Hides the location B row, which the pass must leave with its old values.
    detail.setFilterExpression(QStringLiteral("Wz='A'"));
    detail.setFiltered(true);
    // Filters on the other category in the category and item tables; the pass still finds the air
    // duct items.
    project->categories().setFilterExpression(QStringLiteral("Dh='防排烟风管'"));
    project->categories().setFiltered(true);
    project->matchItems().setFilterExpression(QStringLiteral("Dh='防排烟风管'"));
    project->matchItems().setFiltered(true);
    // One queued Yes: a second question would mean the unmatched row was visited twice.
    prompter.answerNext(Answer::Yes); // asked once only

    EXPECT_EQ(run(), CalculationResult::Completed);
    // After the pass the category table is no longer filtered.
    EXPECT_FALSE(project->categories().isFiltered());
    // Lifts the filter so valueOf can reach the hidden row.
    detail.setFiltered(false);
    EXPECT_EQ(valueOf(unmatched, "Jssl2").toDouble(), 24);
    EXPECT_EQ(valueOf(rectangular, "Jssl2").toDouble(), 32.6);
    EXPECT_EQ(valueOf(round, "Jssl2").toDouble(), 25.13);
    EXPECT_EQ(valueOf(box, "Jssl2").toDouble(), 2.89);
    expectResults(hidden, {QStringLiteral("OLD"), QStringLiteral("old"), 3, 3, 3, 3});
}

} // namespace

// A pass over more rows than go to the table at once: rows that already hold
// their results write nothing, every other row is computed, the file agrees
// with memory and one undo takes the whole pass back.
TEST_F(CalculationPassTest, APassLargerThanOneWriteIsOneStepInTheFile)
{
    // 16500 rows already holding the computed results and 500 old ones, 17000 rows in all,
    // inserted through SQL in one transaction.
    addAirDuctCategory();
    setOptions(true, true);
    constexpr int kDone = 16500, kOldRows = 500; // the first write changes nothing
    Database& db = project->database();
    {
        // Inserting through the database skips the table's own appends, which keeps this setup
        // fast.
        Transaction transaction(db);
        auto insert = db.prepare(QStringLiteral(
            "INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Deh, Jslb, Jssl1, Jssl2, Jssl3, Ext) "
            "VALUES ('风管', '1000*630', '10', 1, 1, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kDone + kOldRows; ++i) {
            const bool done = i < kDone;
            // Resets the prepared statement before binding the next row's values.
            insert->reset();
            insert->bind(1, done ? QStringLiteral("7-3") : QStringLiteral("OLD"));
            insert->bind(2, done ? label(50) : QStringLiteral("old"));
            insert->bind(3, done ? 0.75 : 9.0);
            insert->bind(4, done ? 32.6 : 9.0);
            insert->bind(5, done ? 1.63 : 9.0);
            insert->bind(6, done ? 75.0 : 9.0);
            insert->step();
        }
        transaction.commit();
    }
    // Makes the table reload the rows written behind it.
    project->detail().refresh();
    // Reads a field across every row in the table's order through orderRow rather than the visible
    // view.
    const auto column = [&](const char* name) {
        QVariantList values;
        const Table& t = project->detail();
        const int c = t.requireField(QString::fromLatin1(name));
        for (int i = 0; i < t.orderSize(); ++i)
            values.append(t.rowValue(t.orderRow(i), c));
        return values;
    };
    const QVariantList oldArea = column("Jssl2");

    // Every row, done or old, must hold area 32.6 and quota code 7-3 afterwards.
    EXPECT_EQ(run(), CalculationResult::Completed);
    const QVariantList area = column("Jssl2");
    EXPECT_EQ(area, QVariantList(kDone + kOldRows, 32.6));
    EXPECT_EQ(column("Deh"), QVariantList(kDone + kOldRows, QStringLiteral("7-3")));

    // Reopens the file with a new evaluator; the reloaded areas and extensions must equal what
    // memory held.
    project = std::make_unique<Project>(path);
    installQuantityEvaluator(*project);
    EXPECT_EQ(column("Jssl2"), area);
    EXPECT_EQ(column("Ext"), QVariantList(kDone + kOldRows, 75.0));
}

// Undo of a pass of many writes gives every row its results before the pass.
TEST_F(CalculationPassTest, UndoOfAPassOfManyWritesRestoresEveryRow)
{
    addAirDuctCategory();
    setOptions(true, true);
    // Three rows, one copy of them with 'old' and 9, then twelve doublings that set Cs to 0,
    // giving 24576 rows.
    for (int i = 0; i < 3; ++i)
        addRow({QStringLiteral("1000*630"), QStringLiteral("10")});
    Database& db = project->database();
    db.exec(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Jslb, Jssl2) "
                           "SELECT Mc, Gg, Slmx, Cs, Dwbs, 'old', 9 FROM tpgcl"));
    for (int i = 0; i < 12; ++i) // 6 * 2^12 rows: more than one write
        db.exec(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Jslb, Jssl2) "
                               "SELECT Mc, Gg, Slmx, 0, Dwbs, Jslb, Jssl2 FROM tpgcl"));
    // Reloads so the table sees the rows inserted through SQL.
    project->detail().refresh();
    Table& t = project->detail();
    const auto snapshot = [&] {
        QList<QVariantList> rows;
        for (int i = 0; i < t.orderSize(); ++i)
            rows.append(t.orderRow(i).values.toList());
        return rows;
    };
    const QList<QVariantList> before = snapshot();
    // Guards that the pass has more rows than 16384.
    ASSERT_GT(before.size(), 16384);

    EXPECT_EQ(run(), CalculationResult::Completed);
    // The last row came from a doubling with Cs 0, so 1.0 shows the pass repaired it.
    EXPECT_EQ(t.rowValue(t.orderRow(t.orderSize() - 1), t.requireField(QStringLiteral("Cs"))),
              QVariant(1.0)); // repaired
    Document& document = documentOf(*project);
    // However many writes the pass needed, it is one step in the history; undo must bring back
    // every row's values and redo the new ones.
    EXPECT_EQ(document.history().count(), 1);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(snapshot(), before);
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(t.rowValue(t.orderRow(t.orderSize() - 1), t.requireField(QStringLiteral("Jssl2"))),
              QVariant(32.6));
}

/*
 * Tests the progress commands on the summary table in progress mode. ApplyProgressOperation copies
 * or adds one progress quantity into another after one confirmation: on the selected lines, or on
 * every line when the selection is empty or holds a single bookmark. SwitchProgressMode flips the
 * isbfs option and reopens the summary as gclhz or gclhzbfs, keeping both tables' lines. When it
 * switches on to an empty progress table, it offers to fill that table from the calculated totals.
 * The fixture opens the progress table before each test; the tests then add lines directly and
 * read them back in view order.
 */
#include "core/calc/ProgressTracking.h"

#include "CalcProjectFixture.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

namespace {

// One summary line's progress quantities.
struct Amounts
{
    double current; // Sl
    double total;   // Zsl
    double done;    // Wcsl
    bool operator==(const Amounts&) const = default;
    // Lets gtest print an Amounts value when an equality check fails.
    friend void PrintTo(const Amounts& a, std::ostream* os)
    {
        *os << '{' << a.current << ", " << a.total << ", " << a.done << '}';
    }
};

// The confirmation text expected whenever an operation covers every line rather than a counted
// selection.
const QString kQuestionAll = QStringLiteral("此操作针对当前汇总表中的所有记录,是否确认?");

class ProgressTrackingTest : public CalcProject
{
protected:
    // The base fixture prepares the project first. The summary table is then opened in its
    // progress form (the true argument) and isbfs is set to agree with it.
    void SetUp() override
    {
        CalcProject::SetUp();
        OpenSummaryTableOfMode(*project, true);
        project->setOption(QStringLiteral("isbfs"), true);
    }

    // Appends and posts one progress line under a fixed name. Returns its bookmark so a test can
    // pass it as part of a selection.
    Table::Bookmark addLine(const Amounts& a)
    {
        Table& t = project->summary();
        t.append();
        t.setValue(QStringLiteral("Zmm"), QStringLiteral("风管"));
        t.setValue(QStringLiteral("Sl"), a.current);
        t.setValue(QStringLiteral("Zsl"), a.total);
        t.setValue(QStringLiteral("Wcsl"), a.done);
        t.post();
        return t.bookmark();
    }

    // Reads every line in view order. Expectations are therefore written in the order the table
    // shows them, and only the three quantities are compared.
    QList<Amounts> amounts() const
    {
        const Table& t = project->summary();
        QList<Amounts> result;
        for (int i = 0; i < t.viewSize(); ++i) {
            const Row& r = t.viewRow(i);
            auto v = [&](const char* f) {
                return t.rowValue(r, t.requireField(QString::fromLatin1(f))).toDouble();
            };
            result.append({v("Sl"), v("Zsl"), v("Wcsl")});
        }
        return result;
    }

    // Tests queue one answer per prompt they expect and afterwards compare the recorded icon,
    // title and text of each prompt.
    ScriptedPrompter prompter;
    SilentProgress progress;
};

} // namespace

// Each title also serves as the caption of that operation's confirmation prompt, as the next test
// shows.
TEST(ProgressOperationTitle, NamesEachOperation)
{
    EXPECT_EQ(ProgressOperationTitle(ProgressOperation::CurrentToTotal),
              QStringLiteral("当前量到总数量"));
    EXPECT_EQ(ProgressOperationTitle(ProgressOperation::CurrentToCompleted),
              QStringLiteral("当前量到已完量"));
    EXPECT_EQ(ProgressOperationTitle(ProgressOperation::TotalToCurrent),
              QStringLiteral("总数量到当前量"));
}

// CurrentToCompleted adds the current quantity to done without clearing current. Two runs
// therefore add it twice: 10 + 20 + 20 = 50 and 0 + 5 + 5 = 10. Each run asks once, so two answers
// are queued.
TEST_F(ProgressTrackingTest, CompletingTwiceAddsTheCurrentQuantityTwice)
{
    addLine({20, 100, 10});
    addLine({5, 50, 0});
    prompter.answerNext(Prompter::Answer::Yes);
    prompter.answerNext(Prompter::Answer::Yes);
    ASSERT_TRUE(
        ApplyProgressOperation(*project, ProgressOperation::CurrentToCompleted, {}, prompter));
    ASSERT_TRUE(
        ApplyProgressOperation(*project, ProgressOperation::CurrentToCompleted, {}, prompter));
    EXPECT_EQ(amounts(), (QList<Amounts>{{20, 100, 50}, {5, 50, 10}}));
    const ScriptedPrompter::Shown asked{Prompter::Icon::Question, QStringLiteral("当前量到已完量"),
                                        kQuestionAll};
    EXPECT_EQ(prompter.shown, (QList<ScriptedPrompter::Shown>{asked, asked}));
    EXPECT_TRUE(project->isModified());
}

// A single bookmark counts as no selection, so both lines change. CurrentToTotal overwrites total
// with current: 100 becomes 20 and 0 becomes 7.
TEST_F(ProgressTrackingTest, OneSelectedRowMeansAllRows)
{
    const auto first = addLine({20, 100, 0});
    addLine({7, 0, 0});
    prompter.answerNext(Prompter::Answer::Yes);
    ASSERT_TRUE(
        ApplyProgressOperation(*project, ProgressOperation::CurrentToTotal, {first}, prompter));
    EXPECT_EQ(amounts(), (QList<Amounts>{{20, 20, 0}, {7, 7, 0}}));
    EXPECT_EQ(prompter.shown.value(0).text, kQuestionAll);
}

// With two bookmarks out of three, only those two lines change; the middle line keeps 2 and 20.
// TotalToCurrent overwrites current with total, and the question states the count 2.
TEST_F(ProgressTrackingTest, TwoSelectedRowsOfThreeAreTheOnlyOnesChanged)
{
    const auto a = addLine({1, 10, 0});
    addLine({2, 20, 0});
    const auto c = addLine({3, 30, 0});
    prompter.answerNext(Prompter::Answer::Yes);
    ASSERT_TRUE(
        ApplyProgressOperation(*project, ProgressOperation::TotalToCurrent, {a, c}, prompter));
    EXPECT_EQ(amounts(), (QList<Amounts>{{10, 10, 0}, {2, 20, 0}, {30, 30, 0}}));
    EXPECT_EQ(prompter.shown.value(0).text,
              QStringLiteral("此操作针对当前汇总表中选择 2 条记录,是否确认?"));
}

// Answering No returns false before anything is written, so the values and the modified flag stay
// as they were.
TEST_F(ProgressTrackingTest, NoChangesNothing)
{
    addLine({20, 100, 10});
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_FALSE(
        ApplyProgressOperation(*project, ProgressOperation::CurrentToCompleted, {}, prompter));
    EXPECT_EQ(amounts(), (QList<Amounts>{{20, 100, 10}}));
    EXPECT_FALSE(project->isModified());
}

// Switching off opens gclhz, which is empty here, and clears isbfs. Switching back reopens
// gclhzbfs with its earlier line, so neither switch deletes the other table's data. No question is
// asked because the progress table is not empty.
TEST_F(ProgressTrackingTest, SwitchingTheModeOpensTheOtherTableAndKeepsBoth)
{
    addLine({1, 2, 3});
    EXPECT_EQ(SwitchProgressMode(documentOf(*project), false, QStringLiteral("空调风管"), prompter,
                                 progress),
              ProgressModeSwitch::Switched);
    EXPECT_EQ(project->summary().tableName(), QStringLiteral("gclhz"));
    EXPECT_FALSE(project->option(QStringLiteral("isbfs")));
    EXPECT_TRUE(project->summary().isEmpty());
    // Back on: the progress lines are still there, nothing is asked.
    EXPECT_EQ(SwitchProgressMode(documentOf(*project), true, QStringLiteral("空调风管"), prompter,
                                 progress),
              ProgressModeSwitch::Switched);
    EXPECT_EQ(project->summary().tableName(), QStringLiteral("gclhzbfs"));
    EXPECT_EQ(amounts(), (QList<Amounts>{{1, 2, 3}}));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// One category, one item and one calculated detail row with area 32.6 give the fill something to
// summarise.
TEST_F(ProgressTrackingTest, AnEmptyProgressTableIsFilledWithTotalsOnYes)
{
    addCategory(QStringLiteral("空调风管"), QStringLiteral("[db]"));
    addItem({QStringLiteral("空调风管"), 0.75, 0, 1000, QStringLiteral("7-3"), 50});
    Table& d = project->detail();
    d.append();
    d.setValue(QStringLiteral("Mc"), QStringLiteral("风管"));
    d.setValue(QStringLiteral("Gg"), QStringLiteral("1000*630"));
    d.setValue(QStringLiteral("Slmx"), QStringLiteral("10"));
    d.setValue(QStringLiteral("Deh"), QStringLiteral("7-3"));
    d.setValue(QStringLiteral("Jssl1"), 0.75);
    d.setValue(QStringLiteral("Jssl2"), 32.6);
    d.post();
    // Switching off first means the following switch back on meets an empty progress table; any
    // prompts from this step are discarded.
    SwitchProgressMode(documentOf(*project), false, QStringLiteral("空调风管"), prompter, progress);
    prompter.shown.clear();

    prompter.answerNext(Prompter::Answer::Yes);
    EXPECT_EQ(SwitchProgressMode(documentOf(*project), true, QStringLiteral("空调风管"), prompter,
                                 progress),
              ProgressModeSwitch::Filled);
    ASSERT_FALSE(prompter.shown.isEmpty());
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("形象进度管理"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    EXPECT_TRUE(prompter.shown[0].text.startsWith(
        QStringLiteral("当前汇总表(形象进度表)中没有任何数据,首先应该")));
    const QList<Amounts> lines = amounts();
    ASSERT_FALSE(lines.isEmpty());
    // Filling puts each summarised quantity into total, and current and done start at 0; the first
    // line takes the detail row's area 32.6.
    EXPECT_EQ(lines[0], (Amounts{0, 32.6, 0}));
    for (const Amounts& line : lines)
        EXPECT_EQ(line.current, 0);
    // A successful fill also writes the progress table's caption parameter.
    EXPECT_EQ(project->param(QStringLiteral("hzbbfscapstr")), QStringLiteral("工程量汇总表"));
}

// Answering No to the fill question still switches to gclhzbfs but leaves it empty, and the result
// is NotFilled rather than Switched.
TEST_F(ProgressTrackingTest, NoToTheFirstFillLeavesTheProgressTableEmpty)
{
    SwitchProgressMode(documentOf(*project), false, QStringLiteral("空调风管"), prompter, progress);
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_EQ(SwitchProgressMode(documentOf(*project), true, QStringLiteral("空调风管"), prompter,
                                 progress),
              ProgressModeSwitch::NotFilled);
    EXPECT_TRUE(project->summary().isEmpty());
    EXPECT_EQ(project->summary().tableName(), QStringLiteral("gclhzbfs"));
}

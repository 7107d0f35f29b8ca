/*
 * Tests GenerateDistributionList, which builds the distribution list: one line per summary line
 * and one value column per distinct location or system. The fixture's place adds calculated detail
 * rows, generate queues a Yes for the confirmation and runs the generation, and valueColumns and
 * rows read the list back from column 11 on. The tests cover trimming and case-merging of values
 * into columns, the unknown column for blank values, sorted and unsorted order, checks that stop
 * generation with a message, declining, restoring the detail table's filter and current row, and
 * agreement of each column with a summary of that group alone.
 */
#include "core/calc/Distribution.h"
#include "CalcProjectFixture.h"
#include "core/calc/Summary.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

namespace {

// Category the list and the comparison summaries are generated for; SetUp and every fresh project
// register it.
const QString kDuct = QStringLiteral("空调风管");

// A calculated detail row: name, thickness and area decide its summary line.
struct Placed
{
    QString name;
    double thickness;
    double area;
    // QVariant so tests can store null, empty and blank values and see that all three end in the
    // same column.
    QVariant location;
    QVariant system = QVariant();
    // Stored in Ext; negative values let a test reach a total that only some locations make
    // positive.
    double extension = 0;
    // Stored in Deh; some rows pass an empty code so quota codes must be taken over from other
    // rows.
    QString quotaCode = QStringLiteral("7-3");
};

class DistributionTest : public CalcProject
{
protected:
    void SetUp() override
    {
        CalcProject::SetUp();
        addCategory(kDuct, QStringLiteral("[db]"));
    }

    // Size and quantity are fixed, so only name, thickness, area, group values, extension and
    // quota code vary between rows.
    void place(const Placed& row)
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), row.name);
        t.setValue(QStringLiteral("Gg"), QStringLiteral("1000*630"));
        t.setValue(QStringLiteral("Slmx"), QStringLiteral("1"));
        t.setValue(QStringLiteral("Dw"), QStringLiteral("㎡"));
        t.setValue(QStringLiteral("Deh"), row.quotaCode);
        t.setValue(QStringLiteral("Jssl1"), row.thickness);
        t.setValue(QStringLiteral("Jssl2"), row.area);
        t.setValue(QStringLiteral("Wz"), row.location);
        t.setValue(QStringLiteral("Xt"), row.system);
        t.setValue(QStringLiteral("Ext"), row.extension);
        t.post();
    }

    // Queues one Yes for the confirmation prompt before generating; by default the list is sorted
    // and grouped by location.
    DistributionResult generate(bool sorted = true,
                                DistributionGrouping grouping = DistributionGrouping::Location)
    {
        prompter.answerNext(Prompter::Answer::Yes);
        return GenerateDistributionList(documentOf(*project), kDuct, grouping, sorted, prompter,
                                        progress);
    }

    Table& list() { return project->distribution(); }

    // Columns from index 11 onward are the value columns, in the order the generation created
    // them.
    QStringList valueColumns()
    {
        QStringList names;
        for (int c = 11; c < list().columnCount(); ++c)
            names.append(list().column(c).name);
        return names;
    }

    // Each line as "xh name sl | column values", null shown as "-".
    QStringList rows()
    {
        QStringList result;
        Table& t = list();
        for (int i = 0; i < t.viewSize(); ++i) {
            const Row& r = t.viewRow(i);
            auto text = [&](int c) {
                const QVariant v = t.rowValue(r, c);
                return v.isNull() ? QStringLiteral("-") : v.toString();
            };
            QString line = text(0) + QLatin1Char(' ') + text(3) + QLatin1Char(' ') + text(5) +
                           QStringLiteral(" |");
            for (int c = 11; c < t.columnCount(); ++c)
                line += QLatin1Char(' ') + text(c);
            result.append(line);
        }
        return result;
    }

    ScriptedPrompter prompter;
    SilentProgress progress;
};

TEST(TrimBlanksAndControls, RemovesBlanksAndControlCharactersAtBothEnds)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("  A区 "), QStringLiteral("A区")},
        {QStringLiteral("\tA 区\r\n"), QStringLiteral("A 区")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("　A区"), QStringLiteral("　A区")}, // a full-width blank is text
        {QString(), QString()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TrimBlanksAndControls(text), expected) << text.toStdString();
}

TEST_F(DistributionTest, RowsWithoutLocationFillOneUnknownColumnEqualToTheTotal)
{
    // Null, empty and blank locations all end in the one unknown column, so 风管 gets 3 + 4 = 7.
    place({QStringLiteral("风管"), 0.75, 3, QString()});
    place({QStringLiteral("风管"), 0.75, 4, QStringLiteral("  ")});
    place({QStringLiteral("弯头"), 0.5, 2, QVariant()});
    ASSERT_EQ(generate(), DistributionResult::Completed);
    EXPECT_EQ(valueColumns(), QStringList{QStringLiteral("未知部位")});
    // sorted by px, zmm in pinyin: 风 (feng) before 弯 (wan)
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("1 风管 7 | 7"), QStringLiteral("2 弯头 2 | 2")}));
    // The confirmation title names the grouping and whether the list is sorted.
    EXPECT_EQ(prompter.shown.value(0).text, QStringLiteral("是否现在生成工程量分布一览表？"));
    EXPECT_EQ(prompter.shown.value(0).title, QStringLiteral("按所在位置(排序)"));
}

TEST_F(DistributionTest, ValuesDifferingInCaseOrBlanksShareTheColumnOfTheFirstSpelling)
{
    // Adds the area total line, whose sl is summed from the detail lines.
    project->setOption(QStringLiteral("fgmjall"), true);
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("A区")});
    place({QStringLiteral("风管"), 0.75, 2, QStringLiteral("a区")});
    place({QStringLiteral("风管"), 0.75, 4, QStringLiteral(" B区 ")});
    place({QStringLiteral("风管"), 0.75, 8, QStringLiteral("B区")});
    place({QStringLiteral("弯头"), 0.5, 16, QStringLiteral("a区")});
    ASSERT_EQ(generate(), DistributionResult::Completed);
    // "a区" joins the column of the first spelling "A区": 1 + 2 = 3 for 风管 and 16 for 弯头; B区 gets 4
    // + 8 = 12; the total line holds 3 + 16 = 19 and 12, 31 in all.
    EXPECT_EQ(valueColumns(), (QStringList{QStringLiteral("A区"), QStringLiteral("B区")}));
    // sl = A区 + B区 on every line; the area total follows the detail lines.
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("1 风管 15 | 3 12"), QStringLiteral("2 弯头 16 | 16 -"),
                           QStringLiteral("3 风管类总面积(㎡) 31 | 19 12")}));
}

TEST_F(DistributionTest, SortedAndUnsortedListsHoldTheSameLinesInTheirOwnOrder)
{
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("一层")});
    place({QStringLiteral("弯头"), 0.5, 2, QStringLiteral("二层")});
    place({QStringLiteral("风管"), 0.5, 4, QStringLiteral("一层")});
    ASSERT_EQ(generate(false), DistributionResult::Completed);
    // Unsorted lists are ordered by px alone, keeping the detail rows' order.
    EXPECT_EQ(list().sort(), QStringLiteral("px"));
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("1 风管 1 | 1 -"), QStringLiteral("2 弯头 2 | - 2"),
                           QStringLiteral("3 风管 4 | 4 -")}));
    // A second generation finds an existing list and asks before regenerating; that question is
    // the second prompt recorded.
    ASSERT_EQ(generate(true), DistributionResult::Completed);
    EXPECT_EQ(list().sort(), QStringLiteral("px;zmm;pxgg;gg"));
    // 风管 δ0.5 (pxgg 0.5) before 风管 δ0.75
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("1 风管 4 | 4 -"), QStringLiteral("2 风管 1 | 1 -"),
                           QStringLiteral("3 弯头 2 | - 2")}));
    EXPECT_EQ(prompter.shown.value(1).text,
              QStringLiteral("当前工程量分布一览表中已经存在,是否现在重新生成？"));
}

TEST_F(DistributionTest, TwelveChineseCharactersAreAcceptedThirteenEndTheGeneration)
{
    const QString twelve = QStringLiteral("一二三四五六七八九十甲乙");
    const QString thirteen = twelve + QStringLiteral("丙");
    place({QStringLiteral("风管"), 0.75, 1, twelve});
    place({QStringLiteral("风管"), 0.75, 2, thirteen});
    // The whole generation stops at a value over twelve Chinese characters; the message is the
    // second prompt after the confirmation.
    EXPECT_EQ(generate(), DistributionResult::Stopped);
    EXPECT_EQ(prompter.shown.value(1),
              (ScriptedPrompter::Shown{
                  Prompter::Icon::None, QString(),
                  QStringLiteral("注意：“所在位置”信息不能超过12个中文字符长！请在工程量明细表的"
                                 "分类查看中右键点击“") +
                      thirteen + QStringLiteral("”进行重命名.")}));
    ASSERT_TRUE(list().isOpen());
    // The list stays open with the column of the accepted value already created but no lines.
    EXPECT_EQ(valueColumns(), QStringList{twelve});
    EXPECT_EQ(list().viewSize(), 0);
}

TEST_F(DistributionTest, ValuesWithHyphensBlanksAndQuotesBecomeQuotedColumns)
{
    const QString hyphen = QStringLiteral("A-1 区");
    const QString quote = QStringLiteral("B\"区'); DROP TABLE tpgcl; --");
    place({QStringLiteral("风管"), 0.75, 1, QVariant(), hyphen});
    // The first 11 characters include quotes and a parenthesis; they must become one column name.
    place({QStringLiteral("风管"), 0.75, 2, QVariant(), quote.left(11)});
    ASSERT_EQ(generate(true, DistributionGrouping::System), DistributionResult::Completed);
    EXPECT_EQ(valueColumns(), (QStringList{hyphen, quote.left(11)}));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1 风管 3 | 1 2")});
    // The tpgcl table survives the generation, so the value only named a column.
    EXPECT_TRUE(project->database().tableExists(QStringLiteral("tpgcl")));
}

TEST_F(DistributionTest, AnEmptyDetailTableWarnsAndLeavesTheListAsItWas)
{
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("一层")});
    ASSERT_EQ(generate(), DistributionResult::Completed);
    // Empties the detail table behind the table's back, then rereads it.
    project->database().exec(QStringLiteral("DELETE FROM tpgcl"));
    project->detail().refresh();
    prompter.shown.clear();
    // With no values to group, generation returns NoValues and warns; the earlier list is left
    // untouched.
    EXPECT_EQ(generate(true, DistributionGrouping::System), DistributionResult::NoValues);
    EXPECT_EQ(
        prompter.shown.value(1),
        (ScriptedPrompter::Shown{Prompter::Icon::Warning, QStringLiteral("工程量分布一览表"),
                                 QStringLiteral("工程量明细表中没有输入任何“所在系统”的信息!")}));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1 风管 1 | 1")});
}

TEST_F(DistributionTest, NoLeavesEverythingUnchanged)
{
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("一层")});
    // Answering No to the confirmation returns Declined before anything is written.
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_EQ(GenerateDistributionList(documentOf(*project), kDuct, DistributionGrouping::System,
                                       false, prompter, progress),
              DistributionResult::Declined);
    EXPECT_EQ(prompter.shown.value(0).title, QStringLiteral("按所在系统(不排序)"));
    EXPECT_TRUE(valueColumns().isEmpty());
    // The project must not be marked modified after a declined generation.
    EXPECT_FALSE(project->isModified());
}

// The list counts every row, and the user's filter and current row stay.
TEST_F(DistributionTest, TheDetailTableEndsAsTheUserLeftIt)
{
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("一层")});
    place({QStringLiteral("风管"), 0.75, 2, QStringLiteral("二层")});
    place({QStringLiteral("风管"), 0.75, 4, QStringLiteral("一层")});
    Table& detail = project->detail();
    detail.setFilterExpression(QStringLiteral("wz='一层'"));
    detail.setFiltered(true);
    detail.last();
    // The bookmark of the last row must be current again after generation.
    const Table::Bookmark current = detail.bookmark();
    ASSERT_EQ(generate(), DistributionResult::Completed);
    EXPECT_TRUE(detail.isFiltered());
    EXPECT_EQ(detail.viewSize(), 2);
    EXPECT_EQ(detail.bookmark(), current);
    // every row counts, not only the ones the filter showed
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1 风管 7 | 5 2")});
}

// Quantities by line name of a summary table or of one column of the list;
// empty cells count as absent.
QMap<QString, double> byName(const Table& table, const QString& name, const QString& quantity)
{
    QMap<QString, double> sums;
    for (int i = 0; i < table.viewSize(); ++i) {
        const Row& row = table.viewRow(i);
        const QVariant value = table.rowValue(row, table.requireField(quantity));
        if (!value.isNull())
            sums[table.rowValue(row, table.requireField(name)).toString()] += value.toDouble();
    }
    return sums;
}

// The columns are filled from one walk over all rows: each must still hold
// what a summary of its location's rows alone gives, line names and
// statistics alike, also where quota codes are taken over across locations
// and where only some locations reach a positive total.
TEST_F(DistributionTest, EachColumnHoldsWhatASummaryOfItsLocationAloneHolds)
{
    for (const char* option :
         {"fgmjall", "fgmjfhd", "fgmjfmc", "fgmjfmchd", "hzextall", "hzextfmc"})
        project->setOption(QString::fromLatin1(option), true);
    const QString one = QStringLiteral("一层"), two = QStringLiteral("二层"),
                  three = QStringLiteral("三层");
    // Rows with empty quota codes sit in different locations from rows with codes, and extension
    // values are mixed in sign, so each column must match its own summary.
    place({QStringLiteral("风管"), 0.75, 1, one, QVariant(), -2, QString()});
    place({QStringLiteral("风管"), 0.75, 2, two, QVariant(), 1, QStringLiteral("7-3")});
    place({QStringLiteral("风管"), 0.75, 4, two, QVariant(), 0.5, QStringLiteral("7-4")});
    place({QStringLiteral("风管"), 0.5, 8, one, QVariant(), 3, QStringLiteral("7-3")});
    place({QStringLiteral("弯头"), 0.5, 16, three, QVariant(), -1, QString()});
    place({QStringLiteral("风管"), 0.75, 32, three, QVariant(), 2, QString()});
    place({QStringLiteral("弯头"), 0.5, 64, one, QVariant(), 0.25, QStringLiteral("7-1")});
    ASSERT_EQ(generate(), DistributionResult::Completed);
    ASSERT_EQ(valueColumns(), (QStringList{one, two, three}));

    Table& detail = project->detail();
    for (const QString& location : {one, two, three}) {
        SCOPED_TRACE(location.toStdString());
        // The summary is run over the rows of one location only, with that location passed as the
        // summary's extra text.
        detail.setFilterExpression(QStringLiteral("wz='%1'").arg(location));
        detail.setFiltered(true);
        ASSERT_EQ(RunSummaryCommand(documentOf(*project), kDuct, SummaryOrder::ByName, location,
                                    prompter, progress),
                  SummaryResult::Completed);
        // The list's column for this location must match the summary's Sl by line name, statistic
        // lines included.
        EXPECT_EQ(byName(list(), QStringLiteral("zmm"), location),
                  byName(project->summary(), QStringLiteral("Zmm"), QStringLiteral("Sl")));
    }
}

// A column pass that stops leaves the detail table filtered to its group; the
// filter must stay sound after the generation is gone (run under ASan in CI).
TEST_F(DistributionTest, AStoppedColumnPassLeavesASoundFilterOnItsGroup)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "取消" : "否");
        openFreshProject();
        addCategory(kDuct, QStringLiteral("[db]"));
        const QString first = QStringLiteral("一层"), second = QStringLiteral("二层");
        // Cancel: the total pass takes 7 steps, the pass of 一层 is cancelled at its third.
        // 否: the category has no match items, so each row asks; the pass of 一层 is refused.
        const int firstRows = cancel ? 6 : 1;
        for (int i = 0; i < firstRows; ++i)
            place({QStringLiteral("风管"), 0.75, 1, first});
        place({QStringLiteral("弯头"), 0.75, 1, second});
        ScriptedProgress cancelling;
        // With 6 rows of 一层 and 1 of 二层 the total pass takes 7 steps; cancelling at step 10 hits
        // the third step of the 一层 pass.
        cancelling.cancelAtStep = cancel ? 10 : 0;
        if (!cancel) {
            // This option makes the generation ask per row; the fourth answer, No, refuses the 一层
            // pass.
            project->setOption(QStringLiteral("fgzlall"), true);
            for (auto answer : {Prompter::Answer::Yes, Prompter::Answer::Yes, Prompter::Answer::Yes,
                                Prompter::Answer::No})
                prompter.answerNext(answer);
        } else {
            prompter.answerNext(Prompter::Answer::Yes);
        }
        ASSERT_EQ(GenerateDistributionList(documentOf(*project), kDuct,
                                           DistributionGrouping::Location, true, prompter,
                                           cancelling),
                  DistributionResult::Stopped);

        Table& detail = project->detail();
        auto visible = [&detail] {
            QStringList locations;
            for (int i = 0; i < detail.viewSize(); ++i)
                locations.append(
                    detail.rowValue(detail.viewRow(i), detail.requireField(QStringLiteral("Wz")))
                        .toString());
            return locations;
        };
        EXPECT_TRUE(detail.isFiltered());
        // After the stop the filter shows only the 一层 rows.
        EXPECT_EQ(visible(), QStringList(firstRows, first));
        // posting, sorting and re-reading all consult the filter
        place({QStringLiteral("风管"), 0.75, 1, second});
        // Rows posted after the stop are judged by the same filter: " 一层 " is shown and 二层 is not.
        place({QStringLiteral("风管"), 0.75, 1, QStringLiteral(" 一层 ")});
        detail.setSort(QStringLiteral("Mc"));
        detail.refresh();
        QStringList expected(firstRows, first);
        expected.append(QStringLiteral(" 一层 "));
        EXPECT_EQ(visible(), expected);
        detail.setSort(QString());
        detail.setFiltered(false);
        // Without the filter every row is back: the first rows, the 二层 row and the two new rows.
        EXPECT_EQ(detail.viewSize(), firstRows + 3);
    }
}

// With negative extension values only a column pass reaches a positive total.
TEST_F(DistributionTest, ATotalLineOnlyAColumnPassCreatesHoldsItsValueInItsOwnColumn)
{
    project->setOption(QStringLiteral("hzextall"), true);
    // Overall the extension adds to -1 + 0.5 = -0.5, so the total pass gives no positive line;
    // only the 二层 pass reaches 0.5.
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("一层"), QVariant(), -1});
    place({QStringLiteral("风管"), 0.75, 1, QStringLiteral("二层"), QVariant(), 0.5});
    ASSERT_EQ(generate(), DistributionResult::Completed);
    // The extension line has no total sl and only 二层's column filled.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1 风管 2 | 1 1"),
                                   QStringLiteral("2 扩展值汇总 - | - 0.5")}));
}

// SQLite's names of the row id are values like any other.
TEST_F(DistributionTest, LocationsNamedLikeTheRowIdAreColumnsLikeAnyOther)
{
    for (const QString& name :
         {QStringLiteral("rowid"), QStringLiteral("OID"), QStringLiteral("_RowId_")}) {
        SCOPED_TRACE(name.toStdString());
        openFreshProject();
        addCategory(kDuct, QStringLiteral("[db]"));
        place({QStringLiteral("风管"), 0.75, 1, name});
        place({QStringLiteral("弯头"), 0.75, 2, QStringLiteral("一层")});
        ASSERT_EQ(generate(), DistributionResult::Completed);
        EXPECT_EQ(valueColumns(), (QStringList{name, QStringLiteral("一层")}));
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("1 风管 1 | 1 -"),
                                       QStringLiteral("2 弯头 2 | - 2")}));
        // the list's rows are still edited and read back by their own key
        list().first();
        // Writes through the column named like the row id; reading back 7 shows the list's rows
        // keep their own key.
        list().setValue(name, 7.0);
        list().post();
        list().refresh();
        EXPECT_EQ(rows().value(0), QStringLiteral("1 风管 1 | 7 -"));
    }
}

// Values named like a fixed column of the list ("xh", "SL", "gg") were refused with the
// message about punctuation; the message now names the value and what it meets.
TEST_F(DistributionTest, ValuesNamedLikeAColumnOfTheListAreNamedInTheMessage)
{
    struct Case
    {
        QVariant first, second;
        DistributionGrouping grouping;
        QString text;
    };
    const QString fixed = QStringLiteral("与一览表的固定列同名，请改名后再生成一览表");
    // Names match the fixed columns regardless of case and surrounding blanks, as " IID " shows;
    // the unknown column's name clashes with blank values.
    const Case cases[] = {
        {QStringLiteral("xh"), QVariant(), DistributionGrouping::Location,
         QStringLiteral("所在位置“xh”") + fixed},
        {QStringLiteral("一层"), QStringLiteral("SL"), DistributionGrouping::Location,
         QStringLiteral("所在位置“SL”") + fixed},
        {QStringLiteral("gg"), QVariant(), DistributionGrouping::System,
         QStringLiteral("所在系统“gg”") + fixed},
        {QStringLiteral(" IID "), QVariant(), DistributionGrouping::System,
         QStringLiteral("所在系统“IID”") + fixed},
        {QStringLiteral("未知部位"), QVariant(), DistributionGrouping::Location,
         QStringLiteral(
             "所在位置“未知部位”与空白所在位置所用的一览表列同名，请改名后再生成一览表")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        openFreshProject();
        addCategory(kDuct, QStringLiteral("[db]"));
        const bool location = c.grouping == DistributionGrouping::Location;
        place({QStringLiteral("风管"), 0.75, 1, location ? c.first : QVariant(),
               location ? QVariant() : c.first});
        place({QStringLiteral("弯头"), 0.75, 2, location ? c.second : QVariant(),
               location ? QVariant() : c.second});
        prompter.shown.clear();
        // Each clash stops the generation with an error as the second prompt; exactly two prompts
        // are shown and the list gets no lines.
        EXPECT_EQ(generate(true, c.grouping), DistributionResult::Stopped);
        EXPECT_EQ(prompter.shown.value(1),
                  (ScriptedPrompter::Shown{Prompter::Icon::Error,
                                           QStringLiteral("工程量分布一览表"), c.text}));
        EXPECT_EQ(prompter.shown.size(), 2);
        EXPECT_EQ(list().viewSize(), 0);
    }
}

} // namespace

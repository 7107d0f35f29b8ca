/*
 * Tests DetailFilter, which limits the detail table's view by location, system, name, remark or
 * chosen rows, along with the table's text sort and the passes that read the table. The FilterSort
 * fixture appends rows through add(), and visible() and column() read the view back in view order,
 * so each test applies a filter or sort and compares row ids or cell texts. The ScriptedPrompter
 * member records every message shown, and tests check it stays empty unless a message is expected.
 * Later tests run a summary, a delete with undo, a project reopen and a calculation pass under a
 * filter, and check what the user sees afterwards.
 */
#include "../calc/CalcProjectFixture.h"
#include "core/Interaction.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/Distribution.h"
#include "core/calc/Summary.h"
#include "core/editing/DetailFilter.h"
#include "core/editing/RowCommands.h"
#include "core/storage/Document.h"
#include "core/storage/TextCollation.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

namespace {

using Field = DetailFilter::Field;
using Op = DetailFilter::Operator;

// Texts of one sample row. The remark defaults to empty, so three-value initialisers such as
// {"空调风管", "一层", "送风"} still work.
struct Place
{
    const char* name;
    const char* location;
    const char* system;
    const char* remark = "";
};

class FilterSort : public CalcProject
{
protected:
    // Appends and posts one detail row. The Place texts go to Mc, Wz, Xt and Bz, and every row
    // gets the same Gg "1000*630" and Slmx "10". The summary test depends on that: three matching
    // rows give 3 × 10 = 30.
    qint64 add(const Place& p)
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), QString::fromUtf8(p.name));
        t.setValue(QStringLiteral("Wz"), QString::fromUtf8(p.location));
        t.setValue(QStringLiteral("Xt"), QString::fromUtf8(p.system));
        t.setValue(QStringLiteral("Bz"), QString::fromUtf8(p.remark));
        t.setValue(QStringLiteral("Gg"), QStringLiteral("1000*630"));
        t.setValue(QStringLiteral("Slmx"), QStringLiteral("10"));
        t.post();
        // The bookmark is read after post(), so it is the posted row's. Tests here pick rows by
        // rowid instead, where the first row added is 1.
        return t.bookmark();
    }

    // Rows 1–6: every mix of two locations, two systems and two names.
    void addSample()
    {
        // The cases below rely on these row sets: 一层 {1,3,5}, 二层 {2,4}, 送风 {1,4,6}, 回风 {2,3}, 空调风管
        // {1,2}, 排烟风管 {3,4}, 静压箱 {5,6}, remark 乙 {4,6} and "Ab c" {5}.
        add({"空调风管", "一层", "送风"});       // 1
        add({"空调风管", "二层", "回风"});       // 2
        add({"排烟风管", "一层", "回风", "甲"}); // 3
        add({"排烟风管", "二层", "送风", "乙"}); // 4
        add({"静压箱", "一层", "排烟", "Ab c"}); // 5
        add({"静压箱", "三层", "送风", "乙"});   // 6
    }

    // The 1-based input positions of the visible rows.
    QList<int> visible()
    {
        QList<int> out;
        const Table& t = project->detail();
        // Walks view positions, so the list follows the current sort and holds only the rows the
        // filter lets through.
        for (int i = 0; i < t.viewSize(); ++i)
            out.append(int(t.viewRow(i).rowid));
        return out;
    }

    QStringList column(const char* field)
    {
        QStringList out;
        const Table& t = project->detail();
        // requireField turns the field name into a column index once; the loop then reads that
        // cell from each visible row in view order.
        const int c = t.requireField(QString::fromLatin1(field));
        for (int i = 0; i < t.viewSize(); ++i)
            out.append(t.rowValue(t.viewRow(i), c).toString());
        return out;
    }

    // Records each message shown in `shown`. Answers come only from answerNext, as in the last
    // test.
    ScriptedPrompter prompter;
};

// Turns UTF-8 literals into a QStringList, so Chinese text compares equal to the QString values
// the filter and table return.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Field mode: (A op1 B) op2 C left to right, empty sets false, reverse inverts.
TEST_F(FilterSort, FieldModeCombinesLeftToRight)
{
    addSample();
    struct Case
    {
        const char* what;
        std::array<Field, 3> fields;
        Op op1, op2;
        QStringList locations, systems, names;
        bool reverse;
        QList<int> rows;
    };
    const QStringList none;
    // A worked trace of "left to right": 一层 {1,3,5} or 送风 {1,4,6} gives {1,3,4,5,6}, and "and 空调风管
    // {1,2}" leaves {1}. In "and and", {1,2,3,4} and 回风 {2,3} and {1,2,3,4} leaves {2,3}, and
    // reversing that shows the other four rows. An empty set counts as false, so "一层 and none"
    // shows nothing.
    const QList<Case> cases = {
        {"nothing checked",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::Or,
         none,
         none,
         none,
         false,
         {}},
        {"nothing checked, reversed",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::Or,
         none,
         none,
         none,
         true,
         {1, 2, 3, 4, 5, 6}},
        {"一层 or none or none",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::Or,
         texts({"一层"}),
         none,
         none,
         false,
         {1, 3, 5}},
        {"一层 and none or none",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::Or,
         texts({"一层"}),
         none,
         none,
         false,
         {}},
        // (一层 or 送风) and 空调风管: left to right, not 一层 or (送风 and 空调风管)
        {"left to right",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::And,
         texts({"一层"}),
         texts({"送风"}),
         texts({"空调风管"}),
         false,
         {1}},
        // the same sets in another order: (送风 and 空调风管) or 一层
        {"chosen order",
         {Field::System, Field::Name, Field::Location},
         Op::And,
         Op::Or,
         texts({"一层"}),
         texts({"送风"}),
         texts({"空调风管"}),
         false,
         {1, 3, 5}},
        {"and and",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::And,
         texts({"一层", "二层"}),
         texts({"回风"}),
         texts({"排烟风管", "空调风管"}),
         false,
         {2, 3}},
        {"reversed and",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::And,
         texts({"一层", "二层"}),
         texts({"回风"}),
         texts({"排烟风管", "空调风管"}),
         true,
         {1, 4, 5, 6}},
        // membership ignores letter case and blanks around the checked item
        {"case",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::Or,
         none,
         none,
         texts({" 静压箱 "}),
         false,
         {5, 6}},
    };
    // Each case builds a fresh filter and applies it to the same table. Every expected list
    // therefore also checks that a new apply replaces the previous filter rather than narrowing
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailFilter filter;
        filter.fields = c.fields;
        filter.operators = {c.op1, c.op2};
        filter.locations = c.locations;
        filter.systems = c.systems;
        filter.names = c.names;
        filter.reverse = c.reverse;
        // apply returns the description when it takes effect and nullopt when it does not. ASSERT
        // ends the whole test here, because the visible() check would have nothing to compare.
        ASSERT_TRUE(filter.apply(project->detail(), prompter).has_value());
        // The table counts as filtered even when no row passes, as in the "nothing checked" case.
        EXPECT_TRUE(project->detail().isFiltered());
        EXPECT_EQ(visible(), c.rows);
    }
    // showAll drops the filter. With no sort set, the rows come back in input order.
    DetailFilter::showAll(project->detail());
    EXPECT_FALSE(project->detail().isFiltered());
    EXPECT_EQ(visible(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FilterSort, RemarkAndSelectedModes)
{
    addSample();
    DetailFilter filter;
    filter.locations = texts({"一层"}); // ignored in the other modes
    // "ab C" matches row 5's "Ab c" regardless of case, and 乙 matches rows 4 and 6, giving {4, 5,
    // 6}.
    filter.remarks = texts({"乙", "ab C"});
    filter.remarkOnly = true;
    filter.selectedOnly = true; // remark mode comes first
    // The description is the remark list as comma text: "ab C" is quoted because it holds a blank,
    // and 乙 is left bare.
    EXPECT_EQ(filter.apply(project->detail(), prompter), QStringLiteral("乙,\"ab C\""));
    EXPECT_EQ(visible(), (QList<int>{4, 5, 6}));
    // The same filter object, applied again with reverse set, shows the complement {1, 2, 3}.
    filter.reverse = true;
    filter.apply(project->detail(), prompter);
    EXPECT_EQ(visible(), (QList<int>{1, 2, 3}));

    // Selected rows stay the filter's rows even after they are edited.
    filter = DetailFilter();
    filter.selectedOnly = true;
    // The keys are row ids, and the description counts them.
    filter.selectedKeys = {2, 5, 6};
    EXPECT_EQ(filter.apply(project->detail(), prompter), QStringLiteral("选择的 3 条记录"));
    EXPECT_EQ(visible(), (QList<int>{2, 5, 6}));
    Table& detail = project->detail();
    // View index 1 is row 5 (view order {2, 5, 6}), so this edits row 5 as the current row. The
    // column("Wz") check below confirms that 四层 landed on row 5.
    detail.setCurrentIndex(1);
    detail.setValue(QStringLiteral("Wz"), QStringLiteral("四层"));
    detail.setValue(QStringLiteral("Mc"), QStringLiteral("别的"));
    detail.post();
    // Row 6 changes by another path, a ChangeSet update of its Xt column applied straight to the
    // table. It must also stay in the view.
    ChangeSet change;
    change.updates.append({6, {detail.requireField(QStringLiteral("Xt"))}, {QStringLiteral("新")}});
    detail.applyChanges(change);
    EXPECT_EQ(visible(), (QList<int>{2, 5, 6}));
    EXPECT_EQ(column("Wz"), texts({"二层", "四层", "三层"}));
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Without a selection: the message, and no filter at all.
    filter.selectedKeys.clear();
    // With selectedOnly set and no keys, apply returns nullopt and also removes the selection
    // filter set earlier, so all six rows show again.
    EXPECT_EQ(filter.apply(project->detail(), prompter), std::nullopt);
    EXPECT_FALSE(project->detail().isFiltered());
    EXPECT_EQ(visible().size(), 6);
    EXPECT_EQ(prompter.shown, (QList<ScriptedPrompter::Shown>{
                                  {Prompter::Icon::Information, QString(),
                                   QStringLiteral("当前工程量明细表中没有选择任何记录！")}}));
}

TEST_F(FilterSort, ChoosingAFieldAnotherChoiceHoldsSwapsThem)
{
    // Choosing a field that another slot holds swaps the two. From {Location, System, Name},
    // putting Name in slot 0 sends Location to slot 2. Putting Name in slot 1 then sends System to
    // slot 0.
    DetailFilter filter;
    filter.chooseField(0, Field::Name);
    EXPECT_EQ(filter.fields, (std::array<Field, 3>{Field::Name, Field::System, Field::Location}));
    filter.chooseField(1, Field::Name);
    EXPECT_EQ(filter.fields, (std::array<Field, 3>{Field::System, Field::Name, Field::Location}));
    filter.chooseField(2, Field::Location); // already there
    EXPECT_EQ(filter.fields, (std::array<Field, 3>{Field::System, Field::Name, Field::Location}));
}

TEST_F(FilterSort, Descriptions)
{
    struct Case
    {
        const char* what;
        std::array<Field, 3> fields;
        Op op1, op2;
        QStringList locations, systems, names;
        QString description;
    };
    const QStringList none;
    // Each non-empty set is quoted and comma-joined, and the sets are joined by 与 for And and 或
    // for Or. Empty sets drop out. "chosen order" shows that the sets follow `fields`, and with
    // nothing checked the result is an empty QString.
    const QList<Case> cases = {
        {"empty middle field",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::Or,
         texts({"一层", "二层"}),
         none,
         texts({"空调风管"}),
         QStringLiteral("\"一层,二层\"\"空调风管\"")},
        {"all three",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::Or,
         texts({"一层"}),
         texts({"送风"}),
         texts({"空调风管"}),
         QStringLiteral("\"一层\" 与 \"送风\" 或 \"空调风管\"")},
        {"first empty",
         {Field::Location, Field::System, Field::Name},
         Op::And,
         Op::And,
         none,
         texts({"送风"}),
         texts({"空调风管"}),
         QStringLiteral("\"送风\" 与 \"空调风管\"")},
        {"chosen order",
         {Field::Name, Field::Location, Field::System},
         Op::Or,
         Op::Or,
         texts({"一层"}),
         none,
         texts({"风管"}),
         QStringLiteral("\"风管\" 或 \"一层\"")},
        {"nothing",
         {Field::Location, Field::System, Field::Name},
         Op::Or,
         Op::Or,
         none,
         none,
         none,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailFilter filter;
        filter.fields = c.fields;
        filter.operators = {c.op1, c.op2};
        filter.locations = c.locations;
        filter.systems = c.systems;
        filter.names = c.names;
        EXPECT_EQ(filter.description(), c.description);
    }
    // commaText quotes any item holding a blank, comma, quote or tab, and doubles the quotes
    // inside it. Plain items, Chinese text included, stay bare, and an empty item leaves nothing
    // between two commas.
    EXPECT_EQ(DetailFilter::commaText(texts({"a b", "x,y", "say \"hi\"", "", "tab\t", "一层"})),
              QStringLiteral("\"a b\",\"x,y\",\"say \"\"hi\"\"\",,\"tab\t\",一层"));
}

// The summary caption carries the description while the table is filtered.
TEST_F(FilterSort, SummaryCaptionNamesTheFilter)
{
    addSample();
    DetailFilter filter;
    filter.locations = texts({"一层"});
    // The description of this filter is the quoted 一层. The summary command puts it into the
    // caption parameter hzbcapstr.
    const std::optional<QString> description = filter.apply(project->detail(), prompter);
    ASSERT_TRUE(description);
    SilentProgress progress;
    ASSERT_EQ(RunSummaryCommand(documentOf(*project), QStringLiteral("空调风管"),
                                SummaryOrder::ByName, *description, prompter, progress),
              SummaryResult::Completed);
    EXPECT_EQ(project->param(QStringLiteral("hzbcapstr")),
              QStringLiteral("工程量汇总表(\"一层\")"));
    // only the three rows on 一层 were summarised
    double total = 0;
    // Sums Sl over the summary lines. Rows 1, 3 and 5 each carry Slmx 10, so the total is 30; all
    // six rows would give 60.
    const Table& summary = project->summary();
    for (int i = 0; i < summary.viewSize(); ++i)
        total += summary.rowValue(summary.viewRow(i), summary.requireField(QStringLiteral("Sl")))
                     .toDouble();
    EXPECT_DOUBLE_EQ(total, 30);
}

TEST_F(FilterSort, DeleteAllUnderAFilterUndoesAndRedoes)
{
    addSample();
    Document& document = documentOf(*project);
    DetailFilter filter;
    // Only rows 3 and 4 hold 排烟风管, so deleteView removes two rows in one recorded step.
    filter.names = texts({"排烟风管"});
    filter.apply(project->detail(), prompter);
    document.record(RowCommands::deleteView(project->detail()));
    EXPECT_EQ(document.history().undoText(), QStringLiteral("删除 2 条记录"));
    EXPECT_TRUE(visible().isEmpty());
    DetailFilter::showAll(project->detail());
    EXPECT_EQ(visible(), (QList<int>{1, 2, 5, 6}));
    // The filter is applied again before undo, so the next check shows the restored rows 3 and 4
    // coming back visible under it.
    filter.apply(project->detail(), prompter);
    document.history().undo();
    EXPECT_EQ(visible(), (QList<int>{3, 4}));
    document.history().redo();
    EXPECT_TRUE(visible().isEmpty());
    document.history().undo();
    DetailFilter::showAll(project->detail());
    EXPECT_EQ(visible(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Texts compare by pinyin, letters without case, digit runs by value;
// empty values first, then numbers, then texts; ties keep input order.
// Chinese texts come before Latin letters, as the zh_CN collation has it.
TEST_F(FilterSort, SortOrdersCompareTextsAsSpreadsheetsDo)
{
    // Rows are added out of order, so each sort below must move them. Row 6 has an empty name and
    // row 4 an empty location.
    add({"排烟风管", "B2", ""});
    add({"空调风管", "b10", ""});
    add({"静压箱", "a1", ""});
    add({"Zeta", "", ""});
    add({"alpha", "B2", ""});
    add({"", "b2", ""});
    Table& detail = project->detail();
    // The sort key is given in lower case for the Mc column. The empty name comes first, then the
    // three Chinese names, then alpha before Zeta regardless of case.
    detail.setSort(QStringLiteral("mc"));
    EXPECT_EQ(column("Mc"), texts({"", "静压箱", "空调风管", "排烟风管", "alpha", "Zeta"}));
    // Keys separated by ';' sort by Wz, then by Mc. b2 and the two B2 rows tie on Wz, so Mc
    // decides: row 6's empty name first, then 排烟风管 before alpha. b10 comes last because its digits
    // compare as 10 against 2.
    detail.setSort(QStringLiteral("wz;mc"));
    EXPECT_EQ(column("Wz"), texts({"", "a1", "b2", "B2", "B2", "b10"}));
    EXPECT_EQ(column("Mc"), texts({"Zeta", "静压箱", "", "排烟风管", "alpha", "空调风管"}));
    EXPECT_LT(TextCollation::compare(QStringLiteral("静压箱"), QStringLiteral("空调风管")), 0);
    EXPECT_EQ(TextCollation::compare(QStringLiteral("abc"), QStringLiteral("ABC")), 0);

    // Rows posted and changed later find their place by the same rule.
    detail.setSort(QStringLiteral("mc"));
    // The row is added while the mc sort is active, so it appears at its sorted place before 静压箱,
    // not at the end.
    add({"安装风管", "", ""});
    EXPECT_EQ(column("Mc"),
              texts({"", "安装风管", "静压箱", "空调风管", "排烟风管", "alpha", "Zeta"}));

    // The order is kept in `mxbindex` and comes back when the project opens.
    detail.setSort(QStringLiteral("mc;gg;bz"));
    // Pending edits are saved before a new Project opens on the same path. The three-key sort and
    // the row order must come back from the file.
    project->savePendingEdits();
    project = std::make_unique<Project>(path);
    EXPECT_EQ(project->detail().sort(), QStringLiteral("mc;gg;bz"));
    EXPECT_EQ(column("Mc"),
              texts({"", "安装风管", "静压箱", "空调风管", "排烟风管", "alpha", "Zeta"}));
}

// The summary table's name order follows the same rule.
TEST_F(FilterSort, SummaryLinesSortByPinyin)
{
    // The rows are added out of order, so the summary must reorder its lines by name.
    add({"排烟风管", "", ""});
    add({"空调风管", "", ""});
    add({"静压箱", "", ""});
    SilentProgress progress;
    ASSERT_EQ(RunSummaryCommand(documentOf(*project), QStringLiteral("空调风管"),
                                SummaryOrder::ByName, QString(), prompter, progress),
              SummaryResult::Completed);
    QStringList names;
    const Table& summary = project->summary();
    for (int i = 0; i < summary.viewSize(); ++i)
        names.append(
            summary.rowValue(summary.viewRow(i), summary.requireField(QStringLiteral("zmm")))
                .toString());
    EXPECT_EQ(names, texts({"静压箱", "空调风管", "排烟风管"}));
}

// What the user sees of the detail table.
struct View
{
    QString sort;
    bool filtered;
    QList<qint64> rows;
    qint64 current;
    bool operator==(const View&) const = default;
};

View viewOf(const Table& t)
{
    View v{t.sort(), t.isFiltered(), {}, t.bookmark()};
    for (int i = 0; i < t.viewSize(); ++i)
        v.rows.append(t.viewRow(i).rowid);
    return v;
}

// Calculation, summary and distribution read rows through their own walk:
// the user's sort, filter and current row stay as they were.
TEST_F(FilterSort, PassesLeaveTheUsersViewAsItWas)
{
    // A category and one match item give the calculation pass something to compute for the sample
    // rows.
    addCategory(QStringLiteral("空调风管"), QStringLiteral("[db]"));
    addItem({QStringLiteral("空调风管"), 0.75, 0, 5000, QStringLiteral("7-3"), 50, 0.34});
    addSample();
    // Rows 2 and 5 get Dwbs and Cs set to 0. Under the filter below, row 2 is visible and row 5
    // (system 排烟) is hidden.
    for (Table::Bookmark row : {2, 5}) { // multipliers the passes repair
        project->detail().gotoBookmark(row);
        project->detail().setValue(QStringLiteral("Dwbs"), 0);
        project->detail().setValue(QStringLiteral("Cs"), 0);
        project->detail().post();
    }
    Table& detail = project->detail();
    // Jssl2 is written by the pass and can reorder rows, which is why the rows are compared as
    // sets after the calculation.
    detail.setSort(QStringLiteral("Jssl2;mc")); // the pass changes the sort key
    DetailFilter filter;
    // 送风 or 回风 passes every row except row 5, giving the five rows asserted below.
    filter.systems = texts({"送风", "回风"});
    filter.apply(detail, prompter);
    // The current row is row 4; its bookmark must survive all three passes.
    detail.gotoBookmark(4);
    const View before = viewOf(detail);
    ASSERT_EQ(before.rows.size(), 5);
    SilentProgress progress;

    ASSERT_EQ(
        RunCalculationPass(documentOf(*project), QStringLiteral("空调风管"), prompter, progress),
        CalculationResult::Completed);
    // Row 2 is visible and gets Cs back to 1.0, and row 3 gets a Jssl2 result.
    EXPECT_EQ(valueOf(2, "Cs").toDouble(), 1.0);
    EXPECT_EQ(valueOf(3, "Jssl2").toDouble(), 32.6);
    View after = viewOf(detail);
    EXPECT_EQ(after.sort, before.sort);
    EXPECT_TRUE(after.filtered);
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(QSet<qint64>(after.rows.begin(), after.rows.end()),
              QSet<qint64>(before.rows.begin(), before.rows.end()));

    // From here on, the exact view, order included, must stay unchanged through the summary and
    // the distribution.
    const View calculated = viewOf(detail);
    ASSERT_EQ(RunSummaryCommand(documentOf(*project), QStringLiteral("空调风管"),
                                SummaryOrder::ByName, QString(), prompter, progress),
              SummaryResult::Completed);
    EXPECT_EQ(viewOf(detail), calculated);

    // The distribution asks one question before generating; the answer is Yes.
    prompter.answerNext(Prompter::Answer::Yes);
    ASSERT_EQ(GenerateDistributionList(documentOf(*project), QStringLiteral("空调风管"),
                                       DistributionGrouping::Location, true, prompter, progress),
              DistributionResult::Completed);
    EXPECT_EQ(viewOf(detail), calculated);
    EXPECT_EQ(prompter.shown.size(), 1); // the question whether to generate
    DetailFilter::showAll(detail);
    // hidden by the filter: not calculated, but the list counted it
    EXPECT_EQ(valueOf(5, "Jssl2").toDouble(), 0);
    EXPECT_EQ(valueOf(5, "Dwbs").toDouble(), 1.0);
}

} // namespace

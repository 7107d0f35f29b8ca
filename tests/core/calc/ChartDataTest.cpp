/*
 * Checks that BuildChart's bars agree with the summary and the distribution grouping over the same
 * detail rows. The fixture registers the duct category with two items. It adds detail rows that
 * already carry calculation results (add, addMixedRows) and narrows the visible rows with
 * filterBy. It reads statistic lines through statisticLines, which reruns RunSummaryCommand and so
 * rebuilds the summary table on each call. The tests compare every chart kind and field with those
 * lines, check grouping, the top-bars-plus-other cut, progress percentages, empty-chart hints and
 * titles, and re-apply each filter case after a bar-only filter because filterBy always starts
 * from showAll.
 */
#include "core/calc/ChartData.h"
#include "CalcProjectFixture.h"
#include "core/calc/Distribution.h"
#include "core/calc/ProgressTracking.h"
#include "core/calc/Summary.h"
#include "core/editing/DetailFilter.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Category passed to every BuildChart and summary call; SetUp and the empty-chart cases register
// it before any row is added.
const QString kDuct = QStringLiteral("空调风管");

// A detail row with the results a calculation pass left in it.
struct Calculated
{
    QString name;
    QString size;
    QString quantity; // Slmx
    // Stored as Jssl1, Jssl2 and Jssl3 by add; a row whose three results are all zero is what the
    // empty-chart test treats as having no calculation results.
    double thickness = 0;
    // The location and system test counts a row in a group only when this value is above zero, so
    // a zero-area row joins no location or system bar there.
    double area = 0;
    double insulation = 0;
    // Null by default; addMixedRows leaves one location null, and that row still forms a group
    // under whatever DistributionColumnName gives its trimmed value.
    QString location = QString();
    QString system = QString();
};

// Converts labels for gtest's << failure messages.
std::string text(const QString& s)
{
    return s.toStdString();
}

class ChartDataTest : public CalcProject
{
protected:
    // Every test starts with kDuct and two of its items in place before detail rows are added.
    void SetUp() override
    {
        CalcProject::SetUp();
        addCategory(kDuct, QStringLiteral("[db]"));
        addItem({kDuct, 0.5, 0, 630, QStringLiteral("7-1"), 30, 0.5});
        addItem({kDuct, 0.75, 630, 1000, QStringLiteral("7-3"), 50, 0.8});
    }

    // Appends one detail row, posts it and returns the bookmark after the post; Cs and Dw are the
    // same for every row. The progress test compares a returned bookmark with a bar's row list, so
    // it serves as the row's key.
    qint64 add(const Calculated& row)
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), row.name);
        t.setValue(QStringLiteral("Gg"), row.size);
        t.setValue(QStringLiteral("Slmx"), row.quantity);
        t.setValue(QStringLiteral("Cs"), 1.0);
        t.setValue(QStringLiteral("Dw"), QStringLiteral("㎡"));
        t.setValue(QStringLiteral("Wz"), row.location);
        t.setValue(QStringLiteral("Xt"), row.system);
        t.setValue(QStringLiteral("Jssl1"), row.thickness);
        t.setValue(QStringLiteral("Jssl2"), row.area);
        t.setValue(QStringLiteral("Jssl3"), row.insulation);
        t.post();
        return t.bookmark();
    }

    // Rows of three names, two thicknesses, locations spelt with blanks and
    // in other letter case, and results whose contributions round.
    void addMixedRows()
    {
        // Three names and two locations spelt in several ways give groups whose members differ by
        // case and blanks.
        const QString duct = QStringLiteral("风管"), smoke = QStringLiteral("排烟风管"),
                      hose = QStringLiteral("软接风管");
        const QString a = QStringLiteral("A区"), b = QStringLiteral("B区");
        const QString supply = QStringLiteral("送风"), exhaust = QStringLiteral("排风");
        // The second row's location " a区 " trims and case-folds to this row's "A区", so both land
        // in one location group.
        add({duct, QStringLiteral("1000*630"), QStringLiteral("10"), 0.75, 32.604, 1.23456, a,
             supply});
        add({duct, QStringLiteral("500*320"), QStringLiteral("(5+6)*2"), 0.5, 1.005, 0.02005,
             QStringLiteral(" a区 "), exhaust});
        add({smoke, QStringLiteral("800*630"), QStringLiteral("4.5"), 0.75, 14.3, 0.55555, b,
             exhaust});
        add({smoke, QStringLiteral("320*250"), QStringLiteral("7"), 0.5, 2.675, 0.1, QString(),
             supply});
        // This row has area 0.004; the next has area 0 and so is left out of the location and
        // system groups.
        add({hose, QStringLiteral("400*200"), QStringLiteral("3"), 0.5, 0.004, 0, b, exhaust});
        add({hose, QStringLiteral("630*400"), QStringLiteral("2"), 0.5, 0, 0, a, supply});
        // Duct areas add to 32.604 + 1.005 + 8.19 = 41.799; the 0.75 rows to 32.604 + 14.3 =
        // 46.904.
        add({duct, QStringLiteral("630*500"), QStringLiteral("12"), 0.5, 8.19, 0.3, b, supply});
    }

    // Always resets to show all first, so each call replaces the previous filter instead of
    // narrowing it. A field filter with all three lists empty means no filter and is not applied;
    // any other filter must apply successfully.
    void filterBy(const DetailFilter& filter)
    {
        DetailFilter::showAll(project->detail());
        if (filter.mode() == DetailFilter::Mode::Fields && filter.locations.isEmpty() &&
            filter.systems.isEmpty() && filter.names.isEmpty())
            return; // no filter
        ASSERT_TRUE(filter.apply(project->detail(), prompter).has_value());
    }

    // The summary's statistic lines of one code, by name, over the visible rows.
    QHash<QString, double> statisticLines(int code)
    {
        for (const char* name : {"fgmjall", "fgmjfhd", "fgmjfmc", "fgbwfmc", "fgzjzlfmc"})
            project->setOption(QString::fromLatin1(name), true);
        EXPECT_EQ(RunSummaryCommand(documentOf(*project), kDuct, SummaryOrder::ByName, QString(),
                                    prompter, progress),
                  SummaryResult::Completed);
        const Table& t = project->summary();
        QHash<QString, double> lines;
        for (int i = 0; i < t.viewSize(); ++i) {
            const Row& r = t.viewRow(i);
            if (t.rowValue(r, t.requireField(QStringLiteral("px"))).toInt() == code)
                lines.insert(t.rowValue(r, t.requireField(QStringLiteral("Zmm"))).toString(),
                             t.rowValue(r, t.requireField(QStringLiteral("Sl"))).toDouble());
        }
        return lines;
    }

    // Row ids of the detail table's view, in view order.
    QList<qint64> visibleRows() const
    {
        QList<qint64> rows;
        const Table& t = project->detail();
        for (int i = 0; i < t.viewSize(); ++i)
            rows.append(t.viewRow(i).rowid);
        return rows;
    }

    // Shared by the summary runs and filter applications of every test.
    ScriptedPrompter prompter;
    SilentProgress progress;
};

// Builds a field-mode filter; filterBy treats one with three empty lists as no filter, and reverse
// shows the rows the lists would not match.
DetailFilter fieldFilter(QStringList locations, QStringList systems, QStringList names,
                         bool reverse = false)
{
    DetailFilter filter;
    filter.locations = std::move(locations);
    filter.systems = std::move(systems);
    filter.names = std::move(names);
    filter.reverse = reverse;
    return filter;
}

// Turns row lists into sets so comparisons ignore bar and view order.
QSet<qint64> asSet(const QList<qint64>& rows)
{
    return QSet<qint64>(rows.cbegin(), rows.cend());
}

struct FilterCase
{
    const char* what;
    DetailFilter filter;
};

// Each test runs its checks under every case; "A区" also meets the rows spelt " a区 ", and the
// reversed "B区" case shows every other location, including the empty one.
QList<FilterCase> filterCases()
{
    return {
        {"no filter", fieldFilter({}, {}, {})},
        {"one location, spelt otherwise in some rows",
         fieldFilter({QStringLiteral("A区")}, {}, {})},
        {"one system", fieldFilter({}, {QStringLiteral("排风")}, {})},
        {"two names", fieldFilter({}, {}, {QStringLiteral("风管"), QStringLiteral("排烟风管")})},
        {"all but one location", fieldFilter({QStringLiteral("B区")}, {}, {}, true)},
    };
}

// The bars of the thickness and name charts are the summary's statistic
// lines over the same rows: same captions, same rounded sums.
TEST_F(ChartDataTest, BarsEqualTheSummaryStatisticsOfTheSameRowsAndFilter)
{
    // Ties a chart kind and field to the summary code whose lines it must reproduce, and to the
    // Zmm text a bar label maps to.
    struct ChartCase
    {
        ChartKind kind;
        ChartField field;
        int code; // of the summary's statistic lines
        QString (*lineName)(const QString& label);
    };
    // A bar labelled X must match the summary line " X 面积(㎡)" for area; the insulation line has no
    // blank between label and unit.
    const QList<ChartCase> charts = {
        {ChartKind::Thickness, ChartField::Area, 11001,
         [](const QString& label) {
             return QStringLiteral(" ") + label + QStringLiteral(" 面积(㎡)");
         }},
        {ChartKind::Name, ChartField::Area, 11501,
         [](const QString& label) {
             return QStringLiteral(" ") + label + QStringLiteral(" 面积(㎡)");
         }},
        {ChartKind::Name, ChartField::Insulation, 13001,
         [](const QString& label) {
             return QStringLiteral(" ") + label + QStringLiteral("保温体积(立米)");
         }},
        {ChartKind::Name, ChartField::SupportWeight, 25001,
         [](const QString& label) {
             return QStringLiteral(" ") + label + QStringLiteral(" 支吊架重量(㎏)");
         }},
    };
    addMixedRows();
    for (const FilterCase& c : filterCases()) {
        for (const ChartCase& chart : charts) {
            // Re-applied before each chart so every comparison runs on the case's visible rows.
            filterBy(c.filter);
            const ChartData data = BuildChart(*project, kDuct, chart.kind, chart.field);
            const QHash<QString, double> lines = statisticLines(chart.code);
            // An empty set of lines would let the bar count check pass trivially.
            ASSERT_FALSE(lines.isEmpty()) << c.what;
            EXPECT_EQ(data.bars.size(), lines.size()) << c.what << " code " << chart.code;
            double sum = 0;
            for (const ChartBar& bar : data.bars) {
                const QString line = chart.lineName(bar.label);
                ASSERT_TRUE(lines.contains(line)) << c.what << ": " << text(line);
                // Exact equality: a bar must hold the same rounded value as its summary line, not
                // merely a close one.
                EXPECT_EQ(bar.value, lines.value(line)) << c.what << ": " << text(line);
                sum += bar.value;
            }
            // The total may differ from the sum of rounded bars only within double tolerance.
            EXPECT_DOUBLE_EQ(data.total, sum) << c.what;
        }
    }
}

// Locations and systems group as the distribution list's columns do; each
// bar holds the visible rows of its group that add to it, and its value is
// the summary of exactly those rows.
TEST_F(ChartDataTest, LocationAndSystemBarsHoldTheirGroupsRowsAndTheirSummary)
{
    addMixedRows();
    const Table& detail = project->detail();
    // Area column index, used to pick the rows that contribute to a group.
    const int area = detail.requireField(QStringLiteral("Jssl2"));
    for (const FilterCase& c : filterCases()) {
        for (ChartKind kind : {ChartKind::Location, ChartKind::System}) {
            filterBy(c.filter);
            const int field = detail.requireField(
                kind == ChartKind::Location ? QStringLiteral("Wz") : QStringLiteral("Xt"));
            // The expected rows of each group, from the visible rows.
            QHash<QString, QSet<qint64>> expected;
            for (int i = 0; i < detail.viewSize(); ++i) {
                const Row& row = detail.viewRow(i);
                // The group key is built as the chart groups: trimmed, mapped by
                // DistributionColumnName, then case-folded, so " a区 " and "A区" share one key.
                if (row.values[area].toDouble() > 0)
                    expected[DistributionColumnName(
                                 TrimBlanksAndControls(row.values[field].toString()))
                                 .toCaseFolded()]
                        .insert(row.rowid);
            }
            // Kept because narrowing to a bar's rows replaces the case's filter; it is restored
            // after each bar.
            const DetailFilter caseFilter = c.filter;
            const ChartData data = BuildChart(*project, kDuct, kind);
            EXPECT_EQ(data.bars.size(), expected.size()) << c.what;
            for (const ChartBar& bar : data.bars) {
                EXPECT_EQ(asSet(bar.rows), expected.value(bar.label.toCaseFolded()))
                    << c.what << ": " << text(bar.label);
                DetailFilter only;
                only.selectedOnly = true;
                only.selectedKeys = bar.rows;
                filterBy(only);
                double summary = 0;
                // Summing every area-by-thickness line over only the bar's rows must give the
                // bar's value.
                for (double value : statisticLines(11001))
                    summary += value;
                EXPECT_DOUBLE_EQ(bar.value, summary) << c.what << ": " << text(bar.label);
                filterBy(caseFilter);
            }
            // Bars come largest first.
            for (int i = 1; i < data.bars.size(); ++i)
                EXPECT_GE(data.bars[i - 1].value, data.bars[i].value) << c.what;
        }
    }
}

TEST_F(ChartDataTest, TheTwentyLargestGroupsAndOtherSumToTheWhole)
{
    // 30 locations, two rows each, of distinct sizes and in no order.
    for (int i = 0; i < 30; ++i) {
        // Since 7 and 30 share no factor, i = 0..29 gives each rank 1..30 exactly once, in the
        // order 1, 8, 15, 22, 29, 6 and so on.
        const int rank = (i * 7) % 30 + 1;
        for (int twice = 0; twice < 2; ++twice)
            add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1"), 0.5,
                 rank * 1.25 + twice * 0.01, 0, QStringLiteral("区%1").arg(rank)});
    }
    const ChartData data = BuildChart(*project, kDuct, ChartKind::Location);
    ASSERT_EQ(data.bars.size(), kChartTopBars + 1);
    EXPECT_EQ(data.bars.last().label, QStringLiteral("其他"));
    QSet<qint64> rows;
    double sum = 0, rest = 0;
    for (int i = 0; i < data.bars.size(); ++i) {
        const ChartBar& bar = data.bars[i];
        if (i < kChartTopBars) {
            // The twenty largest are ranks 30 down to 11, in that order.
            EXPECT_EQ(bar.label, QStringLiteral("区%1").arg(30 - i)) << "largest first";
        }
        sum += bar.value;
        for (qint64 row : bar.rows)
            EXPECT_FALSE(rows.contains(row)) << "a row in two bars";
        rows.unite(asSet(bar.rows));
    }
    for (int rank = 1; rank <= 10; ++rank)
        rest += 2 * rank * 1.25 + 0.01;
    EXPECT_DOUBLE_EQ(data.bars.last().value, rest);
    EXPECT_EQ(rows, asSet(visibleRows())) << "every row in one bar";
    EXPECT_DOUBLE_EQ(sum, data.total);
    // The chart total must also equal the summary's area total line over the same rows.
    EXPECT_DOUBLE_EQ(sum, statisticLines(11000).value(QStringLiteral("风管类总面积(㎡)")));
}

TEST_F(ChartDataTest, ProgressSharesAreTheProgressTablesPercentages)
{
    // The only 0.5 detail row; the "风管 δ0.5" bar must list exactly this row.
    const qint64 thin =
        add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1"), 0.5, 2, 0});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"), 0.75, 3, 0});
    // Progress charts need progress mode; without this option the empty-chart test expects a hint
    // instead.
    project->setOption(QStringLiteral("isbfs"), true);
    OpenSummaryTableOfMode(*project, true);
    struct Line
    {
        const char* name;
        const char* spec;
        const char* unit;
        double total, completed;
        int group;
    };
    // Lines are written directly into the progress table; totals and completed amounts are set by
    // hand, independent of the detail rows.
    const Line lines[] = {
        {"风管", "δ0.5", "㎡", 100, 25, 1},
        {"风管", "δ0.75", "㎡", 3, 1, 1},
        {"排烟风管", "δ0.5", "㎡", 50, 60, 1}, // more done than planned
        {"软接风管", "", "m", 0, 4, 1},        // no total: no share
        {"风管类总面积(㎡)", "", "㎡", 153, 86, 11000},
    };
    Table& summary = project->summary();
    for (const Line& line : lines) {
        summary.append();
        summary.setValue(QStringLiteral("Zmm"), QString::fromUtf8(line.name));
        summary.setValue(QStringLiteral("Gg"), QString::fromUtf8(line.spec));
        summary.setValue(QStringLiteral("Dw"), QString::fromUtf8(line.unit));
        summary.setValue(QStringLiteral("Zsl"), line.total);
        summary.setValue(QStringLiteral("Wcsl"), line.completed);
        summary.setValue(QStringLiteral("Sl"), 0.0);
        summary.setValue(QStringLiteral("px"), line.group);
        summary.post();
    }
    const ChartData data = BuildChart(*project, kDuct, ChartKind::Progress);
    // A label is the name and spec joined by a blank, or the name alone when the spec is empty;
    // the 软接风管 line has no total and gets no bar.
    const QStringList labels = {QStringLiteral("风管 δ0.5"), QStringLiteral("风管 δ0.75"),
                                QStringLiteral("排烟风管 δ0.5"),
                                QStringLiteral("风管类总面积(㎡)")};
    ASSERT_EQ(data.bars.size(), labels.size());
    int bar = 0;
    for (int i = 0; i < summary.viewSize(); ++i) {
        const Row& row = summary.viewRow(i);
        // Same selection as the chart: only lines with a positive total get a bar, in the table's
        // view order.
        if (!(row.values[summary.requireField(QStringLiteral("Zsl"))].toDouble() > 0))
            continue;
        const double share =
            summary.rowValue(row, summary.requireField(QStringLiteral("bfs"))).toDouble();
        EXPECT_EQ(data.bars[bar].label, labels[bar]);
        EXPECT_EQ(data.bars[bar].value, share) << text(labels[bar]);
        // The remaining part is clamped at zero, so 60 done of 50 (120%) leaves 0.
        EXPECT_DOUBLE_EQ(data.bars[bar].remaining, std::max(0.0, 100 - share)) << text(labels[bar]);
        ++bar;
    }
    // 1 of 3 is shown to two decimals as 33.33.
    EXPECT_EQ(data.bars[1].value, 33.33);
    EXPECT_EQ(data.bars[2].remaining, 0.0);
    // 25 + 1 + 60 of 153 ㎡ on the detail lines
    EXPECT_EQ(data.total, 56.21);
    EXPECT_EQ(data.title, QStringLiteral("完成进度(总体 56.21%)"));
    EXPECT_EQ(data.bars[0].rows, QList<qint64>{thin}) << "the detail rows of the line";
}

// Filtering the detail table to a bar's rows shows exactly those rows, and
// the chart of them is that one bar.
TEST_F(ChartDataTest, FilteringToABarsRowsShowsExactlyThoseRows)
{
    addMixedRows();
    for (ChartKind kind :
         {ChartKind::Thickness, ChartKind::Location, ChartKind::System, ChartKind::Name}) {
        // Clears any bar-only filter from the previous kind before building its full chart.
        filterBy(fieldFilter({}, {}, {}));
        const ChartData data = BuildChart(*project, kDuct, kind, ChartField::Insulation);
        ASSERT_FALSE(data.isEmpty());
        for (const ChartBar& bar : data.bars) {
            DetailFilter only;
            only.selectedOnly = true;
            only.selectedKeys = bar.rows;
            // Narrowing to a bar's rows must show exactly those rows.
            filterBy(only);
            EXPECT_EQ(asSet(visibleRows()), asSet(bar.rows)) << text(bar.label);
            const ChartData shown = BuildChart(*project, kDuct, kind, ChartField::Insulation);
            // A chart of one bar's rows has that single bar with the same label and value.
            ASSERT_EQ(shown.bars.size(), 1) << text(bar.label);
            EXPECT_EQ(shown.bars[0].label, bar.label);
            EXPECT_EQ(shown.bars[0].value, bar.value);
            filterBy(fieldFilter({}, {}, {}));
        }
    }
}

TEST_F(ChartDataTest, AChartWithoutBarsSaysWhyInsteadOfShowingAnEmptyAxis)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        ChartKind kind;
        QString hint;
    };
    // Each case begins from a fresh project with only kDuct registered, so no rows or options
    // carry over.
    const QList<Case> cases = {
        {"no rows", [] {}, ChartKind::Location,
         QStringLiteral("工程量明细表中没有记录,没有可以显示的图表。")},
        {"rows without results",
         [this] {
             // Numeric results default to zero, so the row exists but has nothing to sum.
             add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1")});
         },
         ChartKind::Thickness, QStringLiteral("没有可以汇总的计算结果,请先计算工程量。")},
        {"no duct category",
         [this] {
             add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1"), 0.5, 2});
             // Removes every category from the database table and rereads the project's
             // categories, so kDuct is no longer found.
             project->database().exec(QStringLiteral("DELETE FROM tplb"));
             project->categories().refresh();
         },
         ChartKind::Name, QStringLiteral("找不到风管类别“空调风管”,没有可以汇总的计算结果。")},
        {"not in progress mode", [] {}, ChartKind::Progress,
         QStringLiteral("工程不在形象进度管理模式,没有完成进度图表。")},
        {"an empty progress table",
         [this] {
             project->setOption(QStringLiteral("isbfs"), true);
             // Progress mode with an empty progress table has no totals to share.
             OpenSummaryTableOfMode(*project, true);
         },
         ChartKind::Progress, QStringLiteral("形象进度表中没有总数量,请先汇总形成总数量。")},
    };
    for (const Case& c : cases) {
        openFreshProject();
        addCategory(kDuct, QStringLiteral("[db]"));
        c.prepare();
        const ChartData data = BuildChart(*project, kDuct, c.kind);
        EXPECT_TRUE(data.isEmpty()) << c.what;
        EXPECT_EQ(data.hint, c.hint) << c.what;
    }
}

TEST_F(ChartDataTest, TitlesNameTheFieldTheGroupingAndTheFilter)
{
    addMixedRows();
    // Area is the default field; the title names the grouping, the category's duct type and the
    // field with its unit.
    EXPECT_EQ(BuildChart(*project, kDuct, ChartKind::Thickness).title,
              QStringLiteral("各厚度风管面积(㎡)"));
    filterBy(fieldFilter({QStringLiteral("A区")}, {}, {}));
    // The fifth argument is the filter text, appended to the title in parentheses.
    EXPECT_EQ(BuildChart(*project, kDuct, ChartKind::System, ChartField::Insulation,
                         QStringLiteral("\"A区\""))
                  .title,
              QStringLiteral("各所在系统保温体积(立米)(\"A区\")"));
    // The value axis names the field with its unit.
    EXPECT_EQ(BuildChart(*project, kDuct, ChartKind::Name, ChartField::SupportWeight).valueAxis,
              QStringLiteral("支吊架重量(㎏)"));
}

} // namespace

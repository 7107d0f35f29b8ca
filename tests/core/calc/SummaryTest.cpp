/*
 * Tests RunSummaryCommand. It groups a category's calculated detail rows into summary lines and
 * appends statistic lines chosen by project options. It writes a caption parameter and reports
 * Completed or Stopped. The fixture registers one duct category matched on [db] with two items:
 * thickness 0.5 for values up to 630, and 0.75 from 630 to 1000. Each test fills the detail table
 * through add, runs the summary and reads the lines back in view order. Questions go through a
 * ScriptedPrompter, so a test that expects one queues its answer first; CategoryShortName is
 * tested separately.
 */
#include "core/calc/Summary.h"
#include "CalcProjectFixture.h"
#include "core/storage/Rounding.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <gtest/gtest.h>

namespace {

// The category code passed to every run in this file except the uncategorised cases.
const QString kDuct = QStringLiteral("空调风管");

// A detail row with the results a calculation pass left in it.
struct Calculated
{
    QString name;
    QString size;
    QString quantity; // Slmx
    QString quotaCode;
    double thickness = 0;  // Jssl1
    double area = 0;       // Jssl2
    double insulation = 0; // Jssl3
    // Ext, the extension value behind the extension statistics.
    double extension = 0;  // Ext
    // By default rows are in square metres with no location; only the filter test sets a location,
    // to pick rows by floor.
    QString unit = QStringLiteral("㎡");
    QString location = QString();
};

// A summary line as the test expects it.
struct Line
{
    QString quotaCode;
    QString name;
    QString spec;
    double quantity;
    QString unit;
    // The px value that orders lines. Detail lines have 1, and statistic lines have larger codes
    // ending in 0 for a total and 1 for a part, such as 11000 for total area and 11001 per
    // thickness.
    int group;
    bool operator==(const Line&) const = default;
    friend void PrintTo(const Line& l, std::ostream* os)
    {
        *os << '{' << l.quotaCode.toStdString() << " | " << l.name.toStdString() << " | "
            << l.spec.toStdString() << " | " << l.quantity << " | " << l.unit.toStdString() << " | "
            << l.group << '}';
    }
};

class SummaryTest : public CalcProject
{
protected:
    void SetUp() override
    {
        CalcProject::SetUp();
        addCategory(kDuct, QStringLiteral("[db]"));
        // Density 7.85 and support weight 1.7 come from the fixture.
        addItem({kDuct, 0.5, 0, 630, QStringLiteral("7-1"), 30, 0.5});
        addItem({kDuct, 0.75, 630, 1000, QStringLiteral("7-3"), 50, 0.5});
    }

    // Appends and posts one detail row. The quantity goes into Slmx as text, and the results go
    // into Jssl1 to Jssl3 and Ext, the way a calculation pass leaves them.
    void add(const Calculated& row)
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), row.name);
        t.setValue(QStringLiteral("Gg"), row.size);
        t.setValue(QStringLiteral("Slmx"), row.quantity);
        t.setValue(QStringLiteral("Dw"), row.unit);
        t.setValue(QStringLiteral("Wz"), row.location);
        t.setValue(QStringLiteral("Deh"), row.quotaCode);
        t.setValue(QStringLiteral("Jssl1"), row.thickness);
        t.setValue(QStringLiteral("Jssl2"), row.area);
        t.setValue(QStringLiteral("Jssl3"), row.insulation);
        t.setValue(QStringLiteral("Ext"), row.extension);
        t.post();
    }

    // Only switches options on; options not named keep the project's current setting.
    void options(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            project->setOption(QString::fromLatin1(name), true);
    }

    // Runs with the fixture's category, prompter and silent progress. ByName is the default order,
    // and an empty filter description leaves the caption plain.
    SummaryResult summarise(SummaryOrder order = SummaryOrder::ByName,
                            const QString& filterDescription = QString())
    {
        return RunSummaryCommand(documentOf(*project), kDuct, order, filterDescription, prompter,
                                 progress);
    }

    // Compares six columns per line; the tests read Xmbm and Pxgg directly where they need them.
    QList<Line> lines() const
    {
        const Table& t = project->summary();
        QList<Line> result;
        for (int i = 0; i < t.viewSize(); ++i) {
            const Row& r = t.viewRow(i);
            auto v = [&](const char* field) {
                return t.rowValue(r, t.requireField(QString::fromLatin1(field)));
            };
            result.append({v("Deh").toString(), v("Zmm").toString(), v("Gg").toString(),
                           v("Sl").toDouble(), v("Dw").toString(), v("px").toInt()});
        }
        return result;
    }

    ScriptedPrompter prompter;
    SilentProgress progress;
};

// Separator kinds are searched one at a time in a fixed order, ASCII hyphen first and ASCII
// parenthesis before the full-width one, and only the first kind found counts. The code is cut
// just before that separator. If the separator sits at index 0, the code comes back whole; -A(B)
// does not then fall back to cutting at the parenthesis.
TEST(CategoryShortName, CutsBeforeTheFirstSeparatorInSearchOrder)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("空调风管"), QStringLiteral("空调风管")},
        {QStringLiteral("风管-1"), QStringLiteral("风管")},
        {QStringLiteral("风管－甲"), QStringLiteral("风管")},
        {QStringLiteral("风管(甲)"), QStringLiteral("风管")},
        {QStringLiteral("风管（甲）"), QStringLiteral("风管")},
        {QStringLiteral("A(1)-2"), QStringLiteral("A(1)")}, // "-" is looked for first
        {QStringLiteral("A（1）(2)"), QStringLiteral("A（1）")},
        {QStringLiteral("-A(B)"), QStringLiteral("-A(B)")}, // found first, at the start
        {QStringLiteral("(A)"), QStringLiteral("(A)")},
        {QString(), QString()},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(CategoryShortName(code), expected) << code.toStdString();
}

// Both rows share thickness 0.75 and code 7-3, so they form one line whose quantity is 32.6 +
// 14.3. The spec is δ followed by the thickness, and the group is 1.
TEST_F(SummaryTest, RowsOfOneThicknessAndQuotaCodeFormOneLineOfSummedAreas)
{
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("10"),
         QStringLiteral("7-3"), 0.75, 32.6});
    add({QStringLiteral("风管"), QStringLiteral("800*630"), QStringLiteral("5"),
         QStringLiteral("7-3"), 0.75, 14.3});
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    EXPECT_EQ(lines(), (QList<Line>{{QStringLiteral("7-3"), QStringLiteral("风管"),
                                     QStringLiteral("δ0.75"), 46.9, QStringLiteral("㎡"), 1}}))
        << "the sum as its 15 significant digits, not the binary 46.900000000000006";
    const Table& t = project->summary();
    // Xmbm carries the category code and Pxgg the thickness used for sorting.
    EXPECT_EQ(t.rowValue(t.viewRow(0), t.requireField(QStringLiteral("Xmbm"))).toString(), kDuct);
    EXPECT_EQ(t.rowValue(t.viewRow(0), t.requireField(QStringLiteral("Pxgg"))).toDouble(), 0.75);
    // A completed run writes the plain caption to hzbcapstr, marks the project modified and asks
    // nothing.
    EXPECT_EQ(project->param(QStringLiteral("hzbcapstr")), QStringLiteral("工程量汇总表"));
    EXPECT_TRUE(project->isModified());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(SummaryTest, QuotaCodesSplitLinesAndARowWithoutCodeJoinsTheFirstLine)
{
    struct Case
    {
        // Areas 1, 2 and 4 are powers of two, so each expected sum shows which rows joined which
        // line.
        QList<QString> codes; // of rows with areas 1, 2, 4, all δ0.75
        QList<Line> expected;
    };
    auto line = [](const char* code, double quantity) {
        return Line{QString::fromLatin1(code), QStringLiteral("风管"),
                    QStringLiteral("δ0.75"),   quantity,
                    QStringLiteral("㎡"),      1};
    };
    const QList<Case> cases = {
        {{QStringLiteral("7-3"), QStringLiteral("7-4"), QString()},
         {line("7-3", 1 + 4), line("7-4", 2)}},
        // A line without code takes the first code that meets it, and keeps it.
        {{QString(), QStringLiteral("7-3"), QStringLiteral("7-4")},
         {line("7-3", 1 + 2), line("7-4", 4)}},
        {{QString(), QString(), QStringLiteral("7-4")}, {line("7-4", 1 + 2 + 4)}},
        // lines equal in the sort fields keep the order they were written in
        {{QStringLiteral("7-4"), QStringLiteral("7-3"), QStringLiteral("7-4")},
         {line("7-4", 1 + 4), line("7-3", 2)}},
    };
    // Every case starts from an empty detail table. The SQL delete bypasses the table object, so
    // refresh follows it before rows are added.
    for (const Case& c : cases) {
        project->database().exec(QStringLiteral("DELETE FROM tpgcl"));
        project->detail().refresh();
        const double areas[] = {1, 2, 4};
        for (int i = 0; i < 3; ++i)
            add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
                 c.codes[i], 0.75, areas[i]});
        ASSERT_EQ(summarise(), SummaryResult::Completed);
        EXPECT_EQ(lines(), c.expected) << c.codes.join(QLatin1Char(',')).toStdString();
    }
}

// fgmjall adds the total area line (group 11000) and fgmjfhd one area line per thickness (11001).
// Both statistic lines come after the detail lines.
TEST_F(SummaryTest, AreaStatisticsPerThicknessFollowTheTotalAndRoundEachContribution)
{
    options({"fgmjall", "fgmjfhd"});
    add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1"),
         QStringLiteral("7-1"), 0.5, 1.004});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.6, 2.5});
    add({QStringLiteral("风管"), QStringLiteral("500*320"), QStringLiteral("1"),
         QStringLiteral("7-1"), 0.5, 1.004});
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    EXPECT_EQ(lines(), (QList<Line>{
                           {QStringLiteral("7-1"), QStringLiteral("风管"), QStringLiteral("δ0.5"),
                            1.004 + 1.004, QStringLiteral("㎡"), 1},
                           {QStringLiteral("7-3"), QStringLiteral("风管"), QStringLiteral("δ0.6"),
                            2.5, QStringLiteral("㎡"), 1},
                           // one rounding of 4.508
                           {QString(), QStringLiteral("风管类总面积(㎡)"), QString(), 4.51,
                            QStringLiteral("㎡"), 11000},
                           // 1.00 + 1.00: each contribution rounded on its own
                           {QString(), QStringLiteral(" δ0.5 面积(㎡)"), QString(), 2.0,
                            QStringLiteral("㎡"), 11001},
                           {QString(), QStringLiteral(" δ0.6 面积(㎡)"), QString(), 2.5,
                            QStringLiteral("㎡"), 11001},
                       }));
}

// Area by name, insulation total and by name, and extension total and by name are requested. A
// statistic that comes to 0 gets no line, so 软管 has no area line and 风管 no insulation or extension
// line. The insulation volume 0.12345 shows as 0.1235. The mid(2) call skips the two detail lines.
TEST_F(SummaryTest, StatisticsOfZeroDoNotAppear)
{
    options({"fgmjfmc", "fgbwall", "fgbwfmc", "hzextall", "hzextfmc"});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 2, 0, 0});
    add({QStringLiteral("软管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 0, 0.12345, 1.5});
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    QList<Line> statistics = lines().mid(2);
    EXPECT_EQ(statistics,
              (QList<Line>{
                  {QString(), QStringLiteral(" 风管 面积(㎡)"), QString(), 2, QStringLiteral("㎡"),
                   11501},
                  {QString(), QStringLiteral("风管类总保温体积(立米)"), QString(), 0.1235,
                   QStringLiteral("立米"), 13000},
                  {QString(), QStringLiteral(" 软管保温体积(立米)"), QString(), 0.1235,
                   QStringLiteral("立米"), 13001},
                  {QString(), QStringLiteral("扩展值汇总"), QString(), 1.5, QString(), 30000},
                  {QString(), QStringLiteral(" 软管 扩展值"), QString(), 1.5, QString(), 30001},
              }));
}

// These options add total weight (14000), weight by thickness (14001), by name (15001) and by name
// and thickness (16001). They also add support count (24000, 24001) and support weight (25000,
// 25001). The total weight 259.28 equals 191.93 + 67.35 and the support weight total 11.9 equals
// 8.5 + 3.4.
TEST_F(SummaryTest, WeightsSupportsAndTheirTotals)
{
    options({"fgzlall", "fgzlfhd", "fgzlfmc", "fgzlfmchd", "fgzjslall", "fgzjslfmc", "fgzjzlall",
             "fgzjzlfmc"});
    // [db] 1000 and 800 both match the δ0.75 item (Md 7.85, Zjsl 0.5, Zjzl 1.7).
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("10"),
         QStringLiteral("7-3"), 0.75, 32.6});
    add({QStringLiteral("风管"), QStringLiteral("800*630"), QStringLiteral("4"),
         QStringLiteral("7-3"), 0.75, 11.44});
    ASSERT_EQ(summarise(SummaryOrder::AsTable), SummaryResult::Completed);
    // weights: round2(7.85 × 0.75 × 32.6) = 191.93, round2(7.85 × 0.75 × 11.44) = 67.35
    // supports: 10 × 0.5 = 5 and 4 × 0.5 = 2; their weights 5 × 1.7 = 8.5 and 2 × 1.7 = 3.4
    const QString kg = QStringLiteral("㎏");
    // Both rows merged into one detail line, so mid(1) leaves only the statistics, in ascending
    // group order.
    EXPECT_EQ(
        lines().mid(1),
        (QList<Line>{
            {QString(), QStringLiteral("风管类总重量(㎏)"), QString(), 259.28, kg, 14000},
            {QString(), QStringLiteral(" δ0.75 重量(㎏)"), QString(), 191.93 + 67.35, kg, 14001},
            {QString(), QStringLiteral(" 风管 重量(㎏)"), QString(), 191.93 + 67.35, kg, 15001},
            {QString(), QStringLiteral(" 风管δ0.75 重量(㎏)"), QString(), 191.93 + 67.35, kg,
             16001},
            {QString(), QStringLiteral("风管类支吊架总数量(个)"), QString(), 7,
             QStringLiteral("个"), 24000},
            {QString(), QStringLiteral(" 风管 支吊架数量(个)"), QString(), 7, QStringLiteral("个"),
             24001},
            {QString(), QStringLiteral("风管类支吊架总重量(㎏)"), QString(), 11.9, kg, 25000},
            {QString(), QStringLiteral(" 风管 支吊架重量(㎏)"), QString(), 8.5 + 3.4, kg, 25001},
        }));
}

// 2.5 m of Φ300 (δ0.5: Zjsl 0.5, Zjzl 1.7) carry 1.25 supports of 2.125 ㎏ in all.
TEST_F(SummaryTest, TheSupportWeightTotalAndItsLineByNameAgreeOnAHalf)
{
    // Total and by-name support weights both round 2.125 to 2.13, so rounding takes the half
    // upward in both places.
    options({"fgzjzlall", "fgzjzlfmc", "fgzlall", "fgzlfmc"});
    add({QStringLiteral("弯头"), QStringLiteral("Φ300"), QStringLiteral("2.5"),
         QStringLiteral("7-1"), 0.5, 1.3});
    ASSERT_EQ(summarise(SummaryOrder::AsTable), SummaryResult::Completed);
    // weight: 7.85 × 0.5 × 1.3 = 5.1025 → 5.1
    const QString kg = QStringLiteral("㎏");
    EXPECT_EQ(lines().mid(1),
              (QList<Line>{
                  {QString(), QStringLiteral("风管类总重量(㎏)"), QString(), 5.1, kg, 14000},
                  {QString(), QStringLiteral(" 弯头 重量(㎏)"), QString(), 5.1, kg, 15001},
                  {QString(), QStringLiteral("风管类支吊架总重量(㎏)"), QString(), 2.13, kg, 25000},
                  {QString(), QStringLiteral(" 弯头 支吊架重量(㎏)"), QString(), 2.13, kg, 25001},
              }));
}

// Values of 0 or less are left out before rounding, in both forms alike.
TEST_F(SummaryTest, AStatisticBelowItsLastDecimalAppearsAsZeroByNameAndInTotal)
{
    options({"hzextall", "hzextfmc", "fgmjall", "fgmjfmc"});
    // The 风管 area 0.004 and extension 0.004 are positive, so their by-name lines stay even though
    // they show 0.00. The 软管 area of -1 gets no line, and the area total of -0.996 falls out too.
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 0.004, 0, 0.004});
    add({QStringLiteral("软管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, -1, 0, 0});
    ASSERT_EQ(summarise(SummaryOrder::AsTable), SummaryResult::Completed);
    const QString m2 = QStringLiteral("㎡");
    EXPECT_EQ(lines().mid(2),
              (QList<Line>{
                  {QString(), QStringLiteral(" 风管 面积(㎡)"), QString(), 0, m2, 11501},
                  {QString(), QStringLiteral("扩展值汇总"), QString(), 0, QString(), 30000},
                  {QString(), QStringLiteral(" 风管 扩展值"), QString(), 0, QString(), 30001},
              }))
        << "the area total of -0.996 and the negative area by name are left out";
}

// Each stored quantity is the sum reduced to fifteen significant digits. That is why the lines
// hold 0.3, 1 and 1.3 exactly and compare equal to the literals.
TEST_F(SummaryTest, SummedQuantitiesAreStoredAtFifteenSignificantDigits)
{
    options({"fgmjall", "fgmjfmc"});
    // 0.1 + 0.2 is 0.30000000000000004 in binary; ten times 0.1 is 0.9999999999999999.
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 0.1});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 0.2});
    for (int i = 0; i < 10; ++i)
        add({QStringLiteral("软管"), QStringLiteral("1000*630"), QStringLiteral("1"),
             QStringLiteral("7-3"), 0.75, 0.1});
    ASSERT_EQ(summarise(SummaryOrder::AsTable), SummaryResult::Completed);
    const QString m2 = QStringLiteral("㎡");
    EXPECT_EQ(
        lines(),
        (QList<Line>{
            {QStringLiteral("7-3"), QStringLiteral("风管"), QStringLiteral("δ0.75"), 0.3, m2, 1},
            {QStringLiteral("7-3"), QStringLiteral("软管"), QStringLiteral("δ0.75"), 1, m2, 1},
            {QString(), QStringLiteral("风管类总面积(㎡)"), QString(), 1.3, m2, 11000},
            {QString(), QStringLiteral(" 风管 面积(㎡)"), QString(), 0.3, m2, 11501},
            {QString(), QStringLiteral(" 软管 面积(㎡)"), QString(), 1, m2, 11501},
        }));
}

// The weight option needs a match value for every row. The diffuser row's size has no number, so
// the run stops at it with one message naming the category.
TEST_F(SummaryTest, AWeightOptionWithASizeWithoutNumbersStopsWithTheMatchValueMessage)
{
    options({"fgzlall", "fgmjall"});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 3});
    add({QStringLiteral("风口"), QStringLiteral("散流器"), QStringLiteral("1"), QString(), 0, 0});
    add({QStringLiteral("弯头"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 5});
    // An old caption is set beforehand, so the test can check that a stopped run leaves it alone.
    project->setParam(QStringLiteral("hzbcapstr"), QStringLiteral("旧标题"));
    EXPECT_EQ(summarise(), SummaryResult::Stopped);
    EXPECT_EQ(prompter.shown, (QList<ScriptedPrompter::Shown>{
                                  {Prompter::Icon::None, QString(),
                                   QStringLiteral("类别编码代号\"空调风管\"的匹配值计算错误!")}}));
    // The detail lines up to the stopping row stay; no statistic line, no new caption.
    // (in the table's order "px;zmm;pxgg;gg", by pinyin: 风管 feng guan before 风口 feng kou)
    EXPECT_EQ(lines(), (QList<Line>{{QStringLiteral("7-3"), QStringLiteral("风管"),
                                     QStringLiteral("δ0.75"), 3, QStringLiteral("㎡"), 1},
                                    {QString(), QStringLiteral("风口"), QStringLiteral("δ0"), 0,
                                     QStringLiteral("㎡"), 1}}));
    EXPECT_EQ(project->param(QStringLiteral("hzbcapstr")), QStringLiteral("旧标题"));
}

// The 2000 side falls outside both items' ranges. The row is marked with color 18 and the user is
// asked whether to continue; the same happens for both answers.
TEST_F(SummaryTest, ARowWithoutMatchIsMarkedAndTheAnswerDecides)
{
    options({"fgzlall"});
    for (const auto answer : {Prompter::Answer::Yes, Prompter::Answer::No}) {
        project->database().exec(QStringLiteral("DELETE FROM tpgcl"));
        project->detail().refresh();
        add({QStringLiteral("风管"), QStringLiteral("2000*1000"), QStringLiteral("1"),
             QStringLiteral("7-3"), 1.0, 6});
        add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
             QStringLiteral("7-3"), 0.75, 4});
        prompter.shown.clear();
        prompter.answerNext(answer);
        const SummaryResult result = summarise();
        EXPECT_EQ(prompter.shown.value(0).title, QStringLiteral("计算"));
        EXPECT_EQ(prompter.shown.value(0).text,
                  QStringLiteral("在匹配项列表中没有匹配到 2000,是否继续?"));
        const Table& detail = project->detail();
        EXPECT_EQ(detail.rowValue(detail.viewRow(0), detail.requireField(QStringLiteral("color")))
                      .toInt(),
                  18);
        if (answer == Prompter::Answer::Yes) {
            EXPECT_EQ(result, SummaryResult::Completed);
            // only the matched row has a weight: round2(7.85 × 0.75 × 4) = 23.55
            EXPECT_EQ(lines().last().quantity, 23.55);
            // With Yes there are two detail lines, δ1 and δ0.75, plus the total weight of the
            // matched row alone.
            EXPECT_EQ(lines().size(), 3);
        } else {
            EXPECT_EQ(result, SummaryResult::Stopped);
            EXPECT_EQ(lines().size(), 1); // the δ1 line of the first row
        }
    }
}

// AsTable lists names in order of first appearance, merging the repeated 支管, while ByName sorts
// them. A second run replaces the earlier lines rather than adding to them, so there are still
// three.
TEST_F(SummaryTest, TableOrderKeepsTheFirstOccurrenceNameOrderSortsByName)
{
    for (const char* name : {"支管", "干管", "支管", "风帽"})
        add({QString::fromUtf8(name), QStringLiteral("1000*630"), QStringLiteral("1"),
             QStringLiteral("7-3"), 0.75, 1});
    auto names = [this] {
        QStringList result;
        for (const Line& l : lines())
            result.append(l.name);
        return result;
    };
    ASSERT_EQ(summarise(SummaryOrder::AsTable), SummaryResult::Completed);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("支管"), QStringLiteral("干管"),
                                    QStringLiteral("风帽")}));
    ASSERT_EQ(summarise(SummaryOrder::ByName), SummaryResult::Completed);
    // by pinyin: feng, gan, zhi
    EXPECT_EQ(names(), (QStringList{QStringLiteral("风帽"), QStringLiteral("干管"),
                                    QStringLiteral("支管")}));
    EXPECT_EQ(lines().size(), 3);
}

// Only the row passing the wz filter is summarised, and the description passed in is appended in
// parentheses to the caption.
TEST_F(SummaryTest, AFilteredDetailTableGivesOnlyItsRowsAndACaptionWithTheFilter)
{
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 1, 0, 0, QStringLiteral("㎡"), QStringLiteral("一层")});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 2, 0, 0, QStringLiteral("㎡"), QStringLiteral("二层")});
    Table& detail = project->detail();
    detail.setFilterExpression(QStringLiteral("wz='一层'"));
    detail.setFiltered(true);
    ASSERT_EQ(summarise(SummaryOrder::ByName, QStringLiteral("\"一层\"")),
              SummaryResult::Completed);
    EXPECT_EQ(lines().value(0).quantity, 1);
    EXPECT_EQ(project->param(QStringLiteral("hzbcapstr")),
              QStringLiteral("工程量汇总表(\"一层\")"));
}

// Summary mode decides a line's spec, quantity, unit and sort value. By default a categorised row
// gives spec δthickness with its area, and an uncategorised row gives the size with quantity ×
// multiplier. mcgghzall always gives the size, and mchzall drops the code and spec. The unit is ㎡
// only when mchzall sums a categorised row's area; every other case keeps the row's unit m.
TEST_F(SummaryTest, DetailLineModesAndUncategorisedRows)
{
    struct Case
    {
        const char* option; // nullptr: the default mode
        bool categorised;
        Line expected;
    };
    // Row "1000*630", quantity 2 with unit multiplier 3 ([SL] 6), δ0.75, area 5.
    const QList<Case> cases = {
        {nullptr,
         true,
         {QStringLiteral("7-3"), QStringLiteral("风管"), QStringLiteral("δ0.75"), 5,
          QStringLiteral("m"), 1}},
        {"mcgghzall",
         true,
         {QStringLiteral("7-3"), QStringLiteral("风管"), QStringLiteral("1000*630"), 6,
          QStringLiteral("m"), 1}},
        {"mchzall",
         true,
         {QString(), QStringLiteral("风管"), QString(), 5, QStringLiteral("㎡"), 1}},
        {nullptr,
         false,
         {QStringLiteral("7-3"), QStringLiteral("风管"), QStringLiteral("1000*630"), 6,
          QStringLiteral("m"), 1}},
        {"mchzall",
         false,
         {QString(), QStringLiteral("风管"), QString(), 6, QStringLiteral("m"), 1}},
    };
    for (const Case& c : cases) {
        project->database().exec(QStringLiteral("DELETE FROM tpgcl"));
        project->detail().refresh();
        for (const char* name : {"mcgghzall", "mchzall"})
            project->setOption(QString::fromLatin1(name), c.option && !qstrcmp(c.option, name));
        add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("2"),
             QStringLiteral("7-3"), 0.75, 5, 0, 0, QStringLiteral("m")});
        Table& detail = project->detail();
        // Sets the multiplier on the row just added, so [SL] becomes 2 × 3 = 6.
        detail.setValue(QStringLiteral("Dwbs"), 3.0);
        detail.post();
        // A code with no registered category makes the row go the uncategorised way.
        const QString code = c.categorised ? kDuct : QStringLiteral("没有的类别");
        ASSERT_EQ(RunSummaryCommand(documentOf(*project), code, SummaryOrder::ByName, QString(),
                                    prompter, progress),
                  SummaryResult::Completed);
        EXPECT_EQ(lines(), QList<Line>{c.expected}) << (c.option ? c.option : "default");
        const Table& t = project->summary();
        const double sortValue =
            t.rowValue(t.viewRow(0), t.requireField(QStringLiteral("Pxgg"))).toDouble();
        const bool byName = c.option && !qstrcmp(c.option, "mchzall");
        // Pxgg is 0 in by-name mode, the thickness 0.75 in the default categorised mode, and 1630
        // in the modes keyed by size.
        EXPECT_EQ(sortValue, byName ? 0 : (c.categorised && !c.option ? 0.75 : 1630));
    }
}

// A Dwbs of 0 is written back as 1 before summarising, so with mcgghzall the quantity is 4 × 1 = 4
// rather than 0.
TEST_F(SummaryTest, AUnitMultiplierOfZeroIsRepairedBeforeTheRowIsSummarised)
{
    options({"mcgghzall"});
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("4"),
         QStringLiteral("7-3"), 0.75, 5});
    Table& detail = project->detail();
    detail.setValue(QStringLiteral("Dwbs"), 0.0);
    detail.post();
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    EXPECT_EQ(detail.rowValue(detail.viewRow(0), detail.requireField(QStringLiteral("Dwbs"))),
              QVariant(1.0));
    EXPECT_EQ(lines().value(0).quantity, 4);
}

TEST_F(SummaryTest, ProgressModeKeepsTotalAndCompletedQuantitiesAndReplacesTheCurrentOne)
{
    project->setOption(QStringLiteral("isbfs"), true);
    Table& summary = project->summary();
    // Reopens the summary as the progress table gclhzbfs to match isbfs.
    summary.close();
    summary.open(project->database(), QStringLiteral("gclhzbfs"));
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 30});
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    summary.first();
    // Sets total and done by hand on the first line; the second run must keep them.
    summary.setValue(QStringLiteral("Zsl"), 100.0);
    summary.setValue(QStringLiteral("Wcsl"), 40.0);
    summary.post();
    add({QStringLiteral("风管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 12});
    add({QStringLiteral("软管"), QStringLiteral("1000*630"), QStringLiteral("1"),
         QStringLiteral("7-3"), 0.75, 7});
    // The second run recomputes Sl as the sum over all 风管 rows, 30 + 12 = 42, and keeps Zsl 100
    // and Wcsl 40. The new 软管 line gets only Sl 7, and its Zsl stays null. The caption goes to
    // hzbbfscapstr.
    ASSERT_EQ(summarise(), SummaryResult::Completed);
    ASSERT_EQ(summary.viewSize(), 2);
    auto v = [&summary](const QString& name, const char* field) {
        for (int i = 0; i < summary.viewSize(); ++i) {
            const Row& row = summary.viewRow(i);
            if (summary.rowValue(row, summary.requireField(QStringLiteral("Zmm"))) == name)
                return summary.rowValue(row, summary.requireField(QString::fromLatin1(field)));
        }
        return QVariant(QStringLiteral("missing"));
    };
    const QString duct = QStringLiteral("风管"), hose = QStringLiteral("软管");
    EXPECT_EQ(v(duct, "Sl").toDouble(), 42);
    EXPECT_EQ(v(duct, "Zsl").toDouble(), 100);
    EXPECT_EQ(v(duct, "Wcsl").toDouble(), 40);
    EXPECT_EQ(v(hose, "Sl").toDouble(), 7);
    EXPECT_EQ(v(hose, "Zsl"), QVariant());
    EXPECT_EQ(project->param(QStringLiteral("hzbbfscapstr")), QStringLiteral("工程量汇总表"));
}

TEST_F(SummaryTest, CancelKeepsTheLinesSoFarWithoutStatistics)
{
    options({"fgmjall"});
    for (int i = 1; i <= 6; ++i)
        add({QStringLiteral("管") + QString::number(i), QStringLiteral("1000*630"),
             QStringLiteral("1"), QStringLiteral("7-3"), 0.75, double(i)});
    // Cancels when the progress reaches step 3 of the six rows.
    ScriptedProgress cancelling;
    cancelling.cancelAtStep = 3;
    EXPECT_EQ(RunSummaryCommand(documentOf(*project), kDuct, SummaryOrder::ByName, QString(),
                                prompter, cancelling),
              SummaryResult::Stopped);
    // One caption, a total of six steps and one finish call are reported even though the run was
    // cancelled.
    EXPECT_EQ(cancelling.captions, QStringList{QStringLiteral("正在汇总工程量,请稍候...")});
    EXPECT_EQ(cancelling.totals, QList<int>{6});
    EXPECT_EQ(cancelling.finished, 1);
    // The three lines written before cancelling remain, and no statistic line is added.
    EXPECT_EQ(lines().size(), 3);
}

} // namespace

/*
 * Tests importing a workbook sheet into a project's detail table with importSheet and a
 * ColumnRoles map, along with the ImportReport it returns. It also covers heading detection and
 * naming of roles, when importing is enabled, exporting tables to .xls, and that import and
 * calculation are single undoable steps. Most sheets are built in memory by bookOf from rows of
 * Cell variants. Each fixture test gets a fresh project database with a quantity evaluator
 * installed. detail() reads back the name, size, quantity and color of every detail row, so whole
 * tables can be compared at once.
 */
#include "core/excel/ExcelImport.h"
#include "core/Failure.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/Workbook.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "core/storage/Workspace.h"
#include "support/HostileWorkbooks.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A sheet given row by row; a QString cell is text, a double a number, a
// formula result of 0.1+0.2 is a number cell marked as formula.
struct NoResult // a formula cell its program never computed
{
};
using Cell = std::variant<std::monostate, QString, double, NoResult>;
using Rows = QList<QList<Cell>>;

Workbook bookOf(const Rows& rows)
{
    WorkbookSheet sheet(QStringLiteral("清单"));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            WorkbookCell cell;
            // A QString becomes a text cell and a double becomes a number cell marked as a
            // formula. NoResult becomes a formula cell flagged as having no result, its kind left
            // at the default.
            if (const auto* text = std::get_if<QString>(&rows[r][c])) {
                cell.kind = CellKind::Text;
                cell.text = *text;
            } else if (const auto* number = std::get_if<double>(&rows[r][c])) {
                cell.kind = CellKind::Number;
                cell.number = *number;
                cell.isFormula = true;
            } else if (std::holds_alternative<NoResult>(rows[r][c])) {
                cell.isFormula = true;
                cell.noResult = true;
            } else {
                // A monostate leaves no cell at all in the sheet.
                continue;
            }
            sheet.setCell(r, c, cell);
        }
    }
    // The sheet is finished before it is added to the book.
    sheet.finish();
    Workbook book;
    book.addSheet(std::move(sheet));
    return book;
}

ColumnRoles roles(std::initializer_list<std::pair<int, ColumnRole>> set)
{
    // Value-initialised, so every column not listed keeps the default role.
    ColumnRoles result{};
    for (const auto& [column, role] : set)
        result[column] = role;
    return result;
}

struct Imported
{
    QString name, spec, qty;
    int color;
    // The defaulted == compares all four members, and PrintTo lets gtest print whole rows when
    // they differ.
    bool operator==(const Imported&) const = default;
    friend void PrintTo(const Imported& i, std::ostream* os)
    {
        *os << i.name.toStdString() << " | " << i.spec.toStdString() << " | " << i.qty.toStdString()
            << " | " << i.color;
    }
};

class ExcelImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        // Every test gets a new database file in its own folder, and the project can evaluate
        // quantity expressions.
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
    }

    QList<Imported> detail()
    {
        QList<Imported> rows;
        Table& t = project->detail();
        // Reads records in table order, from first until eof.
        for (t.first(); !t.eof(); t.next())
            rows.append({t.value(QStringLiteral("Mc")).toString(),
                         t.value(QStringLiteral("Gg")).toString(),
                         t.value(QStringLiteral("Slmx")).toString(),
                         t.value(QStringLiteral("color")).toInt()});
        return rows;
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
};

const QString S(const char* text)
{
    // Shorthand that turns UTF-8 literals into QString.
    return QString::fromUtf8(text);
}

TEST_F(ExcelImport, HeadingRowOutsideColumnAImportsAsZeroQuantityAndRowsFollow)
{
    // The heading row is imported as an ordinary row: its quantity becomes 0 with color 16, as
    // does "abc". Rows without a name or a quantity are skipped, so 5 of the 7 rows are added.
    const Rows rows = {
        {{}, S("名称"), S("规格"), {}, S("数量")},
        {{}, S("空调风管"), S("1000"), S("630"), S("(5+6)*8")},
        {{}, S("排风管"), S("800"), S("  "), S("=2*3")},
        {{}, S("风管"), S("1000"), S("630"), 0.30000000000000004},
        {{}, S(""), S("1"), S("1"), S("3")},     // no name: skipped
        {{}, S("弯头"), S("500"), S("400"), {}}, // no quantity: skipped
        {{}, S("三通"), S("1000"), S("630"), S("abc")},
    };
    const auto map = roles({{1, ColumnRole::Name},
                            {2, ColumnRole::Size},
                            {3, ColumnRole::Size},
                            {4, ColumnRole::Quantity}});
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 5);
    // The two size columns are joined with "*", while the blank second size of 排风管 gives just
    // "800". The leading "=" is dropped, and 0.30000000000000004 is stored as "0.3".
    EXPECT_EQ(detail(), (QList<Imported>{{S("名称"), S("规格"), S("0"), 16},
                                         {S("空调风管"), S("1000*630"), S("(5+6)*8"), 0},
                                         {S("排风管"), S("800"), S("2*3"), 0},
                                         {S("风管"), S("1000*630"), S("0.3"), 0},
                                         {S("三通"), S("1000*630"), S("0"), 16}}));
}

// Quantities typed the Chinese way in the workbook arrive in ASCII.
TEST_F(ExcelImport, FullWidthQuantitiesArriveInAscii)
{
    // The quantity sits in column A here, and even "=１２÷4" loses its "=" and arrives in ASCII.
    const Rows rows = {
        {S("（5+6）*8"), S("风管"), S("1000"), {}},
        {S("5×6"), S("风管"), S("1000"), {}},
        {S("=１２÷4"), S("风管"), S("1000"), {}},
        {S("１２．５"), S("风管"), S("1000"), {}},
    };
    const auto map =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 4);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S("1000"), S("(5+6)*8"), 0},
                                         {S("风管"), S("1000"), S("5*6"), 0},
                                         {S("风管"), S("1000"), S("12/4"), 0},
                                         {S("风管"), S("1000"), S("12.5"), 0}}));
}

// Imported rows are a change like any other: closing then asks to save.
TEST_F(ExcelImport, ImportMarksTheProjectModified)
{
    const Rows rows = {{{}, S("名称"), S("规格"), S("数量")},
                       {{}, S("风管"), S("1000*630"), S("2")},
                       {{}, S("风管"), S("800"), S("3")},
                       {{}, S("弯头"), S("500"), S("4")}};
    const auto map =
        roles({{1, ColumnRole::Name}, {2, ColumnRole::Size}, {3, ColumnRole::Quantity}});
    ASSERT_FALSE(project->isModified());
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 4);
    EXPECT_TRUE(project->isModified());
}

TEST_F(ExcelImport, NamesConcatenateAndThreeSizesJoin)
{
    // Name parts are joined with nothing between them, and the three sizes with "*".
    const Rows rows = {{S("风管"), S("A区"), S("1000"), S("630"), S("500"), S("2")}};
    const auto map = roles({{0, ColumnRole::Name},
                            {1, ColumnRole::Name},
                            {2, ColumnRole::Size},
                            {3, ColumnRole::Size},
                            {4, ColumnRole::Size},
                            {5, ColumnRole::Quantity}});
    importSheet(documentOf(*project), bookOf(rows), 0, map);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管A区"), S("1000*630*500"), S("2"), 0}}));
}

TEST_F(ExcelImport, ColumnAQuantityThatDoesNotEvaluateStopsBeforeAnyRow)
{
    // A quantity in column A that does not evaluate throws Failure. The heading text in column A
    // fails on the first row, so the table stays empty.
    const Rows rows = {{S("数量"), S("名称"), S("规格")}, {S("2"), S("风管"), S("1000")}};
    const auto map =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    try {
        importSheet(documentOf(*project), bookOf(rows), 0, map);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), S("导入过程中出现错误，请重新编辑后再导入！"));
    }
    EXPECT_TRUE(detail().isEmpty());
}

TEST_F(ExcelImport, ColumnAZeroOrEmptyQuantityIsMarked)
{
    // An empty or zero quantity in column A is not skipped, unlike the empty quantity in column E
    // of the first test: it is stored as 0 with color 16.
    const Rows rows = {{{}, S("风管")}, {S("0"), S("弯头")}, {S("4"), S("三通")}};
    const auto map = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    importSheet(documentOf(*project), bookOf(rows), 0, map);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S(""), S("0"), 16},
                                         {S("弯头"), S(""), S("0"), 16},
                                         {S("三通"), S(""), S("4"), 0}}));
}

TEST_F(ExcelImport, RowsPostedBeforeAFailureStay)
{
    // The first row is posted before "x" throws, and it is still there after refresh reads the
    // table again, so nothing is rolled back.
    const Rows rows = {{S("2"), S("风管")}, {S("x"), S("弯头")}};
    const auto map = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    EXPECT_THROW(importSheet(documentOf(*project), bookOf(rows), 0, map), Failure);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S(""), S("2"), 0}}));
    project->detail().refresh();
    EXPECT_EQ(detail().size(), 1);
}

TEST_F(ExcelImport, LongTextsAreCutToTheirColumns)
{
    // A 30-character name keeps its first 25 characters in Mc.
    const Rows rows = {{S("1"), QString(30, QChar(0x98CE)), S("1000")}};
    importSheet(documentOf(*project), bookOf(rows), 0,
                roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}}));
    EXPECT_EQ(detail().first().name, QString(25, QChar(0x98CE)));
}

TEST_F(ExcelImport, LocationSystemRemarkAndUnitComeFromAnyColumn)
{
    // Two columns with the same role join their texts, 一层 and A into 一层A, and 甲 and 乙 into 甲乙.
    const Rows rows = {{S("风管"), S("1000*630"), S("2"), S("米"), S("一层"), S("A"), S("送风"),
                        S("甲"), S("乙")}};
    const auto map = roles({{0, ColumnRole::Name},
                            {1, ColumnRole::Size},
                            {2, ColumnRole::Quantity},
                            {3, ColumnRole::Unit},
                            {4, ColumnRole::Location},
                            {5, ColumnRole::Location},
                            {6, ColumnRole::System},
                            {7, ColumnRole::Remark},
                            {8, ColumnRole::Remark}});
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 1);
    Table& t = project->detail();
    t.first();
    QStringList values;
    for (const char* field : {"Dw", "Wz", "Xt", "Bz"})
        values.append(t.value(QString::fromLatin1(field)).toString());
    EXPECT_EQ(values, (QStringList{S("米"), S("一层A"), S("送风"), S("甲乙")}));
}

// Every row that is not imported is counted, and listed by its number in the sheet.
TEST_F(ExcelImport, TheReportNamesEveryRowLeftOutAndWhy)
{
    // Rows are reported by their 1-based row numbers in the sheet. The third row and the row with
    // text only in an unmapped column are counted as empty. A NoResult in the size column counts
    // as a formula without a value. Together 1+2+1+1+2 make 7 skipped and 2 added.
    const Rows rows = {
        {S("名称"), S("规格"), S("数量")},
        {S("风管"), S("1000*630"), S("2")},
        {},
        {{}, S("800"), S("3")},            // no name
        {S("弯头"), S("500"), {}},         // no quantity
        {S("三通"), S("400"), NoResult{}}, // a formula without a value
        {S("四通"), NoResult{}, S("1")},   // in the size column as well
        {{}, {}, {}, S("备注列未映射")},   // nothing in the mapped columns
        {S("风管"), S("630*400"), 0.1 + 0.2},
    };
    const auto map =
        roles({{0, ColumnRole::Name}, {1, ColumnRole::Size}, {2, ColumnRole::Quantity}});
    // The last argument, 1, makes the first row a heading, so it is reported and not imported.
    const ImportReport report = importSheet(documentOf(*project), bookOf(rows), 0, map, 1);
    EXPECT_EQ(report.added, 2);
    EXPECT_EQ(report.headingRows, QList<int>{1});
    EXPECT_EQ(report.emptyRows, 2);
    EXPECT_EQ(report.withoutName, QList<int>{4});
    EXPECT_EQ(report.withoutQuantity, QList<int>{5});
    EXPECT_EQ(report.formulaWithoutValue, (QList<int>{6, 7}));
    EXPECT_EQ(report.message(), S("导入 2 行，跳过 7 行\n"
                                  "标题行：第 1 行\n"
                                  "空行：2 行\n"
                                  "没有名称：第 4 行\n"
                                  "没有数量：第 5 行\n"
                                  "公式没有计算结果：第 6、7 行"));
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S("1000*630"), S("2"), 0},
                                         {S("风管"), S("630*400"), S("0.3"), 0}}));
}

TEST(ImportReport, LongListsShowTheirFirstRowsAndTheirCount)
{
    ImportReport report;
    report.added = 5;
    // A list longer than 20 shows its first 20 row numbers and then the total count. An empty
    // report still shows both counts, as 0.
    for (int r = 1; r <= 25; ++r)
        report.withoutQuantity.append(r);
    EXPECT_EQ(report.message(),
              S("导入 5 行，跳过 25 行\n没有数量：第 1、2、3、4、5、6、7、8、9、10、"
                "11、12、13、14、15、16、17、18、19、20 行等 25 行"));
    EXPECT_EQ(ImportReport().message(), S("导入 0 行，跳过 0 行"));
}

TEST(HeadingRow, IsTheRowOfTextsOverANumberColumn)
{
    struct Case
    {
        const char* shape;
        Rows rows;
        int heading;
    };
    // headingRow returns a 0-based index: the row of texts above a column of numbers or of texts
    // such as "(5+6)*8" and "３". It returns -1 when data starts at the first row, when there are
    // only texts, or when the sheet is empty.
    const Case cases[] = {
        {"headings over quantities",
         {{S("名称"), S("规格"), S("数量")},
          {S("风管"), S("1000*630"), 2.0},
          {S("弯头"), S("500"), 3.0}},
         0},
        {"a title above the headings",
         {{S("某工程风管清单")},
          {},
          {S("序号"), S("名称"), S("数量")},
          {S("1"), S("风管"), S("(5+6)*8")},
          {S("2"), S("弯头"), S("３")}},
         2},
        {"data from the first row",
         {{S("风管"), S("1000*630"), 2.0}, {S("弯头"), S("500"), 3.0}},
         -1},
        {"texts over texts",
         {{S("名称"), S("备注")}, {S("风管"), S("甲")}, {S("弯头"), S("乙")}},
         -1},
        {"an empty sheet", {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headingRow(bookOf(c.rows), 0), c.heading) << c.shape;
}

TEST(HeadingRow, NamesTheRolesOfItsColumns)
{
    // 序号 gets no role, and 规格 型号 still counts as Size despite the blank. Both 工程量 and 数量 are
    // quantity headings, but only the first one is kept, while both 名称 columns become Name.
    const Rows rows = {{S("序号"), S("项目名称"), S("规格 型号"), S("工程量"), S("数量"), S("部位"),
                        S("系统"), S("单位"), S("备注"), S("名称")}};
    EXPECT_EQ(rolesFromHeadings(bookOf(rows), 0, 0),
              roles({{1, ColumnRole::Name},
                     {2, ColumnRole::Size},
                     {3, ColumnRole::Quantity}, // the first quantity column only
                     {5, ColumnRole::Location},
                     {6, ColumnRole::System},
                     {7, ColumnRole::Unit},
                     {8, ColumnRole::Remark},
                     {9, ColumnRole::Name}}));
}

QString fixtureFolder()
{
    // The same lookup as ExcelFixtures: the environment folder if set, otherwise a path relative
    // to this source file.
    const QString folder = qEnvironmentVariable("VELTRANO_FIXTURES");
    return folder.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                                  QStringLiteral("/../../fixtures")
                            : folder;
}

// An .ods bill with a title, headings, a formula never computed and repeated rows, mapped
// to every field and imported past its headings.
TEST_F(ExcelImport, AnOdsBillImportsPastItsHeadingsWithEveryField)
{
    WorkbookFileReader reader(kImportColumns);
    ASSERT_TRUE(reader.open(fixtureFolder() + S("/ods/bill.ods")))
        << reader.errorText().toStdString();
    const Workbook& book = reader.workbook();
    // The headings are in the second row, index 1, under a title row.
    ASSERT_EQ(headingRow(book, 0), 1);
    const auto map = roles({{0, ColumnRole::Name},
                            {1, ColumnRole::Size},
                            {2, ColumnRole::Quantity},
                            {3, ColumnRole::Unit},
                            {4, ColumnRole::Location},
                            {5, ColumnRole::System},
                            {6, ColumnRole::Remark}});
    EXPECT_EQ(rolesFromHeadings(book, 0, 1), map); // the headings name every field
    // Passing 2 skips the title row and the heading row. The third skipped row is the formula that
    // was never computed.
    const ImportReport report = importSheet(documentOf(*project), book, 0, map, 2);
    EXPECT_EQ(report.message(),
              S("导入 7 行，跳过 3 行\n标题行：第 1、2 行\n公式没有计算结果：第 6 行"));
    Table& t = project->detail();
    t.first();
    QStringList first;
    for (const char* field : {"Mc", "Gg", "Slmx", "Dw", "Wz", "Xt", "Bz"})
        first.append(t.value(QString::fromLatin1(field)).toString());
    EXPECT_EQ(first, (QStringList{S("空调风管"), S("1000*630"), S("12.5"), S("米"), S("一层"),
                                  S("送风"), S("甲")}));
    const QList<Imported> rows = detail();
    EXPECT_EQ(rows[1], (Imported{S("排风管"), S("800*400"), S("6"), 0}));
    EXPECT_EQ(rows[5], (Imported{S("三通"), S("400*200"), S("2"), 0}));
}

// A bill taller than an .xls sheet: every row arrives, none is cut at 65,536.
TEST_F(ExcelImport, AnXlsxBillOf100000RowsImportsEveryRow)
{
    // 100 distinct rows repeated up to 100000, so the last row, 99999, has the text of distinct
    // row 99. Quantities r % 9 + 1 run from 1 to 9 and are never 0.
    constexpr int Rows = 100000;
    constexpr int Distinct = 100; // rows written out, then repeated
    QByteArray body;
    for (int r = 0; r < Distinct; ++r)
        body += "<row><c t=\"inlineStr\"><is><t>风管" + QByteArray::number(r) +
                "</t></is></c><c t=\"inlineStr\"><is><t>" + QByteArray::number(500 + r) +
                "*320</t></is></c><c><v>" + QByteArray::number(r % 9 + 1) + "</v></c></row>";
    const QByteArray file = HostileWorkbooks::workbook(
        HostileWorkbooks::sheet("<dimension ref=\"A1:C65536\"/>", body, Rows / Distinct));
    WorkbookFileReader reader(kImportColumns);
    ASSERT_TRUE(reader.openData(file, S("bill.xlsx"))) << reader.errorText().toStdString();
    // The sheet declares A1:C65536 as its dimension, but the reader counts the rows actually
    // present.
    ASSERT_EQ(reader.workbook().lastUsedRow(0), Rows - 1); // not the declared dimension
    EXPECT_EQ(reader.workbook().plainText(0, Rows - 1, 0), S("风管99"));

    const ColumnRoles map =
        roles({{0, ColumnRole::Name}, {1, ColumnRole::Size}, {2, ColumnRole::Quantity}});
    ASSERT_TRUE(canImport(map, reader.workbook().lastUsedRow(0)));
    const ImportReport report = importSheet(documentOf(*project), reader.workbook(), 0, map);
    EXPECT_EQ(report.added, Rows);
    EXPECT_EQ(report.skipped(), 0);
    EXPECT_EQ(project->detail().recordCount(), Rows);
}

TEST(ImportEnabling, NeedsNameSpecQuantityAndAFourthRow)
{
    const auto full =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    const auto noSpec = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    struct Case
    {
        ColumnRoles roles;
        int lastRow;
        bool enabled;
    };
    // Importing needs Name, Size and Quantity roles and a 0-based last row of at least 3, so 2 and
    // -1 are refused. Without a size column, even 100 rows are refused. Row counts past the .xls
    // limit of 65535 are accepted.
    for (const Case& c : {Case{full, 3, true}, Case{full, 2, false}, Case{full, -1, false},
                          Case{noSpec, 100, false}, Case{full, 65535, true},
                          Case{full, 65538, true}, Case{full, 1048575, true}})
        EXPECT_EQ(canImport(c.roles, c.lastRow), c.enabled) << c.lastRow;
}

TEST_F(ExcelImport, ExportWritesLabelsAndRowsInOrderAndFilter)
{
    Table& t = project->detail();
    t.appendRecord({QVariant(), S("010"), QVariant(), S("风管"), QVariant(), S("2*3")});
    t.appendRecord({QVariant(), QVariant(), QVariant(), S("弯头"), QVariant(), S("1")});
    // The filter leaves only the 风管 record, so the export holds a heading row and one data row.
    t.setFilterExpression(S("mc='风管'"));
    t.setFiltered(true);
    const QList<int> columns = {t.fieldIndex(S("Isjs")), t.fieldIndex(S("Mc")),
                                t.fieldIndex(S("sl"))};
    for (const ExportStyle style : {ExportStyle::AsTyped, ExportStyle::AllText}) {
        WorkbookWriter writer;
        exportTable(t, columns, writer, style);
        const QString path = folder.file(S("out.xls"));
        ASSERT_TRUE(writer.save(path)) << writer.errorText().toStdString();
        WorkbookReader reader;
        ASSERT_TRUE(reader.open(path));
        const Workbook& book = reader.workbook();
        EXPECT_EQ(book.lastUsedRow(0), 1);
        EXPECT_EQ(book.plainText(0, 0, 0), S("代号"));
        EXPECT_EQ(book.plainText(0, 0, 2), S("数量"));
        // AllText writes every cell as text, with 010 marked by a leading apostrophe and the
        // quantity 6 as text. AsTyped keeps "010" as plain text and writes 6 as a number. The 6 is
        // the value of "2*3" in the sl column.
        EXPECT_EQ(book.plainText(0, 1, 0), style == ExportStyle::AllText ? S("'010") : S("010"));
        EXPECT_EQ(book.plainText(0, 1, 1), S("风管"));
        EXPECT_EQ(book.plainText(0, 1, 2), S("6"));
        EXPECT_EQ(book.cell(0, 1, 2).kind,
                  style == ExportStyle::AllText ? CellKind::Text : CellKind::Number);
    }
}

// The summary of progress mode heads its current quantity "当前量", the ordinary one "数量".
TEST_F(ExcelImport, ExportHeadsTheProgressSummarysQuantityAsTheCurrentOne)
{
    for (const auto& [name, heading] :
         {std::pair{S("gclhz"), S("数量")}, std::pair{S("gclhzbfs"), S("当前量")}}) {
        Table& summary = project->summary();
        // The summary table is reopened on each table name in turn. Only the progress-mode table
        // gclhzbfs heads Sl with 当前量.
        summary.close();
        summary.open(project->database(), name);
        WorkbookWriter writer;
        exportTable(summary, {summary.fieldIndex(S("Zmm")), summary.fieldIndex(S("Sl"))}, writer,
                    ExportStyle::AsTyped);
        const QString path = folder.file(name + S(".xls"));
        ASSERT_TRUE(writer.save(path)) << writer.errorText().toStdString();
        WorkbookReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.workbook().plainText(0, 0, 1), heading) << name.toStdString();
    }
}

// An import and a calculation are one step each: undone, the project is as
// it was saved and closing it asks nothing (the prompter fails on a question).
TEST(ImportHistory, UndoneImportOrCalculationLeavesTheProjectUnmodified)
{
    TestFolder folder;
    ScriptedPrompter prompter;
    Workspace workspace(binaryFolder(), folder.file(QStringLiteral("tvtmp")), prompter);
    ASSERT_TRUE(workspace.prepareWorkFolder());
    installQuantityEvaluator(workspace);
    Project* project = workspace.newProject();
    ASSERT_TRUE(project);
    Document& document = *workspace.document(*project);
    const Rows rows = {{S("空调风管"), S("1000*630"), S("5")},
                       {S("空调风管"), S("500*320"), S("3")},
                       {S("风管"), S("320"), S("2")},
                       {S("风管"), S("630*400"), S("(5+6)*8")}};
    const auto map =
        roles({{0, ColumnRole::Name}, {1, ColumnRole::Size}, {2, ColumnRole::Quantity}});

    // The import is one history step; undoing it empties the table and clears the modified flag.
    EXPECT_EQ(importSheet(document, bookOf(rows), 0, map).added, 4);
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(document.history().undoText(), S("导入 4 条记录"));
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(project->detail().recordCount(), 0);
    EXPECT_FALSE(project->isModified());

    // The import is redone and saved under the name the prompter supplies, so the saved state
    // includes it. The calculation then marks the project modified, and undoing it brings back the
    // saved state.
    ASSERT_TRUE(document.redo());
    prompter.chooseNext(folder.file(QStringLiteral("bill.Vlt")));
    ASSERT_TRUE(workspace.saveProjectAs(*project));
    SilentProgress progress;
    EXPECT_EQ(RunCalculationPass(document, S("空调风管"), prompter, progress),
              CalculationResult::Completed);
    EXPECT_TRUE(project->isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_FALSE(project->isModified());
    // Closing asks nothing, and the prompter has shown no message at all.
    EXPECT_TRUE(workspace.closeProject(*project));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace

// What an estimator hands on: texts that stay texts, numbers with the decimals the project
// shows, the summary's title, project, date, units and total lines, the detail's total, a
// heading row that stays in view and prints on every page; as independent readers
// (python3-xlrd, python3-openpyxl) and the program's own import read the files.
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExportFile.h"
#include "core/excel/GridCaptions.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

// Read-back cells in failure messages as their JSON.
inline void PrintTo(const QJsonArray& array, std::ostream* os)
{
    *os << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The first sheet as Debian's python3-xlrd (.xls) or python3-openpyxl (.xlsx) reads it:
// "cells" [row, column, "text"|"number", value, number format, bold], "freeze" (rows kept in
// view), "titles" (rows printed atop every page, "4:4"). Empty when the module is missing.
const char* const kReader = R"(import sys, json
path = sys.argv[1]
try:
    if path.endswith('.xlsx'):
        import openpyxl
    else:
        import xlrd
except ImportError:
    print('{}')
    sys.exit(0)
cells = []
if path.endswith('.xlsx'):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                kind = 'text' if isinstance(c.value, str) else 'number'
                cells.append([c.row - 1, c.column - 1, kind, c.value, c.number_format, bool(c.font.b)])
    pane = sheet.freeze_panes
    out = {'freeze': int(pane[1:]) - 1 if pane else 0,
           'titles': (sheet.print_title_rows or '').replace('$', '')}
else:
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                xf = book.xf_list[cell.xf_index]
                kind = 'text' if cell.ctype == xlrd.XL_CELL_TEXT else 'number'
                cells.append([r, c, kind, cell.value, book.format_map[xf.format_key].format_str,
                              bool(book.font_list[xf.font_index].bold)])
    titles = ''
    for name in book.name_obj_list:
        if name.name == 'Print_Titles':
            ref = name.result.value[0].coords
            titles = '%d:%d' % (ref[2] + 1, ref[3])
    out = {'freeze': sheet.horz_split_pos if sheet.panes_are_frozen else 0, 'titles': titles}
out['cells'] = cells
json.dump(out, sys.stdout, ensure_ascii=False)
)";

QJsonObject readBack(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The cell at (row, column) of a read-back sheet, or an empty array.
QJsonArray cellAt(const QJsonObject& sheet, int row, int column)
{
    for (const QJsonValue& cell : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray fields = cell.toArray();
        if (fields[0].toInt() == row && fields[1].toInt() == column)
            return fields;
    }
    return {};
}

QJsonArray textCell(const QString& text, const char* format = "General", bool bold = false)
{
    return {QStringLiteral("text"), text, S(format), bold};
}

QJsonArray numberCell(double value, const char* format = "General", bool bold = false)
{
    return {QStringLiteral("number"), value, S(format), bold};
}

// The cell without its place.
QJsonArray content(const QJsonArray& cell)
{
    QJsonArray rest = cell;
    if (rest.size() > 2) {
        rest.removeFirst();
        rest.removeFirst();
    }
    return rest;
}

class ExportSheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
        project->setParam(QStringLiteral("prngcname"), S("综合楼空调"));
    }

    // A sheet read back, or a skipped test when the reader's module is missing.
    QJsonObject exported(Table& table, const QList<int>& columns, const QString& name,
                         const ExportOptions& options)
    {
        const QString path = folder.file(name);
        EXPECT_EQ(writeExportFile(table, columns, path, options), QString());
        return readBack(path);
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    const QDate date{2026, 12, 14};
};

const char* const kBooks[] = {"out.xlsx", "out.xls"};

// Texts that read as numbers, non-finite ones, leading zeros, blanks and full-width digits
// leave as the same texts and come back by the import unchanged.
TEST_F(ExportSheets, TextsStayTexts)
{
    const std::vector<const char*> texts = {"inf", "nan",  "0010",    " 12 ", "1e5",
                                            "250", "１２", "160*120", "-0",   "1,5"};
    Table& detail = project->detail();
    for (const char* text : texts)
        detail.appendRecord({QVariant(), S(text), S(text), S(text), S(text), S("2"), QVariant(),
                             QVariant(), QVariant(), S(text), S(text), S(text), S(text)});
    QList<int> columns;
    for (const char* field : {"Isjs", "Deh", "Mc", "Gg", "Dw", "Wz", "Xt", "Bz"})
        columns.append(detail.fieldIndex(S(field)));
    for (const char* book : kBooks) {
        for (const bool plain : {true, false}) {
            SCOPED_TRACE(std::string(book) + (plain ? " plain" : " form"));
            const ExportOptions options = exportOptionsOf(*project, detail, plain, date);
            const QJsonObject sheet = exported(detail, columns, S(book), options);
            if (sheet.isEmpty())
                GTEST_SKIP() << "python3-xlrd or python3-openpyxl is missing";
            const int first = plain ? 1 : 4;
            WorkbookFileReader reader;
            ASSERT_TRUE(reader.open(folder.file(S(book))));
            for (int r = 0; r < int(texts.size()); ++r) {
                for (int c = 0; c < columns.size(); ++c) {
                    const QJsonArray cell = cellAt(sheet, first + r, c);
                    EXPECT_EQ(cell.at(2).toString(), S("text")) << texts[size_t(r)] << " " << c;
                    EXPECT_EQ(cell.at(3).toString(), S(texts[size_t(r)])) << c;
                    EXPECT_EQ(reader.workbook().plainText(0, first + r, c), S(texts[size_t(r)]));
                }
            }
        }
    }
}

// Areas and weights with two decimals, volumes with four, as numbers whatever the format.
TEST_F(ExportSheets, NumbersCarryTheirDecimals)
{
    Table& detail = project->detail();
    detail.appendRecord({QVariant(), QVariant(), QVariant(), S("风管"), S("630*400"), S("2*3")});
    const int area = detail.fieldIndex(S("Jssl2")), volume = detail.fieldIndex(S("Jssl3"));
    detail.first();
    detail.edit();
    detail.setValue(area, 1546.6);
    detail.setValue(volume, 0.0123);
    detail.post();
    const QList<int> columns = {detail.fieldIndex(S("Mc")), detail.fieldIndex(S("sl")), area,
                                volume};
    for (const char* book : kBooks) {
        SCOPED_TRACE(book);
        const QJsonObject sheet =
            exported(detail, columns, S(book), exportOptionsOf(*project, detail, true, date));
        if (sheet.isEmpty())
            GTEST_SKIP() << "python3-xlrd or python3-openpyxl is missing";
        EXPECT_EQ(content(cellAt(sheet, 1, 1)), numberCell(6));
        EXPECT_EQ(content(cellAt(sheet, 1, 2)), numberCell(1546.6, "0.00"));
        EXPECT_EQ(content(cellAt(sheet, 1, 3)), numberCell(0.0123, "0.0000"));
    }
}

// The summary as the printed report shows it: title, project and date above the headings,
// a unit on every line in the screen's symbols, total lines bold, the heading row in view.
TEST_F(ExportSheets, SummaryCarriesTitleProjectDateUnitsAndTotals)
{
    Table& summary = project->summary();
    struct Line
    {
        const char* name;
        const char* spec;
        double quantity;
        const char* unit;
        int px;
    };
    const Line lines[] = {{"送风管", "δ0.5", 12.5, "", 1},
                          {"消声弯头", "", 4, "个", 1},
                          {"风管类总面积(㎡)", "", 1234.5, "", 11000},
                          {"风管类总保温体积(立米)", "", 3.25, "立米", 13000},
                          {"风管类总重量(㎏)", "", 1546.6, "㎏", 14000},
                          {" 送风管 重量(㎏)", "", 1546.6, "㎏", 15001}};
    for (const Line& line : lines)
        summary.appendRecord({QVariant(), QVariant(), QVariant(), S(line.name), S(line.spec),
                              line.quantity, S(line.unit), 0.0, line.px, 0.0});
    const ExportColumns columns = exportColumns(summary);
    ExportOptions options = exportOptionsOf(*project, summary, false, date);
    options.headings = columns.headings;
    for (const char* book : kBooks) {
        SCOPED_TRACE(book);
        const QJsonObject sheet = exported(summary, columns.fields, S(book), options);
        if (sheet.isEmpty())
            GTEST_SKIP() << "python3-xlrd or python3-openpyxl is missing";
        EXPECT_EQ(content(cellAt(sheet, 0, 0)), textCell(S("工程量汇总表"), "General", true));
        EXPECT_EQ(cellAt(sheet, 1, 0).at(3).toString(), S("工程名称: 综合楼空调"));
        EXPECT_EQ(cellAt(sheet, 2, 0).at(3).toString(), S("日期: 2026年12月14日"));
        const QStringList headings = {S("序号"), S("名称"), S("规格"), S("数量"), S("计量单位")};
        for (int c = 0; c < headings.size(); ++c)
            EXPECT_EQ(content(cellAt(sheet, 3, c)), textCell(headings[c], "General", true));
        const std::vector<QJsonArray> expected[] = {
            {textCell(S("送风管")), numberCell(12.5, "0.00"), textCell(S("㎡"))},
            {textCell(S("消声弯头")), numberCell(4, "0.00"), textCell(S("个"))},
            {textCell(S("风管类总面积(㎡)"), "General", true), numberCell(1234.5, "0.00", true),
             textCell(S("㎡"), "General", true)},
            {textCell(S("风管类总保温体积(立米)"), "General", true),
             numberCell(3.25, "0.0000", true), textCell(S("立米"), "General", true)},
            {textCell(S("风管类总重量(kg)"), "General", true), numberCell(1546.6, "0.00", true),
             textCell(S("kg"), "General", true)},
            {textCell(S(" 送风管 重量(kg)")), numberCell(1546.6, "0.00"), textCell(S("kg"))},
        };
        for (int r = 0; r < int(std::size(expected)); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(content(cellAt(sheet, 4 + r, 1)), expected[r][0]);
            EXPECT_EQ(content(cellAt(sheet, 4 + r, 3)), expected[r][1]);
            EXPECT_EQ(content(cellAt(sheet, 4 + r, 4)), expected[r][2]);
        }
        EXPECT_EQ(sheet[S("freeze")].toInt(), 4);
        EXPECT_EQ(sheet[S("titles")].toString(), S("4:4"));
    }
}

// The detail's quantity columns add up in a 合计 line below the rows.
TEST_F(ExportSheets, DetailEndsWithTheTotalOfItsQuantities)
{
    Table& detail = project->detail();
    const int area = detail.fieldIndex(S("Jssl2"));
    for (const auto& [expression, figure] : {std::pair{"2*3", 1.1}, std::pair{"1.5", 2.25}}) {
        detail.appendRecord(
            {QVariant(), QVariant(), QVariant(), S("风管"), S("630*400"), S(expression)});
        detail.last();
        detail.edit();
        detail.setValue(area, figure);
        detail.post();
    }
    const QList<int> columns = {detail.fieldIndex(S("xh")), detail.fieldIndex(S("Mc")),
                                detail.fieldIndex(S("sl")), area};
    for (const char* book : kBooks) {
        SCOPED_TRACE(book);
        const QJsonObject sheet =
            exported(detail, columns, S(book), exportOptionsOf(*project, detail, false, date));
        if (sheet.isEmpty())
            GTEST_SKIP() << "python3-xlrd or python3-openpyxl is missing";
        EXPECT_EQ(cellAt(sheet, 0, 0).at(3).toString(), S("工程量明细表"));
        EXPECT_EQ(content(cellAt(sheet, 6, 0)), textCell(S("合计"), "General", true));
        EXPECT_EQ(content(cellAt(sheet, 6, 1)), QJsonArray());
        EXPECT_EQ(content(cellAt(sheet, 6, 2)), numberCell(7.5, "General", true));
        EXPECT_EQ(content(cellAt(sheet, 6, 3)), numberCell(3.35, "0.00", true));
        EXPECT_EQ(sheet[S("freeze")].toInt(), 4);
    }
}

// A table longer than an .xls sheet holds is refused before anything is written; the same
// table goes into an .xlsx whole.
TEST_F(ExportSheets, XlsRefusesMoreRowsThanASheetHolds)
{
    Database& db = project->database();
    db.exec(S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
              "INSERT INTO tpgcl (Mc, Gg, Slmx) SELECT '风管', '630*400', '1' FROM n"));
    Table& detail = project->detail();
    detail.refresh();
    const QList<int> columns = {detail.fieldIndex(S("Mc"))};
    const QString xls = folder.file(S("big.xls"));
    // 65,535 rows below the headings fit the plain table.
    EXPECT_EQ(writeExportFile(detail, columns, xls, exportOptionsOf(*project, detail, true)),
              QString());
    WorkbookFileReader reader(1);
    ASSERT_TRUE(reader.open(xls));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 65535);
    QFile::remove(xls);
    const QString refused =
        S("表格的行数超过 Excel 97-2003 格式的上限 65535 行，请导出为 .xlsx 格式");
    // With the title lines above them, or with one row more, they do not.
    EXPECT_EQ(writeExportFile(detail, columns, xls, exportOptionsOf(*project, detail, false)),
              refused);
    detail.appendRecord({QVariant(), QVariant(), QVariant(), S("风管"), S("630*400"), S("1")});
    EXPECT_EQ(writeExportFile(detail, columns, xls, exportOptionsOf(*project, detail, true)),
              refused);
    EXPECT_FALSE(QFile::exists(xls));
    const QString xlsx = folder.file(S("big.xlsx"));
    EXPECT_EQ(writeExportFile(detail, columns, xlsx, exportOptionsOf(*project, detail, false)),
              QString());
    EXPECT_EQ(xlsxPathFor(xls), xlsx);
}

} // namespace

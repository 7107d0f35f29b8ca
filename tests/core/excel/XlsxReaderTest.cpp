/*
 * Checks XlsxReader against fixture workbooks. It covers how each kind of cell reads, number
 * formats, the last used row, column cut-offs, damaged and truncated files, and hostile files that
 * must trip a named limit. The helper read opens a fixture and expects no error text.
 * expectRefused checks that a refusal reports OverLimit, the limit that was exceeded, the combined
 * message, and an empty workbook. A reader reused after a failure must hold no sheets, and a later
 * success must clear the error text. The last test shows that WorkbookFileReader picks a reader by
 * content, not by file extension.
 */
#include "core/excel/XlsxReader.h"
#include "ExcelFixtures.h"
#include "core/excel/WorkbookFileReader.h"
#include "support/HostileWorkbooks.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using Problem = XlsxReader::Problem;

// The one message every failed open reports; an over-limit refusal adds a newline and a sentence
// naming the limit.
const QString OpenFailed =
    QStringLiteral("打开EXCEL文件错误，请去除文件的任何保护，重新另存后再试!");

// Keeps columns 0..columns-1 only. Failures here are EXPECTs, not ASSERTs, so a failed open still
// returns the reader's workbook and the caller's own checks show what went wrong.
Workbook read(const QString& fixture, int columns = WorkbookSheet::MaxColumns)
{
    XlsxReader reader(columns);
    EXPECT_TRUE(reader.open(ExcelFixtures::path(fixture))) << fixture.toStdString();
    EXPECT_EQ(reader.errorText(), QString());
    return reader.workbook();
}

// One expected cell: a zero-based row and column on the first sheet, its kind, whether a formula
// produced it, and its plain text as UTF-8.
struct CellCase
{
    int row;
    int column;
    CellKind kind;
    bool isFormula;
    const char* plain;
};

TEST(XlsxReader, ReadsEveryKindOfCellOfAHandmadeWorkbook)
{
    const Workbook book = read(QStringLiteral("handmade.xlsx"));
    // The chart sheet between the two worksheets holds no cells; the hidden sheet counts.
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("数据"), QStringLiteral("稀疏")}));
    // Rows 3 and 70000 lie where the sheet holds nothing, so both must read as empty cells rather
    // than fail.
    static const CellCase cases[] = {
        {0, 0, CellKind::Text, false, "名称"},      // shared string
        {0, 1, CellKind::Text, false, "Rich文本 "}, // rich text runs, blank kept
        {0, 2, CellKind::Text, false, "東京"},      // without its phonetic guide
        {0, 3, CellKind::Text, false, "内联文字"},  // inline string in runs
        {0, 4, CellKind::Text, true, "结果"},       // cached text result
        {0, 5, CellKind::Boolean, true, "TRUE"},    // cached boolean
        {0, 6, CellKind::Error, true, "#DIV/0!"},   // cached error
        {0, 7, CellKind::Number, true, "0.333333333333333"},
        {0, 8, CellKind::Empty, true, ""},    // a formula without a result
        {0, 9, CellKind::Empty, true, ""},    // an empty text result
        {0, 10, CellKind::Text, false, ""},   // an empty shared string
        {1, 0, CellKind::Number, false, "1"}, // cells without a reference follow on
        {1, 1, CellKind::Boolean, false, "FALSE"},
        {1, 2, CellKind::Error, false, "#N/A"},
        {1, 3, CellKind::Number, false, "-0.0025"},
        {2, 0, CellKind::Text, false, "第三行"}, // a row without its number
        {2, 1, CellKind::Empty, false, ""},
        {2, 2, CellKind::Number, false, "3"},
        {2, 3, CellKind::Number, false, "4"},
        {4, 0, CellKind::Number, false, "0.25"},
        {4, 3, CellKind::Number, false, "45000.75"}, // a date written as ISO text
        {4, 4, CellKind::Number, false, "1E20"},
        {4, 5, CellKind::Number, false, "1.23456789012346E17"},
        {6, 0, CellKind::Number, false, "8"}, // the later of two cells at one place
        {8, 0, CellKind::Empty, false, ""},   // a blank cell with a format
        {3, 0, CellKind::Empty, false, ""},
        {70000, 0, CellKind::Empty, false, ""},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const WorkbookCell cell = book.cell(0, c.row, c.column);
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.isFormula, c.isFormula);
        // Plain text is checked as well as kind, so a boolean must render as "TRUE" and a large
        // number in the E notation listed.
        EXPECT_EQ(book.plainText(0, c.row, c.column), QString::fromUtf8(c.plain));
    }
    // Styles: built-in percent and date formats and a format of the workbook's own.
    EXPECT_EQ(book.formattedText(0, 4, 0), QStringLiteral("25%"));
    EXPECT_EQ(book.formattedText(0, 4, 1), QStringLiteral("2023/3/15"));
    EXPECT_EQ(book.formattedText(0, 4, 2), QStringLiteral("12.3米"));
    EXPECT_FALSE(book.usesDates1904());

    // The sheet ends with its last cell holding something, whatever its dimension declares
    // (A1:L12) and however far its blank cells with formats reach.
    EXPECT_EQ(book.lastUsedRow(0), 6);
    // noResult separates a formula with no cached value from one whose cached result is an empty
    // text; both read as CellKind::Empty.
    EXPECT_TRUE(book.cell(0, 0, 8).noResult);
    EXPECT_FALSE(book.cell(0, 0, 9).noResult); // computed: an empty text
    EXPECT_FALSE(book.cell(0, 0, 7).noResult);
    // The second sheet's last used row is index 65535, the 65536th row, where columns 10 and 11
    // hold its last values.
    EXPECT_EQ(book.lastUsedRow(1), 65535);
    EXPECT_EQ(book.plainText(1, 65535, 10), QStringLiteral("最后"));
    EXPECT_EQ(book.plainText(1, 65535, 11), QStringLiteral("12"));
}

TEST(XlsxReader, KeepsOnlyTheColumnsAskedFor)
{
    // With 11 columns, only indices 0..10 are kept. Column 10 survives and column 11 reads empty.
    // The last row still counts as used because its column 10 is kept.
    const Workbook book = read(QStringLiteral("handmade.xlsx"), 11);
    EXPECT_EQ(book.plainText(1, 65535, 10), QStringLiteral("最后"));
    EXPECT_EQ(book.cell(1, 65535, 11).kind, CellKind::Empty);
    EXPECT_EQ(book.lastUsedRow(1), 65535);
}

TEST(XlsxReader, UnescapesCharactersXmlCannotHold)
{
    const Workbook book = read(QStringLiteral("xlsx_escapes.xlsx"));
    // The fixture stores a carriage return and a tab in escaped form; they must come back as the
    // real characters.
    EXPECT_EQ(book.plainText(0, 0, 0), QStringLiteral("行\r尾\t"));
}

TEST(XlsxReader, AgreesWithOpenpyxl)
{
    QStringList fixtures = {QStringLiteral("handmade.xlsx"), QStringLiteral("openpyxl_kinds.xlsx")};
    if (QFileInfo::exists(ExcelFixtures::path(QStringLiteral("libreoffice.xlsx"))))
        fixtures << QStringLiteral("libreoffice.xlsx");
    else // left out, not failed: scripts/setup.sh does not install LibreOffice
        std::cout << "LibreOffice (soffice) is not installed: its workbook is not compared\n";
    for (const QString& fixture : fixtures) {
        SCOPED_TRACE(fixture.toStdString());
        // openpyxl's reading is the reference. Both sides become per-sheet JSON of a name and its
        // cells, compared sheet by sheet.
        const QJsonArray expected = ExcelFixtures::readWithOpenpyxl(ExcelFixtures::path(fixture));
        ASSERT_FALSE(expected.isEmpty());
        const QJsonArray actual = ExcelFixtures::cellsOf(read(fixture));
        // ASSERT so that a different sheet count stops here, before expected is indexed past its
        // end.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype s = 0; s < actual.size(); ++s) {
            EXPECT_EQ(actual[s][QStringLiteral("name")], expected[s][QStringLiteral("name")]);
            EXPECT_EQ(ExcelFixtures::cellTexts(actual[s][QStringLiteral("cells")].toArray()),
                      ExcelFixtures::cellTexts(expected[s][QStringLiteral("cells")].toArray()));
        }
    }
}

TEST(XlsxReader, ReadsTheCachedResultsLibreOfficeStores)
{
    const QString fixture = QStringLiteral("libreoffice.xlsx");
    if (!QFileInfo::exists(ExcelFixtures::path(fixture)))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const Workbook book = read(fixture);
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("清单"), QStringLiteral("空表")}));
    // Rows 40..43 cover formulas with number, text and error results, a literal boolean, and a
    // text in column 10.
    static const CellCase cases[] = {
        {40, 0, CellKind::Number, true, "3"},      {40, 1, CellKind::Number, true, "0.3"},
        {40, 2, CellKind::Text, true, "风管"},     {40, 3, CellKind::Error, true, "#DIV/0!"},
        {42, 0, CellKind::Boolean, false, "TRUE"}, {43, 10, CellKind::Text, false, "第十一列"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(book.cell(0, c.row, c.column).kind, c.kind);
        EXPECT_EQ(book.plainText(0, c.row, c.column), QString::fromUtf8(c.plain));
    }
    // The format comes from the file, so this date prints with dashes where the handmade
    // workbook's prints with slashes.
    EXPECT_EQ(book.formattedText(0, 41, 0), QStringLiteral("2023-03-15"));
    EXPECT_EQ(book.lastUsedRow(0), 43);
}

TEST(XlsxReader, ReadsASheetOf65536Rows)
{
    const Workbook book = read(QStringLiteral("openpyxl_big.xlsx"), 11);
    ASSERT_EQ(book.lastUsedRow(0), 65535);
    // ASSERT stops at the first wrong row rather than piling up failures over 65536 rows with
    // three checks each.
    for (int r = 0; r < 65536; ++r) {
        // fixtures/excel/workbooks.py big_row
        ASSERT_EQ(book.plainText(0, r, 0), QStringLiteral("风管%1").arg(r));
        // Worked example for row 10: column 1 expects "1003*630" (1000 + 10 % 7), and column 2
        // expects 10.5 (10 % 50 + 0.5).
        ASSERT_EQ(book.plainText(0, r, 1), QStringLiteral("%1*630").arg(1000 + r % 7));
        ASSERT_EQ(book.cell(0, r, 2).number, (r % 50) + 0.5);
    }
}

TEST(XlsxReader, RefusesDamagedWorkbooks)
{
    struct Case
    {
        const char* fixture;
        Problem problem;
    };
    // Every damaged file reports Damaged, except a zip with no workbook part, which reports
    // NotWorkbook; all give the same error text.
    static const Case cases[] = {
        {"xlsx_missing_sheet.xlsx", Problem::Damaged},
        {"xlsx_bad_sheet_xml.xlsx", Problem::Damaged},
        {"xlsx_bad_strings_xml.xlsx", Problem::Damaged},
        {"xlsx_bad_workbook_xml.xlsx", Problem::Damaged},
        {"xlsx_bad_string_index.xlsx", Problem::Damaged},
        {"xlsx_bad_number.xlsx", Problem::Damaged},
        {"xlsx_bad_reference.xlsx", Problem::Damaged},
        {"xlsx_unknown_sheet_id.xlsx", Problem::Damaged},
        {"xlsx_no_sheets.xlsx", Problem::Damaged},
        {"xlsx_bad_crc.xlsx", Problem::Damaged},
        {"xlsx_no_workbook.xlsx", Problem::NotWorkbook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A fresh reader for each case, so nothing from the case before can satisfy the checks.
        XlsxReader reader;
        EXPECT_FALSE(reader.open(ExcelFixtures::path(QString::fromLatin1(c.fixture))));
        EXPECT_EQ(reader.problem(), c.problem);
        EXPECT_EQ(reader.errorText(), OpenFailed);
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
}

TEST(XlsxReader, RefusesEveryTruncationOfAWorkbook)
{
    for (const char* name : {"handmade.xlsx", "openpyxl_kinds.xlsx"}) {
        const QByteArray file = ExcelFixtures::bytes(QString::fromLatin1(name));
        // The step grows with the length, as 1 + length / 64: cuts are dense near the start and
        // about 1.6% apart later. For example, a cut at 640 is followed by one at 651.
        for (qsizetype length = 0; length < file.size(); length += 1 + length / 64) {
            XlsxReader reader;
            ASSERT_FALSE(reader.openData(file.left(length))) << name << " cut to " << length;
            ASSERT_EQ(reader.errorText(), OpenFailed);
        }
        XlsxReader reader;
        // The whole file opens, so the failures above come from the cuts alone.
        EXPECT_TRUE(reader.openData(file)) << name;
    }
}

// One reader goes through a success, a damaged file, a folder and another success.
TEST(XlsxReader, FailureReplacesAWorkbookReadBefore)
{
    XlsxReader reader;
    ASSERT_TRUE(reader.open(ExcelFixtures::path(QStringLiteral("handmade.xlsx"))));
    EXPECT_FALSE(reader.open(ExcelFixtures::path(QStringLiteral("xlsx_bad_sheet_xml.xlsx"))));
    // The damaged file drops the workbook read before instead of leaving it in place.
    EXPECT_EQ(reader.workbook().sheetCount(), 0);
    EXPECT_FALSE(reader.open(QDir::tempPath())); // a folder
    // A folder is reported as Unreadable, not Damaged.
    EXPECT_EQ(reader.problem(), Problem::Unreadable);
    EXPECT_TRUE(reader.open(ExcelFixtures::path(QStringLiteral("openpyxl_kinds.xlsx"))));
    // The later success clears the error text of the failures before it.
    EXPECT_EQ(reader.errorText(), QString());
}

using Limit = XlsxReader::Limit;

// The reader is passed in so that one reader can be checked through several refusals in turn.
void expectRefused(XlsxReader& reader, const QByteArray& file, Limit limit, const QString& named)
{
    EXPECT_FALSE(reader.openData(file));
    EXPECT_EQ(reader.problem(), Problem::OverLimit);
    EXPECT_EQ(reader.exceededLimit(), limit);
    EXPECT_EQ(reader.errorText(), OpenFailed + QLatin1Char('\n') + named);
    EXPECT_EQ(reader.workbook().sheetCount(), 0);
}

// The sentences added to OpenFailed for the text-length and unpacked-size limits.
const QString TooLong = QStringLiteral("EXCEL文件中有超过32767个字符的文字!");
const QString TooLarge =
    QStringLiteral("EXCEL文件解压后的内容超过限度(文件大小的100倍，最多2048MB)!");

// Files of a few kilobytes that used to overflow the stack, or cost minutes and gigabytes.
TEST(XlsxReader, RefusesHostileWorkbooksNamingTheLimit)
{
    struct Case
    {
        const char* shape;
        QByteArray (*file)();
        Limit limit;
        QString named;
    };
    const Case cases[] = {
        {"nested elements in a value", HostileWorkbooks::nestedValue, Limit::Depth,
         QStringLiteral("EXCEL文件中的XML元素嵌套超过64层!")},
        {"unclosed elements", HostileWorkbooks::unclosedTags, Limit::Depth,
         QStringLiteral("EXCEL文件中的XML元素嵌套超过64层!")},
        {"a gigabyte of whitespace", HostileWorkbooks::gigabyteOfWhitespace, Limit::TextLength,
         TooLong},
        {"a huge shared string", HostileWorkbooks::hugeSharedString, Limit::TextLength, TooLong},
        {"a huge string in runs", HostileWorkbooks::hugeRichSharedString, Limit::TextLength,
         TooLong},
        {"a million shared strings", HostileWorkbooks::millionSharedStrings, Limit::UnpackedSize,
         TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const QByteArray file = c.file();
        // Each file stays under 2 MiB (2 << 20 bytes), so the limits trip on what it unpacks or
        // nests, not on its own size.
        EXPECT_LT(file.size(), 2 << 20);
        XlsxReader reader;
        expectRefused(reader, file, c.limit, c.named);
    }
}

TEST(XlsxReader, RefusesAPartDeclaredLargerThanTheBudgetBeforeUnpackingIt)
{
    using namespace HostileWorkbooks;
    XlsxReader reader;
    // The sheet body is 1 MiB of blanks, 1024 times over. The refusal must come from the size the
    // part declares, before any of it is unpacked.
    expectRefused(reader, workbook(sheet({}, QByteArray(1 << 20, ' '), 1024)), Limit::UnpackedSize,
                  TooLarge);
}

TEST(XlsxReader, ReadsUpToEachLimitAndRefusesOnePast)
{
    using namespace HostileWorkbooks;
    const QByteArray cell = "<c t=\"inlineStr\"><is><t>x</t></is></c>";
    // cells(n) gives one row of n inline-string cells without references, so they fill columns
    // 0..n-1.
    const auto cells = [&](int count) {
        return workbook(sheet("<row r=\"1\">", cell, count, "</row>"));
    };
    // text(n) gives one shared string of two runs: n-1 letters, then one more. Its joined length
    // is n, so text(32767) is the longest string accepted.
    const auto text = [](int length) {
        return workbook(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                        sharedStrings("<si><r><t>", QByteArray(length - 1, 'a'), 1,
                                      "</t></r><r><t>b</t></r></si>"));
    };
    // strings(n) gives n one-letter shared strings; only the first is used, by A1.
    const auto strings = [](int count) {
        return workbook(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                        sharedStrings({}, "<si><t>s</t></si>", count, {}));
    };
    // For example, nested(64) puts 59 <a> elements inside the value, so its deepest point is
    // exactly 64 levels.
    const auto nested = [](int depth) {
        // worksheet, sheetData, row, c and v hold the rest
        return workbook(sheet("<row r=\"1\"><c r=\"A1\"><v>", "<a>", depth - 5,
                              QByteArray("</a>").repeated(depth - 5) + "7</v></c></row>"));
    };
    // The limits are lowered so that tiny files can reach them; this reader also keeps 11 columns.
    XlsxReader::Limits limits;
    limits.cellsPerSheet = 10;
    limits.sharedStrings = 20;
    XlsxReader small(11, limits);
    EXPECT_TRUE(small.openData(cells(10)));
    EXPECT_EQ(small.workbook().plainText(0, 0, 9), QStringLiteral("x"));
    // cells(11) is one past cellsPerSheet = 10, and the sentence names the configured 10.
    expectRefused(small, cells(11), Limit::Cells,
                  QStringLiteral("EXCEL文件的一张工作表中单元格超过10个!"));
    // Blank cells with a format hold nothing and count for nothing.
    EXPECT_TRUE(
        small.openData(workbook(sheet("<row r=\"1\">", "<c s=\"1\"/>", 5000,
                                      "</row><row r=\"2\">" + cell.repeated(10) + "</row>"))));
    // 5000 formatted blanks on the first row plus 10 cells on the second stay within the 10-cell
    // limit; the last used row is index 1.
    EXPECT_EQ(small.workbook().lastUsedRow(0), 1);
    EXPECT_TRUE(small.openData(strings(20)));
    expectRefused(small, strings(21), Limit::SharedStrings,
                  QStringLiteral("EXCEL文件中的共享字符串超过20个!"));

    // Default limits: texts up to 32767 characters and nesting up to 64 levels, each refused one
    // past. The same reader keeps reading after each refusal.
    XlsxReader reader;
    ASSERT_TRUE(reader.openData(text(32767)));
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0).size(), 32767);
    expectRefused(reader, text(32768), Limit::TextLength, TooLong);
    ASSERT_TRUE(reader.openData(nested(64)));
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0), QStringLiteral("7"));
    expectRefused(reader, nested(65), Limit::Depth,
                  QStringLiteral("EXCEL文件中的XML元素嵌套超过64层!"));
}

// Rows without a number follow the one before, also after the last row a sheet can have.
TEST(XlsxReader, CountsRowsOnPastTheLastRowWithoutOverflow)
{
    using namespace HostileWorkbooks;
    XlsxReader reader;
    // Row 2 is followed by a row numbered 2147483647, the largest int, and then three rows without
    // a number that would count on past it. The file still opens, and the last used row stays at
    // index 1.
    ASSERT_TRUE(reader.openData(workbook(
        sheet("<row r=\"2\"><c><v>1</v></c></row><row r=\"2147483647\"><c><v>2</v></c></row>",
              "<row><c><v>3</v></c></row>", 3))));
    EXPECT_EQ(reader.workbook().plainText(0, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 1);
}

// The import reads both kinds of workbook and tells them apart by their content.
TEST(WorkbookFileReader, TellsTheKindsApartByTheirContent)
{
    // Each fixture is copied under the other kind's extension, so only its content can choose the
    // reader.
    QTemporaryDir folder;
    const QString xlsxNamedXls = folder.filePath(QStringLiteral("账单.xls"));
    const QString xlsNamedXlsx = folder.filePath(QStringLiteral("账单.xlsx"));
    ASSERT_TRUE(
        QFile::copy(ExcelFixtures::path(QStringLiteral("openpyxl_kinds.xlsx")), xlsxNamedXls));
    ASSERT_TRUE(QFile::copy(ExcelFixtures::path(QStringLiteral("xlwt_kinds.xls")), xlsNamedXlsx));
    WorkbookFileReader reader(11);
    ASSERT_TRUE(reader.open(xlsxNamedXls));
    EXPECT_EQ(reader.workbook().plainText(0, 1, 0), QStringLiteral("空调风管"));
    // Sheet 2, row 9 is read as well, showing that the later sheets of the xlsx come through this
    // path too.
    EXPECT_EQ(reader.workbook().plainText(2, 9, 0), QStringLiteral("底部"));
    ASSERT_TRUE(reader.open(xlsNamedXlsx));
    EXPECT_EQ(reader.workbook().plainText(0, 1, 0), QStringLiteral("空调风管"));

    // A missing file, a folder, a damaged xlsx and a truncated xls each fail with the same message
    // and leave no sheets.
    for (const QString& bad : {folder.filePath(QStringLiteral("none.xlsx")), folder.path(),
                               ExcelFixtures::path(QStringLiteral("xlsx_missing_sheet.xlsx")),
                               ExcelFixtures::path(QStringLiteral("truncated_sheet.xls"))}) {
        EXPECT_FALSE(reader.open(bad)) << bad.toStdString();
        EXPECT_EQ(reader.errorText(), OpenFailed);
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
}

} // namespace

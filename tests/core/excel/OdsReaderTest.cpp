/*
 * Tests OdsReader on a workbook written by another program and on small ODS archives built in
 * memory. The ods helper wraps the given rows in a content.xml holding one table and zips it with
 * a mimetype part, which lets each test shape exactly the XML it needs. The tests cover the cell
 * kinds and text read back, how repeated rows and cells are laid out, the per-sheet cell limit,
 * files that would be costly to expand, and truncated or malformed input. Every refusal is
 * expected to leave the workbook with no sheets and to report OpenFailed, plus a second line
 * naming the limit when a limit was passed.
 */
#include "core/excel/OdsReader.h"
#include "ExcelFixtures.h"
#include "core/excel/WorkbookFileReader.h"
#include "support/HostileWorkbooks.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Problem = OdsReader::Problem;

// fixtures/ods/bill.ods, written once by fixtures/ods/make_bill_ods.py with python3-odf.
QByteArray billOds()
{
    // ctest sets the variable to the fixtures folder; otherwise the path is found from this source
    // file's location.
    QString folder = qEnvironmentVariable("VELTRANO_FIXTURES");
    if (folder.isEmpty()) // run by hand rather than by ctest
        folder =
            QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fixtures");
    QFile file(folder + QStringLiteral("/ods/bill.ods"));
    // A missing fixture fails the test here, but the function still returns the empty bytes it
    // read, so the calling test goes on and fails on them too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// An OpenDocument spreadsheet whose content.xml holds one table of the given rows.
QByteArray ods(const QByteArray& head, const QByteArray& body = {}, qint64 times = 0,
               const QByteArray& tail = {})
{
    using HostileWorkbooks::Part;
    // The mimetype part comes first in the archive, ahead of content.xml.
    Part mimetype;
    mimetype.name = "mimetype";
    mimetype.head = "application/vnd.oasis.opendocument.spreadsheet";
    // head opens the document and the one table named S; body and times are handed on to the Part
    // unchanged, which lets the hostile cases pair a short body with a large count, such as 100000
    // span openings.
    Part content;
    content.name = "content.xml";
    content.head = "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
                   "xmlns:text=\"x\"><office:body><office:spreadsheet>"
                   "<table:table table:name=\"S\">" +
                   head;
    content.body = body;
    content.times = times;
    // tail closes any elements the rows left open, then the table, spreadsheet, body and document.
    content.tail =
        tail + "</table:table></office:spreadsheet></office:body></office:document-content>";
    return HostileWorkbooks::zip({mimetype, content});
}

// Builds one string cell; the text is inserted raw, without XML escaping.
QByteArray textCell(const char* text)
{
    return QByteArray("<table:table-cell office:value-type=\"string\"><text:p>") + text +
           "</text:p></table:table-cell>";
}

// The first line of every error text; refusals for damage stop here, and refusals over a limit add
// a newline and the limit.
const QString OpenFailed =
    QStringLiteral("打开表格文件错误，请去除文件的任何保护，重新另存后再试!");

struct CellCase
{
    int sheet, row, column;
    CellKind kind;
    const char* plain;
};

TEST(OdsReader, ReadsTheCellsOfAWorkbookPython3OdfWrote)
{
    OdsReader reader;
    ASSERT_TRUE(reader.openData(billOds())) << reader.errorText().toStdString();
    const Workbook& book = reader.workbook();
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("清单"), QStringLiteral("类型")}));
    // Rows and columns count from zero; plain is the unformatted text, while formattedText below
    // applies the cell's number format.
    static const CellCase cases[] = {
        {0, 0, 0, CellKind::Text, "某工程风管清单"},
        {0, 1, 4, CellKind::Text, "所在位置"},
        {0, 2, 2, CellKind::Number, "12.5"},
        {0, 3, 2, CellKind::Number, "6"}, // a formula's stored result
        {0, 4, 2, CellKind::Text, "(5+6)*8"},
        {0, 5, 2, CellKind::Empty, ""}, // a formula never computed
        {0, 6, 0, CellKind::Text, "三通"},
        {0, 8, 2, CellKind::Number, "2"}, // the third of a repeated row
        {0, 9, 1, CellKind::Text, "300"},
        {0, 9, 2, CellKind::Text, "300"}, // a repeated cell
        {0, 9, 5, CellKind::Empty, ""},
        {0, 9, 6, CellKind::Text, "末列"},
        {1, 0, 0, CellKind::Number, "45000"}, // 2023-03-15
        {1, 0, 1, CellKind::Number, "0.25"},
        {1, 0, 2, CellKind::Boolean, "TRUE"},
        {1, 0, 3, CellKind::Text, "甲   乙"},
        {1, 0, 4, CellKind::Text, "第一行\n第二行"},
        {1, 1, 1, CellKind::Empty, ""}, // covered by a merge
        {1, 1, 2, CellKind::Number, "-0.0025"},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << ": " << c.row << ", " << c.column);
        EXPECT_EQ(book.cell(c.sheet, c.row, c.column).kind, c.kind);
        EXPECT_EQ(book.plainText(c.sheet, c.row, c.column), QString::fromUtf8(c.plain));
    }
    // A computed formula keeps its stored result, while the uncomputed one at row 5 is marked
    // noResult and reads as Empty.
    EXPECT_TRUE(book.cell(0, 3, 2).isFormula);
    EXPECT_FALSE(book.cell(0, 3, 2).noResult);
    EXPECT_TRUE(book.cell(0, 5, 2).noResult);
    EXPECT_EQ(book.formattedText(1, 0, 0), QStringLiteral("2023/3/15"));
    EXPECT_EQ(book.formattedText(1, 0, 1), QStringLiteral("25%"));
    // The million blank rows written after the last one are no part of the sheet.
    EXPECT_EQ(book.lastUsedRow(0), 9);
    EXPECT_EQ(book.lastUsedRow(1), 1);
}

TEST(OdsReader, TheFileReaderTellsItFromAnXlsxByItsContent)
{
    // The name ends in .xlsx, yet the ODS content is still read, so the choice of reader follows
    // the bytes and not the file extension.
    WorkbookFileReader reader(11);
    ASSERT_TRUE(reader.openData(billOds(), QStringLiteral("账单.xlsx")));
    EXPECT_EQ(reader.workbook().plainText(0, 2, 0), QStringLiteral("空调风管"));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 9);
}

TEST(OdsReader, LaysRepeatsOutUpToTheCellLimitAndRefusesOnePast)
{
    ReadLimits limits;
    // With 12 cells allowed, 3 rows of 4 cells fill the limit exactly, while 13 × 1, 1 × 13 and 4
    // × 4 = 16 each pass it by at least one.
    limits.cellsPerSheet = 12;
    const auto repeated = [](int rows, int columns) {
        return ods("<table:table-row table:number-rows-repeated=\"" + QByteArray::number(rows) +
                   "\"><table:table-cell office:value-type=\"float\" office:value=\"7\" "
                   "table:number-columns-repeated=\"" +
                   QByteArray::number(columns) + "\"/></table:table-row>");
    };
    OdsReader reader(WorkbookSheet::MaxColumns, limits);
    ASSERT_TRUE(reader.openData(repeated(3, 4))) << reader.errorText().toStdString();
    // Three rows end at row 2, and column 4 lies past the four repeated cells, so it is Empty.
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 2);
    EXPECT_EQ(reader.workbook().plainText(0, 2, 3), QStringLiteral("7"));
    EXPECT_EQ(reader.workbook().cell(0, 2, 4).kind, CellKind::Empty);
    // The same reader is reused after a successful open; each refused open must also drop the
    // workbook it held before, leaving zero sheets.
    for (const auto& [rows, columns] : {std::pair{13, 1}, std::pair{1, 13}, std::pair{4, 4}}) {
        EXPECT_FALSE(reader.openData(repeated(rows, columns))) << rows << " x " << columns;
        EXPECT_EQ(reader.problem(), Problem::OverLimit);
        EXPECT_EQ(reader.errorText(),
                  OpenFailed + QStringLiteral("\nODS文件的一张工作表中单元格超过12个!"));
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
}

// Files of a few kilobytes that would cost gigabytes, minutes or the stack.
TEST(OdsReader, RefusesHostileFilesNamingTheLimit)
{
    struct Case
    {
        const char* shape;
        QByteArray file;
        // named is the second line of the expected error text.
        QString named; // empty: refused as damaged
    };
    // Two billion rows each claiming two billion blank cells; used below both after content and
    // before it.
    const QByteArray blankRow = "<table:table-row table:number-rows-repeated=\"2000000000\">"
                                "<table:table-cell table:number-columns-repeated=\"2000000000\"/>"
                                "</table:table-row>";
    // Cell counts and sizes: 1048576 × 16384 cells is far past the default 16777216 per sheet;
    // 100000 nested spans against a depth of 64; a billion-space element against 32767 characters;
    // 1024 copies of 1 MiB expand to a gigabyte from a small archive. Content placed after two
    // billion blank rows lies beyond the sheet and is refused as damage, with no limit named.
    const Case cases[] = {
        {"a cell repeated over a whole sheet",
         ods("<table:table-row table:number-rows-repeated=\"1048576\">"
             "<table:table-cell office:value-type=\"string\" "
             "table:number-columns-repeated=\"16384\"><text:p>x</text:p></table:table-cell>"
             "</table:table-row>"),
         QStringLiteral("ODS文件的一张工作表中单元格超过16777216个!")},
        {"nested spans",
         ods("<table:table-row><table:table-cell><text:p>", "<text:span>", 100000,
             "</text:p></table:table-cell></table:table-row>"),
         QStringLiteral("ODS文件中的XML元素嵌套超过64层!")},
        {"a billion spaces",
         ods("<table:table-row><table:table-cell><text:p>", "<text:s text:c=\"1000000000\"/>", 1,
             "</text:p>"
             "</table:table-cell></table:table-row>"),
         QStringLiteral("ODS文件中有超过32767个字符的文字!")},
        {"a gigabyte of text",
         ods("<table:table-row><table:table-cell><text:p>", QByteArray(1 << 20, 'a'), 1024,
             "</text:p>"
             "</table:table-cell></table:table-row>"),
         QStringLiteral("ODS文件解压后的内容超过限度(文件大小的100倍，最多2048MB)!")},
        {"content past the last row",
         ods(blankRow + "<table:table-row>" + textCell("x") + "</table:table-row>"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // 2 << 20 is 2 MiB, so each hostile file really is small on disk.
        EXPECT_LT(c.file.size(), 2 << 20);
        OdsReader reader;
        EXPECT_FALSE(reader.openData(c.file));
        EXPECT_EQ(reader.errorText(),
                  c.named.isEmpty() ? OpenFailed : OpenFailed + QLatin1Char('\n') + c.named);
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
    // Blank repeats cost nothing, however many they claim.
    OdsReader reader;
    // Blank repeats after the last content are not laid out, so the sheet still ends at row 0.
    ASSERT_TRUE(reader.openData(
        ods("<table:table-row>" + textCell("a") + "</table:table-row>" + blankRow)));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 0);
}

TEST(OdsReader, RefusesDamagedFiles)
{
    const QByteArray good = billOds();
    // The step grows with the length, 1 + length / 16: it cuts at every length up to 16, then at
    // 18, 20 and so on, and by 160 bytes it moves 11 at a time; so the start of the archive is cut
    // finely and the rest is still covered.
    for (qsizetype length = 0; length < good.size(); length += 1 + length / 16) {
        OdsReader reader;
        ASSERT_FALSE(reader.openData(good.left(length))) << "cut to " << length;
        ASSERT_EQ(reader.errorText(), OpenFailed);
    }
    OdsReader reader;
    // A float cell whose value is not a number is reported as damage rather than being read as
    // text.
    EXPECT_FALSE(
        reader.openData(ods("<table:table-row><table:table-cell office:value-type=\"float\" "
                            "office:value=\"abc\"/></table:table-row>")));
    EXPECT_EQ(reader.problem(), Problem::Damaged);
}

} // namespace

/*
 * Tests WorkbookReader against fixture .xls files and hand-built BIFF streams. The read helper
 * opens a fixture and returns its Workbook, and expectCells compares each listed cell's kind,
 * formula flag and plain text. Other tests check formatted text, last used rows, column limits and
 * agreement with an xlrd dump, which cellsAsXlrdSeesThem rebuilds from the reader's own cells.
 * Refusal tests feed damaged, foreign or over-limit data through open, openData or openStream and
 * check problem(), errorText() and that no sheets remain. One reader may be reused: each open
 * replaces whatever an earlier one read.
 */
#include "core/excel/WorkbookReader.h"
#include "ExcelFixtures.h"
#include "support/BiffStreams.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using Problem = WorkbookReader::Problem;

// Every refusal below expects exactly this text from errorText(); only the over-limit case appends
// a second line to it.
const QString OpenFailed =
    QStringLiteral("打开EXCEL文件错误，请去除文件的任何保护，重新另存后再试!");

// One expected cell: its position, kind, whether it came from a formula, and the UTF-8 text
// plainText should give.
struct CellCase
{
    int row;
    int column;
    CellKind kind;
    bool isFormula;
    const char* plain;
};

// N is deduced from the static array, so each test passes its table directly; SCOPED_TRACE tags
// every failing check with the cell's row and column.
template <size_t N> void expectCells(const Workbook& book, int sheet, const CellCase (&cases)[N])
{
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        const WorkbookCell cell = book.cell(sheet, c.row, c.column);
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.isFormula, c.isFormula);
        EXPECT_EQ(book.plainText(sheet, c.row, c.column), QString::fromUtf8(c.plain));
    }
}

// Uses EXPECT rather than ASSERT, so a fixture that fails to open still returns a workbook and the
// test goes on to report its cell mismatches too.
Workbook read(const QString& fixture, int columns = WorkbookSheet::MaxColumns)
{
    WorkbookReader reader(columns);
    EXPECT_TRUE(reader.open(ExcelFixtures::path(fixture))) << fixture.toStdString();
    EXPECT_EQ(reader.errorText(), QString());
    return reader.workbook();
}

TEST(WorkbookReader, ReadsEveryKindOfCellRecord)
{
    // The fixture also holds a chart sheet, an embedded chart, a duplicated cell and rows stored
    // out of order, all checked below.
    const Workbook book = read(QStringLiteral("cell_kinds.xls"));
    // The chart sheet between the two worksheets is no worksheet.
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("单元格"), QStringLiteral("空表")}));
    static const CellCase cases[] = {
        // MULRK: integer, integer / 100, double, double / 100, negative integer
        {0, 0, CellKind::Number, false, "12"},
        {0, 1, CellKind::Number, false, "2.5"},
        {0, 2, CellKind::Number, false, "1.5"},
        {0, 3, CellKind::Number, false, "0.125"},
        {0, 4, CellKind::Number, false, "-7"},
        // RK and NUMBER
        {1, 0, CellKind::Number, false, "65536"},
        {1, 1, CellKind::Number, false, "0.3"},
        {1, 2, CellKind::Number, false, "1E20"},
        {1, 3, CellKind::Number, false, "1E-6"},
        {1, 4, CellKind::Number, false, "0.333333333333333"},
        {1, 5, CellKind::Number, false, "1.23456789012346E17"},
        // BOOLERR
        {2, 0, CellKind::Boolean, false, "TRUE"},
        {2, 1, CellKind::Boolean, false, "FALSE"},
        {2, 2, CellKind::Error, false, "#DIV/0!"},
        {2, 3, CellKind::Error, false, "#N/A"},
        {2, 4, CellKind::Error, false, "#VALUE!"},
        // LABEL, RSTRING
        {3, 0, CellKind::Text, false, "风管（长）"},
        {3, 1, CellKind::Text, false, "富文本"},
        {3, 2, CellKind::Text, false, "=2*3"},
        // FORMULA: 0.1+0.2, text (STRING behind a shared formula), boolean, error, empty,
        // text split over CONTINUE, 2*3
        {4, 0, CellKind::Number, true, "0.3"},
        {4, 1, CellKind::Text, true, "结果文本"},
        {4, 2, CellKind::Boolean, true, "TRUE"},
        {4, 3, CellKind::Error, true, "#DIV/0!"},
        {4, 4, CellKind::Empty, true, ""},
        {4, 5, CellKind::Text, true, "abcd文字"},
        {4, 6, CellKind::Number, true, "6"},
        // MULBLANK, BLANK
        {5, 0, CellKind::Empty, false, ""},
        {5, 4, CellKind::Empty, false, ""},
        // the later of two cells at one place
        {7, 0, CellKind::Text, false, "后写"},
        {8, 11, CellKind::Text, false, "第十二列"},
        {8, 255, CellKind::Number, false, "255"},
        // a cell of the embedded chart
        {9, 0, CellKind::Empty, false, ""},
        // stored before all other rows
        {10, 0, CellKind::Number, false, "10"},
        {11, 0, CellKind::Number, false, "0.25"},
        {11, 1, CellKind::Number, false, "45000"},
        // outside the sheet
        {-1, 0, CellKind::Empty, false, ""},
        {0, 256, CellKind::Empty, false, ""},
        {70000, 0, CellKind::Empty, false, ""},
    };
    // Sheet 0 is the worksheet named first; the empty second worksheet is only checked through
    // sheetNames.
    expectCells(book, 0, cases);
}

TEST(WorkbookReader, LastUsedRowComesFromTheUsedRangeAndTheCells)
{
    const Workbook handBuilt = read(QStringLiteral("cell_kinds.xls"));
    // The last cell in the table sits at row 11, yet the expected value is 13, so the used range
    // can run past the cells.
    EXPECT_EQ(handBuilt.lastUsedRow(0), 13); // DIMENSIONS reaches past the last cell
    EXPECT_EQ(handBuilt.lastUsedRow(1), -1); // no cells
    // Asking for a sheet index that does not exist gives -1, the same as an empty sheet, rather
    // than failing.
    EXPECT_EQ(handBuilt.lastUsedRow(2), -1); // no such sheet

    const Workbook xlwt = read(QStringLiteral("xlwt_kinds.xls"), 11);
    EXPECT_EQ(xlwt.lastUsedRow(0), 6); // row 7 only holds a cell in column L
    EXPECT_EQ(xlwt.lastUsedRow(1), -1);
    EXPECT_EQ(xlwt.lastUsedRow(2), 9);
}

TEST(WorkbookReader, KeepsOnlyTheColumnsAskedFor)
{
    // With 11 columns only A to K are kept, so both cells of row 8 at columns 11 and 255 read as
    // empty.
    const Workbook book = read(QStringLiteral("cell_kinds.xls"), 11);
    EXPECT_EQ(book.cell(0, 8, 11).kind, CellKind::Empty);
    EXPECT_EQ(book.cell(0, 8, 255).kind, CellKind::Empty);
    EXPECT_EQ(book.plainText(0, 4, 1), QStringLiteral("结果文本"));
    // Dropping columns leaves the row range from DIMENSIONS alone: the last used row stays 13.
    EXPECT_EQ(book.lastUsedRow(0), 13);
}

TEST(WorkbookReader, ReadsAWorkbookWrittenByXlwt)
{
    const Workbook book = read(QStringLiteral("xlwt_kinds.xls"));
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("清单"), QStringLiteral("Sheet2"),
                                              QStringLiteral("第三页")}));
    static const CellCase cases[] = {
        {0, 0, CellKind::Text, false, "名称"},      {1, 1, CellKind::Text, false, "1000*630"},
        {1, 2, CellKind::Number, false, "12"},      {2, 2, CellKind::Number, false, "2.5"},
        {3, 0, CellKind::Boolean, false, "TRUE"},   {3, 1, CellKind::Boolean, false, "FALSE"},
        {3, 2, CellKind::Error, false, "#DIV/0!"},  {3, 3, CellKind::Error, false, "#N/A"},
        {4, 0, CellKind::Number, false, "0.1"},     {4, 1, CellKind::Number, false, "1E20"},
        {4, 2, CellKind::Number, false, "1E-6"},    {4, 3, CellKind::Number, false, "123456789012"},
        {5, 0, CellKind::Empty, true, ""}, // xlwt stores no formula results
        {5, 1, CellKind::Empty, false, ""},         {5, 2, CellKind::Text, false, "=2*3"},
        {6, 11, CellKind::Text, false, "第十二列"},
    };
    expectCells(book, 0, cases);
    // Sheet index 2 is the third sheet; its cell at row 9 is what makes lastUsedRow(2) equal 9 in
    // the test above.
    EXPECT_EQ(book.plainText(2, 9, 0), QStringLiteral("底部"));
}

TEST(WorkbookReader, JoinsSharedStringsSplitOverContinueRecords)
{
    // Each case exercises one way a shared string can cross the boundary between an SST record and
    // its CONTINUE record.
    const Workbook book = read(QStringLiteral("sst_continue.xls"));
    static const CellCase cases[] = {
        {0, 0, CellKind::Text, false, "ABC"},
        {1, 0, CellKind::Text, false, "aaaaaaaaaaaaaaaaaaaa风管保温"}, // narrow, then wide
        {2, 0, CellKind::Text, false, "Rich文本"},                     // runs in two records
        {3, 0, CellKind::Text, false, "Ext"},                          // phonetic data split
        {4, 0, CellKind::Text, false, "混合abc"},                      // wide, then narrow
        {5, 0, CellKind::Text, false, "开头"},
        {6, 0, CellKind::Text, false, ""},
        {7, 0, CellKind::Text, false, "尾"}, // starts a CONTINUE record
    };
    expectCells(book, 0, cases);

    // xlwt splits long strings at record boundaries as well.
    const Workbook xlwt = read(QStringLiteral("xlwt_long_strings.xls"));
    // Row i holds a five-digit index, the phrase repeated i % 9 times and i % 17 x's; for i = 10
    // that is "00010", the phrase once and ten x's. ASSERT stops at the first bad row instead of
    // printing up to 2000 failures.
    for (int i = 0; i < 2000; ++i) {
        const QString expected = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')) +
                                 QStringLiteral("风管保温层厚度").repeated(i % 9) +
                                 QString(i % 17, QLatin1Char('x'));
        ASSERT_EQ(xlwt.plainText(0, i, 0), expected) << "row " << i;
    }
}

TEST(WorkbookReader, TextResultWithoutItsStringRecordStaysEmpty)
{
    // The fixture holds a text formula with no STRING record after it, plus a STRING record that
    // belongs to no formula.
    const Workbook book = read(QStringLiteral("string_result_missing.xls"));
    static const CellCase cases[] = {
        {0, 0, CellKind::Text, true, ""},
        {0, 1, CellKind::Number, false, "7"}, // not taken over by the stray STRING record
    };
    expectCells(book, 0, cases);
}

// The same cells as an independent reader sees them.
QJsonArray cellsAsXlrdSeesThem(const Workbook& book)
{
    // Builds one object per sheet with its name and a list of [row, column, kind, value] cells,
    // scanning rows 0 to lastUsedRow and columns 0 to columnsUsed in row-major order.
    QJsonArray sheets;
    for (int s = 0; s < book.sheetCount(); ++s) {
        QJsonArray cells;
        for (int r = 0; r <= book.lastUsedRow(s); ++r) {
            for (int c = 0; c < book.sheet(s).columnsUsed(); ++c) {
                const WorkbookCell cell = book.cell(s, r, c);
                QJsonValue value;
                QString kind;
                switch (cell.kind) {
                case CellKind::Text:
                    kind = QStringLiteral("text");
                    value = cell.text;
                    break;
                case CellKind::Number:
                    kind = QStringLiteral("number");
                    value = cell.number;
                    break;
                case CellKind::Boolean:
                    kind = QStringLiteral("boolean");
                    // Booleans and error codes become integers so they compare equal to the
                    // numbers in the xlrd dump.
                    value = int(cell.boolean);
                    break;
                case CellKind::Error:
                    kind = QStringLiteral("error");
                    value = int(cell.errorCode);
                    break;
                case CellKind::Empty:
                    break;
                }
                // Empty cells leave kind empty and are skipped; so are text cells whose text is
                // empty, since value then equals an empty string.
                if (!kind.isEmpty() && value != QJsonValue(QString()))
                    cells.append(QJsonArray{r, c, kind, value});
            }
        }
        sheets.append(QJsonObject{{QStringLiteral("name"), book.sheet(s).name()},
                                  {QStringLiteral("cells"), cells}});
    }
    return sheets;
}

// Turns each cell into a compact JSON string so a mismatch prints the differing cells as readable
// text.
std::vector<std::string> cellTexts(const QJsonArray& cells)
{
    std::vector<std::string> texts;
    for (const QJsonValue& cell : cells)
        texts.push_back(QJsonDocument(cell.toArray()).toJson(QJsonDocument::Compact).toStdString());
    return texts;
}

TEST(WorkbookReader, AgreesWithXlrd)
{
    for (const char* name : {"cell_kinds.xls", "sst_continue.xls", "xlwt_kinds.xls",
                             "xlwt_formats.xls", "xlwt_long_strings.xls"}) {
        SCOPED_TRACE(name);
        const QString fixture = QString::fromLatin1(name);
        // readWithXlrd gives the same sheet/name/cells layout that cellsAsXlrdSeesThem builds, so
        // the two can be compared sheet by sheet.
        const QJsonArray expected = ExcelFixtures::readWithXlrd(ExcelFixtures::path(fixture));
        ASSERT_FALSE(expected.isEmpty());
        const QJsonArray actual = cellsAsXlrdSeesThem(read(fixture));
        // ASSERT here keeps the index loop below from reading past the shorter array.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype s = 0; s < actual.size(); ++s) {
            EXPECT_EQ(actual[s][QStringLiteral("name")], expected[s][QStringLiteral("name")]);
            EXPECT_EQ(cellTexts(actual[s][QStringLiteral("cells")].toArray()),
                      cellTexts(expected[s][QStringLiteral("cells")].toArray()));
        }
    }
}

TEST(WorkbookReader, FormattedTextFollowsTheCellsNumberFormat)
{
    // Row 11 of cell_kinds holds 0.25, 45000 and a third value whose formats differ; the other
    // calls check that non-date numbers, errors, text and empty cells come out as plainText would
    // give them.
    const Workbook handBuilt = read(QStringLiteral("cell_kinds.xls"));
    EXPECT_EQ(handBuilt.formattedText(0, 11, 0), QStringLiteral("25%"));       // built-in 9
    EXPECT_EQ(handBuilt.formattedText(0, 11, 1), QStringLiteral("2023/3/15")); // built-in 14
    EXPECT_EQ(handBuilt.formattedText(0, 11, 2), QStringLiteral("12.3米"));    // FORMAT record
    EXPECT_EQ(handBuilt.formattedText(0, 1, 1), QStringLiteral("0.3"));
    EXPECT_EQ(handBuilt.formattedText(0, 2, 2), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(handBuilt.formattedText(0, 3, 0), QStringLiteral("风管（长）"));
    EXPECT_EQ(handBuilt.formattedText(0, 5, 0), QString());

    // The rows of fixtures/excel/workbooks.py FORMAT_CASES.
    const char* const shown[] = {
        "25%", "12.34%",   "2023-03-15", "2023/3/15 18:00", "1,234,567.89", "2023年3月15日",
        "0.3", "1.23E+04", "6:00:00 PM", "-2.35",           "2023/3/15",
    };
    // The same serials read four years and one day later under the 1904 date system, while
    // percentages, plain numbers and times are unchanged.
    const char* const shown1904[] = {
        "25%", "12.34%",   "2027-03-16", "2027/3/16 18:00", "1,234,567.89", "2027年3月16日",
        "0.3", "1.23E+04", "6:00:00 PM", "-2.35",           "2027/3/16",
    };
    const Workbook xlwt = read(QStringLiteral("xlwt_formats.xls"));
    const Workbook xlwt1904 = read(QStringLiteral("xlwt_formats_1904.xls"));
    EXPECT_FALSE(xlwt.usesDates1904());
    EXPECT_TRUE(xlwt1904.usesDates1904());
    // Both workbooks are checked on the same row so a failure shows which date system and which
    // row went wrong.
    for (int row = 0; row < int(std::size(shown)); ++row) {
        EXPECT_EQ(xlwt.formattedText(0, row, 0), QString::fromUtf8(shown[row])) << row;
        EXPECT_EQ(xlwt1904.formattedText(0, row, 0), QString::fromUtf8(shown1904[row])) << row;
    }
}

TEST(WorkbookReader, ReadsASheetOf65536Rows)
{
    // Only three columns are checked, so reading 11 keeps the sheet small while still covering all
    // 65536 rows.
    const Workbook book = read(QStringLiteral("xlwt_big.xls"), 11);
    ASSERT_EQ(book.lastUsedRow(0), 65535);
    for (int r = 0; r < 65536; ++r) {
        // fixtures/excel/workbooks.py big_row
        ASSERT_EQ(book.plainText(0, r, 0), QStringLiteral("风管%1").arg(r));
        ASSERT_EQ(book.plainText(0, r, 1), QStringLiteral("%1*630").arg(1000 + r % 7));
        // Column C holds r % 50 plus one half; row 123 gives 23.5, a value exactly representable
        // so plain equality is enough.
        ASSERT_EQ(book.cell(0, r, 2).number, (r % 50) + 0.5);
    }
}

TEST(WorkbookReader, ReadsAWorkbookStoredInTheMiniStream)
{
    const QByteArray stream = ExcelFixtures::bytes(QStringLiteral("small.biff"));
    // Streams under 4096 bytes live in the compound file's mini stream.
    ASSERT_LT(stream.size(), 4096);
    WorkbookReader reader;
    // openData reads a whole compound file from memory; compoundFile wraps the raw stream in one.
    ASSERT_TRUE(reader.openData(ExcelFixtures::compoundFile(stream)));
    EXPECT_EQ(reader.workbook().sheetNames(), QStringList{QStringLiteral("小")});
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0), QStringLiteral("小表"));
}

// One file that must be refused: a label for the trace, the bytes to open and the problem()
// expected.
struct RefusalCase
{
    const char* what;
    QByteArray file;
    Problem problem;
};

// A fixed seed gives the same bytes on every run, so a refusal of random data is reproducible.
QByteArray randomBytes(int count)
{
    QRandomGenerator random(7);
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

TEST(WorkbookReader, RefusesWhatIsNoReadableBiff8Workbook)
{
    using ExcelFixtures::bytes;
    using ExcelFixtures::compoundFile;
    // Damaged cases come from BIFF8 streams that break their own records or offsets; NotWorkbook
    // cases are data that never was a BIFF8 workbook stream. The second argument to compoundFile
    // names the stream the bytes are stored under.
    const RefusalCase cases[] = {
        {"BIFF5 in a Workbook stream", bytes(QStringLiteral("biff5_in_workbook_stream.xls")),
         Problem::OldFormat},
        {"BIFF5 in a Book stream", compoundFile(bytes(QStringLiteral("biff5.biff")), "Book"),
         Problem::OldFormat},
        {"password to open", bytes(QStringLiteral("encrypted.xls")), Problem::Encrypted},
        {"sheet cut short", bytes(QStringLiteral("truncated_sheet.xls")), Problem::Damaged},
        {"globals cut short", bytes(QStringLiteral("truncated_globals.xls")), Problem::Damaged},
        {"shared string past its record", bytes(QStringLiteral("short_sst.xls")), Problem::Damaged},
        {"shared string index too large", bytes(QStringLiteral("bad_sst_index.xls")),
         Problem::Damaged},
        {"NUMBER without its value", bytes(QStringLiteral("short_number.xls")), Problem::Damaged},
        {"globals without EOF", bytes(QStringLiteral("no_globals_eof.xls")), Problem::Damaged},
        {"sheet offset past the stream", bytes(QStringLiteral("bad_sheet_offset.xls")),
         Problem::Damaged},
        {"two sheets at one offset", bytes(QStringLiteral("shared_sheet_offset.xls")),
         Problem::Damaged},
        {"sheet without EOF", bytes(QStringLiteral("sheet_without_eof.xls")), Problem::Damaged},
        {"no worksheet", bytes(QStringLiteral("no_worksheets.xls")), Problem::Damaged},
        {"Workbook stream without BIFF", bytes(QStringLiteral("not_biff.xls")),
         Problem::NotWorkbook},
        {"empty Workbook stream", compoundFile(QByteArray()), Problem::NotWorkbook},
        {"compound file of another program",
         compoundFile(bytes(QStringLiteral("small.biff")), "WordDocument"), Problem::NotWorkbook},
        {"empty file", QByteArray(), Problem::NotWorkbook},
        {"text file", QByteArrayLiteral("名称,规格,数量\n风管,1000*630,5\n"), Problem::NotWorkbook},
        {"zip (xlsx)", QByteArrayLiteral("PK\x03\x04\x14\x00\x06\x00") + QByteArray(600, 'x'),
         Problem::NotWorkbook},
        {"random bytes", randomBytes(8192), Problem::NotWorkbook},
        {"compound file signature, then random bytes",
         QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + randomBytes(4096),
         Problem::NotWorkbook},
    };
    // A fresh reader per case keeps one case's state from leaking into the next.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookReader reader;
        EXPECT_FALSE(reader.openData(c.file));
        EXPECT_EQ(reader.problem(), c.problem);
        EXPECT_EQ(reader.errorText(), OpenFailed);
        // A refused file leaves no sheets behind, not a partly read workbook.
        EXPECT_EQ(reader.workbook().sheetCount(), 0);
    }
}

TEST(WorkbookReader, RefusesEveryTruncationOfAWorkbookStream)
{
    for (const char* name : {"cell_kinds.biff", "sst_continue.biff"}) {
        const QByteArray stream = ExcelFixtures::bytes(QString::fromLatin1(name));
        // Every prefix from one byte up to one byte short is tried, so no cut point is skipped;
        // the full stream is opened after the loop to show the refusals come from the cut alone.
        for (qsizetype length = 1; length < stream.size(); ++length) {
            WorkbookReader reader;
            ASSERT_FALSE(reader.openData(ExcelFixtures::compoundFile(stream.left(length))))
                << name << " cut to " << length;
            // Less than a record header is no workbook stream at all.
            ASSERT_EQ(reader.problem(), length < 4 ? Problem::NotWorkbook : Problem::Damaged)
                << name << " cut to " << length;
        }
        WorkbookReader reader;
        EXPECT_TRUE(reader.openData(ExcelFixtures::compoundFile(stream))) << name;
    }
}

TEST(WorkbookReader, RefusesACutCompoundFile)
{
    const QByteArray file = ExcelFixtures::bytes(QStringLiteral("xlwt_kinds.xls"));
    for (int quarter = 1; quarter < 4; ++quarter) {
        WorkbookReader reader;
        // Cuts the compound file at a quarter, a half and three quarters of its size; for an
        // 8192-byte file that is 2048, 4096 and 6144 bytes.
        EXPECT_FALSE(reader.openData(file.left(file.size() * quarter / 4))) << quarter;
        EXPECT_EQ(reader.errorText(), OpenFailed);
    }
}

TEST(WorkbookReader, FailureReplacesAWorkbookReadBefore)
{
    WorkbookReader reader;
    ASSERT_TRUE(reader.open(ExcelFixtures::path(QStringLiteral("xlwt_kinds.xls"))));
    // A failed open must clear the workbook read before, so nothing stale can be shown after an
    // error.
    EXPECT_FALSE(reader.open(ExcelFixtures::path(QStringLiteral("no such file.xls"))));
    EXPECT_EQ(reader.problem(), Problem::Unreadable);
    EXPECT_EQ(reader.errorText(), OpenFailed);
    EXPECT_EQ(reader.workbook().sheetCount(), 0);
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0), QString());

    // A later success resets problem() and errorText() as well.
    ASSERT_TRUE(reader.open(ExcelFixtures::path(QStringLiteral("sst_continue.xls"))));
    EXPECT_EQ(reader.problem(), Problem::None);
    EXPECT_EQ(reader.errorText(), QString());
}

} // namespace

// Every part of the stream is read once: 160,000 chained sheets are refused
// as damaged in one pass (reading each to its EOF took minutes).
TEST(WorkbookReader, ChainedSheetBeginningsAreReadOnce)
{
    // Constructed with 11 columns, as the other hand-built stream tests are.
    WorkbookReader reader(11);
    // nestedBofStream builds a stream of chained sheet beginnings; 160000 of them must be refused
    // as damaged.
    EXPECT_FALSE(reader.openStream(nestedBofStream(160000)));
    EXPECT_EQ(reader.problem(), Problem::Damaged);
    // One sheet so written is an ordinary empty sheet.
    EXPECT_TRUE(reader.openStream(nestedBofStream(1)));
}

// A device or a pipe is refused before anything is read from it.
TEST(WorkbookReader, RefusesWhatIsNoRegularFile)
{
    WorkbookReader reader(11);
    // /dev/zero would never end if read; open must refuse it before reading.
    EXPECT_FALSE(reader.open(QStringLiteral("/dev/zero")));
    EXPECT_EQ(reader.errorText(), OpenFailed);
}

// A sheet whose used range is one sheet of 65,536 rows and 256 columns at most.
QByteArray sheetWithDimensions(quint32 rowsEnd, quint16 columnsEnd)
{
    // Writes a globals substream with one BoundSheet, then a sheet substream holding only a
    // DIMENSIONS record; rowsEnd and columnsEnd go in as given, so the test can pass values past
    // the format's limit.
    BiffRecordWriter out;
    auto bof = [&out](quint16 kind) {
        out.begin(BiffRecordType::Bof);
        out.u16(BiffBof::Biff8);
        out.u16(kind);
        for (int i = 0; i < 6; ++i)
            out.u16(0);
        out.end();
    };
    bof(BiffBof::Globals);
    out.begin(BiffRecordType::BoundSheet);
    // The BoundSheet's first field is the offset of its sheet's BOF, which is unknown until the
    // globals are written; its position is kept here and filled in below.
    const qsizetype offset = out.position();
    out.u32(0);
    out.u16(0); // visible worksheet
    out.shortString(QStringLiteral("S"));
    out.end();
    out.begin(BiffRecordType::Eof);
    out.end();
    // The position after the globals' EOF is where the sheet's BOF starts, so the BoundSheet now
    // points at it.
    out.patchU32(offset, quint32(out.position()));
    bof(0x0010);
    out.begin(BiffRecordType::Dimensions);
    out.u32(0);
    // DIMENSIONS stores one past the last used row and column; rowsEnd 65536 means rows 0 to
    // 65535, which is why the test expects lastUsedRow 65535.
    out.u32(rowsEnd);
    out.u16(0);
    out.u16(columnsEnd);
    out.u16(0);
    out.end();
    out.begin(BiffRecordType::Eof);
    out.end();
    return out.stream();
}

// A sheet beyond what an .xls holds is refused by name, never read in part.
TEST(WorkbookReader, RefusesASheetLargerThanTheFormatHolds)
{
    WorkbookReader reader(11);
    // The largest range the format holds, 65536 rows by 256 columns, must still open.
    ASSERT_TRUE(reader.openStream(sheetWithDimensions(65536, 256)));
    EXPECT_EQ(reader.workbook().lastUsedRow(0), 65535);
    // One row too many or one column too many must each be refused with OverLimit and an error
    // text naming the limit.
    for (const auto& [rows, columns] : {std::pair<quint32, quint16>{65537, 1}, {1, 257}}) {
        EXPECT_FALSE(reader.openStream(sheetWithDimensions(rows, columns)));
        EXPECT_EQ(reader.problem(), Problem::OverLimit);
        EXPECT_EQ(reader.errorText(),
                  OpenFailed +
                      QStringLiteral("\nEXCEL文件的工作表超出了.xls格式的65536行、256列!"));
    }
}

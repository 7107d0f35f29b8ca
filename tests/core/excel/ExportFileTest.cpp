/*
 * Tests the export of a project's detail table to .xls and .xlsx files. A fixture builds a project
 * database in a temporary folder, adds two detail records and picks four columns to export. The
 * tests call writeExportFile on real files, or exportTable into a recording SheetWriter, and then
 * read the results back through WorkbookFileReader, an openpyxl layout fixture or the raw bytes of
 * the zip package. FileSizeLimit stands in for a full disk by capping the size of files this
 * process may write, and restores the old cap when it goes out of scope.
 */
#include "core/excel/ExportFile.h"
#include "ExcelFixtures.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/SheetWriter.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/excel/WorkbookWriter.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Converts UTF-8 literals so that the Chinese names and values reach Qt intact.
const QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class ExportFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        // The evaluator goes in before any records do, and the tests later expect the quantity
        // expression "2*3" to come out as the number 6.
        installQuantityEvaluator(*project);
        Table& t = project->detail();
        // Fields are set by position; the first record's code "010" has a leading zero, so it must
        // stay text, and the second record leaves its code and size blank.
        t.appendRecord({QVariant(), S("010"), QVariant(), S("风管"), S("1000*630"), S("2*3")});
        t.appendRecord({QVariant(), QVariant(), QVariant(), S("弯头"), QVariant(), S("1.5")});
        // The order of this list is the export's column order, which gives the headings 代号, 名称,
        // 规格, 数量 that the tests check.
        columns = {t.fieldIndex(S("Isjs")), t.fieldIndex(S("Mc")), t.fieldIndex(S("Gg")),
                   t.fieldIndex(S("sl"))};
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    QList<int> columns;
};

// The suffix is compared without regard to case, and only a final ".xls" selects Xls; no suffix
// and ".xls.csv" both fall back to Xlsx.
TEST(ExportFormat, FollowsTheNamesSuffix)
{
    EXPECT_EQ(exportFormatFor(S("a.xls")), ExportFormat::Xls);
    EXPECT_EQ(exportFormatFor(S("A.XLS")), ExportFormat::Xls);
    EXPECT_EQ(exportFormatFor(S("a.xlsx")), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatFor(S("a")), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatFor(S("a.xls.csv")), ExportFormat::Xlsx);
}

// Numbers as numbers, codes as text, a bold heading row that stays in view, the grid's
// column widths: as an independent reader sees the file.
TEST_F(ExportFile, XlsxHasTypedCellsBoldFrozenHeadingsAndTheGridsWidths)
{
    const QString path = folder.file(S("明细.xlsx"));
    // An empty string means success; any other return is the message shown to the user.
    ASSERT_EQ(
        writeExportFile(project->detail(), columns, {40, 120, 75}, path, ExportStyle::AsTyped),
        QString());
    const QJsonObject layout = ExcelFixtures::layoutWithOpenpyxl(path);
    EXPECT_EQ(layout[S("bold")].toArray(), (QJsonArray{true, true, true, true}));
    EXPECT_EQ(layout[S("freeze")].toString(), S("A2"));
    const QJsonObject widths = layout[S("widths")].toObject();
    // (pixels - 5) / 7 characters; the fourth column without a grid width fits its heading
    EXPECT_NEAR(widths[S("A")].toDouble(), 5.0, 0.75);
    EXPECT_NEAR(widths[S("B")].toDouble(), 16.43, 0.75);
    EXPECT_NEAR(widths[S("C")].toDouble(), 10.0, 0.75);
    EXPECT_NEAR(widths[S("D")].toDouble(), 8.43, 0.75);
    const QJsonArray cells = layout[S("cells")].toArray();
    EXPECT_EQ(cells[0].toArray(),
              (QJsonArray{QJsonArray{S("s"), S("代号")}, QJsonArray{S("s"), S("名称")},
                          QJsonArray{S("s"), S("规格")}, QJsonArray{S("s"), S("数量")}}));
    EXPECT_EQ(cells[1].toArray(),
              (QJsonArray{QJsonArray{S("s"), S("010")}, QJsonArray{S("s"), S("风管")},
                          QJsonArray{S("s"), S("1000*630")}, QJsonArray{S("n"), 6}}));
    EXPECT_EQ(cells[2].toArray()[3].toArray(), (QJsonArray{S("n"), 1.5}));
    // Three rows: the heading row plus the two fixture records.
    EXPECT_EQ(layout[S("rows")].toInt(), 3);
}

TEST_F(ExportFile, XlsAndXlsxHoldTheSameCells)
{
    for (const char* name : {"out.xls", "out.xlsx"}) {
        SCOPED_TRACE(name);
        const QString path = folder.file(S(name));
        ASSERT_EQ(writeExportFile(project->detail(), columns, {}, path, ExportStyle::AsTyped),
                  QString());
        WorkbookFileReader reader;
        ASSERT_TRUE(reader.open(path));
        const Workbook& book = reader.workbook();
        // Rows are zero-based, so row 0 holds the headings and row 2 holds the last record.
        EXPECT_EQ(book.lastUsedRow(0), 2);
        EXPECT_EQ(book.plainText(0, 1, 0), S("010"));
        EXPECT_EQ(book.cell(0, 1, 0).kind, CellKind::Text);
        EXPECT_EQ(book.plainText(0, 1, 3), S("6"));
        EXPECT_EQ(book.cell(0, 1, 3).kind, CellKind::Number);
        EXPECT_EQ(book.plainText(0, 2, 1), S("弯头"));
    }
}

TEST_F(ExportFile, AnUnwritablePlaceIsReportedAndLeavesNothing)
{
    // The subfolder "missing" is never created, so opening the target file fails.
    const QString path = folder.file(S("missing/out.xlsx"));
    EXPECT_TRUE(writeExportFile(project->detail(), columns, {}, path, ExportStyle::AsTyped)
                    .startsWith(S("无法写入文件 ")));
    EXPECT_FALSE(QFile::exists(path));
}

// A limit on the size of files this process writes stands for a full disk while it holds.
class FileSizeLimit
{
public:
    // Only the soft limit changes and the hard limit stays as it was, which lets the destructor
    // raise it again. SIGXFSZ is ignored so that writing past the cap returns an error rather than
    // ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the signal's old handler comes back, so no write can raise
    // SIGXFSZ while that handler is active.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

TEST_F(ExportFile, AFailedWriteLeavesThePreviousFileAndNothingBeside)
{
    Table& t = project->detail();
    // With 3000 extra rows the file is large enough that a cap of half its size stops the second
    // write partway through.
    for (int i = 0; i < 3000; ++i)
        t.appendRecord({QVariant(), S("010"), QVariant(), S("风管%1").arg(i), S("1000*630"),
                        S("2*%1").arg(i)});
    for (const char* name : {"旧.xlsx", "旧.xls"}) {
        SCOPED_TRACE(name);
        const QString path = folder.file(S(name));
        ASSERT_EQ(writeExportFile(t, columns, {}, path, ExportStyle::AsTyped), QString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QString problem;
        {
            // The scope ends before the old file is read back, so that read runs without the cap.
            const FileSizeLimit full(before.size() / 2);
            problem = writeExportFile(t, columns, {}, path, ExportStyle::AsTyped);
        }
        EXPECT_EQ(problem, S("保存 ") + path + S(" 文件失败！"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        // Names beginning with a dot are hidden on Unix, so the filter needs QDir::Hidden to find
        // a leftover ".~" temporary file.
        EXPECT_EQ(QDir(folder.path()).entryList({S(".~*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// Records what an export writes: a number as a double, a text as a string.
class RecordingWriter : public SheetWriter
{
public:
    // The sheet argument is ignored and each cell is keyed by (row, column), so a later write to
    // the same cell replaces the earlier one.
    int sheetCount() const override { return sheets; }
    void insertSheet(int, const QString&) override { ++sheets; }
    bool setText(int, int row, int column, const QString& text) override
    {
        cells[{row, column}] = text;
        return true;
    }
    bool setNumber(int, int row, int column, double value) override
    {
        cells[{row, column}] = value;
        return true;
    }
    int sheets = 0;
    // The QVariant's type records which setter was called: a QString for setText, a double for
    // setNumber.
    QMap<std::pair<int, int>, QVariant> cells;
};

// Sizes repeat down a table; whether or not one reads as a number ("300", " 12 ", "1e3"), it
// is written as the same text every time, so one column never mixes numbers and texts.
TEST_F(ExportFile, TextColumnsStayTextsEveryTime)
{
    const std::vector<const char*> sizes = {"300",  "风管",     "300",  "300x", " 12 ", "1e3",
                                            "风管", "1000*630", "300x", "300",  "1e3",  "1000*630"};
    Table& t = project->detail();
    // The filter hides the fixture's two records, so only the appended rows are exported.
    t.setFilterExpression(S("mc='空'")); // the two rows of the fixture out of the way
    t.setFiltered(true);
    for (const char* size : sizes)
        t.appendRecord({QVariant(), QVariant(), QVariant(), S("空"), S(size), S("1")});
    const int size = t.fieldIndex(S("Gg"));
    for (const ExportStyle style : {ExportStyle::AsTyped, ExportStyle::AllText}) {
        RecordingWriter writer;
        exportTable(t, {size}, writer, style);
        // Thirteen cells: one heading plus the twelve sizes.
        ASSERT_EQ(writer.cells.size(), qsizetype(sizes.size() + 1));
        for (int r = 0; r < int(sizes.size()); ++r)
            EXPECT_EQ(writer.cells.value({r + 1, 0}), QVariant(S(sizes[size_t(r)]))) << r;
    }
}

// A text or sheet name cut at the format's limit never keeps half of a
// character written as two code units.
TEST(SheetWriters, CutTextsAtWholeCharacters)
{
    TestFolder folder;
    const QString wide = S("𠀀"); // two UTF-16 code units
    // 32766 + 2 + 1 = 32769 code units. A cut at 32767 would fall between the two units of the
    // wide character, so only the 32766 'x' may remain.
    const QString text = QString(32766, QLatin1Char('x')) + wide + S("y");
    // 30 + 2 = 32 code units. A cut at 31 would split the wide character, so the name comes back
    // as the 30 'n' alone.
    const QString name = QString(30, QLatin1Char('n')) + wide;
    auto fill = [&](SheetWriter& writer) {
        writer.insertSheet(0, name);
        EXPECT_TRUE(writer.setText(0, 0, 0, text));
        EXPECT_TRUE(writer.setText(0, 1, 0, S("a") + wide));
    };
    const QString xls = folder.file(S("cut.xls")), xlsx = folder.file(S("cut.xlsx"));
    WorkbookWriter biff;
    fill(biff);
    ASSERT_TRUE(biff.save(xls));
    {
        // The scope closes the writer before its file is read back.
        XlsxWriter ooxml(xlsx);
        fill(ooxml);
        ASSERT_TRUE(ooxml.save());
    }
    for (const QString& path : {xls, xlsx}) {
        SCOPED_TRACE(path.toStdString());
        WorkbookFileReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.workbook().sheetNames().value(0), QString(30, QLatin1Char('n')));
        const QString cut = reader.workbook().plainText(0, 0, 0);
        EXPECT_TRUE(cut == QString(32766, QLatin1Char('x'))) << "length " << cut.size();
        EXPECT_EQ(reader.workbook().plainText(0, 1, 0), S("a") + wide);
    }
}

TEST(XlsxWriter, KeepsTheRulesOfTheFormat)
{
    TestFolder folder;
    const QString path = folder.file(S("rules.xlsx"));
    {
        XlsxWriter writer(path);
        // The '/' and ':' come back as '_'. The second name, equal to it if case is ignored, comes
        // back as "Sheet2".
        writer.insertSheet(0, S("a/b:c"));
        writer.insertSheet(0, S("A_B_C")); // the same name without regard to letter case
        // 40000 characters are cut to 32767 on reading back.
        EXPECT_TRUE(writer.setText(0, 0, 0, QString(40000, QLatin1Char('x'))));
        // Infinity is accepted and reads back as the text "INF".
        EXPECT_TRUE(writer.setNumber(0, 1, 0, std::numeric_limits<double>::infinity()));
        // Row 1048575 and column 16383 is the last cell accepted. Row 1048576 and sheet 2 are
        // refused, and so is row 5 once a later row has been written: rows must arrive in
        // ascending order.
        EXPECT_TRUE(writer.setNumber(0, 1048575, 16383, 1));
        EXPECT_FALSE(writer.setNumber(0, 1048576, 0, 1));
        EXPECT_FALSE(writer.setNumber(2, 0, 0, 1));
        EXPECT_FALSE(writer.setNumber(0, 5, 0, 1)); // above the last row written
        ASSERT_TRUE(writer.save()) << writer.errorText().toStdString();
    }
    WorkbookFileReader reader(1);
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.workbook().sheetNames(), (QStringList{S("a_b_c"), S("Sheet2")}));
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0).size(), 32767);
    EXPECT_EQ(reader.workbook().plainText(0, 1, 0), S("INF"));

    // A writer that is never saved leaves no file.
    const QString unsaved = folder.file(S("unsaved.xlsx"));
    {
        XlsxWriter writer(unsaved);
        writer.insertSheet(0, QString());
        writer.setText(0, 0, 0, S("x"));
    }
    // Without save() the destructor leaves nothing on disk.
    EXPECT_FALSE(QFile::exists(unsaved));
}

// A sheet of 100,000 rows packs at zlib's default level in about as long as all its cells take
// to write: the package says which level it was given, in bits 1 and 2 of the flags of each
// entry's local header (10 for the fast levels).
TEST(XlsxWriter, PacksTheSheetAtAFastLevel)
{
    TestFolder folder;
    const QString path = folder.file(S("fast.xlsx"));
    {
        XlsxWriter writer(path);
        writer.insertSheet(0, QString());
        for (int r = 0; r < 100; ++r)
            writer.setText(0, r, 0, S("风管"));
        ASSERT_TRUE(writer.save()) << writer.errorText().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Reads a little-endian 16-bit field at the given offset.
    const auto u16 = [&bytes](qsizetype at) {
        return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
    };
    const QByteArray sheet = QByteArrayLiteral("xl/worksheets/sheet1.xml");
    const QByteArray signature = QByteArrayLiteral("PK\x03\x04");
    bool found = false;
    // Walks each local file header; its fixed part is 30 bytes long.
    for (qsizetype at = bytes.indexOf(signature); at >= 0 && at + 30 <= bytes.size();
         at = bytes.indexOf(signature, at + 4)) {
        // The name length is at offset 26 and the name starts at 30. The compression method is at
        // offset 8 and the general-purpose flags are at offset 6.
        if (bytes.mid(at + 30, u16(at + 26)) != sheet)
            continue;
        found = true;
        EXPECT_EQ(u16(at + 8), 8); // deflated
        EXPECT_EQ((u16(at + 6) >> 1) & 3, 2);
    }
    EXPECT_TRUE(found);
}

} // namespace

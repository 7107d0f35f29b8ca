/*
 * Tests WorkbookWriter by writing a detail table and reading it back both with xlrd and with
 * WorkbookReader. writerWith builds a two-sheet workbook from WrittenCell entries and asXlrdDump
 * turns the same entries into the row-major JSON list readWithXlrd is expected to return. Further
 * tests cover overwriting a saved file, a save that fails, cells outside 65536 rows by 256
 * columns, sheet name cleanup, a workbook with no sheets and the minimum stream size.
 */
#include "core/excel/WorkbookWriter.h"
#include "ExcelFixtures.h"
#include "core/excel/WorkbookReader.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// One cell to write: a non-empty text makes it a text cell, otherwise number is written, so an
// empty text cell cannot be expressed.
struct WrittenCell
{
    int row;
    int column;
    QString text; // a text cell unless empty
    double number = 0;
};

// A detail table as the export writes it, with texts that need CONTINUE records: many
// different strings and one longer than a record.
std::vector<WrittenCell> detailTable()
{
    // Includes a leading apostrophe, a character outside the Basic Multilingual Plane, a
    // 10000-character string, 3000 distinct strings and the last cell of the sheet at row 65535,
    // column 255.
    std::vector<WrittenCell> cells = {
        {0, 0, QStringLiteral("名称")},
        {0, 1, QStringLiteral("规格")},
        {0, 2, QStringLiteral("数量")},
        {0, 3, QStringLiteral("编码")},
        {1, 0, QStringLiteral("空调风管")},
        {1, 1, QStringLiteral("1000*630")},
        {1, 2, {}, 12.5},
        {1, 3, QStringLiteral("'010")},
        {2, 0, QStringLiteral("防排烟风管")},
        {2, 2, {}, -0.001},
        {3, 0, QStringLiteral("😀风管")},
        {4, 0, QStringLiteral("Ä ö ü")},
        {5, 4, QStringLiteral("保温").repeated(5000)},
    };
    for (int i = 0; i < 3000; ++i)
        cells.push_back({6 + i, 1, QStringLiteral("风管%1号").arg(i)});
    cells.push_back({65535, 255, QStringLiteral("最后一格")});
    return cells;
}

WorkbookWriter writerWith(const std::vector<WrittenCell>& cells)
{
    // Sheet1 is appended first and the detail sheet then inserted at index 0, so every cell below
    // goes to the detail sheet and Sheet1 ends up second and empty.
    WorkbookWriter writer;
    writer.appendSheet(QStringLiteral("Sheet1"));
    writer.insertSheet(0, QStringLiteral("明细表"));
    for (const WrittenCell& cell : cells) {
        const bool set = cell.text.isEmpty()
                             ? writer.setNumber(0, cell.row, cell.column, cell.number)
                             : writer.setText(0, cell.row, cell.column, cell.text);
        EXPECT_TRUE(set);
    }
    return writer;
}

QJsonArray asXlrdDump(const std::vector<WrittenCell>& cells)
{
    // Sorting by row, then column, puts the entries in the row-major order of the xlrd dump
    // whatever order they were given in.
    std::vector<WrittenCell> sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const WrittenCell& a, const WrittenCell& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    QJsonArray dumped;
    for (const WrittenCell& cell : sorted) {
        const bool text = !cell.text.isEmpty();
        dumped.append(QJsonArray{cell.row, cell.column,
                                 text ? QStringLiteral("text") : QStringLiteral("number"),
                                 text ? QJsonValue(cell.text) : QJsonValue(cell.number)});
    }
    return dumped;
}

TEST(WorkbookWriter, XlrdReadsWhatWasWritten)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("Output.xls"));
    const std::vector<WrittenCell> cells = detailTable();
    WorkbookWriter writer = writerWith(cells);
    // The error text is printed on failure so a failed save explains itself.
    ASSERT_TRUE(writer.save(path)) << writer.errorText().toStdString();

    const QJsonArray sheets = ExcelFixtures::readWithXlrd(path);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0][QStringLiteral("name")].toString(), QStringLiteral("明细表"));
    EXPECT_EQ(sheets[1][QStringLiteral("name")].toString(), QStringLiteral("Sheet1"));
    const QJsonArray read = sheets[0][QStringLiteral("cells")].toArray();
    const QJsonArray written = asXlrdDump(cells);
    // ASSERT on the size keeps the index loop from reading past the shorter array.
    ASSERT_EQ(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], written[i]) << "cell " << i;
    EXPECT_TRUE(sheets[1][QStringLiteral("cells")].toArray().isEmpty());
}

TEST(WorkbookWriter, OwnReaderReadsWhatWasWritten)
{
    const std::vector<WrittenCell> cells = detailTable();
    WorkbookReader reader;
    // The stream is wrapped in a compound file in memory, so no file is saved for this check.
    ASSERT_TRUE(reader.openData(ExcelFixtures::compoundFile(writerWith(cells).workbookStream())));
    const Workbook& book = reader.workbook();
    EXPECT_EQ(book.lastUsedRow(0), 65535);
    EXPECT_EQ(book.lastUsedRow(1), -1);
    for (const WrittenCell& cell : cells) {
        const WorkbookCell read = book.cell(0, cell.row, cell.column);
        // Numbers are compared exactly: 12.5 and -0.001 must come back bit for bit.
        if (cell.text.isEmpty())
            ASSERT_EQ(read.number, cell.number) << cell.row << "/" << cell.column;
        else
            ASSERT_EQ(read.text, cell.text) << cell.row << "/" << cell.column;
    }
}

TEST(WorkbookWriter, SaveReplacesAnExistingFile)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("Output.xls"));
    // The same path is saved twice; the second save must replace the first file, not fail or keep
    // its content.
    for (const QString& text : {QStringLiteral("第一次"), QStringLiteral("第二次")}) {
        WorkbookWriter writer;
        writer.insertSheet(0, QStringLiteral("表"));
        writer.setText(0, 0, 0, text);
        ASSERT_TRUE(writer.save(path));
    }
    WorkbookReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.workbook().plainText(0, 0, 0), QStringLiteral("第二次"));
}

TEST(WorkbookWriter, ReportsAFileThatCannotBeWritten)
{
    WorkbookWriter writer;
    EXPECT_FALSE(writer.save(QStringLiteral("/nonexistent-folder/Output.xls")));
    EXPECT_FALSE(writer.errorText().isEmpty());
}

TEST(WorkbookWriter, RefusesCellsOutsideTheSheet)
{
    WorkbookWriter writer;
    writer.appendSheet(QStringLiteral("表"));
    // Sheet 1 does not exist because only one sheet was added; the rest are one step outside rows
    // 0 to 65535 and columns 0 to 255 on each side.
    const std::tuple<int, int, int> outside[] = {
        {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 65536, 0}, {0, 0, -1}, {0, 0, 256},
    };
    for (const auto& [sheet, row, column] : outside) {
        EXPECT_FALSE(writer.setText(sheet, row, column, QStringLiteral("x")))
            << sheet << " " << row << " " << column;
        EXPECT_FALSE(writer.setNumber(sheet, row, column, 1));
    }
    // The far corner of the sheet is still inside.
    EXPECT_TRUE(writer.setText(0, 65535, 255, QStringLiteral("x")));
}

TEST(WorkbookWriter, SheetNamesAreMadeValid)
{
    WorkbookWriter writer;
    // Each pair is a given name and the name expected back: an empty name at the second position
    // reads back as Sheet2, the characters / : ? * [ ] and backslash become underscores, and 40
    // characters are cut to 31.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("明细表"), QStringLiteral("明细表")},
        {QStringLiteral(""), QStringLiteral("Sheet2")},
        {QStringLiteral("a/b:c?d*e[f]g\\h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
    };
    for (const auto& [given, _] : cases)
        writer.appendSheet(given);
    WorkbookReader reader;
    ASSERT_TRUE(reader.openData(ExcelFixtures::compoundFile(writer.workbookStream())));
    QStringList expected;
    for (const auto& [_, name] : cases)
        expected << name;
    EXPECT_EQ(reader.workbook().sheetNames(), expected);
}

TEST(WorkbookWriter, AWorkbookWithoutSheetsGetsOneEmptySheet)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("empty.xls"));
    // No sheet is added before saving; the saved file must still hold one empty sheet named
    // Sheet1.
    WorkbookWriter writer;
    ASSERT_TRUE(writer.save(path));
    const QJsonArray sheets = ExcelFixtures::readWithXlrd(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0][QStringLiteral("name")].toString(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(sheets[0][QStringLiteral("cells")].toArray().isEmpty());
}

TEST(WorkbookWriter, SmallWorkbooksStayOutOfTheMiniStream)
{
    WorkbookWriter writer;
    writer.appendSheet(QStringLiteral("表"));
    writer.setText(0, 0, 0, QStringLiteral("小"));
    // Even a one-cell workbook's stream must reach 4096 bytes so it is stored in ordinary sectors,
    // not the compound file's mini stream.
    EXPECT_GE(writer.workbookStream().size(), 4096);
}

} // namespace

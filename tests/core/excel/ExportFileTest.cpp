#include "core/excel/ExportFile.h"
#include "ExcelFixtures.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/QtPrinters.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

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
        installQuantityEvaluator(*project);
        Table& t = project->detail();
        t.appendRecord({QVariant(), S("010"), QVariant(), S("风管"), S("1000*630"), S("2*3")});
        t.appendRecord({QVariant(), QVariant(), QVariant(), S("弯头"), QVariant(), S("1.5")});
        columns = {t.fieldIndex(S("Isjs")), t.fieldIndex(S("Mc")), t.fieldIndex(S("Gg")),
                   t.fieldIndex(S("sl"))};
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    QList<int> columns;
};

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
    const QString path = folder.file(S("missing/out.xlsx"));
    EXPECT_TRUE(writeExportFile(project->detail(), columns, {}, path, ExportStyle::AsTyped)
                    .startsWith(S("无法写入文件 ")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(XlsxWriter, KeepsTheRulesOfTheFormat)
{
    TestFolder folder;
    const QString path = folder.file(S("rules.xlsx"));
    {
        XlsxWriter writer(path);
        writer.insertSheet(0, S("a/b:c"));
        writer.insertSheet(0, S("A_B_C")); // the same name without regard to letter case
        EXPECT_TRUE(writer.setText(0, 0, 0, QString(40000, QLatin1Char('x'))));
        EXPECT_TRUE(writer.setNumber(0, 1, 0, std::numeric_limits<double>::infinity()));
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
    EXPECT_FALSE(QFile::exists(unsaved));
}

} // namespace

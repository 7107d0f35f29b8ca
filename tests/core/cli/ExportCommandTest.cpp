// veltrano-cli export: the estimator's sheet by default, the plain table with --plain, and a
// table too long for an .xls refused before anything is written.
#include "core/excel/WorkbookFileReader.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "support/CliRunner.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The row count and the first cell of the last row of an .xlsx, as python3-openpyxl reads
// them ("65543|合计"); empty when the module is missing.
QString lastRowOf(const QString& path)
{
    // The script exits with status 0 and prints nothing when openpyxl cannot be imported, so the
    // caller gets an empty string and can skip its check rather than fail.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\n"
                        "try:\n    import openpyxl\n"
                        "except ImportError:\n    sys.exit(0)\n"
                        "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                        "last = None\n"
                        "for n, row in enumerate(ws.iter_rows(values_only=True), 1):\n"
                        "    last = row\n"
                        "print('%d|%s' % (n, last[0]))\n"),
         path});
    // Allows up to five minutes, because iterating over tens of thousands of rows in Python takes
    // time.
    python.waitForFinished(300000);
    // Trimming drops the newline that print adds, so the result can be compared with a plain
    // "count|cell" string.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

class ExportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test depends on the built command-line binary, so without it the test is skipped
        // rather than failed.
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        // Two minutes per run leaves room for exports of more than 65 000 rows.
        cli.timeout = 120000;
        file = folder.file(QStringLiteral("大表.Vlt"));
        // Every test starts from a fresh project file created by the command itself, and later
        // steps need it to exist.
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
    }

    // Stores `rows` detail rows in the project file.
    void addRows(int rows)
    {
        ScriptedPrompter prompter;
        Workspace workspace(binaryFolder(), folder.file(QStringLiteral("desk")), prompter);
        ASSERT_TRUE(workspace.prepareWorkFolder());
        Project* project = workspace.openProjectFile(file);
        ASSERT_NE(project, nullptr);
        // The recursive CTE counts from 1 up to `rows`, so addRows(2) inserts two identical detail
        // rows.
        project->database().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO tpgcl (Mc, Gg, Slmx) "
                           "SELECT '风管', '630*400', '2' FROM n")
                .arg(rows));
        // The rows went in through the database directly, so the project is flagged as changed
        // before it is saved.
        project->markModified();
        ASSERT_TRUE(workspace.saveProject(*project));
        workspace.discardProject(*project);
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(ExportCommand, XlsOfMoreRowsThanASheetHoldsIsRefusedAndNothingWritten)
{
    // 65539 rows go over the 65535-row .xls limit in both layouts, even the plain one with its
    // single heading row.
    addRows(65539);
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        const QString book = folder.file(QStringLiteral("big.xls"));
        QStringList args = {QStringLiteral("export"), file, QStringLiteral("tpgcl"), book};
        if (plain)
            args.append(QStringLiteral("--plain"));
        EXPECT_EQ(cli.run(args), 1);
        EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 表格的行数超过 Excel 97-2003 格式的上限 "
                                             "65535 行，请导出为 .xlsx 格式\n"));
        // Checks that no partial or temporary workbook file is left in the folder.
        EXPECT_FALSE(QFile::exists(book));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.xls*")}, QDir::Files),
                  QStringList());
    }
    // An .xlsx has no such limit, so the same table exports successfully.
    const QString xlsx = folder.file(QStringLiteral("big.xlsx"));
    ASSERT_EQ(cli.run({QStringLiteral("export"), file, QStringLiteral("tpgcl"), xlsx}), 0)
        << cli.errors.toStdString();
    // title, project, date, headings, the rows, the total
    const QString last = lastRowOf(xlsx);
    // An empty string means openpyxl is missing, so the row count is not checked.
    if (!last.isEmpty()) {
        // 65544 is three preamble rows, one heading row, 65539 detail rows and one total row.
        EXPECT_EQ(last, QStringLiteral("65544|合计"));
    }
}

// The sheet starts with its title by default; --plain starts with the headings.
TEST_F(ExportCommand, PlainStartsWithTheHeadings)
{
    addRows(2);
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        const QString book =
            folder.file(plain ? QStringLiteral("plain.xls") : QStringLiteral("form.xls"));
        QStringList args = {QStringLiteral("export"), file, QStringLiteral("tpgcl"), book};
        if (plain)
            args.append(QStringLiteral("--plain"));
        ASSERT_EQ(cli.run(args), 0) << cli.errors.toStdString();
        WorkbookFileReader reader(4);
        ASSERT_TRUE(reader.open(book));
        const Workbook& sheet = reader.workbook();
        // The form puts its title, project and date in rows 0 to 2, so the headings start at row
        // 3; the plain table has them in row 0.
        const int headings = plain ? 0 : 3;
        EXPECT_EQ(sheet.plainText(0, 0, 0),
                  plain ? QStringLiteral("序号") : QStringLiteral("工程量明细表"));
        EXPECT_EQ(sheet.plainText(0, headings, 3), QStringLiteral("名称"));
        EXPECT_EQ(sheet.plainText(0, headings + 2, 3), QStringLiteral("风管"));
        // The form ends one row further down than the plain table, because of its total row.
        EXPECT_EQ(sheet.lastUsedRow(0), headings + 2 + (plain ? 0 : 1));
    }
}

} // namespace

// veltrano-cli progress: switching the mode and the summary page's progress
// operations give the progress table that the desktop's operations give.
#include "core/Interaction.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/ProgressTracking.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "core/storage/Workspace.h"
#include "support/CliRunner.h"
#include "support/ScriptedPrompter.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Each test starts from a project file that the command line tool has made, filled with three rows
// and calculated; the desktop copy in the first test is taken from this same state. When the
// tool's executable is not found, the tests are skipped rather than failed.
class ProgressCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        // The file name is not ASCII, so every run passes a non-Latin path through the command
        // line.
        file = folder.file(QStringLiteral("进度.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
        // The rows share one name and differ only in size, each with quantity 10. The first test
        // expects at least three summary rows from them.
        for (const char* size : {"500*320", "630*400", "800*500"})
            ASSERT_EQ(
                cli.run({QStringLiteral("add"), file, QStringLiteral("--name"),
                         QStringLiteral("送风管"), QStringLiteral("--spec"),
                         QString::fromLatin1(size), QStringLiteral("--qty"), QStringLiteral("10")}),
                0)
                << cli.errors.toStdString();
        ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    }

    // The same steps as the desktop takes them: the mode's switch with its
    // question answered 是, typed current quantities, the page's operations.
    void desktopSteps(const QString& path)
    {
        // The prompter answers only what answerNext has queued, so each question below is preceded
        // by its answer.
        ScriptedPrompter prompter;
        Workspace workspace(binaryFolder(), folder.file(QStringLiteral("desk")), prompter);
        ASSERT_TRUE(workspace.prepareWorkFolder());
        Project* project = workspace.openProjectFile(path);
        ASSERT_NE(project, nullptr);
        // Answering Yes here is the desktop's counterpart of the tool's --fill. The second test
        // shows that this question asks whether to form the totals now.
        prompter.answerNext(Prompter::Answer::Yes);
        SilentProgress progress;
        SwitchProgressMode(*workspace.document(*project), true, ActiveCategoryCode(0), prompter,
                           progress);
        Table& summary = project->summary();
        // Maps 1-based row numbers, as the tool's --rows takes them, to row ids of the summary
        // view. For example, {1, 3} gives the ids of view rows 0 and 2.
        auto rows = [&](std::initializer_list<int> numbers) {
            QList<qint64> keys;
            for (int n : numbers)
                keys.append(summary.viewRow(n - 1).rowid);
            return keys;
        };
        // Typing 4 into Sl for rows 1 and 2 is the counterpart of `set --amount 4 --rows 1-2`.
        for (qint64 row : rows({1, 2})) {
            summary.gotoBookmark(row);
            summary.edit();
            summary.setValue(QStringLiteral("Sl"), 4.0);
            summary.post();
        }
        prompter.answerNext(Prompter::Answer::Yes);
        ApplyProgressOperation(*project, ProgressOperation::CurrentToCompleted, rows({1, 2}),
                               prompter);
        prompter.answerNext(Prompter::Answer::Yes);
        ApplyProgressOperation(*project, ProgressOperation::CurrentToTotal, rows({1, 3}), prompter);
        prompter.answerNext(Prompter::Answer::Yes);
        // An empty key list is the counterpart of `complete` with no --rows.
        ApplyProgressOperation(*project, ProgressOperation::CurrentToCompleted, {}, prompter);
        // The project is saved so that the dump below reads the desktop's result from the file, as
        // it does for the tool's.
        ASSERT_TRUE(workspace.saveProject(*project));
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(ProgressCommand, OperationsGiveTheDesktopsProgressTable)
{
    const QString desktop = folder.file(QStringLiteral("桌面.Vlt"));
    // The copy is taken before any progress step, so both paths start from the same calculated
    // file.
    ASSERT_TRUE(QFile::copy(file, desktop));
    desktopSteps(desktop);

    // These run in the order of desktopSteps, one step for each of its operations.
    const QList<QStringList> steps = {
        {QStringLiteral("on"), QStringLiteral("--fill")},
        {QStringLiteral("set"), QStringLiteral("--amount"), QStringLiteral("4"),
         QStringLiteral("--rows"), QStringLiteral("1-2")},
        {QStringLiteral("complete"), QStringLiteral("--rows"), QStringLiteral("1-2")},
        {QStringLiteral("total"), QStringLiteral("--rows"), QStringLiteral("1,3")},
        {QStringLiteral("complete")},
    };
    for (const QStringList& step : steps)
        ASSERT_EQ(cli.run(QStringList{QStringLiteral("progress"), file} + step), 0)
            << cli.errors.toStdString();
    const QJsonArray progress = cli.dump(file, QStringLiteral("gclhzbfs"));
    ASSERT_GE(progress.size(), 3);
    // The whole table must match, not just the two values checked after it.
    EXPECT_EQ(progress, cli.dump(desktop, QStringLiteral("gclhzbfs")));
    // Row 1's current 4 is taken into the completed amount twice, once by each complete step,
    // giving 4 + 4 = 8. Its total is the 4 that the total step gave it.
    EXPECT_EQ(progress[0][QLatin1String("Wcsl")].toDouble(), 8);
    EXPECT_EQ(progress[0][QLatin1String("Zsl")].toDouble(), 4);
}

TEST_F(ProgressCommand, DumpNamesTheSummaryTableOfTheMode)
{
    // With the mode off, only the plain summary table can be dumped; asking for the other one
    // fails and names the right table.
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhz")}), 0);
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhzbfs")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 工程不在形象进度管理模式，汇总表是 gclhz"
                                         "（用 veltrano-cli progress FILE on|off 切换）\n"));
    // Progress operations are refused until the mode is on.
    EXPECT_EQ(cli.run({QStringLiteral("progress"), file, QStringLiteral("complete")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 工程不在形象进度管理模式，请先运行 "
                                         "veltrano-cli progress FILE on\n"));
    ASSERT_EQ(cli.run({QStringLiteral("progress"), file, QStringLiteral("on")}), 0);
    // Without --fill, the question is only printed to the error output with its hint, and the
    // totals are not formed, as the next check shows.
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("是否现在汇总形成总数量?（使用 --fill 现在汇总）\n")))
        << cli.errors.toStdString();
    EXPECT_TRUE(cli.dump(file, QStringLiteral("gclhzbfs")).isEmpty()); // not filled without --fill
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhz")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 工程处于形象进度管理模式，汇总表是 gclhzbfs"
                                         "（用 veltrano-cli progress FILE on|off 切换）\n"));
    // An unknown table gets its own message, not the mode's.
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("nosuch")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 找不到表 nosuch\n"));
    // Switching off makes the plain summary table dumpable again.
    ASSERT_EQ(cli.run({QStringLiteral("progress"), file, QStringLiteral("off")}), 0);
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhz")}), 0);
}

// The exported summary is headed as its grid: no field names, nothing twice.
TEST_F(ProgressCommand, ExportHeadsTheSummaryWithTheGridsCaptions)
{
    // The summary command runs before the exports, which both expect the first data row to carry
    // the name from SetUp.
    ASSERT_EQ(cli.run({QStringLiteral("summary"), file}), 0) << cli.errors.toStdString();
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("gclhz"),
         {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
          QStringLiteral("数量"), QStringLiteral("计量单位")}},
        {QStringLiteral("gclhzbfs"),
         {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
          QStringLiteral("总数量"), QStringLiteral("当前量"), QStringLiteral("已完量"),
          QStringLiteral("百分数(％)"), QStringLiteral("计量单位")}},
    };
    // The cases run in order. The mode is switched on only before the second table, because the
    // first table is the summary only while the mode is off.
    for (const auto& [table, headings] : cases) {
        SCOPED_TRACE(table.toStdString());
        if (table == QLatin1String("gclhzbfs")) {
            ASSERT_EQ(cli.run({QStringLiteral("progress"), file, QStringLiteral("on"),
                               QStringLiteral("--fill")}),
                      0);
        }
        const QString book = folder.file(table + QStringLiteral(".xls"));
        ASSERT_EQ(cli.run({QStringLiteral("export"), file, table, book, QStringLiteral("--plain")}),
                  0)
            << cli.errors.toStdString();
        // Four more columns are read than there are captions, with empty cells skipped, so any
        // extra or repeated caption in the heading row would make `read` differ from `headings`.
        WorkbookFileReader reader(headings.size() + 4);
        ASSERT_TRUE(reader.open(book));
        QStringList read;
        for (int c = 0; c < headings.size() + 4; ++c) {
            const QString text = reader.workbook().plainText(0, 0, c);
            if (!text.isEmpty())
                read.append(text);
        }
        EXPECT_EQ(read, headings);
        // The second cell of the first data row holds the name that SetUp gave every row.
        EXPECT_EQ(reader.workbook().plainText(0, 1, 1), QStringLiteral("送风管"));
    }
}

} // namespace

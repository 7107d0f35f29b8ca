// veltrano-cli's option, options and category commands run as a user runs them.
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Database.h"
#include "core/storage/Options.h"
#include "core/storage/ProjectFile.h"
#include "support/CliRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Points XDG_DATA_HOME into the test folder, so the user's category library is created there at
// data/veltrano/lbhd.tvb and the shipped library beside the binary is only read.
class CliCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        cli.environment.insert(QStringLiteral("XDG_DATA_HOME"),
                               folder.file(QStringLiteral("data")));
        file = folder.file(QStringLiteral("demo.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
    }

    // Returns the options command's stdout. EXPECT is used because gtest's ASSERT macros only work
    // in functions returning void.
    QString optionsOutput()
    {
        EXPECT_EQ(cli.run({QStringLiteral("options"), file}), 0) << cli.errors.toStdString();
        return cli.output;
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(CliCommands, OptionsListsEveryOptionWithItsValueInSavingOrder)
{
    // Each line is key=value, a tab, then the option's place in the settings. The line index
    // equals the Option enum value, so the enum and Options::all() must list options in the same
    // saving order. SkipEmptyParts drops the piece after the final newline.
    const QStringList lines = optionsOutput().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), Options::all().size());
    EXPECT_EQ(lines.first(), QStringLiteral("fgmjall=true\t风管类 / 风管面积汇总 / 总面积"));
    EXPECT_EQ(lines[int(Option::fgde)],
              QStringLiteral("fgde=true\t风管类 / 风管保温量计算方法   (常用算量＜实际用量) / "
                             "常用算法用量|实际材料用量"));
    EXPECT_TRUE(lines[int(Option::qtzjzlfmc)].startsWith(QStringLiteral("qtzjzlfmc=false\t")));
    EXPECT_EQ(lines[int(Option::zdjs)], QStringLiteral("zdjs=true\t常规 / 修改后自动重算"));
    EXPECT_EQ(lines.last(), QStringLiteral("mclbjs=false\t常规 / 按名称所属类别计算风管"));
}

TEST_F(CliCommands, OptionAcceptsEveryNameAndRefusesUnknownOnes)
{
    // Builds a single option command that sets every key to the opposite of its default, e.g.
    // fgmjall=false because its default is true.
    QStringList all{QStringLiteral("option"), file};
    for (const OptionDef& def : Options::all())
        all.append(def.key +
                   (def.defaultValue ? QStringLiteral("=false") : QStringLiteral("=true")));
    EXPECT_EQ(cli.run(all), 0) << cli.errors.toStdString();
    for (const QString& line : optionsOutput().split(u'\n', Qt::SkipEmptyParts)) {
        // The key is everything before the first '=', and the value is read from what follows it,
        // up to the tab.
        const QString key = line.section(u'=', 0, 0);
        const bool on = line.section(u'=', 1).startsWith(QStringLiteral("true"));
        EXPECT_EQ(on, !Options::defaultValue(key)) << key.toStdString();
    }
    // A misspelt key exits with 1 and lists the known keys in saving order.
    EXPECT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("fgmjal=true")}), 1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("未知的选项名称: fgmjal")));
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("可用的选项: fgmjall, fgmjfhd,")));
    // Values other than true and false are refused the same way.
    EXPECT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("fgde=maybe")}), 1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("无效的选项设置: fgde=maybe")));
}

TEST_F(CliCommands, ProgressModeSwitchesTheSummaryTable)
{
    ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--spec"),
                       QStringLiteral("1000*630"), QStringLiteral("--qty"), QStringLiteral("10")}),
              0);
    ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    // Turning isbfs on asks a question that --fill-progress answers yes, so the CLI adds no hint
    // about which option would answer. The summary table it reports as empty is then filled, as
    // the gclhzbfs dump shows.
    ASSERT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("isbfs=true"),
                       QStringLiteral("--fill-progress")}),
              0)
        << cli.errors.toStdString();
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("[形象进度管理] 当前汇总表(形象进度表)中没有任何数据")));
    // Answered 是 by the option: no hint.
    EXPECT_FALSE(cli.errors.contains(QStringLiteral("（使用"))) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhzbfs")}), 0);
    EXPECT_TRUE(cli.output.contains(QStringLiteral("\"Zsl\": 32.6"))) << cli.output.toStdString();
}

TEST_F(CliCommands, CategoriesListShowAndTravelThroughTheUsersLibrary)
{
    // A new project holds exactly these two categories, each printed as four tab-separated fields.
    ASSERT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("list")}), 0);
    EXPECT_EQ(cli.output, QStringLiteral("空调风管\t空调风管\t风管类\t通风空调\n"
                                         "防排烟风管\t防排烟风管\t风管类\t通风空调\n"));
    ASSERT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("show"),
                       QStringLiteral("空调风管")}),
              0);
    EXPECT_TRUE(cli.output.startsWith(QStringLiteral("{\"category\": {\"Dh\": \"空调风管\", ")))
        << cli.output.toStdString();
    // The shown category's JSON carries the value 30 under Bwhd eight times.
    EXPECT_EQ(cli.output.count(QStringLiteral("\"Bwhd\": 30")), 8);

    // The shipped library is hashed now and again at the end, because exporting and importing must
    // touch only the user's copy under XDG_DATA_HOME.
    const QString shipped = QDir(binaryFolder()).filePath(QStringLiteral("lbhd.tvb"));
    QFile before(shipped);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray hash = QCryptographicHash::hash(before.readAll(), QCryptographicHash::Sha256);
    // The code exists in the library: 取消 by default, then renamed.
    EXPECT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("export-to-library"),
                       QStringLiteral("空调风管")}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("[增加代号] 编码代号“空调风管”已经存在！")));
    // The question answered on its own says which option answers otherwise.
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("选择“取消”不执行任何操作。（使用 --replace "
                                                   "替换，或 --rename 新代号 改名）\n")))
        << cli.errors.toStdString();
    // --rename stores the category under the new code, printed on stdout in capitals: kt becomes
    // KT.
    EXPECT_EQ(
        cli.run({QStringLiteral("category"), file, QStringLiteral("export-to-library"),
                 QStringLiteral("空调风管"), QStringLiteral("--rename"), QStringLiteral("kt")}),
        0)
        << cli.errors.toStdString();
    EXPECT_EQ(cli.output, QStringLiteral("KT\n"));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("data/veltrano/lbhd.tvb"))));
    // ... and back into the project under its new code.
    EXPECT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("import-from-library"),
                       QStringLiteral("KT")}),
              0)
        << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("list")}), 0);
    EXPECT_TRUE(cli.output.contains(QStringLiteral("KT\t空调风管\t风管类\t通风空调\n")));
    EXPECT_EQ(cli.run({QStringLiteral("category"), file, QStringLiteral("import-from-library"),
                       QStringLiteral("KT"), QStringLiteral("--replace")}),
              0);
    // An unknown code fails with status 1, and the message names the code.
    EXPECT_EQ(
        cli.run({QStringLiteral("category"), file, QStringLiteral("show"), QStringLiteral("NONE")}),
        1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("找不到类别代号 NONE")));
    QFile after(shipped);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(after.readAll(), QCryptographicHash::Sha256), hash);
}

// An empty library was taken for a new database and the command blamed the project.
// The command line names the library, says how to rebuild it, and rebuilds it only
// with --rebuild-library, keeping the damaged file beside the new one.
TEST_F(CliCommands, ADamagedLibraryIsRebuiltOnlyWhenAsked)
{
    const QString library = folder.file(QStringLiteral("data/veltrano/lbhd.tvb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).path()));
    // The temporary QFile creates an empty file and closes it at the end of the statement, leaving
    // a library the command must report as damaged.
    QFile(library).open(QIODevice::WriteOnly); // empty
    const QStringList importing = {QStringLiteral("category"), file,
                                   QStringLiteral("import-from-library"),
                                   QStringLiteral("空调风管")};
    // Without --rebuild-library the command only asks. The status is 1, the message names the
    // library's path, the file keeps its zero size and no backup appears; QDir::Hidden makes sure
    // a hidden backup would be counted too.
    EXPECT_EQ(cli.run(importing), 1);
    EXPECT_EQ(cli.errors,
              QStringLiteral("[类别代号模板库] 类别代号模板库文件已损坏，是否用程序自带的模板库"
                             "重建？（原文件将改名保留）（使用 --rebuild-library 重建）\n"
                             "[Veltrano] 类别代号模板库文件已损坏：") +
                  library + QLatin1Char('\n'));
    EXPECT_EQ(QFileInfo(library).size(), 0);
    EXPECT_EQ(QDir(QFileInfo(library).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("lbhd.tvb")});

    // The code exists in the project, so the rebuilt library's copy is 取消led as before.
    EXPECT_EQ(cli.run(importing + QStringList{QStringLiteral("--rebuild-library")}), 1);
    EXPECT_TRUE(
        cli.errors.startsWith(QStringLiteral("[类别代号模板库] 类别代号模板库文件已损坏，")))
        << cli.errors.toStdString();
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("[增加代号] 编码代号“空调风管”已经存在！")))
        << cli.errors.toStdString();
    // The damaged file is kept exactly once under a lbhd.tvb.damaged-* name, with its zero size,
    // while lbhd.tvb now holds the rebuilt library.
    const QStringList kept = QDir(QFileInfo(library).path())
                                 .entryList({QStringLiteral("lbhd.tvb.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(library).dir().filePath(kept.first())).size(), 0);
    EXPECT_GT(QFileInfo(library).size(), 0);
    // The rebuilt library serves the next run without a question.
    EXPECT_EQ(
        cli.run({QStringLiteral("category"), file, QStringLiteral("export-to-library"),
                 QStringLiteral("空调风管"), QStringLiteral("--rename"), QStringLiteral("K2")}),
        0)
        << cli.errors.toStdString();
}

// Overwrites the first page of the detail table's tree: its rows no longer
// read, every other table does.
void damageDetailTable(const QString& file, const QString& scratch)
{
    // Only the scratch copy gets restoreEngineHeader, so SQLite can read the page layout from it
    // while the project keeps its saved form. A byte copy has the same pages at the same offsets.
    ASSERT_TRUE(QFile::copy(file, scratch));
    ASSERT_TRUE(ProjectFile::restoreEngineHeader(scratch));
    qint64 page = 0, pageSize = 0;
    {
        // The database is opened in its own scope so it is closed before the project file is
        // written.
        Database db(scratch);
        // rootpage is the 1-based number of the first page of tpgcl's b-tree.
        auto root =
            db.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='tpgcl'"));
        ASSERT_TRUE(root->step());
        page = root->column(0).toLongLong();
        auto size = db.prepare(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(size->step());
        pageSize = size->column(0).toLongLong();
    }
    // Page 1 holds the SQLite header and the schema, so requiring a later page keeps the other
    // tables readable.
    ASSERT_GT(page, 1);
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Page n starts at (n - 1) × page size; for example, page 3 of 4096-byte pages starts at byte
    // 8192. The 64 bytes of 0xff written next overwrite that page's header.
    ASSERT_TRUE(damaged.seek((page - 1) * pageSize));
    damaged.write(QByteArray(64, '\xff'));
}

TEST_F(CliCommands, DamagedDetailRowsStopOnlyTheCommandsThatReadThem)
{
    ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--spec"),
                       QStringLiteral("1000*630"), QStringLiteral("--qty"), QStringLiteral("10")}),
              0);
    damageDetailTable(file, folder.file(QStringLiteral("scratch.db")));
    // The option command still succeeds because options are stored outside the detail table.
    EXPECT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("fgde=false")}), 0)
        << cli.errors.toStdString();
    EXPECT_TRUE(optionsOutput().contains(QStringLiteral("fgde=false\t")));
    auto bytes = [&] {
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    };
    // The bytes are taken after the option write, so each failing command below must leave the
    // file exactly as that write left it.
    const QByteArray before = bytes();
    for (const QStringList& reading :
         {QStringList{QStringLiteral("calc"), file},
          QStringList{QStringLiteral("dump"), file, QStringLiteral("tpgcl")},
          QStringList{QStringLiteral("delete"), file, QStringLiteral("--rows"),
                      QStringLiteral("1")}}) {
        // calc, dump and delete all read tpgcl, so each fails with status 1 and the same single
        // line.
        EXPECT_EQ(cli.run(reading), 1) << reading.first().toStdString();
        EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 工程量表文件已损坏!\n"));
        EXPECT_EQ(bytes(), before);
    }
}

} // namespace

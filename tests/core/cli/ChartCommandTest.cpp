/*
 * Runs veltrano-cli chart end to end on a project the fixture builds. SetUp creates an empty file
 * with DISPLAY removed and a long timeout. fillRows writes forty rows straight into the project's
 * database, then runs calc. The tests check each written file by its leading bytes, its SVG text,
 * or pdfinfo and pdftotext output. The last test checks that refused arguments leave no output
 * file and the project bytes unchanged.
 */
#include "core/storage/Database.h"
#include "core/storage/ProjectFile.h"
#include "support/CliRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// veltrano-cli chart on a calculated project of two floors, read back as
// bytes, as SVG text and with poppler's pdftotext and pdfinfo.
class ChartCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        // Run as on a server: nothing may need a display.
        cli.environment.remove(QStringLiteral("DISPLAY"));
        cli.timeout = 120000;
        file = folder.file(QStringLiteral("办公楼.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
    }

    // Rows within the template's categories, on two floors, calculated.
    void fillRows()
    {
        // The SQL writes happen between restoreEngineHeader and writeSignature. The inner block
        // ends the Transaction and Database before the signature is written.
        ASSERT_TRUE(ProjectFile::restoreEngineHeader(file));
        {
            Database db(file);
            Transaction transaction(db);
            auto insert = db.prepare(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, "
                                                    "Dw, Wz, Xt) VALUES (?,?,?,1,1,'m',?,?)"));
            // i % 3 makes rows 0, 3, …, 39 排风管 (14 rows) and the other 26 送风管. Widths cycle 400,
            // 550, 700, 850, 1000 by 250, and Slmx cycles 1 to 9. Odd i go to 一层 and even i to 二层,
            // 20 each, which gives the two location bars below.
            for (int i = 0; i < 40; ++i) {
                insert->reset();
                insert->bind(1, i % 3 ? QStringLiteral("送风管") : QStringLiteral("排风管"));
                insert->bind(2, QStringLiteral("%1*%2").arg(400 + 150 * (i % 5)).arg(250));
                insert->bind(3, QString::number(1 + i % 9));
                insert->bind(4, i % 2 ? QStringLiteral("一层") : QStringLiteral("二层"));
                insert->bind(5, QStringLiteral("送风系统"));
                insert->step();
            }
            // This is the project name the PDF later shows as 工程名称: 办公楼.
            db.exec(QStringLiteral("UPDATE prjparam SET data = '办公楼' WHERE name = 'prngcname'"));
            transaction.commit();
        }
        ASSERT_TRUE(ProjectFile::writeSignature(file));
        ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    }

    QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so the startsWith checks fail instead
        // of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int chart(const QString& kind, const QString& out, const QStringList& more = {})
    {
        return cli.run(QStringList{QStringLiteral("chart"), file, kind, out} + more);
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(ChartCommand, DrawsEachKindIntoItsFileType)
{
    fillRows();
    const QString png = folder.file(QStringLiteral("floors.png"));
    ASSERT_EQ(chart(QStringLiteral("location"), png), 0) << cli.errors.toStdString();
    // chart prints its bar count on stdout: 2 here, one per floor.
    EXPECT_EQ(cli.output.trimmed(), QStringLiteral("2")) << "one bar per floor";
    // A PNG file begins with byte 0x89 followed by PNG.
    EXPECT_TRUE(contents(png).startsWith("\x89PNG"));

    const QString svg = folder.file(QStringLiteral("names.svg"));
    ASSERT_EQ(chart(QStringLiteral("name"), svg,
                    {QStringLiteral("--field"), QStringLiteral("insulation")}),
              0)
        << cli.errors.toStdString();
    const QString drawing = QString::fromUtf8(contents(svg));
    EXPECT_TRUE(drawing.contains(QStringLiteral("<svg")));
    // --field insulation switches the title to the insulation volume per name.
    EXPECT_TRUE(drawing.contains(QStringLiteral("各名称保温体积(立米)")));

    // The filter options of the summary command.
    ASSERT_EQ(chart(QStringLiteral("location"), png,
                    {QStringLiteral("--location"), QStringLiteral("一层")}),
              0)
        << cli.errors.toStdString();
    // Only 一层 passes the filter, so one bar remains.
    EXPECT_EQ(cli.output.trimmed(), QStringLiteral("1"));
}

TEST_F(ChartCommand, APdfIsALandscapeReportPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    fillRows();
    const QString pdf = folder.file(QStringLiteral("thickness.pdf"));
    ASSERT_EQ(chart(QStringLiteral("thickness"), pdf), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.runProgram(QStringLiteral("pdfinfo"), {pdf}), 0);
    EXPECT_TRUE(cli.output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    // pdfinfo gives the size in points; 842 × 595 is A4 with width above height, a landscape page.
    EXPECT_TRUE(cli.output.contains(QStringLiteral("842 x 595"))) << cli.output.toStdString();
    ASSERT_EQ(cli.runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}), 0);
    for (const char* expected : {"各厚度风管面积(㎡)", "工程名称: 办公楼", "编制人:"})
        EXPECT_TRUE(cli.output.contains(QString::fromUtf8(expected))) << expected;
    // Matches δ followed by a digit in the bar captions and a page n of total footer, allowing for
    // pdftotext's spacing.
    EXPECT_TRUE(cli.output.contains(QRegularExpression(QStringLiteral("δ\\d")))) << "bar captions";
    EXPECT_TRUE(
        cli.output.contains(QRegularExpression(QStringLiteral("第\\s*1\\s*页\\s+共\\s*1\\s*页"))));
}

TEST_F(ChartCommand, AnEmptyProjectGivesTheHintInItsFile)
{
    const QString png = folder.file(QStringLiteral("empty.png"));
    // An empty project is no error: status 0, the hint on stderr, and a PNG is still written.
    ASSERT_EQ(chart(QStringLiteral("thickness"), png), 0) << cli.errors.toStdString();
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("[图表] 工程量明细表中没有记录,没有可以显示的图表。\n")))
        << cli.errors.toStdString();
    EXPECT_TRUE(contents(png).startsWith("\x89PNG"));
}

TEST_F(ChartCommand, BadArgumentsAreRefusedAndNothingIsWritten)
{
    struct Case
    {
        QStringList args; // after FILE
        QString message;  // the start of the error
    };
    const QString out = folder.file(QStringLiteral("c.png"));
    // weight is not an accepted kind and gets the usage text. The other cases are an unknown
    // --field value, an unknown option and an unsupported suffix.
    const QList<Case> cases = {
        {{QStringLiteral("weight"), out}, QStringLiteral("用法: veltrano-cli chart")},
        {{QStringLiteral("name"), out, QStringLiteral("--field"), QStringLiteral("volume")},
         QStringLiteral("--field 只能是 area、insulation 或 weight: volume")},
        {{QStringLiteral("name"), out, QStringLiteral("--sorted")},
         QStringLiteral("未知的选项: --sorted")},
        {{QStringLiteral("name"), folder.file(QStringLiteral("c.jpg"))},
         QStringLiteral("图表只能保存为 .png、.svg 或 .pdf 文件")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli.run(QStringList{QStringLiteral("chart"), file} + c.args), 1)
            << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(cli.errors.contains(c.message)) << cli.errors.toStdString();
    }
    // No refused run may have created either output path.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("c.jpg"))));
    const QByteArray project = contents(file);
    // Using the project itself as output is refused, and its bytes are compared before and after.
    EXPECT_EQ(chart(QStringLiteral("name"), file), 1) << "the project itself is no output";
    EXPECT_EQ(contents(file), project);
}

} // namespace

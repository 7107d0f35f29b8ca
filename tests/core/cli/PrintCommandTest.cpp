/*
 * Prints a project of 1,000 detail rows to PDF with veltrano-cli print and reads the result back
 * with pdftotext and pdfinfo. It checks page counts, page sizes, titles, headings, footers and
 * totals of the detail, summary, bill and distribution reports. The fixture creates the project
 * with new and then writes rows straight into tpgcl: restoreEngineHeader lets Database open the
 * file, and writeSignature is called once the database is closed, the same order used wherever
 * this file edits the project directly. Other tests check that refused prints and exports create
 * nothing, that an output killed or cut short keeps the previous file, and that the project itself
 * is never written as an output.
 */
#include "core/storage/Database.h"
#include "core/storage/ProjectFile.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// veltrano-cli print on a project of 1,000 rows, read back with poppler's
// pdftotext and pdfinfo.
class PrintCommand : public ::testing::Test
{
protected:
    // Number of rows written by each fillRows call.
    static constexpr int kRows = 1000;

    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        // Run as on a server: nothing may need a display.
        cli.environment.remove(QStringLiteral("DISPLAY"));
        // Printing a thousand rows can take a long time, so the runner waits up to 120000 ms.
        cli.timeout = 120000;
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
        file = folder.file(QStringLiteral("办公楼.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
        fillRows(file);
    }

    // Rows of four names and sizes within the template's categories, on two floors.
    static void fillRows(const QString& file)
    {
        // Row i gets name i % 4, size (400 + 100 × (i % 5))*250, quantity 1 + i % 9, and 一层 for
        // odd i or 二层 for even i. Row 0 is 送风管, 400*250, 1, 二层; row 999 is 新风管, 800*250, 1, 一层.
        ASSERT_TRUE(ProjectFile::restoreEngineHeader(file));
        {
            Database db(file);
            // All inserts share one transaction, which is committed explicitly.
            Transaction transaction(db);
            auto insert = db.prepare(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, "
                                                    "Dw, Wz, Xt) VALUES (?,?,?,1,1,'m',?,?)"));
            const QStringList names = {QStringLiteral("送风管"), QStringLiteral("回风管"),
                                       QStringLiteral("排风管"), QStringLiteral("新风管")};
            for (int i = 0; i < kRows; ++i) {
                // reset lets the one prepared statement be stepped again with new bindings.
                insert->reset();
                insert->bind(1, names[i % 4]);
                insert->bind(2, QStringLiteral("%1*%2").arg(400 + 100 * (i % 5)).arg(250));
                insert->bind(3, QString::number(1 + i % 9));
                insert->bind(4, i % 2 ? QStringLiteral("一层") : QStringLiteral("二层"));
                insert->bind(5, QStringLiteral("送风系统"));
                insert->step();
            }
            // The print settings' project name.
            db.exec(QStringLiteral("UPDATE prjparam SET data = '办公楼' WHERE name = 'prngcname'"));
            transaction.commit();
        }
        // Called after the block, when the database is closed.
        ASSERT_TRUE(ProjectFile::writeSignature(file));
    }

    // The PDF's text, page by page as pdftotext separates them with form feeds.
    QStringList pdfPages(const QString& pdf)
    {
        EXPECT_EQ(cli.runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}), 0);
        // pdftotext ends each page with a form feed, so the split leaves an empty last piece,
        // which is dropped.
        QStringList pages = cli.output.split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    QString pdfInfo(const QString& pdf, const QString& key)
    {
        EXPECT_EQ(cli.runProgram(QStringLiteral("pdfinfo"), {pdf}), 0);
        // The key goes into the pattern unescaped. With the multiline option the anchors match
        // each line, e.g. "Pages:  33" gives "33".
        const QRegularExpression line(QStringLiteral("^") + key + QStringLiteral(":\\s*(.*)$"),
                                      QRegularExpression::MultilineOption);
        return line.match(cli.output).captured(1).trimmed();
    }

    static bool hasPageFooter(const QString& page, int number, int count)
    {
        // Allows any whitespace pdftotext puts between the characters and numbers of the footer 第
        // n 页 共 m 页.
        return page.contains(QRegularExpression(
            QStringLiteral("第\\s*%1\\s*页\\s+共\\s*%2\\s*页").arg(number).arg(count)));
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(PrintCommand, DetailListOfAThousandRows)
{
    ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    const QString pdf = folder.file(QStringLiteral("detail.pdf"));
    // Read after calc, which writes the project, so only the print is compared.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("detail"), pdf}), 0)
        << cli.errors.toStdString();
    // The CLI prints the page count on stdout; 595 x 842 points is A4 portrait.
    EXPECT_EQ(cli.output.trimmed(), QStringLiteral("33"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("33"));
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));

    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 33);
    // Every page repeats the title, project name, headings and 编制人, and numbers itself out of 33.
    for (int i = 0; i < pages.size(); ++i) {
        const QString& page = pages[i];
        EXPECT_TRUE(page.contains(QStringLiteral("工程量明细表"))) << i;
        EXPECT_TRUE(page.contains(QStringLiteral("工程名称: 办公楼"))) << i;
        for (const char* heading :
             {"序号", "规格", "数量", "结果1/结果2/结果3", "所在位置", "所在系统"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(heading))) << i << heading;
        EXPECT_TRUE(hasPageFooter(page, i + 1, 33)) << page.right(200).toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("编制人:"))) << i;
    }
    // The last page ends the list: row 1000 and its size and location.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("1000")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("800*250")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("送风管")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("二层")));

    // Printing leaves the project file as it was.
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(PrintCommand, SummaryAndBillHoldEveryLineAndTheTotals)
{
    ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("summary"), file}), 0) << cli.errors.toStdString();
    // Summary lines as stored in gclhz, compared against both the summary and the bill PDFs.
    const QJsonArray lines = cli.dump(file, QStringLiteral("gclhz"));
    ASSERT_GT(lines.size(), 5);

    for (const char* report : {"summary", "bill"}) {
        const QString pdf = folder.file(QString::fromLatin1(report) + QStringLiteral(".pdf"));
        ASSERT_EQ(cli.run({QStringLiteral("print"), file, QString::fromLatin1(report), pdf}), 0)
            << cli.errors.toStdString();
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        // The bill has its own title, a full-width colon after 工程名称, a 工程数量 heading and no 编制人
        // line.
        const bool bill = QLatin1String(report) == QLatin1String("bill");
        EXPECT_TRUE(text.contains(bill ? QStringLiteral("分部分项工程量清单")
                                       : QStringLiteral("工程量汇总表")));
        EXPECT_TRUE(text.contains(bill ? QStringLiteral("工程名称：办公楼")
                                       : QStringLiteral("工程名称: 办公楼")));
        EXPECT_TRUE(text.contains(bill ? QStringLiteral("工程数量") : QStringLiteral("数量")));
        EXPECT_EQ(text.contains(QStringLiteral("编制人:")), !bill);
        int totals = 0;
        for (const QJsonValue& value : lines) {
            const QJsonObject line = value.toObject();
            const QString name = line.value(QStringLiteral("Zmm")).toString().trimmed();
            EXPECT_TRUE(text.contains(name)) << report << ' ' << name.toStdString();
            // Lines whose px is a multiple of 1000 are the ones checked as totals. Their quantity
            // is looked for in the text formatted with up to 15 significant digits, e.g. 12.5 as
            // "12.5".
            const int px = line.value(QStringLiteral("px")).toInt();
            if (px % 1000 == 0) {
                ++totals;
                // A total's quantity as the summary stored it.
                const double quantity = line.value(QStringLiteral("Sl")).toDouble();
                EXPECT_TRUE(text.contains(QString::number(quantity, 'g', 15)))
                    << report << ' ' << name.toStdString() << ' ' << quantity;
            }
        }
        EXPECT_GT(totals, 0);
    }
}

// The print settings' 汇总表最后一页附厚度图表 adds one landscape chart page.
TEST_F(PrintCommand, SummaryEndsWithTheThicknessChartWhenAsked)
{
    ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("summary"), file}), 0) << cli.errors.toStdString();
    const QString plain = folder.file(QStringLiteral("plain.pdf"));
    ASSERT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("summary"), plain}), 0);
    // Number of pages of the summary without the chart, as printed on stdout.
    const int reportPages = cli.output.trimmed().toInt();
    ASSERT_GT(reportPages, 0);

    ASSERT_TRUE(ProjectFile::restoreEngineHeader(file));
    {
        Database db(file);
        // Deleting before inserting leaves exactly one prnthzchart row, whatever the project held.
        db.exec(QStringLiteral("DELETE FROM prjparam WHERE name = 'prnthzchart'"));
        db.exec(QStringLiteral("INSERT INTO prjparam (name, data) VALUES ('prnthzchart', '1')"));
    }
    ASSERT_TRUE(ProjectFile::writeSignature(file));
    const QString pdf = folder.file(QStringLiteral("chart.pdf"));
    ASSERT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("summary"), pdf}), 0)
        << cli.errors.toStdString();
    // The chart adds exactly one page after the report.
    const int last = reportPages + 1;
    EXPECT_EQ(cli.output.trimmed(), QString::number(last));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QString::number(last));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), last);
    EXPECT_TRUE(pages.first().contains(QStringLiteral("工程量汇总表")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("工程名称: 办公楼")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("δ"))) << pages.last().toStdString();
    // Every footer counts the chart's page.
    for (int i = 0; i < last; ++i)
        EXPECT_TRUE(hasPageFooter(pages[i], i + 1, last)) << i;
    // With -f and -l set to the last page, pdfinfo reports that page's size in a "Page n size:"
    // line; 842 x 595 is landscape.
    ASSERT_EQ(cli.runProgram(QStringLiteral("pdfinfo"),
                             {QStringLiteral("-f"), QString::number(last), QStringLiteral("-l"),
                              QString::number(last), pdf}),
              0);
    EXPECT_TRUE(cli.output.contains(QRegularExpression(QStringLiteral("size:\\s+842 x 595"))))
        << cli.output.toStdString();
}

TEST_F(PrintCommand, DistributionListPrintsLandscapeWithItsColumns)
{
    ASSERT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
    // The distribution table is built by location first, so the floors 一层 and 二层 must appear on
    // the first page.
    ASSERT_EQ(cli.run({QStringLiteral("distribution"), file, QStringLiteral("--by"),
                       QStringLiteral("location")}),
              0)
        << cli.errors.toStdString();
    const QString pdf = folder.file(QStringLiteral("list.pdf"));
    ASSERT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("distribution"), pdf}), 0)
        << cli.errors.toStdString();
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
    const QStringList pages = pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    const QString& first = pages.first();
    for (const char* text : {"工程量分布一览表", "No", "总数量", "二层", "一层"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    // This report's footer reads n/m 页, and the first page carries 1 out of the total.
    EXPECT_TRUE(first.contains(QStringLiteral("1/%1 页").arg(pages.size())));
}

TEST_F(PrintCommand, NewProjectsPrintTheirFileNameAsProjectName)
{
    // The stored project name is the file name up to its first dot: 报价.二期.Vlt gives 报价.
    const QString fresh = folder.file(QStringLiteral("报价.二期.Vlt"));
    ASSERT_EQ(cli.run({QStringLiteral("new"), fresh}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("dump"), fresh, QStringLiteral("prjparam")}), 0);
    QString stored;
    for (const QJsonValue& row : QJsonDocument::fromJson(cli.output.toUtf8()).array()) {
        if (row[QLatin1String("name")] == QStringLiteral("prngcname"))
            stored = row[QLatin1String("data")].toString();
    }
    EXPECT_EQ(stored, QStringLiteral("报价"));
    const QString pdf = folder.file(QStringLiteral("fresh.pdf"));
    ASSERT_EQ(cli.run({QStringLiteral("print"), fresh, QStringLiteral("detail"), pdf}), 0)
        << cli.errors.toStdString();
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QStringLiteral("工程名称: 报价")));
}

TEST_F(PrintCommand, RefusesWhatItCannotPrint)
{
    // An unknown report is refused with the usage text and creates no file.
    EXPECT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("poster"),
                       folder.file(QStringLiteral("x.pdf"))}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("用法: veltrano-cli print")))
        << cli.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("x.pdf"))));

    // A missing output folder is reported as unable to write the file.
    EXPECT_EQ(cli.run({QStringLiteral("print"), file, QStringLiteral("detail"),
                       folder.file(QStringLiteral("no/such/folder/x.pdf"))}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("无法写入文件"))) << cli.errors.toStdString();

    // A missing project is reported as not existing.
    EXPECT_EQ(cli.run({QStringLiteral("print"), folder.file(QStringLiteral("missing.Vlt")),
                       QStringLiteral("detail"), folder.file(QStringLiteral("y.pdf"))}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("文件不存在"))) << cli.errors.toStdString();

    // Nothing is left behind in the working folder.
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("state/veltrano/tvtmp")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// Outputs are replaced whole or not at all: a print or an export killed at any moment, or one
// that runs out of room for its file, leaves the previous output as it was.
TEST_F(PrintCommand, KilledOrFailedOutputsLeaveThePreviousFile)
{
    // One output to produce: its path, the command that writes it, the leading bytes of a complete
    // file, and whether it outgrows the project's working copy.
    struct Output
    {
        QString path;
        QStringList args;
        QByteArray magic; // how every complete file of its kind starts
        bool largerThanTheProject;
    };
    // Four more fillRows calls make 5,000 rows, so the PDF and xls outputs exceed the working
    // copy.
    for (int more = 0; more < 4; ++more) // outputs larger than the project's working copy
        fillRows(file);
    const QString pdf = folder.file(QStringLiteral("明细.pdf"));
    const QString xlsx = folder.file(QStringLiteral("明细.xlsx"));
    const QString xls = folder.file(QStringLiteral("明细.xls"));
    const QList<Output> outputs = {
        {pdf, {QStringLiteral("print"), file, QStringLiteral("detail"), pdf}, "%PDF", true},
        {xlsx,
         {QStringLiteral("export"), file, QStringLiteral("tpgcl"), xlsx},
         "PK\x03\x04",
         false},
        {xls,
         {QStringLiteral("export"), file, QStringLiteral("tpgcl"), xls},
         "\xD0\xCF\x11\xE0",
         true},
    };
    // A missing or unreadable file reads as empty.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Leftovers are files in the test folder whose names start with .~.
    const auto leftovers = [this] {
        return QDir(folder.path()).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
    };
    const qint64 projectSize = QFileInfo(file).size();
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.path.toStdString());
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(cli.run(output.args), 0) << cli.errors.toStdString();
        // The uninterrupted run's time sets the kill points. Kill k waits milliseconds × k / 8, so
        // an 800 ms run is killed at 0, 100, … 700 ms.
        const qint64 milliseconds = timer.elapsed();
        const QByteArray before = bytes(output.path);
        ASSERT_TRUE(before.startsWith(output.magic));

        for (int kill = 0; kill < 8; ++kill) {
            QProcess process;
            process.setProcessEnvironment(cli.environment); // as the timed run above
            process.start(cli.program(), output.args);
            ASSERT_TRUE(process.waitForStarted());
            QThread::msleep(milliseconds * kill / 8);
            process.kill();
            process.waitForFinished();
            const QByteArray after = bytes(output.path);
            // After a kill the output is either untouched or a complete new file: it starts with
            // its leading bytes and is more than half the previous size, since a run may finish
            // before the kill.
            EXPECT_TRUE(after == before ||
                        (after.startsWith(output.magic) && after.size() > before.size() / 2))
                << "killed after " << milliseconds * kill / 8 << " ms";
        }

        // A file size limit between the working copy's size and the output's stands for a
        // full disk; a packed workbook is smaller than the project (ExportFile tests it).
        if (output.largerThanTheProject) {
            ASSERT_GT(before.size(), projectSize + 16384);
            const QByteArray last = bytes(output.path); // a killed run may have finished
            // ulimit -f counts 1024-byte blocks. A 2,000,000-byte project gives (2,000,000 + 8192)
            // / 1024 = 1961 blocks, or 2,008,064 bytes: enough for the working copy but not for an
            // output more than 16384 bytes larger. Ignoring SIGXFSZ makes the oversized write fail
            // with an error instead of killing the CLI, so it can report the failure and exit 1.
            const QString limited = QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$@\"")
                                        .arg((projectSize + 8192) / 1024);
            // "sh" becomes the script's $0, and the CLI with its arguments becomes "$@", which
            // exec runs under the limit.
            EXPECT_EQ(cli.runProgram(QStringLiteral("/bin/bash"),
                                     QStringList{QStringLiteral("-c"), limited,
                                                 QStringLiteral("sh"), cli.program()} +
                                         output.args),
                      1);
            EXPECT_TRUE(cli.errors.contains(QStringLiteral("保存 ") + output.path +
                                            QStringLiteral(" 文件失败！")))
                << cli.errors.toStdString();
            // The failed write keeps whatever file was there before it.
            EXPECT_EQ(bytes(output.path), last);
        }
        // What killed runs left beside the output goes with the next write.
        ASSERT_EQ(cli.run(output.args), 0) << cli.errors.toStdString();
        // The clean run removes every .~ file the killed runs left behind.
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// An output named like the project, by any spelling, would replace it: refused before anything
// is written.
TEST_F(PrintCommand, RefusesToWriteOutputOverTheProject)
{
    // The permissions are checked too, because a refusal must not change them either.
    const QFile::Permissions mode = QFileInfo(file).permissions();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QString link = folder.file(QStringLiteral("link.pdf"));
    // A symlink to the project is another spelling of it; the message names the canonical path
    // either way.
    ASSERT_TRUE(QFile::link(file, link));
    const QString refused = QStringLiteral("[Veltrano] 不能输出到打开的工程文件 ") +
                            QFileInfo(file).canonicalFilePath() + QStringLiteral("！");
    for (const QStringList& args :
         {QStringList{QStringLiteral("print"), file, QStringLiteral("detail"), file},
          QStringList{QStringLiteral("print"), file, QStringLiteral("summary"), link},
          QStringList{QStringLiteral("export"), file, QStringLiteral("tpgcl"), file},
          QStringList{QStringLiteral("export"), file, QStringLiteral("tpgcl"), link}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // Print and export are each tried directly on the project and through the link. All four
        // are refused with status 1 and leave the bytes and permissions unchanged.
        EXPECT_EQ(cli.run(args), 1);
        EXPECT_TRUE(cli.errors.contains(refused)) << cli.errors.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        EXPECT_EQ(QFileInfo(file).permissions(), mode);
    }
}

} // namespace

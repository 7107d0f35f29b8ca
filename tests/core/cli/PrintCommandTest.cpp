#include "core/storage/Database.h"
#include "core/storage/ProjectFile.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// veltrano-cli print on a project of 1,000 rows, read back with poppler's
// pdftotext and pdfinfo.
class PrintCommand : public ::testing::Test
{
protected:
    static constexpr int kRows = 1000;

    void SetUp() override
    {
        cli = QDir(binaryFolder()).filePath(QStringLiteral("veltrano-cli"));
        if (!QFileInfo::exists(cli))
            GTEST_SKIP() << "veltrano-cli is not built";
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
        file = folder.file(QStringLiteral("办公楼.Vlt"));
        ASSERT_EQ(run({QStringLiteral("new"), file}), 0) << errors.toStdString();
        fillRows(file);
    }

    // Rows of four names and sizes within the template's categories, on two floors.
    static void fillRows(const QString& file)
    {
        ASSERT_TRUE(ProjectFile::restoreEngineHeader(file));
        {
            Database db(file);
            Transaction transaction(db);
            auto insert = db.prepare(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, "
                                                    "Dw, Wz, Xt) VALUES (?,?,?,1,1,'m',?,?)"));
            const QStringList names = {QStringLiteral("送风管"), QStringLiteral("回风管"),
                                       QStringLiteral("排风管"), QStringLiteral("新风管")};
            for (int i = 0; i < kRows; ++i) {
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
        ASSERT_TRUE(ProjectFile::writeSignature(file));
    }

    int run(const QStringList& args, const QString& program = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), folder.file(QStringLiteral("state")));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(program.isEmpty() ? cli : program, args);
        EXPECT_TRUE(process.waitForFinished(120000));
        output = QString::fromUtf8(process.readAllStandardOutput());
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    // The PDF's text, page by page as pdftotext separates them with form feeds.
    QStringList pdfPages(const QString& pdf)
    {
        EXPECT_EQ(run({pdf, QStringLiteral("-")}, QStringLiteral("pdftotext")), 0);
        QStringList pages = output.split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    QString pdfInfo(const QString& pdf, const QString& key)
    {
        EXPECT_EQ(run({pdf}, QStringLiteral("pdfinfo")), 0);
        const QRegularExpression line(QStringLiteral("^") + key + QStringLiteral(":\\s*(.*)$"),
                                      QRegularExpression::MultilineOption);
        return line.match(output).captured(1).trimmed();
    }

    QJsonArray dump(const QString& table)
    {
        EXPECT_EQ(run({QStringLiteral("dump"), file, table}), 0);
        return QJsonDocument::fromJson(output.toUtf8()).array();
    }

    static bool hasPageFooter(const QString& page, int number, int count)
    {
        return page.contains(QRegularExpression(
            QStringLiteral("第\\s*%1\\s*页\\s+共\\s*%2\\s*页").arg(number).arg(count)));
    }

    TestFolder folder;
    QString cli, file, output, errors;
};

TEST_F(PrintCommand, DetailListOfAThousandRows)
{
    ASSERT_EQ(run({QStringLiteral("calc"), file}), 0) << errors.toStdString();
    const QString pdf = folder.file(QStringLiteral("detail.pdf"));
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_EQ(run({QStringLiteral("print"), file, QStringLiteral("detail"), pdf}), 0)
        << errors.toStdString();
    EXPECT_EQ(output.trimmed(), QStringLiteral("33"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("33"));
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));

    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 33);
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
    ASSERT_EQ(run({QStringLiteral("calc"), file}), 0) << errors.toStdString();
    ASSERT_EQ(run({QStringLiteral("summary"), file}), 0) << errors.toStdString();
    const QJsonArray lines = dump(QStringLiteral("gclhz"));
    ASSERT_GT(lines.size(), 5);

    for (const char* report : {"summary", "bill"}) {
        const QString pdf = folder.file(QString::fromLatin1(report) + QStringLiteral(".pdf"));
        ASSERT_EQ(run({QStringLiteral("print"), file, QString::fromLatin1(report), pdf}), 0)
            << errors.toStdString();
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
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

TEST_F(PrintCommand, DistributionListPrintsLandscapeWithItsColumns)
{
    ASSERT_EQ(run({QStringLiteral("calc"), file}), 0) << errors.toStdString();
    ASSERT_EQ(run({QStringLiteral("distribution"), file, QStringLiteral("--by"),
                   QStringLiteral("location")}),
              0)
        << errors.toStdString();
    const QString pdf = folder.file(QStringLiteral("list.pdf"));
    ASSERT_EQ(run({QStringLiteral("print"), file, QStringLiteral("distribution"), pdf}), 0)
        << errors.toStdString();
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
    const QStringList pages = pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    const QString& first = pages.first();
    for (const char* text : {"工程量分布一览表", "No", "总数量", "二层", "一层"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(first.contains(QStringLiteral("1/%1 页").arg(pages.size())));
}

TEST_F(PrintCommand, NewProjectsPrintTheirFileNameAsProjectName)
{
    const QString fresh = folder.file(QStringLiteral("报价.二期.Vlt"));
    ASSERT_EQ(run({QStringLiteral("new"), fresh}), 0) << errors.toStdString();
    ASSERT_EQ(run({QStringLiteral("dump"), fresh, QStringLiteral("prjparam")}), 0);
    QString stored;
    for (const QJsonValue& row : QJsonDocument::fromJson(output.toUtf8()).array()) {
        if (row[QLatin1String("name")] == QStringLiteral("prngcname"))
            stored = row[QLatin1String("data")].toString();
    }
    EXPECT_EQ(stored, QStringLiteral("报价"));
    const QString pdf = folder.file(QStringLiteral("fresh.pdf"));
    ASSERT_EQ(run({QStringLiteral("print"), fresh, QStringLiteral("detail"), pdf}), 0)
        << errors.toStdString();
    EXPECT_TRUE(pdfPages(pdf).value(0).contains(QStringLiteral("工程名称: 报价")));
}

TEST_F(PrintCommand, RefusesWhatItCannotPrint)
{
    EXPECT_EQ(run({QStringLiteral("print"), file, QStringLiteral("poster"),
                   folder.file(QStringLiteral("x.pdf"))}),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("用法: veltrano-cli print")))
        << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("x.pdf"))));

    EXPECT_EQ(run({QStringLiteral("print"), file, QStringLiteral("detail"),
                   folder.file(QStringLiteral("no/such/folder/x.pdf"))}),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("无法写入文件"))) << errors.toStdString();

    EXPECT_EQ(run({QStringLiteral("print"), folder.file(QStringLiteral("missing.Vlt")),
                   QStringLiteral("detail"), folder.file(QStringLiteral("y.pdf"))}),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("文件不存在"))) << errors.toStdString();

    // Nothing is left behind in the working folder.
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("state/veltrano/tvtmp")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

} // namespace

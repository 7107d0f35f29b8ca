// veltrano-cli import: every source the desktop reads, every field mapped, and one report
// of what was imported and what was left out.
#include "support/CliRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Each test imports into a freshly created project with a Chinese file name, so non-ASCII paths
// pass through the whole import; without a built veltrano-cli the tests are skipped rather than
// failed.
class ImportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("导入.Vlt"));
        // Every import in this file writes into this project, so the new command must succeed
        // first; the ASSERT stops the test and shows the CLI's stderr otherwise.
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
    }

    // The named fields of the detail rows, in order.
    QList<QStringList> rows(const QStringList& fields)
    {
        // Reads the detail table through the CLI's dump and keeps only the requested fields, as
        // strings, in the order given; a field the row lacks comes back as an empty QString, which
        // is how an empty remark is expected below.
        QList<QStringList> result;
        for (const QJsonValue& row : cli.dump(file, QStringLiteral("tpgcl"))) {
            QStringList values;
            for (const QString& field : fields)
                values.append(row.toObject().value(field).toString());
            result.append(values);
        }
        return result;
    }

    // Expands short mappings into repeated --col options, e.g. {"A=name", "C=qty"} becomes --col
    // A=name --col C=qty.
    static QStringList columns(std::initializer_list<const char*> mappings)
    {
        QStringList args;
        for (const char* mapping : mappings)
            args << QStringLiteral("--col") << QString::fromLatin1(mapping);
        return args;
    }

    TestFolder folder;
    // The runner is built from folder, so folder must stay declared before it: members are
    // constructed in declaration order.
    CliRunner cli{folder};
    QString file;
};

// Column D is left unmapped because its heading is empty, and the quoted "a,b" stays one remark
// field. The third data row has no quantity, so it is reported by its line number (4) rather than
// imported.
TEST_F(ImportCommand, AGbkTextBillMapsLocationSystemRemarkAndUnit)
{
    // 名称,规格,数量,,所在位置,所在系统,备注,单位 and three rows, in GBK.
    const QByteArray bill = "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1,\xCA\xFD\xC1\xBF,,"
                            "\xCB\xF9\xD4\xDA\xCE\xBB\xD6\xC3,\xCB\xF9\xD4\xDA\xCF\xB5\xCD\xB3,"
                            "\xB1\xB8\xD7\xA2,\xB5\xA5\xCE\xBB\r\n"
                            "\xB7\xE7\xB9\xDC,1000*630,2,,1F,S1,\"a,b\",m\r\n"
                            "\xB7\xE7\xB9\xDC,500,3,,2F,S2,,m\r\n"
                            "\xB7\xE7\xB9\xDC,400,,,2F,S2,,m\r\n";
    const QString book = folder.file(QStringLiteral("清单.csv"));
    QFile out(book);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bill);
    out.close();
    ASSERT_EQ(
        cli.run(
            QStringList{QStringLiteral("import"), file, book, QStringLiteral("--skip-heading")} +
            columns({"A=name", "B=spec", "C=qty", "E=location", "F=system", "G=remark", "H=unit"})),
        0)
        << cli.errors.toStdString();
    EXPECT_EQ(cli.errors,
              QStringLiteral("导入 2 行，跳过 2 行\n标题行：第 1 行\n没有数量：第 4 行\n"));
    EXPECT_EQ(rows({QStringLiteral("Mc"), QStringLiteral("Gg"), QStringLiteral("Slmx"),
                    QStringLiteral("Wz"), QStringLiteral("Xt"), QStringLiteral("Bz"),
                    QStringLiteral("Dw")}),
              (QList<QStringList>{{QStringLiteral("风管"), QStringLiteral("1000*630"),
                                   QStringLiteral("2"), QStringLiteral("1F"), QStringLiteral("S1"),
                                   QStringLiteral("a,b"), QStringLiteral("m")},
                                  {QStringLiteral("风管"), QStringLiteral("500"),
                                   QStringLiteral("3"), QStringLiteral("2F"), QStringLiteral("S2"),
                                   QString(), QStringLiteral("m")}}));
}

// A formula the saving program never computed is named by its row, not dropped in silence.
TEST_F(ImportCommand, AnOdsBillReportsItsFormulaWithoutAValue)
{
    // The fixtures folder comes from VELTRANO_FIXTURES when it is set, otherwise from the source
    // tree relative to this file.
    QString fixtures = qEnvironmentVariable("VELTRANO_FIXTURES");
    if (fixtures.isEmpty())
        fixtures =
            QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fixtures");
    const QString book = fixtures + QStringLiteral("/ods/bill.ods");
    const QStringList mapping = columns({"A=name", "B=spec", "C=qty"});
    ASSERT_EQ(cli.run(QStringList{QStringLiteral("import"), file, book} + mapping), 0)
        << cli.errors.toStdString();
    // Without --skip-heading the title and the headings are rows like any other.
    EXPECT_EQ(cli.errors, QStringLiteral("导入 8 行，跳过 2 行\n没有数量：第 1 行\n"
                                         "公式没有计算结果：第 6 行\n"));
    // The second import appends to the same project. Both runs see 10 rows (8+2 and 7+3), and 8
    // plus 7 gives the 15 rows checked below.
    ASSERT_EQ(cli.run(QStringList{QStringLiteral("import"), file, book,
                                  QStringLiteral("--skip-heading")} +
                      mapping),
              0);
    EXPECT_EQ(cli.errors, QStringLiteral("导入 7 行，跳过 3 行\n标题行：第 1、2 行\n"
                                         "公式没有计算结果：第 6 行\n"));
    EXPECT_EQ(rows({QStringLiteral("Mc")}).size(), 15);
}

TEST_F(ImportCommand, RefusesUnknownRolesAndHostileText)
{
    const QString book = folder.file(QStringLiteral("bad.csv"));
    QFile out(book);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("a,\"" + QByteArray(40000, 'x'));
    out.close();
    // The unknown role colour is refused with exit status 1 and the usage text, which lists roles
    // such as remark.
    EXPECT_EQ(cli.run(QStringList{QStringLiteral("import"), file, book} +
                      columns({"A=name", "B=spec", "C=colour"})),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("remark")))
        << cli.errors.toStdString(); // the usage
    // With valid roles the file itself is read, and the unclosed quote runs into 40000 characters,
    // beyond the 32767 allowed in one field.
    EXPECT_EQ(cli.run(QStringList{QStringLiteral("import"), file, book} +
                      columns({"A=name", "B=spec", "C=qty"})),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("文本文件中有超过32767个字符的文字!")))
        << cli.errors.toStdString();
}

} // namespace

// veltrano-cli paste: tab-separated text saved from a spreadsheet becomes
// rows, mapped by its headings or by --col; bad input changes nothing.
#include "support/CliRunner.h"

#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Each test pastes into a new, empty project.
class PasteCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("a.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
    }

    // Always writes rows.tsv and truncates it, so a second call replaces the text. The text is
    // stored as UTF-8, and EXPECT is used because this function returns a value.
    QString textFile(const QString& text)
    {
        const QString path = folder.file(QStringLiteral("rows.tsv"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        return path;
    }

    // Name | size | quantity | whether the row has an area, per detail row.
    QStringList rows()
    {
        QStringList out;
        for (const QJsonValue& value : cli.dump(file, QStringLiteral("tpgcl"))) {
            const QJsonObject row = value.toObject();
            out.append(row.value(QStringLiteral("Mc")).toString() + QStringLiteral(" | ") +
                       row.value(QStringLiteral("Gg")).toString() + QStringLiteral(" | ") +
                       row.value(QStringLiteral("Slmx")).toString() +
                       (row.value(QStringLiteral("Jssl2")).isNull() ? QStringLiteral(" | -")
                                                                    : QStringLiteral(" | area")));
        }
        return out;
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(PasteCommand, HeadedTextMapsItselfAndGetsResults)
{
    // The headings match the detail table's columns, so no --col is needed. The quoted first name
    // keeps its tab, and the expression (5+6)*8 is stored as written.
    const QString text = textFile(QStringLiteral("名称\t规格\t数量表达式\n"
                                                 "\"风管\t甲\"\t1000*630\t(5+6)*8\n"
                                                 "弯头\t500*400\t2\n"));
    ASSERT_EQ(cli.run({QStringLiteral("paste"), file, text}), 0) << cli.errors.toStdString();
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("粘贴 2 行")));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("风管\t甲 | 1000*630 | (5+6)*8 | area"),
                                   QStringLiteral("弯头 | 500*400 | 2 | area")}));
}

TEST_F(PasteCommand, ForeignColumnsNeedAMapping)
{
    const QString text = textFile(QStringLiteral("项目\t尺寸\t数量\n风管\t800*400\t3\n"));
    // These headings are not detail-table columns, so the CLI asks for --col.
    EXPECT_EQ(cli.run({QStringLiteral("paste"), file, text}), 1);
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("第一行不是明细表的列标题，请用 --col 指定各列")));
    // A single mapped column is refused: name and quantity are both required, and at most ten
    // columns may be given.
    EXPECT_EQ(cli.run({QStringLiteral("paste"), file, text, QStringLiteral("--col"),
                       QStringLiteral("A=name")}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("至少需要指定名称和数量两列，最多可指定10列")));
    // Failed pastes add no rows.
    EXPECT_TRUE(rows().isEmpty());

    // The column letter may be lower case (c=qty). --heading skips the first line, so only the 风管
    // row is pasted.
    ASSERT_EQ(
        cli.run({QStringLiteral("paste"), file, text, QStringLiteral("--col"),
                 QStringLiteral("A=name"), QStringLiteral("--col"), QStringLiteral("B=spec"),
                 QStringLiteral("--col"), QStringLiteral("c=qty"), QStringLiteral("--heading")}),
        0)
        << cli.errors.toStdString();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("风管 | 800*400 | 3 | area")}));
}

} // namespace

#include "support/CliRunner.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// veltrano-cli run as a user runs it, on a project made from the blank
// template (空调风管: 630–1000 mm δ 0.75, insulation 30; 防排烟风管: δ 1.0, none).
class CalcCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("demo.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0);
        // The rows start without results: what `calc` does is the point here.
        ASSERT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("zdjs=false")}), 0);
        for (const char* size : {"1000*630", "5000*1000", "Φ800"}) {
            const QString quantity = QString::fromUtf8(size).startsWith(u'5')
                                         ? QStringLiteral("2")
                                         : QStringLiteral("10");
            ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--spec"),
                               QString::fromUtf8(size), QStringLiteral("--qty"), quantity,
                               QStringLiteral("--quota"), QStringLiteral("OLD")}),
                      0);
        }
    }

    QJsonArray detailRows() { return cli.dump(file, QStringLiteral("tpgcl")); }

    // Deh, Jslb, Jssl1, Jssl2, Jssl3, color of a row.
    static QJsonArray results(const QJsonValue& row)
    {
        QJsonArray values;
        for (const char* field : {"Deh", "Jslb", "Jssl1", "Jssl2", "Jssl3", "color"})
            values.append(row.toObject().value(QString::fromLatin1(field)));
        return values;
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

const QString kQuestion = QStringLiteral("[计算] 在匹配项列表中没有匹配到 5000,是否继续?");
const QJsonValue kEmpty = QJsonValue::Null;

TEST_F(CalcCommand, StopsOnRequestThenCompletesAndSaves)
{
    const QJsonArray marked{"OLD", QStringLiteral("δ?"), 0, 24, 0, 18};
    EXPECT_EQ(cli.run({QStringLiteral("calc"), file, QStringLiteral("--stop-on-unmatched")}), 1);
    EXPECT_TRUE(cli.errors.contains(kQuestion)) << cli.errors.toStdString();
    QJsonArray rows = detailRows();
    ASSERT_EQ(rows.size(), 3);
    // 10*1630/500 = 32.6; 32.6*30/1000 = 0.978
    EXPECT_EQ(results(rows[0]),
              (QJsonArray{kEmpty, QStringLiteral("δ/面积/(30)保温量"), 0.75, 32.6, 0.978, kEmpty}));
    EXPECT_EQ(results(rows[1]), marked);
    EXPECT_EQ(results(rows[2]), (QJsonArray{"OLD", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}));

    EXPECT_EQ(cli.run({QStringLiteral("calc"), file}), 0);
    EXPECT_TRUE(cli.errors.contains(kQuestion));
    rows = detailRows();
    EXPECT_EQ(results(rows[1]), marked);
    // 800*3.1416/1000*10 = 25.1328; 25.13*30/1000 = 0.7539
    EXPECT_EQ(results(rows[2]), (QJsonArray{kEmpty, QStringLiteral("δ/面积/(30)保温量"), 0.75,
                                            25.13, 0.7539, kEmpty}));
}

// With live results on, a row added from the command line has its results
// at once, as a calculation would give them.
TEST_F(CalcCommand, AddedRowsGetTheirResultsWithLiveResults)
{
    ASSERT_EQ(cli.run({QStringLiteral("option"), file, QStringLiteral("zdjs=true")}), 0);
    ASSERT_EQ(
        cli.run({QStringLiteral("add"), file, QStringLiteral("--spec"), QStringLiteral("1000*630"),
                 QStringLiteral("--qty"), QStringLiteral("（5+5）")}),
        0)
        << cli.errors.toStdString();
    const QJsonArray rows = detailRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(results(rows[3]),
              (QJsonArray{kEmpty, QStringLiteral("δ/面积/(30)保温量"), 0.75, 32.6, 0.978, kEmpty}));
}

TEST_F(CalcCommand, ComputesTheChosenCategory)
{
    EXPECT_EQ(cli.run({QStringLiteral("calc"), file, QStringLiteral("--category"),
                       QStringLiteral("防排烟风管")}),
              0);
    const QJsonArray rows = detailRows();
    EXPECT_EQ(results(rows[0]),
              (QJsonArray{kEmpty, QStringLiteral("δ/面积/(0)保温量"), 1.0, 32.6, 0, kEmpty}));
}

TEST_F(CalcCommand, RefusesAnUnknownCategory)
{
    EXPECT_EQ(cli.run({QStringLiteral("calc"), file, QStringLiteral("--category"),
                       QStringLiteral("水管")}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("用法: veltrano-cli calc FILE")));
}

// 5 m of Φ300 carry 5 × 0.25 supports of 1.7 ㎏: 2.125 ㎏, which an estimator rounds to 2.13.
TEST_F(CalcCommand, TheSupportWeightTotalAndItsLineByNameAgreeOnAHalf)
{
    const QString bend = folder.file(QStringLiteral("bend.Vlt"));
    ASSERT_EQ(cli.run({QStringLiteral("new"), bend}), 0);
    ASSERT_EQ(cli.run({QStringLiteral("add"), bend, QStringLiteral("--name"),
                       QStringLiteral("弯头"), QStringLiteral("--spec"), QStringLiteral("Φ300"),
                       QStringLiteral("--qty"), QStringLiteral("5")}),
              0);
    ASSERT_EQ(cli.run({QStringLiteral("option"), bend, QStringLiteral("fgzjzlall=true"),
                       QStringLiteral("fgzjzlfmc=true")}),
              0);
    ASSERT_EQ(cli.run({QStringLiteral("calc"), bend}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("summary"), bend}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("dump"), bend, QStringLiteral("gclhz")}), 0);
    QHash<QString, QJsonValue> quantities;
    for (const QJsonValue& line : QJsonDocument::fromJson(cli.output.toUtf8()).array())
        quantities.insert(line[QStringLiteral("Zmm")].toString(), line[QStringLiteral("Sl")]);
    EXPECT_EQ(quantities.value(QStringLiteral("风管类支吊架总重量(㎏)")), QJsonValue(2.13));
    EXPECT_EQ(quantities.value(QStringLiteral(" 弯头 支吊架重量(㎏)")), QJsonValue(2.13));
}

// A number that does not fit a double is an error, never an infinity in the file.
TEST_F(CalcCommand, NumbersBeyondADoubleFailAsAnOverflow)
{
    EXPECT_EQ(cli.run({QStringLiteral("eval"), QStringLiteral("1e308*2")}), 1);
    EXPECT_EQ(cli.errors.trimmed(), QStringLiteral("运算溢出. “1e308*2”"));
    EXPECT_TRUE(cli.output.isEmpty());

    // Such a quantity never reaches a row, so calculations never meet it.
    EXPECT_EQ(
        cli.run({QStringLiteral("add"), file, QStringLiteral("--spec"), QStringLiteral("1000*630"),
                 QStringLiteral("--qty"), QStringLiteral("1e308*2")}),
        1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("运算溢出. “1e308*2”")))
        << cli.errors.toStdString();
    EXPECT_EQ(cli.run({QStringLiteral("calc"), file}), 0) << cli.errors.toStdString();
}

} // namespace

// 630*400 takes δ0.6 as an air-conditioning duct and δ0.75 as a smoke-exhaust
// duct. By default every row is computed with the radio item's category and
// the user is told of rows whose names belong to the other one; with rows
// following their names each takes its own, and the summary groups them so.
TEST_F(CalcCommand, RowsFollowTheirNamesDuctCategoryOnRequest)
{
    for (const char* name : {"防排烟风管", "空调风管"}) {
        ASSERT_EQ(
            cli.run({QStringLiteral("add"), file, QStringLiteral("--name"), QString::fromUtf8(name),
                     QStringLiteral("--spec"), QStringLiteral("630*400"), QStringLiteral("--qty"),
                     QStringLiteral("10")}),
            0);
    }
    auto thicknesses = [this] {
        const QJsonArray rows = detailRows();
        return QJsonArray{rows[3].toObject().value(QStringLiteral("Jssl1")),
                          rows[4].toObject().value(QStringLiteral("Jssl1"))};
    };
    const QString notice =
        QStringLiteral("[计算] 有 1 条记录的名称属于防排烟风管，当前按空调风管计算");

    cli.run({QStringLiteral("calc"), file});
    EXPECT_TRUE(cli.errors.contains(notice)) << cli.errors.toStdString();
    EXPECT_EQ(thicknesses(), (QJsonArray{0.6, 0.6}));

    cli.run(
        {QStringLiteral("calc"), file, QStringLiteral("--category"), QStringLiteral("防排烟风管")});
    EXPECT_TRUE(cli.errors.contains(
        QStringLiteral("[计算] 有 1 条记录的名称属于空调风管，当前按防排烟风管计算")))
        << cli.errors.toStdString();
    EXPECT_EQ(thicknesses(), (QJsonArray{0.75, 0.75}));

    cli.run({QStringLiteral("calc"), file, QStringLiteral("--by-name-category")});
    EXPECT_FALSE(cli.errors.contains(QStringLiteral("有 1 条记录"))) << cli.errors.toStdString();
    EXPECT_EQ(thicknesses(), (QJsonArray{0.75, 0.6}));
    ASSERT_EQ(cli.run({QStringLiteral("options"), file}), 0);
    EXPECT_TRUE(cli.output.contains(QStringLiteral("mclbjs=true")));

    // The summary groups each row under the category it was computed with.
    ASSERT_EQ(cli.run({QStringLiteral("summary"), file}), 0) << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("gclhz")}), 0);
    QStringList lines;
    for (const QJsonValue& line : QJsonDocument::fromJson(cli.output.toUtf8()).array()) {
        const QJsonObject o = line.toObject();
        if (o.value(QStringLiteral("Zmm")).toString().endsWith(QStringLiteral("风管")))
            lines.append(o.value(QStringLiteral("Xmbm")).toString() + u' ' +
                         o.value(QStringLiteral("Zmm")).toString() + u' ' +
                         o.value(QStringLiteral("Gg")).toString());
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("防排烟风管 防排烟风管 δ0.75")))
        << cli.output.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("空调风管 空调风管 δ0.6")))
        << cli.output.toStdString();
}

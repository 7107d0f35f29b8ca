// veltrano-cli replace, mult and delete: what they change in the file, what
// they print, and that bad input changes nothing.
#include "support/CliRunner.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class BatchCommand : public ::testing::Test
{
protected:
    // A failing ASSERT here ends SetUp and the body is not run, so a broken new or add is reported
    // once, with stderr, and not as later mismatches.
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("a.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
        // Three of these names contain 风管 and 静压箱 does not; the --if case counts on that split.
        // Their order fixes what row numbers 1 to 4 mean below.
        for (const QString& name : {QStringLiteral("空调风管"), QStringLiteral("静压箱"),
                                    QStringLiteral("排烟风管"), QStringLiteral("送风管")})
            ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--name"), name,
                               QStringLiteral("--spec"), QStringLiteral("500*320"),
                               QStringLiteral("--qty"), QStringLiteral("2")}),
                      0)
                << cli.errors.toStdString();
    }

    // One column of the detail rows, in their order.
    QStringList column(const char* field)
    {
        QStringList out;
        // Each call runs a fresh dump, so the column shows what the file holds after the last
        // command.
        for (const QJsonValue& row : cli.dump(file, QStringLiteral("tpgcl"))) {
            const QJsonValue value = row.toObject().value(QString::fromLatin1(field));
            // Numbers go through QString::number, so 2.5 reads "2.5" and 3.0 or 88.0 read "3" and
            // "88". A field that is absent or null gives an empty QString, which is why unset Wz
            // cells compare equal to QString().
            out.append(value.isDouble() ? QString::number(value.toDouble()) : value.toString());
        }
        return out;
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(BatchCommand, ReplaceWithAConditionCountsWhatItChanged)
{
    // 空调风管, 排烟风管 and 送风管 contain 风管 and 静压箱 does not, so 3 names change. Each has the substring
    // replaced, so 送风管 becomes 送管道.
    ASSERT_EQ(cli.run({QStringLiteral("replace"), file, QStringLiteral("名称"),
                       QStringLiteral("管道"), QStringLiteral("--if"), QStringLiteral("风管")}),
              0)
        << cli.errors.toStdString();
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 共进行了 3 处更改!\n"));
    EXPECT_EQ(column("Mc"), (QStringList{QStringLiteral("空调管道"), QStringLiteral("静压箱"),
                                         QStringLiteral("排烟管道"), QStringLiteral("送管道")}));

    // the rows named, even one
    ASSERT_EQ(cli.run({QStringLiteral("replace"), file, QStringLiteral("wz"),
                       QStringLiteral("三层"), QStringLiteral("--rows"), QStringLiteral("2")}),
              0)
        << cli.errors.toStdString();
    // Only row 2 was named, so rows 1, 3 and 4 keep an empty Wz. The field is given as lowercase
    // wz yet read back as Wz.
    EXPECT_EQ(column("Wz"), (QStringList{QString(), QStringLiteral("三层"), QString(), QString()}));
}

TEST_F(BatchCommand, DeleteTakesTheRowsNamedInTheTablesOrder)
{
    // A replace reads and writes every row first: the order stays the rows' own.
    ASSERT_EQ(
        cli.run({QStringLiteral("replace"), file, QStringLiteral("wz"), QStringLiteral("一层")}),
        0);
    // Rows 1 and 3 go, leaving the former rows 2 and 4 in their table order.
    ASSERT_EQ(
        cli.run({QStringLiteral("delete"), file, QStringLiteral("--rows"), QStringLiteral("1,3")}),
        0)
        << cli.errors.toStdString();
    EXPECT_EQ(column("Mc"), (QStringList{QStringLiteral("静压箱"), QStringLiteral("送风管")}));
    // With two rows left, 2-3 names a row 3 that does not exist, and the whole command fails. Row
    // 2 inside the range is not deleted either: the next delete of row 2 alone succeeds.
    EXPECT_EQ(
        cli.run({QStringLiteral("delete"), file, QStringLiteral("--rows"), QStringLiteral("2-3")}),
        1);
    EXPECT_EQ(cli.errors, QStringLiteral("[Veltrano] 行号 3 超出范围(共 2 条记录)\n"));
    ASSERT_EQ(
        cli.run({QStringLiteral("delete"), file, QStringLiteral("--rows"), QStringLiteral("2")}),
        0);
    EXPECT_EQ(column("Mc"), QStringList{QStringLiteral("静压箱")});
    ASSERT_EQ(cli.run({QStringLiteral("delete"), file, QStringLiteral("--all")}), 0);
    EXPECT_EQ(column("Mc"), QStringList());
}

TEST_F(BatchCommand, MultiplierSetsNumbersAndRefusesText)
{
    // The list 1,3-4 mixes a single row and a range. Rows 1, 3 and 4 take 2.5 and row 2 keeps 1.
    ASSERT_EQ(cli.run({QStringLiteral("mult"), file, QStringLiteral("2.5"),
                       QStringLiteral("--rows"), QStringLiteral("1,3-4")}),
              0)
        << cli.errors.toStdString();
    EXPECT_EQ(column("Cs"), (QStringList{QStringLiteral("2.5"), QStringLiteral("1"),
                                         QStringLiteral("2.5"), QStringLiteral("2.5")}));
    // Without --rows all rows are affected, and they read 3, not 2.5×3 = 7.5: the value is set,
    // not multiplied into the old one.
    ASSERT_EQ(cli.run({QStringLiteral("mult"), file, QStringLiteral("3")}), 0);
    EXPECT_EQ(column("Cs"), QStringList(4, QStringLiteral("3")));

    EXPECT_EQ(cli.run({QStringLiteral("mult"), file, QStringLiteral("abc")}), 1);
    EXPECT_TRUE(cli.errors.endsWith(QStringLiteral("[错误] 错误的数字输入!\n")))
        << cli.errors.toStdString();
    EXPECT_EQ(column("Cs"), QStringList(4, QStringLiteral("3")));
}

// A quantity expression that does not evaluate is refused before any row changes.
TEST_F(BatchCommand, ReplaceRefusesAnExpressionThatDoesNotEvaluate)
{
    struct Case
    {
        QStringList args;
        QString error;
    };
    // The second case covers only rows 3-4, and its message names 3, the first selected row. Both
    // messages quote the expression as typed.
    const QList<Case> cases = {
        {{QStringLiteral("数量表达式"), QStringLiteral("abc")},
         QStringLiteral("[Veltrano] 序号 1 的数量表达式不能计算，没有修改任何记录：\n"
                        "表达式错误. “abc”\n")},
        {{QStringLiteral("Slmx"), QStringLiteral("2*"), QStringLiteral("--rows"),
          QStringLiteral("3-4")},
         QStringLiteral("[Veltrano] 序号 3 的数量表达式不能计算，没有修改任何记录：\n"
                        "表达式错误. “2*”\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(cli.run(QStringList{QStringLiteral("replace"), file} + c.args), 1);
        EXPECT_EQ(cli.errors, c.error);
        // Every row keeps the Slmx of 2 from SetUp, so neither refusal wrote any row.
        EXPECT_EQ(column("Slmx"), QStringList(4, QStringLiteral("2")));
    }
    ASSERT_EQ(cli.run({QStringLiteral("replace"), file, QStringLiteral("数量表达式"),
                       QStringLiteral("(5+6)*8")}),
              0)
        << cli.errors.toStdString();
    // (5+6)*8 is 88, and sl of all four rows follows the new expression in the same run.
    EXPECT_EQ(column("sl"), QStringList(4, QStringLiteral("88")));
}

// Expressions typed with full-width forms or × ÷ reach the file in ASCII;
// eval keeps the evaluator's grammar as it is.
TEST_F(BatchCommand, AddAndReplaceStoreTypedExpressionsInAscii)
{
    struct Case
    {
        QString typed, stored, quantity;
    };
    const QList<Case> cases = {
        {QStringLiteral("（5+6）*8"), QStringLiteral("(5+6)*8"), QStringLiteral("88")},
        {QStringLiteral("5×6"), QStringLiteral("5*6"), QStringLiteral("30")},
        {QStringLiteral("12÷4"), QStringLiteral("12/4"), QStringLiteral("3")},
        {QStringLiteral("１２．５"), QStringLiteral("12.5"), QStringLiteral("12.5")},
        {QStringLiteral("(1＋２）×3"), QStringLiteral("(1+2)*3"), QStringLiteral("9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each add appends a row, so last() is the row just added and the table grows by one per
        // case.
        ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--qty"), c.typed}), 0)
            << cli.errors.toStdString();
        EXPECT_EQ(column("Slmx").last(), c.stored);
        EXPECT_EQ(column("sl").last(), c.quantity);
        // Row 1 is rewritten on every pass; first() shows that replace normalises the same way add
        // does.
        ASSERT_EQ(cli.run({QStringLiteral("replace"), file, QStringLiteral("Slmx"), c.typed,
                           QStringLiteral("--rows"), QStringLiteral("1")}),
                  0)
            << cli.errors.toStdString();
        EXPECT_EQ(column("Slmx").first(), c.stored);
    }
    // eval gets the typed text unconverted, so × is an operator error there, and its messages have
    // no [Veltrano] title.
    EXPECT_EQ(cli.run({QStringLiteral("eval"), QStringLiteral("5×6")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("操作符错误. “5×6”\n"));
    EXPECT_EQ(cli.run({QStringLiteral("eval"), QStringLiteral("5/0")}), 1);
    EXPECT_EQ(cli.errors, QStringLiteral("除数为零. “5/0”\n"));
}

// add refuses what the entry dialog refuses: message, status 1, nothing stored.
TEST_F(BatchCommand, AddRefusesAnExpressionThatDoesNotEvaluate)
{
    // Each quoted expression is already normalised: （5+6）* is quoted as (5+6)* and 5÷0 as 5/0.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("abc"), QStringLiteral("[Veltrano] 表达式错误. “abc”\n")},
        {QStringLiteral("（5+6）*"), QStringLiteral("[Veltrano] 表达式错误. “(5+6)*”\n")},
        {QStringLiteral("5÷0"), QStringLiteral("[Veltrano] 除数为零. “5/0”\n")},
    };
    for (const auto& [typed, error] : cases) {
        EXPECT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--name"),
                           QStringLiteral("新风管"), QStringLiteral("--qty"), typed}),
                  1);
        EXPECT_EQ(cli.errors, error);
        EXPECT_EQ(column("Mc").size(), 4);
    }
}

TEST_F(BatchCommand, BadInputSaysWhyAndChangesNothing)
{
    // Taken once, so any single refusal that wrote a name would show in the comparison below.
    const QStringList before = column("Mc");
    struct Case
    {
        QStringList args;
        QString error;
    };
    // Each case is the arguments after FILE and a substring stderr must contain. The third repeats
    // the replacement as the condition. The last gives a field with no value and gets the usage
    // text.
    const QList<Case> cases = {
        {{QStringLiteral("倍数"), QStringLiteral("x")}, QStringLiteral("不是有效的数字")},
        {{QStringLiteral("工程量"), QStringLiteral("x")}, QStringLiteral("不能批量修改的字段")},
        {{QStringLiteral("Mc"), QStringLiteral("x"), QStringLiteral("--if"), QStringLiteral("x")},
         QStringLiteral("修改条件为空或与修改内容相同")},
        {{QStringLiteral("Mc"), QStringLiteral("x"), QStringLiteral("--rows"), QStringLiteral("9")},
         QStringLiteral("超出范围")},
        {{QStringLiteral("Mc")}, QStringLiteral("用法")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(cli.run(QStringList{QStringLiteral("replace"), file} + c.args), 1);
        EXPECT_TRUE(cli.errors.contains(c.error)) << cli.errors.toStdString();
        EXPECT_EQ(column("Mc"), before);
    }
}

} // namespace

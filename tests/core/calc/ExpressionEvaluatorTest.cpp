/*
 * Tests ExpressionEvaluator from the caller's side. Valid text gives its value and empty text
 * gives zero. Invalid text throws a Failure whose message is the parse or math message followed by
 * a space and the text in curly quotes. It also checks the LastParseMessage global that every
 * evaluator writes, the codes MathParserParseError accepts, and that any pasted text ends in a
 * value or a Failure with a message of its own, never a crash. raisedMessage turns the throw into
 * a string, so each case is a single string comparison.
 */
#include "core/calc/ExpressionEvaluator.h"
#include "core/Failure.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <random>

namespace {

// The message EvaluateExpression raises for text, or "" when it succeeds.
QString raisedMessage(ExpressionEvaluator& evaluator, const QString& text)
{
    // The value of a successful evaluation is dropped, and success reads as the empty string, so
    // an expected message of "" would match any text that evaluates.
    try {
        evaluator.EvaluateExpression(text);
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

TEST(ExpressionEvaluator, ReturnsTheValueAndZeroForEmptyText)
{
    ExpressionEvaluator evaluator;
    EXPECT_EQ(evaluator.EvaluateExpression(QStringLiteral("(5+6)*8")), 88);
    EXPECT_EQ(evaluator.EvaluateExpression(QStringLiteral("avgweekspermonth")), 4.333);
    // A null QString evaluates to 0 rather than throwing.
    EXPECT_EQ(evaluator.EvaluateExpression(QString()), 0);
}

TEST(ExpressionEvaluator, RaisesTheMessageOfTheCodeFollowedByTheQuotedText)
{
    struct Expectation
    {
        QString text;
        QString message;
    };
    // Thirteen nested pairs go past the parser's stack depth (code 1 in MathParserTest), and that
    // surfaces here as the overflow message.
    const QString thirteenPairs = QString(13, u'(') + u'1' + QString(13, u')');
    const Expectation expectations[] = {
        {QStringLiteral("2+"), QStringLiteral("表达式错误. “2+”")},
        {QStringLiteral("1 2"), QStringLiteral("操作符错误. “1 2”")},
        {QStringLiteral("SQRT 16"), QStringLiteral("操作错误. “SQRT 16”")},
        {QStringLiteral("(1+2"), QStringLiteral("操作错误. “(1+2”")},
        {QStringLiteral("1.2.3"), QStringLiteral("错误的数学表达式. “1.2.3”")},
        {thirteenPairs, QStringLiteral("运算溢出. “") + thirteenPairs + QStringLiteral("”")},
        // finite in extended precision, beyond what a double holds
        {QStringLiteral("1e308*2"), QStringLiteral("运算溢出. “1e308*2”")},
        {QStringLiteral("-1E300*1E300"), QStringLiteral("运算溢出. “-1E300*1E300”")},
        // Math errors say what stopped the computation.
        {QStringLiteral("5/0"), QStringLiteral("除数为零. “5/0”")},
        {QStringLiteral("7 MOD (2-2)"), QStringLiteral("除数为零. “7 MOD (2-2)”")},
        {QStringLiteral("!"), QStringLiteral("表达式含有无法计算的符号. “!”")},
        {QStringLiteral("SQRT(-1)"), QStringLiteral("函数参数超出范围. “SQRT(-1)”")},
        {QStringLiteral("0^2"), QStringLiteral("函数参数超出范围. “0^2”")},
        {QStringLiteral("1E4931*100"), QStringLiteral("运算溢出. “1E4931*100”")},
        {QStringLiteral("2^100000"), QStringLiteral("运算溢出. “2^100000”")},
        // The first math error counts; the message of an earlier failure does not linger.
        {QStringLiteral("LN(0)+1/0"), QStringLiteral("函数参数超出范围. “LN(0)+1/0”")},
        {QStringLiteral("1/0+"), QStringLiteral("表达式错误. “1/0+”")},
    };
    // One evaluator serves every case, so a message left over from one case would show up in the
    // next; the last two entries check that it does not.
    ExpressionEvaluator evaluator;
    for (const Expectation& expectation : expectations)
        EXPECT_EQ(raisedMessage(evaluator, expectation.text), expectation.message);
}

// LastParseMessage is a global: a failure through one evaluator leaves the bare message there,
// without the quoted text, and a success through another evaluator empties it.
TEST(ExpressionEvaluator, MessageIsSharedByAllEvaluators)
{
    ExpressionEvaluator first;
    ExpressionEvaluator second;
    EXPECT_FALSE(raisedMessage(first, QStringLiteral("1+")).isEmpty());
    EXPECT_EQ(LastParseMessage, QStringLiteral("表达式错误."));
    EXPECT_EQ(second.EvaluateExpression(QStringLiteral("1")), 1);
    EXPECT_TRUE(LastParseMessage.isEmpty());
}

TEST(ExpressionEvaluator, ParseErrorHandlerKnowsCodesOneToSevenOnly)
{
    TMathParser parser;
    // Seeding a known text shows that codes 0 and 8 leave the global as it was, while code 2
    // replaces it.
    LastParseMessage = QStringLiteral("before");
    MathParserParseError(parser, 0);
    MathParserParseError(parser, 8);
    EXPECT_EQ(LastParseMessage, QStringLiteral("before"));
    MathParserParseError(parser, 2);
    EXPECT_EQ(LastParseMessage, QStringLiteral("错误的单元范围."));
}

// Whatever the user pastes, the outcome is a value or a failure with a message, never a crash.
TEST(ExpressionEvaluator, ArbitraryTextFailsWithAMessage)
{
    // Inputs: a null character, each control character 1 to 31 alone and after a digit, random
    // bytes read as UTF-8 and as Latin-1, 70000 digits, and a digit followed by 70000 spaces. The
    // spaces go past the 65535-character position limit.
    QStringList texts = {QStringLiteral("二加三"), QString(10000, u'中'), QString(1, QChar(0))};
    for (char16_t c = 1; c < 32; ++c) {
        texts << QString(1, QChar(c)) << QStringLiteral("1") + QChar(c);
    }
    // The fixed seed makes the random bytes the same on every run.
    std::mt19937 random(4);
    QByteArray bytes(10000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() % 256);
    texts << QString::fromUtf8(bytes) << QString::fromLatin1(bytes) << QString(70000, u'1')
          << QStringLiteral("1") + QString(70000, u' ');

    ExpressionEvaluator evaluator;
    for (const QString& text : texts) {
        const QString message = raisedMessage(evaluator, text);
        // The suffix " “" + text + "”" is text.size() + 3 characters long, so requiring a longer
        // message proves some message text stands in front of it.
        EXPECT_TRUE(message.endsWith(QStringLiteral(" “") + text + QStringLiteral("”")))
            << text.left(20).toStdString();
        EXPECT_GT(message.size(), text.size() + 3) << "no message of its own";
    }
    // "1" followed by 4999 copies of "+1" is 9999 characters, well under the position limit, and
    // sums to 5000; valid long text still evaluates after all the failures above.
    EXPECT_EQ(
        evaluator.EvaluateExpression(QStringLiteral("1") + QStringLiteral("+1").repeated(4999)),
        5000);
}

} // namespace

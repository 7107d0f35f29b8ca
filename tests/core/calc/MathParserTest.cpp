/*
 * Table-driven tests of TMathParser. Each Case gives a UTF-8 expression and what it must produce:
 * a value, a math error (HasError set but no code sent to OnParseError), or a syntax error
 * reported through exactly one code. The parametrized test wires MathParserGetVar for the named
 * constants and records every code OnParseError receives. It then runs Evaluate and checks the
 * codes, HasError and ResultValue, which must be 0 after any failure. Separate tests cover how
 * variables are asked for, a parser with no handlers, and the result being reset after a failed
 * evaluation.
 */
#include "core/calc/MathParser.h"
#include "core/calc/ExpressionEvaluator.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Both error outcomes set HasError; they differ only in whether a code reaches OnParseError.
enum class Outcome
{
    Value,
    MathError,
    SyntaxError
};

// value is checked only for Value cases and code only for SyntaxError cases; the other stays at 0.
struct Case
{
    std::string expression; // UTF-8
    Outcome outcome;
    double value = 0;
    int code = 0;
};

// Aggregate initialisation leaves code at its default of 0.
Case value(std::string expression, double v)
{
    return {std::move(expression), Outcome::Value, v};
}
Case mathError(std::string expression)
{
    return {std::move(expression), Outcome::MathError};
}
Case syntaxError(std::string expression, int code)
{
    return {std::move(expression), Outcome::SyntaxError, 0, code};
}

// gtest calls this to name a failing parameter, so the report shows the quoted expression instead
// of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.expression << '"';
}

// nested(2) gives "((1))"; the depth tests use it to reach the stack limit exactly.
std::string nested(int depth, const std::string& inner = "1")
{
    return std::string(depth, '(') + inner + std::string(depth, ')');
}

std::string repeated(const std::string& part, int times)
{
    // Builds long inputs such as "1" + 32767 copies of "+1", which is 65535 characters.
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Grouped by rule. Within each group the boundary value that passes sits next to the first one
// that fails, for example 12 versus 13 nested pairs, or ROUND(1E9) versus ROUND(1000000000.1).
const std::vector<Case> kCases = {
    // Each production, with precedence and associativity.
    value("1+2", 3),
    value("5-7", -2),
    value("2*3.5", 7),
    value("7/2", 3.5),
    value("2^10", 1024),
    value("-3", -3),
    value("(5+6)*8", 88),
    value("ABS(-3)", 3),
    value("7 MOD 3", 1),
    value("2+3*4", 14),
    value("10-4-3", 3),
    value("100/10/5", 2),
    value("2*3.5+1.2", 8.2),
    value("2^3^2", 512),
    value("2*3^2", 18),
    value("-3*-3", 9),
    value("2*-3", -6),
    value("-(2+3)", -5),
    value("-SQRT(4)", -2),
    value("2*SIN(0)+ABS(-1)", 1),
    value("SQRT(SQRT(16))", 2),
    value("0/5", 0),

    // Power: e^(ln(base) * exponent), a positive base and |t| <= 11356 only.
    value("2^-2", 0.25),
    value("2^0.5", 1.4142135623730951),
    mathError("-2^2"),
    mathError("(-2)^2"),
    mathError("0^2"),
    value("LN(2^16383)/LN(2)", 16383),
    mathError("2^16384"),
    mathError("2^-16384"),

    // MOD: rounded operands, sign of the left one, only as the first factor of a term.
    value("-7 MOD 3", -1),
    value("7 MOD -3", 1),
    value("6.5 MOD 4", 2),
    value("7.5 MOD 4", 0),
    value("5 MOD 1.5", 1),
    value("7 MOD 4*2", 6),
    value("(7 MOD 4)*2", 6),
    value("7 MOD 4 MOD 2", 1),
    value("2^3 MOD 5", 3),
    value("7 MOD 2^2", 3),
    value("1+7 MOD 4", 4),
    value("(2*7) MOD 4", 2),
    value("7 mod 3", 1),
    value("-9223372036854775808 MOD 10", -8),
    value("-9223372036854775808 MOD -1", 0),
    syntaxError("2*7 MOD 4", 4),
    syntaxError("(2*7 MOD 4)", 6),
    syntaxError("ABS(2*7 MOD 4)", 6),
    syntaxError("7 mod3", 4),
    mathError("5 MOD 0"),
    mathError("5 MOD 0.4"),
    mathError("5 MOD 0.5"),
    mathError("9223372036854775808 MOD 2"),
    mathError("1E30 MOD 7"),

    // Functions inside and outside their ranges.
    value("ABS(-2.5)", 2.5),
    value("abs(2)", 2),
    value("LN(ABS(-1E4000))", 9210.340371976183),
    value("ATAN(1)*4", 3.141592653589793),
    value("ATAN(-1E4000)*2", -3.141592653589793),
    value("COS(0)", 1),
    value("COS(9E18)*0", 0),
    value("COS(-9E18)*0", 0),
    mathError("COS(9.000000000000000001E18)"),
    mathError("COS(-9.000000000000000001E18)"),
    value("EXP(0)", 1),
    value("EXP(1)", 2.718281828459045),
    value("LN(EXP(11356))", 11356),
    value("LN(EXP(-11356))", -11356),
    mathError("EXP(11356.0001)"),
    mathError("EXP(-11356.0001)"),
    value("LN(1)", 0),
    value("LN(EXP(2))", 2),
    mathError("LN(0)"),
    mathError("LN(-1)"),
    value("ROUND(2.5)", 2),
    value("ROUND(3.5)", 4),
    value("ROUND(-2.5)", -2),
    value("ROUND(2.4)", 2),
    value("ROUND(1E9)", 1e9),
    value("ROUND(-1E9)", -1e9),
    mathError("ROUND(1000000000.1)"),
    mathError("ROUND(-1000000000.1)"),
    value("SIN(0)", 0),
    value("SIN(1)", 0.8414709848078965),
    value("SIN(9E18)*0", 0),
    value("SIN(-9E18)*0", 0),
    mathError("SIN(9.000000000000000001E18)"),
    mathError("SIN(-9.000000000000000001E18)"),
    value("SQR(-3)", 9),
    value("SQR(1E2466)/1E4932", 1),
    value("SQR(-1E2466)/1E4932", 1),
    mathError("SQR(1.1E2466)"),
    mathError("SQR(-1.1E2466)"),
    value("SQRT(16)", 4),
    value("sqrt(16)", 4),
    value("SQRT(0)", 0),
    value("SQRT(2)", 1.4142135623730951),
    mathError("SQRT(-0.001)"),
    value("TRUNC(-2.7)", -2),
    value("TRUNC(2.7)", 2),
    value("TRUNC(1E9)", 1e9),
    value("TRUNC(-1E9)", -1e9),
    mathError("TRUNC(1E9+1)"),
    mathError("TRUNC(-1000000000.5)"),

    // Math errors let the parse run on; a later syntax error still gets its code.
    mathError("1/0"),
    mathError("1/(1-1)"),
    syntaxError("1/0+", 3),
    syntaxError("1/0 2", 4),
    // Overflow beyond the extended range is a math error; within it, intermediates are fine.
    value("1E4931*10/1E4931", 10),
    mathError("1E4931*100"),
    mathError("-1E4931*100"),
    mathError("SQR(1E2466)*SQR(1E2466)"),

    // The failure mark stops at once where an operand is expected.
    mathError("!"),
    mathError("1+!"),
    mathError("(!)"),
    mathError("SIN(!)"),
    mathError("2^!"),
    mathError("!1.2.3"),

    // Code 3: no operand where one is expected (every operand state, and after a unary minus).
    syntaxError("+3", 3),
    syntaxError("*2", 3),
    syntaxError(")", 3),
    syntaxError("MOD 3", 3),
    syntaxError("   ", 3),
    syntaxError("()", 3),
    syntaxError("(*2)", 3),
    syntaxError("1+", 3),
    syntaxError("1++2", 3),
    syntaxError("1-*2", 3),
    syntaxError("2**3", 3),
    syntaxError("2/)", 3),
    syntaxError("2^", 3),
    syntaxError("2^^3", 3),
    syntaxError("SIN()", 3),
    syntaxError("7 MOD", 3),
    syntaxError("7 MOD MOD 2", 3),
    syntaxError("--3", 3),
    syntaxError("-+3", 3),
    syntaxError("-!", 3),
    syntaxError("2*-", 3),
    // Code 4: a complete expression not followed by an operator or the end.
    syntaxError("1 2", 4),
    syntaxError("1+2)", 4),
    syntaxError("1,5", 4),
    syntaxError("1(", 4),
    syntaxError("1!", 4),
    syntaxError("3 SIN(1)", 4),
    syntaxError("2A", 4),
    syntaxError("1 2 1.2.3", 4),
    // Code 5: a function name without "(".
    syntaxError("SQRT 16", 5),
    syntaxError("SIN", 5),
    syntaxError("SIN+1", 5),
    syntaxError("ABS!", 5),
    // Code 6: inside parentheses or an argument, neither "+", "-" nor ")".
    syntaxError("(1+2", 6),
    syntaxError("(1 2)", 6),
    syntaxError("(1!", 6),
    syntaxError("SIN(1", 6),
    syntaxError("SIN(1 2)", 6),

    // Code 1: the 15-entry stack holds 12 nested pairs, or 6 nested function calls.
    value(nested(12), 1),
    syntaxError(nested(13), 1),
    value("SIN(SIN(SIN(SIN(SIN(SIN(0))))))", 0),
    syntaxError("SIN(SIN(SIN(SIN(SIN(SIN(SIN(0)))))))", 1),

    // Numbers.
    value(".5*2", 1),
    value("1.", 1),
    value("5.E3", 5000),
    value("3E2", 300),
    value("3e2", 300),
    value("3E+2", 300),
    value("3E-2", 0.03),
    value("0.1E-0003", 1e-4),
    value("00012.5000", 12.5),
    value("12345678901234567890123", 1.2345678901234568e22),
    value("0.000000000000000000000000000000001", 1e-33),
    value("1E-5000", 0),
    syntaxError(".5.2", 4),
    syntaxError("3E12345", 4),
    syntaxError(".", 3),
    syntaxError("..5", 3),
    // Code 7: a malformed number, wherever it stands.
    syntaxError("1.2.3", 7),
    syntaxError("3E", 7),
    syntaxError("3E+", 7),
    syntaxError("1.5E", 7),
    syntaxError("1..2", 7),
    syntaxError("2EXP(1)", 7),
    syntaxError("1+1.2.3", 7),
    syntaxError("1 2.2.2", 7),
    syntaxError("SQRT 1.2.3", 7),
    syntaxError("1/0*1.2.3", 7),
    syntaxError("(1.2.3", 7),
    syntaxError("1E5000", 7),
    syntaxError("-1E5000", 7),

    // Variables and identifiers.
    value("DAYSPERWEEK*2", 14),
    value("avgweekspermonth", 4.333),
    value("SecondsPerHour/60", 60),
    syntaxError("X+1", 3),
    syntaxError("1+X", 3),
    syntaxError("SQRT2", 3),
    syntaxError("DAYSPERWEEKS", 3),
    syntaxError("A_1", 3),
    syntaxError("_A", 3),

    // Spaces are skipped; a tab or any character beyond ASCII is a bad token.
    value("  1  +  2  ", 3),
    value(" ( 5 + 6 ) * 8 ", 88),
    value("SIN (0)", 0),
    syntaxError("\t1", 3),
    syntaxError("1\t+2", 4),
    syntaxError("1 + 2\t", 4),
    syntaxError("2×3", 4),
    syntaxError("中", 3),
    syntaxError("２", 3),
    syntaxError("1+２", 3),
    syntaxError("1\x01", 4),

    // Long texts: the position reaches 65535 characters and no further.
    value("1" + repeated("+1", 32767), 32768),
    syntaxError("1" + repeated("+1", 32767) + " ", 1),
};

class MathParserCase : public testing::TestWithParam<Case>
{
};

TEST_P(MathParserCase, EvaluatesAsTheRulesSay)
{
    const Case& c = GetParam();
    TMathParser parser;
    parser.OnGetVar = MathParserGetVar;
    std::vector<int> codes;
    // Codes are collected rather than just flagged, so a case that reports twice, or reports a
    // code for a math error, fails the comparison.
    parser.OnParseError = [&codes](TMathParser&, int code) { codes.push_back(code); };
    parser.ParseString = QString::fromStdString(c.expression);
    parser.Evaluate();

    const std::vector<int> expectedCodes =
        c.outcome == Outcome::SyntaxError ? std::vector<int>{c.code} : std::vector<int>{};
    EXPECT_EQ(codes, expectedCodes);
    EXPECT_EQ(parser.HasError(), c.outcome != Outcome::Value);
    if (c.outcome == Outcome::Value)
        EXPECT_DOUBLE_EQ(static_cast<double>(parser.ResultValue()), c.value);
    else
        EXPECT_EQ(parser.ResultValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(Expressions, MathParserCase, testing::ValuesIn(kCases));

// OnGetVar is called for each identifier occurrence, with the name as typed and its case kept, so
// Width is asked for twice. The function name sin is not asked for. The result traces as 2*3 + (0
// MOD 2) - 2 = 4.
TEST(MathParser, AsksForEveryVariableOnceByItsTypedName)
{
    TMathParser parser;
    QStringList asked;
    parser.OnGetVar = [&asked](TMathParser&, const QString& name, long double& value, bool& found) {
        asked << name;
        // Reporting not found for "Nope" turns that name into an unknown identifier, and the
        // second evaluation fails.
        found = name != QStringLiteral("Nope");
        value = name == QStringLiteral("Width") ? 2 : 3;
    };
    parser.ParseString = QStringLiteral("Width*depth+sin(0) MOD 2 - Width");
    parser.Evaluate();
    EXPECT_FALSE(parser.HasError());
    EXPECT_EQ(parser.ResultValue(), 4);
    EXPECT_EQ(asked, QStringList({QStringLiteral("Width"), QStringLiteral("depth"),
                                  QStringLiteral("Width")}));

    parser.ParseString = QStringLiteral("Nope+1");
    parser.Evaluate();
    EXPECT_TRUE(parser.HasError());
}

TEST(MathParser, WithoutHandlersNoVariableIsFoundAndErrorsStillFail)
{
    // With OnGetVar unset, the named constant is not found, and with OnParseError unset the
    // failure still shows in HasError and a zero result.
    TMathParser parser;
    parser.ParseString = QStringLiteral("DAYSPERWEEK");
    parser.Evaluate();
    EXPECT_TRUE(parser.HasError());
    EXPECT_EQ(parser.ResultValue(), 0);
}

TEST(MathParser, FailedEvaluationResetsTheLastValue)
{
    TMathParser parser;
    parser.ParseString = QStringLiteral("2+3");
    // The 5 from this success must not survive the failed evaluation that follows on the same
    // parser.
    parser.Evaluate();
    EXPECT_EQ(parser.ResultValue(), 5);
    parser.ParseString = QStringLiteral("2+");
    parser.Evaluate();
    EXPECT_TRUE(parser.HasError());
    EXPECT_EQ(parser.ResultValue(), 0);
}

} // namespace

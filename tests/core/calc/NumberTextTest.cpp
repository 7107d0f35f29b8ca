/*
 * Checks that formatNumber writes a double as the shortest text that keeps fifteen significant
 * digits, using E notation for very large and very small magnitudes. It also checks that the
 * evaluator reads each text back to a number that formats to the same text. Infinities and NaN get
 * fixed names.
 */
#include "core/calc/NumberText.h"
#include "core/calc/ExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberText, ShortestTextWithFifteenSignificantDigits)
{
    struct Expectation
    {
        double value;
        const char* text;
    };
    // Plain notation holds from 0.00001 up to 15 integer digits; outside that range E notation is
    // used, with no plus sign and no leading zeros in the exponent. Rounding is applied first:
    // 999999999999999.9 rounds at fifteen digits to sixteen digits and so becomes 1E15, while .4
    // stays plain. -0.0 loses its sign.
    const Expectation expectations[] = {
        {0, "0"},
        {-0.0, "0"},
        {88, "88"},
        {100, "100"},
        {8.2, "8.2"},
        {-2.5, "-2.5"},
        {0.125, "0.125"},
        {1234.5678, "1234.5678"},
        {4.333, "4.333"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e14, "100000000000000"},
        {123456789012345, "123456789012345"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.9, "1E15"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {1e300, "1E300"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1e-20, "-1E-20"},
    };
    ExpressionEvaluator evaluator;
    for (const Expectation& expectation : expectations) {
        const QString text = formatNumber(expectation.value);
        EXPECT_EQ(text, QString::fromLatin1(expectation.text)) << expectation.value;
        // Numbers written into formulas must read back as the same number.
        EXPECT_EQ(formatNumber(evaluator.EvaluateExpression(text)), text);
    }
}

TEST(NumberText, NonFiniteValuesHaveNames)
{
    EXPECT_EQ(formatNumber(INFINITY), QStringLiteral("INF"));
    EXPECT_EQ(formatNumber(-INFINITY), QStringLiteral("-INF"));
    EXPECT_EQ(formatNumber(NAN), QStringLiteral("NAN"));
}

} // namespace

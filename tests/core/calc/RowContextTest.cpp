/*
 * Tests RowContext::SubstituteCodes, which replaces each bracketed code in a formula with one of
 * the row's values as text, matching codes regardless of letter case. When a piece cannot be
 * resolved it throws a Failure naming that piece. The shared context describes a rectangular duct
 * with its name, size, category, quantity, the geometry parsed from the size, three calculation
 * results and a supports-per-metre value. Numbers are written in short decimal text with at most
 * fifteen significant digits.
 */
#include "core/calc/RowContext.h"
#include "core/Failure.h"
#include "core/calc/ExpressionEvaluator.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Geometry is parsed after size and quantity are set because ParseSizeSpec reads both. For
// example, 1000*630 with quantity 10 gives perimeter 3260, section 0.63 and surface 32.6.
RowContext rectangularDuctContext()
{
    RowContext context;
    context.name = QStringLiteral("风管");
    context.size = QStringLiteral("1000*630");
    context.categoryCode = QStringLiteral("空调风管");
    context.quantity = 10;
    context.geometry = ParseSizeSpec(context.size, context.quantity);
    context.results = {0.75, 32.6, 1.63};
    context.supportsPerMetre = 0.34;
    return context;
}

TEST(RowContext, SubstitutesCodesIgnoringLetterCase)
{
    const RowContext context = rectangularDuctContext();
    // From the cases: ZC is the perimeter, SL the quantity, DB and XB the big and small sides, and
    // A, B, C the first three numbers, where C is 0 because the size has only two. JMJ is the
    // section, JG1 to JG3 the three results, ZJSL the supports per metre, MC the name, LB the
    // category and GG the size. Unset numbers give 0 and DEH gives empty text. Text without a [ is
    // returned unchanged.
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QString()},
        {QStringLiteral("[ZC]*[SL]+2"), QStringLiteral("3260*10+2")},
        {QStringLiteral("2*[ZC]/1000"), QStringLiteral("2*3260/1000")},
        {QStringLiteral("[db]"), QStringLiteral("1000")},
        {QStringLiteral("[DB]-[xb]"), QStringLiteral("1000-630")},
        {QStringLiteral("[a]+[B]+[c]"), QStringLiteral("1000+630+0")},
        {QStringLiteral("([JMJ])*[Bmj]"), QStringLiteral("(0.63)*32.6")},
        {QStringLiteral("[jg1]/[JG2]/[jg3]"), QStringLiteral("0.75/32.6/1.63")},
        {QStringLiteral("[ZJSL]*[SL]"), QStringLiteral("0.34*10")},
        {QStringLiteral("[KZ]+[ZL]+[BH]+[WJ]+[DEH]"), QStringLiteral("0+0+0+0+")},
        {QStringLiteral("[MC]"), QStringLiteral("风管")},
        {QStringLiteral("[lb]:[GG]"), QStringLiteral("空调风管:1000*630")},
        // a piece ends after "]", so a number may follow a code directly
        {QStringLiteral("[ZC]2"), QStringLiteral("32602")},
        {QStringLiteral("2[ZC]"), QStringLiteral("23260")},
        {QStringLiteral("abc 3.5]"), QStringLiteral("abc 3.5]")},
    };
    for (const auto& [formula, expected] : cases)
        EXPECT_EQ(context.SubstituteCodes(formula), expected) << formula.toStdString();
}

// One-third keeps fifteen significant digits, 1e-7 switches to E notation, and whole numbers carry
// no decimal point.
TEST(RowContext, NumbersAreWrittenAsShortDecimalText)
{
    RowContext context;
    const QList<std::pair<double, QString>> cases = {
        {1.0 / 3, QStringLiteral("0.333333333333333")},
        {0.0000001, QStringLiteral("1E-7")},
        {-5, QStringLiteral("-5")},
        {1630, QStringLiteral("1630")},
    };
    for (const auto& [quantity, text] : cases) {
        context.quantity = quantity;
        EXPECT_EQ(context.SubstituteCodes(QStringLiteral("[SL]")), text);
    }
}

TEST(RowContext, SubstitutedFormulaEvaluates)
{
    const RowContext context = rectangularDuctContext();
    ExpressionEvaluator evaluator;
    EXPECT_DOUBLE_EQ(
        evaluator.EvaluateExpression(context.SubstituteCodes(QStringLiteral("2*[ZC]/1000"))), 6.52);
}

// The reported piece runs from its [ to the closing ], or stops where a code can no longer be
// read. An unclosed [ZC reports [ZC, a space cuts [Z C] to [Z, and a [ followed by another [ or a
// non-Latin character reports only the [. A resolved [ZC] earlier in the text does not prevent a
// later failure.
TEST(RowContext, AnUnknownCodeFailsNamingThePiece)
{
    const RowContext context = rectangularDuctContext();
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("[CZ]"), QStringLiteral("[CZ]")},
        {QStringLiteral("2*[ZC"), QStringLiteral("[ZC")},
        {QStringLiteral("[[ZC]"), QStringLiteral("[")},
        {QStringLiteral("[Z C]"), QStringLiteral("[Z")},
        {QStringLiteral("[名称]"), QStringLiteral("[")},
        {QStringLiteral("[ZC][sl2]"), QStringLiteral("[sl2]")},
    };
    for (const auto& [formula, piece] : cases) {
        try {
            context.SubstituteCodes(formula);
            ADD_FAILURE() << "no failure for " << formula.toStdString();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("未定义的系统变量: ") + piece);
        }
    }
}

// After clear, text values are empty and numbers are 0. [MC] therefore vanishes and each of the
// four numeric codes gives 0.
TEST(RowContext, ClearResetsEveryValue)
{
    RowContext context = rectangularDuctContext();
    context.clear();
    EXPECT_EQ(context.SubstituteCodes(QStringLiteral("[MC][DB][SL][JG1][ZJSL]")),
              QStringLiteral("0000"));
}

} // namespace

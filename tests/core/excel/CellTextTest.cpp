/*
 * Checks CellText, which turns workbook cell values into display text. Numbers keep fifteen
 * significant digits, written fixed or with an E exponent; non-finite values and error codes get
 * names, and plain picks its text by the cell's kind. Each test is table-driven, and the cases sit
 * at the edges between notations.
 */
#include "core/excel/CellText.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct NumberCase
{
    double value;
    const char* text;
};

TEST(CellText, NumbersHaveFifteenSignificantDigitsFixedOrScientific)
{
    // Fifteen digits hide the binary error of 0.1 + 0.2, giving 0.3. 1/3 is cut after fifteen
    // digits, while 2/3 rounds its last digit up to 7. The sign of -0.0 is dropped.
    const NumberCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1000, "1000"},
        {0.5, "0.5"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {65536, "65536"},
        {123.456, "123.456"},
        {999999999999999, "999999999999999"}, // 15 digits: still fixed
        {1e15, "1E15"},                       // 16 digits before the point
        {1234567890123456, "1.23456789012346E15"},
        {999999999999999.9, "1E15"}, // rounding moves the exponent
        {1e20, "1E20"},
        {-1e20, "-1E20"},
        {0.00001, "0.00001"}, // smallest fixed magnitude
        {0.000012345, "0.000012345"},
        {0.0000099999999999999999, "0.00001"},
        {1e-6, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {1.5e-10, "1.5E-10"},
        {2.5e300, "2.5E300"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const NumberCase& c : cases) {
        // Labels a failing comparison with its expected text.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CellText::number(c.value), QString::fromLatin1(c.text));
    }
}

TEST(CellText, NonFiniteNumbersHaveNames)
{
    EXPECT_EQ(CellText::number(std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(CellText::number(HUGE_VAL), QStringLiteral("INF"));
    EXPECT_EQ(CellText::number(-HUGE_VAL), QStringLiteral("-INF"));
}

TEST(CellText, ErrorCodesHaveTheirSpreadsheetTexts)
{
    const std::pair<quint8, const char*> cases[] = {
        {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
        {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CellText::error(code), QString::fromLatin1(text)) << int(code);
}

TEST(CellText, PlainTextFollowsTheKindOfTheValue)
{
    WorkbookCell text;
    // plain follows kind, not isFormula: a formula whose kind is Number shows its number, and a
    // formula left Empty shows nothing.
    text.kind = CellKind::Text;
    text.text = QStringLiteral("风管");
    WorkbookCell formulaNumber;
    formulaNumber.kind = CellKind::Number;
    formulaNumber.isFormula = true;
    formulaNumber.number = 6;
    WorkbookCell yes;
    // Booleans are written upper-case, TRUE and FALSE.
    yes.kind = CellKind::Boolean;
    yes.boolean = true;
    WorkbookCell no = yes;
    no.boolean = false;
    WorkbookCell error;
    error.kind = CellKind::Error;
    error.errorCode = 0x07;
    WorkbookCell formulaEmpty;
    formulaEmpty.isFormula = true;

    EXPECT_EQ(CellText::plain(text), QStringLiteral("风管"));
    EXPECT_EQ(CellText::plain(formulaNumber), QStringLiteral("6"));
    EXPECT_EQ(CellText::plain(yes), QStringLiteral("TRUE"));
    EXPECT_EQ(CellText::plain(no), QStringLiteral("FALSE"));
    EXPECT_EQ(CellText::plain(error), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(CellText::plain(formulaEmpty), QString());
    EXPECT_EQ(CellText::plain(WorkbookCell()), QString());
}

} // namespace

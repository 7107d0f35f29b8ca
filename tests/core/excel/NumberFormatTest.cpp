/*
 * Checks NumberFormat::format against tables of format code, cell value and expected text,
 * covering the 1900 and the 1904 date systems and the codes NumberFormat::builtinCode gives for
 * numeric ids. Each table goes through expectShown, which builds a fresh NumberFormat per case, so
 * no case depends on another. The cases pin down rounding, thousands grouping and scaling,
 * multi-section codes with conditions on sign and zero, literal text and currency tags, padding,
 * and how fractional days become clock times.
 */
#include "core/excel/NumberFormat.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char* code;
    double value;
    const char* shown;
};

// Runs every case of one table with the same date system; the trace shows the code and value, so a
// failing row can be found in a table of thirty without counting.
template <size_t N> void expectShown(const FormatCase (&cases)[N], bool dates1904)
{
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + std::to_string(c.value));
        EXPECT_EQ(NumberFormat(QString::fromUtf8(c.code)).format(c.value, dates1904),
                  QString::fromUtf8(c.shown));
    }
}

TEST(NumberFormat, NumbersPercentagesAndSections)
{
    // Worked numbers: "#,##0," divides 1234567 by 1000 to 1234.567 and rounds to 1,235; 999.999 at
    // two places rounds to 1000.00 before grouping, giving 1,000.00; the third section of "0;(0);"
    // is used only for zero, and the second shows -3 as (3) without its minus sign.
    static const FormatCase cases[] = {
        {"General", 0.1 + 0.2, "0.3"},
        {"General", -1e20, "-1E20"},
        {"0", 2.5, "3"}, // halves away from zero
        {"0", -2.5, "-3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -2.345, "-2.35"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 999.999, "1,000.00"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.256, "1.26"},
        {"#.00", 0.5, ".50"},
        {"000", 7, "007"},
        {"0%", 0.25, "25%"},
        {"0.00%", 0.1234, "12.34%"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.0E-0", 12345, "1.2E4"},
        {"#,##0,", 1234567, "1,235"}, // a trailing comma counts in thousands
        {"0.0\"米\"", 12.34, "12.3米"},
        {"\"¥\"#,##0.00;\"¥\"\\-#,##0.00", -5, "¥-5.00"},
        {"#,##0;[Red]-#,##0", -1234, "-1,234"},
        {"0;(0);\"零\"", 0, "零"},
        {"0;(0);\"零\"", -3, "(3)"},
        {"[$¥-804]#,##0.00", 3, "¥3.00"},
        {"_-* #,##0_-", 12, " 12 "},
        {"@", 5, "5"},
        {"# ?/?", 0.5, "0.5"}, // fractions fall back to the plain number
    };
    expectShown(cases, false);
}

TEST(NumberFormat, DatesAndTimes)
{
    // Times are fractions of a day: 0.6 × 24 = 14.4 hours, shown as 2:24 in the afternoon;
    // 0.99999999 × 86400 = 86399.999 seconds, which rounds to 86400 and wraps to 0:00:00; [h] lets
    // 1.5 days run to 36 hours; "mm:ss" drops the hour of 1:01:05 and shows 01:05.
    static const FormatCase cases[] = {
        {"yyyy/m/d", 45000, "2023/3/15"},
        {"yyyy-mm-dd", 45000, "2023-03-15"},
        {"yyyy/m/d h:mm", 45000.75, "2023/3/15 18:00"},
        {"yyyy\"年\"m\"月\"d\"日\"", 45000, "2023年3月15日"},
        {"d-mmm-yy", 45000, "15-Mar-23"},
        {"dddd, mmmm d", 45000, "Wednesday, March 15"},
        {"d-mmm", 60, "29-Feb"}, // the 1900 date system counts 1900-02-29
        {"yyyy-mm-dd", 61, "1900-03-01"},
        {"yyyy-mm-dd", 1, "1900-01-01"},
        {"h:mm:ss", 0.5 + 1.0 / 86400, "12:00:01"},
        {"h:mm:ss", 0.99999999, "0:00:00"}, // rounds up into the next day
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"h:mm AM/PM", 0.25, "6:00 AM"},
        {"hh:mm A/P", 0, "12:00 A"},
        {"上午/下午h\"时\"mm\"分\"", 0.6, "下午2时24分"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"mm:ss", 1.0 / 24 + 65.0 / 86400, "01:05"},
        {"yyyy-mm-dd", -1, "-1"}, // no date before the first day
    };
    expectShown(cases, false);
}

TEST(NumberFormat, Dates1904CountFromTheFirstOfJanuary1904)
{
    // The same serial lands 1462 days later than in the 1900 system: 45000 is 2023/3/15 there and
    // 2027/3/16 here, four years and a day on.
    static const FormatCase cases[] = {
        {"yyyy/m/d", 0, "1904/1/1"},
        {"yyyy/m/d", 45000, "2027/3/16"},
        {"ddd", 0, "Fri"},
    };
    expectShown(cases, true);
}

TEST(NumberFormat, BuiltInFormatsAreThoseOfAChineseSpreadsheet)
{
    // Each id goes through builtinCode and then format, so a wrong code for an id shows up as
    // wrong text; the id is streamed into the failure message.
    const std::tuple<int, double, const char*> cases[] = {
        {0, 0.5, "0.5"},
        {9, 0.25, "25%"},
        {10, 0.5, "50.00%"},
        {14, 45000, "2023/3/15"},
        {22, 45000.5, "2023/3/15 12:00"},
        {31, 45000, "2023年3月15日"},
        {4, 1234.5, "1,234.50"},
        {200, 7, "7"},
    };
    for (const auto& [id, value, shown] : cases) {
        EXPECT_EQ(NumberFormat(NumberFormat::builtinCode(id)).format(value, false),
                  QString::fromUtf8(shown))
            << id;
    }
}

} // namespace

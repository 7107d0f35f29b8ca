#include "core/calc/FastRounding.h"
#include "core/Failure.h"
#include "core/storage/Rounding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

struct Tie
{
    long double value;
    int decimals;
    double expected;
};

// Hand-computed: what an estimator gets by hand or with a spreadsheet's ROUND.
const Tie kTies[] = {
    {98.175, 2, 98.18},
    {2.125, 2, 2.13},
    {1.005, 2, 1.01},
    {0.285, 2, 0.29},
    {-2.675, 2, -2.68},
    {2.675, 2, 2.68},
    {2.675L, 2, 2.68},
    {1.0005, 3, 1.001},
    {0.125L, 2, 0.13},
    {2.5L, 0, 3},
    {-2.5L, 0, -3},
    {1234.5L, 0, 1235},
    {9.9995L, 3, 10.0},
    {33.3333L, 2, 33.33},
    {0.00049L, 3, 0},
    {-0.004L, 2, 0},
    {0.0049999L, 2, 0},
    {0.005, 2, 0.01},
    {1.25 * 1.7, 2, 2.13},
    {5 * 0.25 * 1.7L, 2, 2.13},
    {0.1L + 0.2L, 2, 0.3},
    {1.2565, 3, 1.257},
    {0.16655, 4, 0.1666},
    {123456.78905L, 4, 123456.7891},
    {7.85L * 0.75L * 32.6L, 2, 191.93}, // 191.9325
    {0, 2, 0},
    {-0.0L, 2, 0},
    // 16 significant digits: the 15-digit reading is what decides
    {0.4999999999999999L, 0, 1},
    {0.49999999999999L, 0, 0},
};

TEST(Rounding, ReadsFifteenSignificantDigitsThenRoundsHalvesAwayFromZero)
{
    for (const Tie& tie : kTies) {
        EXPECT_EQ(roundK(tie.value, tie.decimals), tie.expected)
            << double(tie.value) << " to " << tie.decimals;
        EXPECT_EQ(roundKFast(tie.value, tie.decimals), tie.expected)
            << double(tie.value) << " to " << tie.decimals;
    }
}

TEST(Rounding, StoredSumsCarryNoBinaryNoise)
{
    EXPECT_EQ(roundSignificant(417956.960000000011L), 417956.96);
    EXPECT_EQ(roundSignificant(0.1L + 0.2L), 0.3);
    EXPECT_EQ(roundSignificant(-2.1249999999999999L), -2.125);
    EXPECT_EQ(roundSignificant(1e-300L), 1e-300);
    // A summary line of 100,000 rows, summed in extended precision as the summary sums.
    long double sum = 0;
    for (int i = 0; i < 100000; ++i)
        sum += 4.1795696;
    EXPECT_EQ(roundSignificant(sum), 417956.96);
}

TEST(Rounding, AValueNoDoubleHoldsIsAnOverflow)
{
    for (const long double value : {LDBL_MAX, -1e309L, (long double)INFINITY, (long double)NAN}) {
        for (auto round : {+[](long double v) { return roundK(v, 2); },
                           +[](long double v) { return roundKFast(v, 2); },
                           +[](long double v) { return roundSignificant(v); }}) {
            try {
                round(value);
                ADD_FAILURE() << "no failure for " << double(value);
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.message(), QStringLiteral("运算溢出."));
            }
        }
    }
    EXPECT_EQ(roundK(1e300L, 2), 1e300);
}

// The fast path must give roundK's number for every value: decimal halves
// held in binary just above or below, values at the edge of the band where
// the 15-digit reading decides, products as the passes form them, and
// values of every magnitude.
TEST(FastRounding, GivesTheTextFormsResultOnMillionsOfValues)
{
    long long compared = 0;
    auto check = [&compared](long double value, int decimals) {
        ++compared;
        const double slow = roundK(value, decimals);
        const double fast = roundKFast(value, decimals);
        if (fast != slow || std::signbit(fast) != std::signbit(slow)) {
            ADD_FAILURE() << std::hexfloat << double(value) << std::defaultfloat << " ("
                          << double(value) << ") to " << decimals << ": fast " << fast << ", text "
                          << slow;
            return false;
        }
        return true;
    };
    const long double scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (int decimals = 0; decimals <= 6; ++decimals) {
        for (int n = -15000; n <= 15000; ++n) {
            const long double half = (n + 0.5L) / scales[decimals];
            const double halfAsDouble = double((n + 0.5L) / scales[decimals]);
            ASSERT_TRUE(check(half, decimals));
            ASSERT_TRUE(check(halfAsDouble, decimals));
            ASSERT_TRUE(check(std::nextafter(halfAsDouble, 0.0), decimals));
            ASSERT_TRUE(check(std::nextafter(halfAsDouble, 1e300), decimals));
        }
    }
    // Either side of the band's edges: half a unit of the 15th digit from a half.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 300000; ++i) {
        const int decimals = int(random() % 5);
        const long double whole = std::floor(std::pow(10.0L, 7 * unit(random)));
        const long double half = (whole + 0.5L) / scales[decimals];
        const int digits = int(std::floor(std::log10(double(half))));
        const long double ulp15 = std::pow(10.0L, digits - 14);
        const long double offset = ulp15 * (0.5L + (unit(random) - 0.5L) * 1e-3L) *
                                   (random() % 2 ? 1 : -1) * (random() % 8 == 0 ? 0.2L : 1);
        ASSERT_TRUE(check(half + offset, decimals));
    }
    // Products as the calculation and the summary form them.
    for (int n = 1; n <= 100000; ++n) {
        const long double quantity = n * 0.001L;
        ASSERT_TRUE(check(3.1416L * 630 / 1000 * quantity, 2));
        ASSERT_TRUE(check(quantity * ((1000.0L + 630) / 500), 2));
        ASSERT_TRUE(check(quantity * 0.5L * 1.7L, 2));
        ASSERT_TRUE(check(7.85L * 0.75L * (quantity * 1.63L), 2));
        ASSERT_TRUE(check(quantity * 2.6L * 50 / 1000, 4));
    }
    // Every magnitude, both signs.
    for (int i = 0; i < 500000; ++i) {
        const long double value = std::pow(10.0L, 24 * unit(random) - 10) * (random() % 2 ? 1 : -1);
        ASSERT_TRUE(check(value, int(random() % 7)));
    }
    EXPECT_GT(compared, 2000000);
}

} // namespace

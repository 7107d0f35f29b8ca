#include "core/calc/FastRounding.h"
#include "core/storage/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fast path must give roundK's number for every value, halves included.
TEST(FastRounding, GivesRoundKsResult)
{
    const long double values[] = {2.675L, 2.665L, 0.125L, 0.375L, 1.0005L, 1.2565L,
                                  1.25649999999999995L, 0.051904L, 0.16655L, 25.1328L, 1570.795L,
                                  0.5L, 1.5L, 2.5L, -2.5L, -0.125L, -1.0005L, 0, -0.0L, 0.00049999L,
                                  1e-30L, 4503599627370495.5L, 1e20L, 123456.78905L,
                                  std::numeric_limits<long double>::infinity(), std::nanl(""),
                                  // an exact half of the extended format
                                  0.5L + 0x1p-63L, 0.5L - 0x1p-64L};
    for (const long double value : values) {
        for (int decimals = 0; decimals <= 7; ++decimals) {
            const double expected = roundK(value, decimals);
            const double fast = roundKFast(value, decimals);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(fast));
            else
                EXPECT_EQ(fast, expected) << double(value) << " to " << decimals;
        }
    }
}

TEST(FastRounding, GivesRoundKsResultOverASweepOfHalvesAndProducts)
{
    for (int n = -20000; n <= 20000; ++n) {
        // decimal halves as the nearest extended number, and products as the pass forms them
        const long double half = (n + 0.5L) / 1000;
        const long double product = n * 3.1416L / 1000 * 7.3L;
        for (int decimals : {0, 2, 3, 4}) {
            ASSERT_EQ(roundKFast(half, decimals), roundK(half, decimals)) << n;
            ASSERT_EQ(roundKFast(product, decimals), roundK(product, decimals)) << n;
        }
    }
}

} // namespace

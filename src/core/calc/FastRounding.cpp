#include "core/calc/FastRounding.h"

#include "core/storage/Rounding.h"

#include <cmath>
#include <iterator>

double roundKFast(long double value, int decimals)
{
    static constexpr long double kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0 || decimals >= int(std::size(kScales)) || !std::isfinite(value))
        return roundK(value, decimals);
    const long double scale = kScales[decimals];
    const long double scaled = std::fabs(value) * scale; // one rounding: a few units of 2^-64
    if (!(scaled < 0x1p52L))
        return roundK(value, decimals);
    const long double whole = std::floor(scaled);
    const long double fraction = scaled - whole;
    const long double doubt = scaled * 0x1p-58L + 0x1p-60L;
    if (std::fabs(fraction - 0.5L) <= doubt)
        return roundK(value, decimals);
    const long double kept = fraction > 0.5L ? whole + 1 : whole;
    // Both are exact doubles, so the quotient is the double nearest to the
    // decimal kept/10^K, the same number roundK reads back from its text.
    const double result = double(kept) / double(scale);
    return (value < 0 && result != 0) ? -result : result;
}

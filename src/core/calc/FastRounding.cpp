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
    const long double scaled = std::fabs(value) * scale; // one rounding: a unit of 2^-64
    if (!(scaled < 1e12L))
        return roundK(value, decimals);
    const long double whole = std::floor(scaled);
    const long double fraction = scaled - whole; // exact
    const long double fromHalf = std::fabs(fraction - 0.5L);
    // Reading the value at 15 significant digits moves it by up to half a unit
    // of its 15th digit: more than scaled * 5e-16, at most scaled * 5e-15.
    // The margins cover the scaling error and the doubt in those bounds.
    const long double doubt = scaled * 0x1p-60L;
    long double kept;
    if (fromHalf > scaled * 5.0001e-15L + doubt)
        kept = fraction > 0.5L ? whole + 1 : whole;
    else if (fromHalf < scaled * 4.9999e-16L - doubt)
        kept = whole + 1; // read as an exact half: away from zero
    else
        return roundK(value, decimals);
    // Both are exact doubles, so the quotient is the double nearest to the
    // decimal kept/10^K, the same number roundK reads back from its text.
    const double result = double(kept) / double(scale);
    return (value < 0 && result != 0) ? -result : result;
}

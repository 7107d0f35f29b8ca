#include "core/storage/Rounding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

double roundK(long double value, int decimals)
{
    if (!std::isfinite(value))
        return double(value);
    // Enough digits to show every binary fraction digit that can decide a tie
    // at the rounding place for the magnitudes we store.
    char text[160];
    std::snprintf(text, sizeof text, "%.*Lf", decimals + 40, std::fabs(value));
    std::string digits(text);
    const auto point = digits.find('.');
    std::string kept = digits.substr(0, point + (decimals > 0 ? decimals + 1 : 0));
    const bool up = digits[point + decimals + 1] >= '5';
    if (up) {
        // add one unit in the last kept place
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '.')
                continue;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    const double result = std::strtod(kept.c_str(), nullptr);
    return (value < 0 && result != 0) ? -result : result;
}

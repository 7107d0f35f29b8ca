#include "core/storage/Rounding.h"

#include "core/Failure.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSignificantDigits = 15;

// The value's 15 significant digits as an integer and the power of ten of
// its last digit: 98.175 is (981750000000000, -13).
struct Significant
{
    std::uint64_t digits = 0;
    int exponent = 0;
};

Significant significantOf(long double magnitude)
{
    char text[64];
    // "d.dddddddddddddde+X", the exact value rounded to 15 digits
    std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, magnitude);
    Significant result;
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9')
            result.digits = result.digits * 10 + std::uint64_t(*c - '0');
    }
    result.exponent = std::atoi(c + 1) - (kSignificantDigits - 1);
    return result;
}

double fromDecimal(std::uint64_t digits, int exponent)
{
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(digits), exponent);
    return std::strtod(text, nullptr); // correctly rounded
}

} // namespace

double requireFiniteDouble(long double value)
{
    const double result = double(value);
    if (!std::isfinite(result))
        throw Failure(QStringLiteral("运算溢出."));
    return result;
}

double roundK(long double value, int decimals)
{
    requireFiniteDouble(value);
    if (value == 0)
        return 0;
    const Significant read = significantOf(std::fabs(value));
    double result = 0;
    const int dropped = -decimals - read.exponent; // digits below the kept place
    if (dropped <= 0) {
        result = fromDecimal(read.digits, read.exponent);
    } else if (dropped <= kSignificantDigits) {
        std::uint64_t unit = 1;
        for (int i = 0; i < dropped; ++i)
            unit *= 10;
        std::uint64_t kept = read.digits / unit;
        if ((read.digits % unit) * 2 >= unit)
            ++kept;
        result = fromDecimal(kept, -decimals);
    } // else the value is below half a unit of the kept place
    result = requireFiniteDouble(result);
    return (value < 0 && result != 0) ? -result : result;
}

double roundSignificant(long double value)
{
    requireFiniteDouble(value);
    if (value == 0)
        return 0;
    const Significant read = significantOf(std::fabs(value));
    const double result = requireFiniteDouble(fromDecimal(read.digits, read.exponent));
    return value < 0 ? -result : result;
}

/*
 * Holds a finite double as up to 15 significant digits with a decimal exponent. The constructor
 * reads them from printf's exponent notation, roundAt cuts and carries, and integerPart and
 * fractionPart read the digits by position, padding with zeros.
 */
#include "core/excel/DecimalDigits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

DecimalDigits::DecimalDigits(double value)
{
    if (value == 0 || !std::isfinite(value))
        return;
    m_negative = value < 0;
    // "%.14e" gives exactly 15 significant digits, correctly rounded: d.dddddddddddddde±x
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", Precision - 1, m_negative ? -value : value);
    const char* e = text;
    while (*e != 'e')
        ++e;
    m_digits.assign(1, text[0]);
    m_digits.append(text + 2, size_t(e - (text + 2)));
    // printf's exponent is for the d.ddd form; one more gives the 0.ddd form, so
    // "1.23450000000000e+03" yields exponent 4.
    m_exponent = std::atoi(e + 1) + 1;
    dropTrailingZeros();
}

void DecimalDigits::dropTrailingZeros()
{
    while (!m_digits.empty() && m_digits.back() == '0')
        m_digits.pop_back();
    // An empty digit string is zero, which is never negative.
    if (m_digits.empty())
        m_negative = false;
}

// Keeps the first `keep` digits, rounding by the digit after them.
void DecimalDigits::roundAt(int keep)
{
    if (keep >= int(m_digits.size()))
        return;
    if (keep < 0) {
        m_digits.clear();
        m_negative = false;
        return;
    }
    // With keep 0, 0.6 rounds up to digits "1" and exponent 1. With keep -1 (0.06 to whole
    // numbers) nothing is left, and the number becomes zero.
    const bool up = m_digits[keep] >= '5';
    m_digits.resize(keep);
    if (up) {
        int i = keep - 1;
        // Carry over nines: 0.9996 to three decimals becomes "1000" with exponent 1, then "1" once
        // the trailing zeros go.
        while (i >= 0 && m_digits[i] == '9')
            m_digits[i--] = '0';
        if (i >= 0) {
            ++m_digits[i];
        } else {
            m_digits.insert(m_digits.begin(), '1');
            ++m_exponent;
        }
    }
    dropTrailingZeros();
}

void DecimalDigits::roundToDecimals(int decimals)
{
    roundAt(m_exponent + decimals);
}

void DecimalDigits::roundToSignificant(int count)
{
    roundAt(count);
}

std::string DecimalDigits::integerPart() const
{
    if (m_exponent <= 0)
        return "0";
    std::string part = m_digits.substr(0, m_exponent);
    part.resize(m_exponent, '0');
    return part;
}

std::string DecimalDigits::fractionPart(int count) const
{
    std::string part;
    part.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int index = m_exponent + i;
        part += index >= 0 && index < int(m_digits.size()) ? m_digits[index] : '0';
    }
    return part;
}

#pragma once

#include <QString>
#include <string>

// A number as at most 15 significant decimal digits, the precision a workbook shows.
// value = 0.d1 d2 d3 ... × 10^exponent, so 1234.5 is digits "12345", exponent 4.
// Infinities and NaN have no digits; they count as zero.
class DecimalDigits
{
public:
    static constexpr int Precision = 15;

    explicit DecimalDigits(double value);

    bool isZero() const { return m_digits.empty(); }
    bool isNegative() const { return m_negative; }
    // Digits before the decimal point (may be zero or negative for small numbers).
    int exponent() const { return m_exponent; }
    const std::string& digits() const { return m_digits; }

    // Rounds, halves away from zero, to the given number of decimals.
    void roundToDecimals(int decimals);
    // Rounds, halves away from zero, to the given number of significant digits.
    void roundToSignificant(int count);

    // The digits before the decimal point ("0" when there are none).
    std::string integerPart() const;
    // The first count digits after the decimal point, zero-padded.
    std::string fractionPart(int count) const;

private:
    void roundAt(int keep);
    void dropTrailingZeros();

    bool m_negative = false;
    std::string m_digits;
    int m_exponent = 0;
};

/*
 * Turns a double into locale-independent decimal text. std::to_chars rounds it to 15 significant
 * digits, the trailing zeros are stripped, and the digits are laid out in fixed or E notation by
 * their decimal exponent.
 */
#include "core/calc/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kSmallestFixedExponent = -5;
constexpr int kLargestFixedExponent = 14;

// digits without a point, exponent of the first one: 1.5 is ("15", 0), 0.02 is ("2", -2).
QString layOut(bool negative, const std::string& digits, int exponent)
{
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // E notation applies outside exponents -5..14: 0.00001 stays fixed, 0.000001 becomes "1E-6",
    // and 1E15 is written "1E15".
    if (exponent < kSmallestFixedExponent || exponent > kLargestFixedExponent) {
        text += digits[0];
        if (count > 1)
            text += '.' + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.00015 is ("15", -4): three zeros follow the point, giving "0.00015".
        text += "0." + std::string(-exponent - 1, '0') + digits;
    } else if (count <= exponent + 1) {
        // 1200 is ("12", 3): two zeros are appended, giving "1200".
        text += digits + std::string(exponent + 1 - count, '0');
    } else {
        text += digits.substr(0, exponent + 1) + '.' + digits.substr(exponent + 1);
    }
    return QString::fromLatin1(text);
}

} // namespace

QString formatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // Rounded to 15 significant digits: "-d.ddddddddddddddde+xx", locale-independent.
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, kSignificantDigits - 1)
                         .ptr;
    const std::string scientific(buffer, end);
    const bool negative = scientific[0] == '-';
    const size_t mark = scientific.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < mark; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    // Zero was returned above, so a nonzero digit always remains and find_last_not_of never gives
    // npos.
    digits.erase(digits.find_last_not_of('0') + 1);
    const int exponent = std::atoi(scientific.c_str() + mark + 1);
    return layOut(negative, digits, exponent);
}

/*
 * Turns a workbook cell's value into the plain text an import keeps. Numbers go through
 * DecimalDigits, which rounds them to 15 significant digits; number() then chooses fixed or
 * scientific notation from the decimal exponent, and plain() picks the converter by the cell's
 * kind.
 */
#include "core/excel/CellText.h"

#include "core/excel/DecimalDigits.h"

#include <cmath>

namespace {

// Smallest magnitude written in fixed notation is 0.00001, i.e. first digit at 10^-5.
constexpr int SmallestFixedExponent = -4;

// Decimals are the digits left after the integer part: 1234.5 has digits "12345" and exponent 4,
// so one decimal and "1234.5"; 1000 has digits "1" and exponent 4, so none, and integerPart pads
// it to "1000".
QString fixedNotation(const DecimalDigits& decimal)
{
    const int decimals = std::max(0, int(decimal.digits().size()) - decimal.exponent());
    std::string text = decimal.integerPart();
    if (decimals > 0)
        text += '.' + decimal.fractionPart(decimals);
    return QString::fromLatin1(text);
}

// The exponent counts digits before the point, so scientific notation shows one less: 1E20 has
// digits "1" and exponent 21, and is written "1E20".
QString scientificNotation(const DecimalDigits& decimal)
{
    const std::string& digits = decimal.digits();
    std::string text(1, digits[0]);
    if (digits.size() > 1)
        text += '.' + digits.substr(1);
    text += 'E' + std::to_string(decimal.exponent() - 1);
    return QString::fromLatin1(text);
}

} // namespace

namespace CellText {

QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const DecimalDigits decimal(value);
    if (decimal.isZero())
        return QStringLiteral("0");
    // Exponent -4 is 0.00001 and still fixed; 1E-6 has exponent -5 and 1E15 has 16, so both are
    // scientific.
    const bool fixed = decimal.exponent() >= SmallestFixedExponent &&
                       decimal.exponent() <= DecimalDigits::Precision;
    const QString text = fixed ? fixedNotation(decimal) : scientificNotation(decimal);
    // DecimalDigits keeps the digits without a sign, so the minus is put back here.
    return decimal.isNegative() ? QLatin1Char('-') + text : text;
}

QString boolean(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString error(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2B:
        return QStringLiteral("#GETTING_DATA");
    default: // 0x2A and codes no spreadsheet writes
        return QStringLiteral("#N/A");
    }
}

QString plain(const WorkbookCell& cell)
{
    switch (cell.kind) {
    case CellKind::Text:
        return cell.text;
    case CellKind::Number:
        return number(cell.number);
    case CellKind::Boolean:
        return boolean(cell.boolean);
    case CellKind::Error:
        return error(cell.errorCode);
    case CellKind::Empty:
        break;
    }
    return {};
}

} // namespace CellText

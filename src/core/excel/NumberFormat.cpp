/*
 * Turns a number into the text a spreadsheet format code asks for. The constructor splits the code
 * into sections once. On each call, format picks the section the value's sign calls for, tokenizes
 * it, and sends the tokens down one of three paths. Tokens naming a date or time part go to
 * formatDate. A digit-slash-digit fraction falls back to CellText::number. Everything else goes to
 * formatNumber, which reads the placeholders into a NumberPattern, scales and rounds the magnitude
 * through DecimalDigits, and writes the digits once where the first placeholder stands among the
 * literal tokens.
 */
#include "core/excel/NumberFormat.h"

#include "core/excel/CellText.h"
#include "core/excel/DecimalDigits.h"

#include <QDate>
#include <QHash>
#include <cmath>
#include <vector>

namespace {

// One piece of a tokenized section, as produced by tokenize and read by analyse, formatNumber and
// formatDate.
struct Token
{
    enum Kind
    {
        Literal,
        Digit,     // 0 # ?
        Point,     // .
        Thousands, // ,
        Percent,   // %
        Exponent,  // E+ E-; text holds the sign character
        DatePart,  // a run of y, m, d, h or s; text holds the run in lower case
        Elapsed,   // [h] [mm] [ss]
        AmPm,      // AM/PM, A/P, 上午/下午; text holds the code as written
        General,
        TextPlaceholder, // @
    };
    Kind kind;
    // For Digit, Point, Thousands and Percent this is the character itself; for Literal it is the
    // text shown as written; for General and TextPlaceholder it is empty.
    QString text;
};

using Tokens = std::vector<Token>;

// Compares without case; near the end of code the slice is shorter than word, so the comparison
// fails.
bool startsWithAt(const QString& code, qsizetype at, QLatin1StringView word)
{
    return code.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Splits a code into its sections at semicolons that are not quoted or escaped.
QStringList splitSections(const QString& code)
{
    // Quotes are kept in the sections for tokenize to read again. An empty code still yields one
    // empty section, so format can always index section 0. Example: 0;"a;b" splits into 0 and
    // "a;b".
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        // Outside quotes a backslash takes the next character with it unchecked, so an escaped
        // semicolon or quote neither splits nor toggles quoting. A trailing backslash is kept as
        // an ordinary character.
        if (!quoted && c == QLatin1Char('\\') && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// [h], [mm], [ss] count elapsed time; [$¥-804] shows its currency text; colours and
// conditions show nothing.
void tokenizeBracket(const QString& content, Tokens& tokens)
{
    // Elapsed codes compare in lower case, so [H] matches like [h]. A currency code keeps only the
    // text between '$' and the first '-', so [$¥-804] leaves the literal ¥. Any other bracket,
    // such as a colour or a condition, pushes no token.
    const QString lower = content.toLower();
    static const QStringList elapsed = {QStringLiteral("h"), QStringLiteral("hh"),
                                        QStringLiteral("m"), QStringLiteral("mm"),
                                        QStringLiteral("s"), QStringLiteral("ss")};
    if (elapsed.contains(lower))
        tokens.push_back({Token::Elapsed, lower});
    else if (content.startsWith(QLatin1Char('$')))
        tokens.push_back({Token::Literal, content.mid(1).section(QLatin1Char('-'), 0, 0)});
}

// Branches that consume more than one character move i to the last character they used, so the
// loop's ++i lands on the next one. Quotes, escapes and brackets are tested before any placeholder
// letter, so a quoted 'h' or '0' stays literal.
Tokens tokenize(const QString& section)
{
    Tokens tokens;
    const QString ampmChinese = QStringLiteral("上午/下午");
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"')) {
            // An unclosed quote runs to the end of the section.
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokens.push_back({Token::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            // A backslash at the very end of the section is dropped.
            if (i + 1 < section.size())
                tokens.push_back({Token::Literal, section.mid(++i, 1)});
        } else if (c == QLatin1Char('_')) {
            // '_' reserves the width of the next character: a space is shown and that character is
            // skipped.
            tokens.push_back({Token::Literal, QStringLiteral(" ")});
            ++i;
        } else if (c == QLatin1Char('*')) {
            // '*' and the fill character after it are both dropped; no filling is done.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = section.indexOf(QLatin1Char(']'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokenizeBracket(section.mid(i + 1, stop - i - 1), tokens);
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            tokens.push_back({Token::Digit, c});
        } else if (c == QLatin1Char('.')) {
            tokens.push_back({Token::Point, c});
        } else if (c == QLatin1Char(',')) {
            tokens.push_back({Token::Thousands, c});
        } else if (c == QLatin1Char('%')) {
            tokens.push_back({Token::Percent, c});
        } else if (lower == QLatin1Char('e') && i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            // The exponent token keeps only its sign. An 'e' without a following sign matches no
            // later branch and ends up as a literal.
            tokens.push_back({Token::Exponent, section[++i]});
        } else if (startsWithAt(section, i, QLatin1StringView("general"))) {
            tokens.push_back({Token::General, {}});
            // Moves i to the last of the seven letters of General.
            i += 6;
        } else if (c == QLatin1Char('@')) {
            tokens.push_back({Token::TextPlaceholder, {}});
        } else if (startsWithAt(section, i, QLatin1StringView("am/pm"))) {
            tokens.push_back({Token::AmPm, section.mid(i, 5)});
            i += 4;
        } else if (startsWithAt(section, i, QLatin1StringView("a/p"))) {
            tokens.push_back({Token::AmPm, section.mid(i, 3)});
            i += 2;
        } else if (section.mid(i, ampmChinese.size()) == ampmChinese) {
            tokens.push_back({Token::AmPm, ampmChinese});
            i += ampmChinese.size() - 1;
        } else if (QStringLiteral("ymdhs").contains(lower)) {
            // A run of one date letter, compared without case, becomes a single DatePart, so 'MMM'
            // gives 'mmm'. Whether an 'm' run means minutes is decided later by isMinute.
            qsizetype end = i;
            while (end < section.size() && section[end].toLower() == lower)
                ++end;
            tokens.push_back({Token::DatePart, QString(end - i, lower)});
            i = end - 1;
        } else {
            tokens.push_back({Token::Literal, c});
        }
    }
    return tokens;
}

// Literals and digit placeholders play no part here; one date, elapsed or AM/PM token is enough.
bool isDateFormat(const Tokens& tokens)
{
    for (const Token& token : tokens) {
        if (token.kind == Token::DatePart || token.kind == Token::Elapsed ||
            token.kind == Token::AmPm)
            return true;
    }
    return false;
}

bool isFraction(const Tokens& tokens)
{
    // Looks for a '/' literal with a digit placeholder on each side. For example, '# ?/?' gives
    // '#', ' ', '?', '/', '?'.
    for (size_t i = 1; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Literal && tokens[i].text == QLatin1String("/") &&
            tokens[i - 1].kind == Token::Digit && tokens[i + 1].kind == Token::Digit)
            return true;
    }
    return false;
}

// ---- numbers ----

// The digit placeholders of a number section and what they ask for.
struct NumberPattern
{
    int integerDigits = 0;  // placeholders before the point
    int integerZeros = 0;   // of them '0': minimum integer digits
    int decimals = 0;       // placeholders after the point
    int decimalZeros = 0;   // of them '0': decimals always shown
    int exponentDigits = 0; // placeholders after E+
    QChar exponentSign;     // '+' or '-'; null without exponent
    bool point = false;
    bool grouping = false;  // thousands separators
    int scaleThousands = 0; // commas after the last integer digit
    int percents = 0;
    bool hasDigits = false;
};

// Reads the tokens left to right through three parts: integer digits until the first point,
// decimals until an exponent, and exponent digits after it.
NumberPattern analyse(const Tokens& tokens)
{
    NumberPattern pattern;
    enum
    {
        IntegerPart,
        FractionPart,
        ExponentPart
    } part = IntegerPart;
    // Commas after an integer digit wait here. A further integer digit turns them into grouping;
    // those still waiting at the end scale the number down. '#,##0' groups without scaling, while
    // '0,' and '0,.00' both divide by one thousand.
    int pendingCommas = 0;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case Token::Digit:
            pattern.hasDigits = true;
            if (part == IntegerPart) {
                pattern.grouping =
                    pattern.grouping || (pendingCommas > 0 && pattern.integerDigits > 0);
                pendingCommas = 0;
                ++pattern.integerDigits;
                pattern.integerZeros += token.text == QLatin1String("0");
            } else if (part == FractionPart) {
                ++pattern.decimals;
                pattern.decimalZeros += token.text == QLatin1String("0");
            } else {
                ++pattern.exponentDigits;
            }
            break;
        case Token::Thousands:
            // Commas before any integer digit, and commas among the decimals, are ignored.
            if (part == IntegerPart && pattern.integerDigits > 0)
                ++pendingCommas;
            break;
        case Token::Point:
            // Only the first point starts the decimals; a later point changes nothing here.
            if (part == IntegerPart) {
                pattern.point = true;
                part = FractionPart;
            }
            break;
        case Token::Exponent:
            pattern.exponentSign = token.text.at(0);
            part = ExponentPart;
            break;
        case Token::Percent:
            ++pattern.percents;
            break;
        default:
            break;
        }
    }
    pattern.scaleThousands = pendingCommas;
    return pattern;
}

// Puts a comma before each position that leaves a multiple of three digits to its right, so
// '1234567' becomes '1,234,567'. An empty string stays empty.
QString groupThousands(const std::string& digits)
{
    QString text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += QLatin1Char(digits[i]);
    }
    return text;
}

QString fixedDigits(double magnitude, const NumberPattern& pattern, bool& isZero)
{
    DecimalDigits decimal(magnitude);
    decimal.roundToDecimals(pattern.decimals);
    // isZero is read after roundToDecimals, so formatNumber can drop the minus sign of a value
    // whose shown digits are all zero.
    isZero = decimal.isZero();
    std::string integer = decimal.integerPart();
    // Without a '0' placeholder before the point, a lone zero integer disappears, so '#.00' shows
    // 0.5 as '.50'. With more '0' placeholders than digits the integer is padded, so '000' shows 7
    // as '007'.
    if (integer == "0" && pattern.integerZeros == 0)
        integer.clear();
    if (int(integer.size()) < pattern.integerZeros)
        integer.insert(0, pattern.integerZeros - integer.size(), '0');
    QString text = pattern.grouping ? groupThousands(integer) : QString::fromLatin1(integer);
    if (pattern.point) {
        std::string fraction = decimal.fractionPart(pattern.decimals);
        // Trailing zeros are trimmed only down to the count of '0' decimal placeholders. Under
        // '0.0#', 1.5 shows as '1.5' and 1.25 as '1.25'. A point with no decimals leaves the text
        // ending in a bare point.
        while (int(fraction.size()) > pattern.decimalZeros && fraction.back() == '0')
            fraction.pop_back();
        text += QLatin1Char('.') + QString::fromLatin1(fraction);
    }
    return text;
}

QString scientificDigits(double magnitude, const NumberPattern& pattern, bool& isZero)
{
    DecimalDigits decimal(magnitude);
    // Keeps one digit for before the point plus one per decimal placeholder. The first digit goes
    // before the point; the rest, padded with zeros to the decimal count, go after it.
    decimal.roundToSignificant(1 + pattern.decimals);
    isZero = decimal.isZero();
    const std::string& digits = decimal.digits();
    // The shown exponent is one less than DecimalDigits' own, because one digit stands before the
    // point; zero always shows exponent 0. Digits '123' with exponent 4 under '0.00E+00' give
    // '1.23E+04'.
    const int exponent = isZero ? 0 : decimal.exponent() - 1;
    QString text(QLatin1Char(isZero ? '0' : digits[0]));
    if (pattern.point) {
        std::string fraction = isZero ? std::string() : digits.substr(1);
        fraction.resize(pattern.decimals, '0');
        text += QLatin1Char('.') + QString::fromLatin1(fraction);
    }
    text += QLatin1Char('E');
    // A negative exponent always shows '-', and a positive one shows '+' only for E+ codes.
    // rightJustified pads the exponent to the placeholder count but never cuts it.
    if (exponent < 0)
        text += QLatin1Char('-');
    else if (pattern.exponentSign == QLatin1Char('+'))
        text += QLatin1Char('+');
    text += QString::number(std::abs(exponent))
                .rightJustified(pattern.exponentDigits, QLatin1Char('0'));
    return text;
}

QString formatNumber(const Tokens& tokens, double value, bool showSign)
{
    const NumberPattern pattern = analyse(tokens);
    // Each percent sign multiplies by 100 and each trailing comma divides by 1000, before any
    // rounding. Under '0.0%', 0.256 becomes 25.6 and shows '25.6%', with the '%' coming from its
    // token's own text.
    const double magnitude = std::fabs(value) * std::pow(100.0, pattern.percents) /
                             std::pow(1000.0, pattern.scaleThousands);
    if (!std::isfinite(magnitude)) // scaled past the largest double
        return CellText::number(value);
    bool isZero = true;
    QString digits;
    // A section without digit placeholders, such as a quoted dash, writes no digits and leaves
    // isZero true.
    if (pattern.hasDigits) {
        digits = pattern.exponentSign.isNull() ? fixedDigits(magnitude, pattern, isZero)
                                               : scientificDigits(magnitude, pattern, isZero);
    }
    QString text;
    bool numberWritten = false;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case Token::Digit:
        case Token::Point:
        case Token::Exponent:
            // The whole number text goes in once, where the first digit, point or exponent token
            // stands. Later placeholders add nothing, and commas never show here because grouping
            // is already inside the digits.
            if (!numberWritten)
                text += digits;
            numberWritten = true;
            break;
        case Token::General:
        case Token::TextPlaceholder:
            // General and @ show the scaled magnitude without a sign, in CellText::number's form.
            text += CellText::number(magnitude);
            isZero = isZero && magnitude == 0;
            break;
        case Token::Thousands:
            break;
        default:
            text += token.text;
        }
    }
    // Only a first section adds a minus sign, and only for a negative value whose shown digits are
    // not all zero. Negative and zero sections show signs only through their own literals.
    if (showSign && value < 0 && !isZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

// ---- dates ----

struct DateTime
{
    // These defaults stand when the 1900 system gets serial 0 and no QDate is built, giving day 0
    // of January 1900.
    int year = 1900, month = 1, day = 0;
    int weekday = 0; // 0 = Sunday
    // days is the whole-day part of the serial; seconds runs from 0 to 86399 within that day.
    qint64 days = 0, seconds = 0;
};

constexpr double LastSerial = 2958466; // 10000-01-01

DateTime toDateTime(double serial, bool dates1904)
{
    DateTime dt;
    // The day part is floored and the time rounded to whole seconds. A time that rounds up to
    // 86400 moves to the next day, so 1.9999999 becomes day 2 at 00:00:00.
    dt.days = qint64(std::floor(serial));
    dt.seconds = qint64(std::llround((serial - double(dt.days)) * 86400));
    if (dt.seconds >= 86400) {
        ++dt.days;
        dt.seconds -= 86400;
    }
    QDate date;
    if (dates1904) {
        date = QDate(1904, 1, 1).addDays(dt.days);
        // Day 0 of the 1904 system is 1904-01-01, and (0 + 5) % 7 gives 5, Friday.
        dt.weekday = int((dt.days + 5) % 7);
    } else {
        // Day 60 is the 29th of February 1900, a day the 1900 date system counts.
        if (dt.days == 60)
            dt.month = 2, dt.day = 29;
        else if (dt.days > 0)
            date = QDate(1899, 12, dt.days < 60 ? 31 : 30).addDays(dt.days);
        // Days before 60 count from 1899-12-31, so day 1 is 1900-01-01 and day 59 is 1900-02-28.
        // Later days count from 1899-12-30 to step over the counted day 60, so day 61 is
        // 1900-03-01. Day 1 gives (1 + 6) % 7 = 0, Sunday.
        dt.weekday = int((dt.days + 6) % 7);
    }
    // Day 0 and day 60 of the 1900 system build no date, so the defaults or the month and day set
    // above stay.
    if (date.isValid()) {
        dt.year = date.year();
        dt.month = date.month();
        dt.day = date.day();
    }
    return dt;
}

// An 'm' run means minutes when the nearest date or elapsed part before it is an hour, or the
// nearest one after it is seconds; otherwise it is a month. So 'h:mm' and 'mm:ss' give minutes,
// and 'yyyy/m/d' gives the month.
bool isMinute(const Tokens& tokens, size_t index)
{
    for (size_t i = index; i-- > 0;) {
        if (tokens[i].kind == Token::DatePart || tokens[i].kind == Token::Elapsed) {
            if (tokens[i].text.startsWith(QLatin1Char('h')))
                return true;
            break;
        }
    }
    for (size_t i = index + 1; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::DatePart || tokens[i].kind == Token::Elapsed)
            return tokens[i].text.startsWith(QLatin1Char('s'));
    }
    return false;
}

QString twoDigits(qint64 n, bool padded)
{
    return padded ? QString::number(n).rightJustified(2, QLatin1Char('0')) : QString::number(n);
}

// Width 1 or 2 shows the month number, unpadded or padded. Width 3 shows the first three letters
// of the English name, 4 the full name, and 5 or more the first letter only.
QString monthText(int month, int width)
{
    static const char* const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    const QString name = QLatin1String(names[month - 1]);
    if (width <= 2)
        return twoDigits(month, width == 2);
    return width == 3 ? name.left(3) : width == 4 ? name : name.left(1);
}

// Width 1 or 2 shows the day of the month. Width 3 shows the weekday's first three letters, and 4
// or more its full name.
QString dayText(const DateTime& dt, int width)
{
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    const QString name = QLatin1String(names[dt.weekday]);
    if (width <= 2)
        return twoDigits(dt.day, width == 2);
    return width == 3 ? name.left(3) : name;
}

QString datePartText(const Tokens& tokens, size_t index, const DateTime& dt, bool twelveHour)
{
    const QString& part = tokens[index].text;
    const int width = int(part.size());
    const qint64 hour = dt.seconds / 3600;
    switch (part[0].toLatin1()) {
    case 'y':
        // Both 'y' and 'yy' give two padded digits, so 2023 shows '23'; three or more letters show
        // the full year.
        return width <= 2 ? twoDigits(dt.year % 100, true) : QString::number(dt.year);
    case 'm':
        if (isMinute(tokens, index))
            return twoDigits(dt.seconds / 60 % 60, width > 1);
        return monthText(dt.month, width);
    case 'd':
        return dayText(dt, width);
    case 'h':
        // In twelve-hour form, (hour + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 13 to 1.
        return twoDigits(twelveHour ? (hour + 11) % 12 + 1 : hour, width > 1);
    default: // 's'
        return twoDigits(dt.seconds % 60, width > 1);
    }
}

// Elapsed parts count from serial 0 and never wrap at a day. Serial 1.5 is 129600 seconds, so [h]
// shows '36' and [mm] shows '2160'. The result is padded to the width of the code.
QString elapsedText(const QString& part, const DateTime& dt)
{
    const qint64 total = dt.days * 86400 + dt.seconds;
    const qint64 value = part[0] == QLatin1Char('h')   ? total / 3600
                         : part[0] == QLatin1Char('m') ? total / 60
                                                       : total;
    return QString::number(value).rightJustified(part.size(), QLatin1Char('0'));
}

// The Chinese pair picks 上午 or 下午. Other codes split at '/' and keep their case as written, so
// 'am/pm' shows 'pm' in the afternoon and 'A/P' shows 'A' in the morning.
QString ampmText(const QString& code, bool afternoon)
{
    if (code == QStringLiteral("上午/下午"))
        return afternoon ? QStringLiteral("下午") : QStringLiteral("上午");
    const QStringList both = code.split(QLatin1Char('/'));
    return afternoon ? both.value(1) : both.value(0);
}

QString formatDate(const Tokens& tokens, double value, bool dates1904)
{
    // Negative serials, and those from LastSerial on, show as plain numbers instead of dates.
    if (value < 0 || value >= LastSerial)
        return CellText::number(value);
    const DateTime dt = toDateTime(value, dates1904);
    bool twelveHour = false;
    // An AM/PM marker anywhere in the section switches every hour part to twelve-hour form.
    for (const Token& token : tokens)
        twelveHour = twelveHour || token.kind == Token::AmPm;
    QString text;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
        case Token::DatePart:
            text += datePartText(tokens, i, dt, twelveHour);
            break;
        case Token::Elapsed:
            text += elapsedText(token.text, dt);
            break;
        case Token::AmPm:
            text += ampmText(token.text, dt.seconds >= 12 * 3600);
            break;
        case Token::General:
        case Token::TextPlaceholder:
            text += CellText::number(value);
            break;
        default:
            // Literals, and any digit, point or percent tokens, show their own characters, so the
            // '.0' of 'mm:ss.0' appears exactly as written.
            text += token.text;
        }
    }
    return text;
}

} // namespace

// splitSections always returns at least one section, which format relies on to use index 0.
NumberFormat::NumberFormat(const QString& code) : m_sections(splitSections(code)) {}

QString NumberFormat::builtinCode(int id)
{
    // Ids absent from this table, 0 among them, fall back to General below.
    static const QHash<int, QString> codes = {
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {5, QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0")},
        {6, QStringLiteral("\"¥\"#,##0;[Red]\"¥\"\\-#,##0")},
        {7, QStringLiteral("\"¥\"#,##0.00;\"¥\"\\-#,##0.00")},
        {8, QStringLiteral("\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?"
                            "?/?"
                            "?")},
        {14, QStringLiteral("yyyy/m/d")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("yyyy/m/d h:mm")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {34, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {35, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {37, QStringLiteral("#,##0;-#,##0")},
        {38, QStringLiteral("#,##0;[Red]-#,##0")},
        {39, QStringLiteral("#,##0.00;-#,##0.00")},
        {40, QStringLiteral("#,##0.00;[Red]-#,##0.00")},
        {41, QStringLiteral("_-* #,##0_-;-* #,##0_-;_-* \"-\"_-;_-@_-")},
        {42, QStringLiteral("_-\"¥\"* #,##0_-;-\"¥\"* #,##0_-;_-\"¥\"* \"-\"_-;_-@_-")},
        {43, QStringLiteral("_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-")},
        {44, QStringLiteral("_-\"¥\"* #,##0.00_-;-\"¥\"* #,##0.00_-;_-\"¥\"* \"-\"??_-;_-@_-")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mm:ss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {51, QStringLiteral("m\"月\"d\"日\"")},
        {52, QStringLiteral("yyyy\"年\"m\"月\"")},
        {53, QStringLiteral("m\"月\"d\"日\"")},
        {54, QStringLiteral("m\"月\"d\"日\"")},
        {55, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {56, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    return codes.value(id, QStringLiteral("General"));
}

QString NumberFormat::format(double value, bool dates1904) const
{
    if (!std::isfinite(value))
        return CellText::number(value);
    // Sections: positive; negative; zero; text. A negative section shows the magnitude
    // with its own signs.
    qsizetype index = 0;
    // A negative value uses the second section if there is one, and zero uses the third if there
    // is one; a fourth section is never picked for a number. '#,##0;[Red]-#,##0' shows -5 through
    // its second section as '-5', with the minus taken from that section's literal.
    if (value < 0 && m_sections.size() >= 2)
        index = 1;
    else if (value == 0 && m_sections.size() >= 3)
        index = 2;
    const Tokens tokens = tokenize(m_sections[index]);
    // Date sections are also chosen by sign, and formatDate shows a negative value as a plain
    // number.
    if (isDateFormat(tokens))
        return formatDate(tokens, value, dates1904);
    if (isFraction(tokens))
        return CellText::number(value);
    // Only the first section gets a computed minus sign, so with the single section '0.00', -5
    // shows '-5.00'.
    return formatNumber(tokens, value, index == 0);
}

#include "core/calc/MathParser.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The numbering of the token kinds is the column order of the action table.
enum class TokenKind : uint8_t
{
    Plus,
    Minus,
    Times,
    Divide,
    Power,
    LeftParen,
    RightParen,
    Number, // a literal, or a variable whose value was found
    FunctionName,
    End,
    Bad,
    FailureMark, // "!"
    Mod,
};
constexpr int kTokenKindCount = 13;

enum class Function : uint8_t
{
    None,
    Abs,
    Atan,
    Cos,
    Exp,
    Ln,
    Round,
    Sin,
    Sqr,
    Sqrt,
    Trunc
};

struct NamedFunction
{
    std::u16string_view name;
    Function function;
};
constexpr NamedFunction kFunctions[] = {
    {u"ABS", Function::Abs},     {u"ATAN", Function::Atan}, {u"COS", Function::Cos},
    {u"EXP", Function::Exp},     {u"LN", Function::Ln},     {u"ROUND", Function::Round},
    {u"SIN", Function::Sin},     {u"SQR", Function::Sqr},   {u"SQRT", Function::Sqrt},
    {u"TRUNC", Function::Trunc},
};

// Syntax error codes as reported to OnParseError (2 is never raised).
constexpr uint8_t kStackFull = 1;
constexpr uint8_t kOverflow = 1; // also a result that a double cannot hold
constexpr uint8_t kOperandExpected = 3;
constexpr uint8_t kOperatorExpected = 4;
constexpr uint8_t kParenAfterFunctionExpected = 5;
constexpr uint8_t kCloseOrAdditionExpected = 6;
constexpr uint8_t kMalformedNumber = 7;

constexpr int kStackCapacity = 15; // the start entry included
constexpr int kStateCount = 81;

// ---- Action table -------------------------------------------------------------------------

enum class Step : uint8_t
{
    Error,
    Shift,
    Reduce,
    Accept,
    Fail
};

struct Action
{
    Step step;
    uint8_t argument; // the state to shift to, the production to reduce by, or the error code
};

constexpr Action shiftTo(int state)
{
    return {Step::Shift, static_cast<uint8_t>(state)};
}
constexpr Action reduceBy(int production)
{
    return {Step::Reduce, static_cast<uint8_t>(production)};
}
constexpr Action error(uint8_t code)
{
    return {Step::Error, code};
}

using ActionTable = std::array<std::array<Action, kTokenKindCount>, kStateCount>;

constexpr int kOperandStates[] = {0, 9, 12, 13, 14, 15, 16, 20, 40};

constexpr ActionTable buildActionTable()
{
    ActionTable table{};
    auto fill = [&](int state, Action action) { table[state].fill(action); };
    auto on = [&](int state, TokenKind kind, Action action) {
        table[state][static_cast<int>(kind)] = action;
    };
    // States the grammar never reaches still end the parse if ever entered.
    for (auto& row : table)
        row.fill(error(kOperandExpected));

    for (int state : kOperandStates) {
        on(state, TokenKind::Number, shiftTo(10));
        on(state, TokenKind::FunctionName, shiftTo(11));
        on(state, TokenKind::Minus, shiftTo(5));
        on(state, TokenKind::LeftParen, shiftTo(9));
        on(state, TokenKind::FailureMark, {Step::Fail, 0});
    }
    fill(1, error(kOperatorExpected));
    on(1, TokenKind::End, {Step::Accept, 0});
    on(1, TokenKind::Plus, shiftTo(12));
    on(1, TokenKind::Minus, shiftTo(13));

    fill(2, reduceBy(3));
    on(2, TokenKind::Times, shiftTo(14));
    on(2, TokenKind::Divide, shiftTo(15));
    fill(3, reduceBy(6));
    on(3, TokenKind::Mod, shiftTo(40));
    fill(4, reduceBy(8));
    on(4, TokenKind::Power, shiftTo(16));

    // After a unary minus: no second minus and no failure mark.
    on(5, TokenKind::Number, shiftTo(10));
    on(5, TokenKind::FunctionName, shiftTo(11));
    on(5, TokenKind::LeftParen, shiftTo(9));

    fill(6, reduceBy(10));
    fill(8, reduceBy(12));
    fill(10, reduceBy(15));
    fill(11, error(kParenAfterFunctionExpected));
    on(11, TokenKind::LeftParen, shiftTo(20));
    fill(17, reduceBy(9));
    for (int state : {19, 28}) {
        fill(state, error(kCloseOrAdditionExpected));
        on(state, TokenKind::Plus, shiftTo(12));
        on(state, TokenKind::Minus, shiftTo(13));
    }
    on(19, TokenKind::RightParen, shiftTo(27));
    on(28, TokenKind::RightParen, shiftTo(29));
    for (int state : {21, 22}) {
        fill(state, reduceBy(state == 21 ? 1 : 2));
        on(state, TokenKind::Times, shiftTo(14));
        on(state, TokenKind::Divide, shiftTo(15));
    }
    fill(23, reduceBy(4));
    fill(24, reduceBy(5));
    fill(25, reduceBy(7));
    fill(27, reduceBy(14));
    fill(29, reduceBy(16));
    fill(80, reduceBy(100));
    return table;
}

constexpr ActionTable kActions = buildActionTable();

// ---- Goto table and productions -----------------------------------------------------------

enum class Symbol : uint8_t
{
    Expression,
    Term,
    Factor,
    Operand,
    Value,
    Primary
};
constexpr int kSymbolCount = 6;

// An unused state: its action row is all errors, so an impossible goto still ends the parse.
constexpr uint8_t kUnusedState = 7;

using GotoTable = std::array<std::array<uint8_t, kStateCount>, kSymbolCount>;

constexpr GotoTable buildGotoTable()
{
    GotoTable table{};
    for (auto& row : table)
        row.fill(kUnusedState);
    auto go = [&](Symbol symbol, int from, int to) {
        table[static_cast<int>(symbol)][from] = static_cast<uint8_t>(to);
    };
    go(Symbol::Expression, 0, 1);
    go(Symbol::Expression, 9, 19);
    go(Symbol::Expression, 20, 28);
    for (int from : {0, 9, 20})
        go(Symbol::Term, from, 2);
    go(Symbol::Term, 12, 21);
    go(Symbol::Term, 13, 22);
    for (int from : {0, 9, 12, 13, 20})
        go(Symbol::Factor, from, 3);
    go(Symbol::Factor, 14, 23);
    go(Symbol::Factor, 15, 24);
    go(Symbol::Factor, 16, 25);
    go(Symbol::Factor, 40, 80);
    for (int from : kOperandStates) {
        go(Symbol::Operand, from, 4);
        go(Symbol::Value, from, 6);
        go(Symbol::Primary, from, 8);
    }
    go(Symbol::Value, 5, 17);
    go(Symbol::Primary, 5, 8);
    return table;
}

constexpr GotoTable kGotos = buildGotoTable();

struct Production
{
    int length; // stack entries removed
    Symbol result;
};

constexpr Production productionShape(int production)
{
    switch (production) {
    case 1: // expression + term
    case 2: // expression - term
        return {3, Symbol::Expression};
    case 3:
        return {1, Symbol::Expression};
    case 4: // term * factor
    case 5: // term / factor
        return {3, Symbol::Term};
    case 6:
        return {1, Symbol::Term};
    case 7:   // operand ^ factor
    case 100: // factor MOD factor
        return {3, Symbol::Factor};
    case 8:
        return {1, Symbol::Factor};
    case 9: // - value
        return {2, Symbol::Operand};
    case 10:
        return {1, Symbol::Operand};
    case 12:
        return {1, Symbol::Value};
    case 14: // ( expression )
        return {3, Symbol::Primary};
    case 16: // function ( expression )
        return {4, Symbol::Primary};
    default: // 15: number
        return {1, Symbol::Primary};
    }
}

// ---- Arithmetic ---------------------------------------------------------------------------
// nullopt is a math error.

using Result = std::optional<long double>;

bool within(long double x, long double low, long double high)
{
    return x >= low && x <= high;
}

Result divide(long double left, long double right)
{
    if (right == 0)
        return std::nullopt;
    return left / right;
}

// Computed as e^(ln(base) * exponent), so only positive bases have a power.
Result power(long double base, long double exponent)
{
    if (!(base > 0))
        return std::nullopt;
    const long double t = std::log(base) * exponent;
    if (!within(t, -11356, 11356))
        return std::nullopt;
    return std::exp(t);
}

// Rounds to the nearest 64-bit integer, ties to even; nullopt when there is none.
std::optional<int64_t> roundToInt64(long double x)
{
    const long double rounded = std::nearbyint(x);
    if (!(rounded >= -0x1p63L && rounded < 0x1p63L))
        return std::nullopt;
    return static_cast<int64_t>(rounded);
}

// The remainder of the rounded operands; its sign follows the left one.
Result modulo(long double left, long double right)
{
    const auto dividend = roundToInt64(left);
    const auto divisor = roundToInt64(right);
    if (!dividend || !divisor || *divisor == 0)
        return std::nullopt;
    if (*divisor == -1) // INT64_MIN % -1 would trap
        return 0;
    return static_cast<long double>(*dividend % *divisor);
}

Result applyFunction(Function function, long double x)
{
    switch (function) {
    case Function::Abs:
        return std::fabs(x);
    case Function::Atan:
        return std::atan(x);
    case Function::Cos:
        return within(x, -9e18L, 9e18L) ? Result(std::cos(x)) : std::nullopt;
    case Function::Exp:
        return within(x, -11356, 11356) ? Result(std::exp(x)) : std::nullopt;
    case Function::Ln:
        return x > 0 ? Result(std::log(x)) : std::nullopt;
    case Function::Round:
        return within(x, -1e9L, 1e9L) ? Result(std::nearbyint(x)) : std::nullopt;
    case Function::Sin:
        return within(x, -9e18L, 9e18L) ? Result(std::sin(x)) : std::nullopt;
    case Function::Sqr:
        return within(x, -1e2466L, 1e2466L) ? Result(x * x) : std::nullopt;
    case Function::Sqrt:
        return x >= 0 ? Result(std::sqrt(x)) : std::nullopt;
    case Function::Trunc:
        return within(x, -1e9L, 1e9L) ? Result(std::trunc(x)) : std::nullopt;
    case Function::None:
        break;
    }
    return std::nullopt;
}

struct Entry
{
    uint8_t state;
    Function function;
    long double value;
};

// Why a production that had operands gave no value.
TMathParser::TMathError whyNoValue(int production, const Entry* rhs)
{
    using E = TMathParser::TMathError;
    switch (production) {
    case 5:
        return rhs[2].value == 0 ? E::DivisionByZero : E::Overflow;
    case 100: {
        const auto divisor = roundToInt64(rhs[2].value);
        return divisor && *divisor == 0 && roundToInt64(rhs[0].value) ? E::DivisionByZero
                                                                      : E::Overflow;
    }
    case 7:
        return rhs[0].value > 0 ? E::Overflow : E::OutOfRange;
    default:
        return E::OutOfRange;
    }
}

Result productionValue(int production, const Entry* rhs)
{
    switch (production) {
    case 1:
        return rhs[0].value + rhs[2].value;
    case 2:
        return rhs[0].value - rhs[2].value;
    case 4:
        return rhs[0].value * rhs[2].value;
    case 5:
        return divide(rhs[0].value, rhs[2].value);
    case 7:
        return power(rhs[0].value, rhs[2].value);
    case 9:
        return -rhs[1].value;
    case 14:
        return rhs[1].value;
    case 16:
        return applyFunction(rhs[0].function, rhs[2].value);
    case 100:
        return modulo(rhs[0].value, rhs[2].value);
    default: // a single symbol passes its value on
        return rhs[0].value;
    }
}

// ---- Decimal conversion -------------------------------------------------------------------

constexpr long double kPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L,
};
constexpr int kMaxExactPower = 27;  // 5^27 still fits the 64-bit significand
constexpr int kMaxExactDigits = 19; // every 19-digit integer fits in 64 bits

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Correctly rounded, locale-independent conversion of a long decimal text.
Result convertSlowly(const QChar* text, qsizetype length)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    std::string ascii;
    ascii.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        ascii += static_cast<char>(text[i].unicode());
    const long double value = strtold_l(ascii.c_str(), nullptr, cLocale);
    if (std::isinf(value)) // beyond the extended range: not a number we can hold
        return std::nullopt;
    return value;
}

// Converts a run of digits and points with an optional exponent part ("E", an optional sign and
// up to 4 digits), as collected by the scanner. nullopt when the run is malformed: more than one
// point, or an "E" without digits.
Result convertDecimal(const QChar* text, qsizetype length)
{
    uint64_t significand = 0;
    int digits = 0;
    int scale = 0; // the power of ten that significand is multiplied by
    bool seenPoint = false;
    bool dropped = false;
    qsizetype i = 0;
    for (; i < length && text[i] != u'E' && text[i] != u'e'; ++i) {
        if (text[i] == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        const int digit = text[i].unicode() - u'0';
        if (digits == kMaxExactDigits) {
            dropped = true;
            continue;
        }
        if (significand != 0 || digit != 0) {
            significand = significand * 10 + digit;
            ++digits;
        }
        if (seenPoint)
            --scale;
    }
    int exponent = 0;
    if (i < length) {
        ++i; // "E"
        const bool negative = i < length && text[i] == u'-';
        if (i < length && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (i == length)
            return std::nullopt;
        for (; i < length; ++i)
            exponent = exponent * 10 + (text[i].unicode() - u'0');
        if (negative)
            exponent = -exponent;
    }
    if (significand == 0 && !dropped)
        return 0.0L;
    // Both operands exact, so the one division or multiplication rounds correctly.
    const int power = scale + exponent;
    if (dropped || std::abs(power) > kMaxExactPower)
        return convertSlowly(text, length);
    const long double value = static_cast<long double>(significand);
    return power < 0 ? value / kPowersOfTen[-power] : value * kPowersOfTen[power];
}

// ---- The parse ----------------------------------------------------------------------------

struct Token
{
    TokenKind kind = TokenKind::End;
    Function function = Function::None;
    long double value = 0;
};

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

bool isIdentifierChar(char16_t c)
{
    const char16_t upper = asciiUpper(c);
    return (upper >= u'A' && upper <= u'Z') || isDigit(c) || c == u'_';
}

bool equalsIgnoringCase(QStringView run, std::u16string_view upperName)
{
    if (run.size() != static_cast<qsizetype>(upperName.size()))
        return false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (asciiUpper(run[i].unicode()) != upperName[i])
            return false;
    }
    return true;
}

// One evaluation's state. Kept apart from TMathParser so that a handler may evaluate again
// from inside OnGetVar without disturbing the parse in progress.
class Parse
{
public:
    Parse(TMathParser& parser, const QString& text)
        : m_parser(parser), m_text(text.constData()), m_length(text.size())
    {
    }

    void run();
    int errorCode() const { return m_errorCode; }
    bool failed() const { return m_errorCode != 0 || m_mathError; }
    TMathParser::TMathError mathError() const { return m_mathErrorKind; }
    long double value() const { return m_stack[m_size - 1].value; }

private:
    char16_t at(qsizetype i) const { return i < m_length ? m_text[i].unicode() : u'\0'; }
    void shift(uint8_t state);
    void reduce(int production);
    void scan();
    void scanNumber();
    void scanIdentifier();

    TMathParser& m_parser;
    const QChar* m_text;
    qsizetype m_length;
    qsizetype m_position = 0;
    Token m_token;
    std::array<Entry, kStackCapacity> m_stack;
    int m_size = 0;
    int m_errorCode = 0;
    bool m_mathError = false;
    TMathParser::TMathError m_mathErrorKind = TMathParser::TMathError::None;
    void noteMathError(TMathParser::TMathError kind);
};

void Parse::noteMathError(TMathParser::TMathError kind)
{
    if (!m_mathError)
        m_mathErrorKind = kind;
    m_mathError = true;
}

void Parse::run()
{
    m_stack[0] = {0, Function::None, 0};
    m_size = 1;
    if (m_length > TMathParser::MaxLength) { // beyond what the position can address
        m_errorCode = kStackFull;
        return;
    }
    scan();
    while (m_errorCode == 0) {
        const Action action = kActions[m_stack[m_size - 1].state][static_cast<int>(m_token.kind)];
        switch (action.step) {
        case Step::Shift:
            shift(action.argument);
            break;
        case Step::Reduce:
            reduce(action.argument);
            break;
        case Step::Accept:
            return;
        case Step::Fail:
            noteMathError(TMathParser::TMathError::FailureMark);
            return;
        case Step::Error:
            m_errorCode = action.argument;
            break;
        }
    }
}

void Parse::shift(uint8_t state)
{
    if (m_size == kStackCapacity) {
        m_errorCode = kStackFull;
        return;
    }
    m_stack[m_size++] = {state, m_token.function, m_token.value};
    scan();
}

void Parse::reduce(int production)
{
    const Production shape = productionShape(production);
    m_size -= shape.length;
    const Result result = productionValue(production, &m_stack[m_size]);
    long double value = 0;
    if (result && std::isfinite(*result))
        value = *result;
    else // the parse goes on; only the outcome fails
        noteMathError(result ? TMathParser::TMathError::Overflow
                             : whyNoValue(production, &m_stack[m_size]));
    const uint8_t uncovered = m_stack[m_size - 1].state;
    m_stack[m_size++] = {kGotos[static_cast<int>(shape.result)][uncovered], Function::None, value};
}

void Parse::scan()
{
    while (m_position < m_length && m_text[m_position] == u' ')
        ++m_position;
    m_token = Token{};
    if (m_position >= m_length)
        return; // end of text
    const char16_t c = asciiUpper(m_text[m_position].unicode());
    if (isDigit(c) || c == u'.') {
        scanNumber();
        return;
    }
    if (c >= u'A' && c <= u'Z') {
        scanIdentifier();
        return;
    }
    static constexpr std::u16string_view kOperators = u"+-*/^()";
    const size_t op = kOperators.find(c);
    if (c == u'!') {
        m_token.kind = TokenKind::FailureMark; // left in place
    } else if (op != std::u16string_view::npos) {
        m_token.kind = static_cast<TokenKind>(op); // the operators lead the token kinds in order
        ++m_position;
    } else {
        m_token.kind = TokenKind::Bad; // tabs, commas, anything beyond ASCII
    }
}

void Parse::scanNumber()
{
    const qsizetype start = m_position;
    const bool leadingPoint = m_text[start] == u'.';
    qsizetype end = start + 1;
    // "1.2.3" is taken whole and fails; ".5.2" stops before its second point.
    while (isDigit(at(end)) || (at(end) == u'.' && !leadingPoint))
        ++end;
    if (leadingPoint && end == start + 1) {
        m_token.kind = TokenKind::Bad; // a point alone
        return;
    }
    if (at(end) == u'E' || at(end) == u'e') {
        ++end;
        if (at(end) == u'+' || at(end) == u'-')
            ++end;
        for (int taken = 0; taken < 4 && isDigit(at(end)); ++taken)
            ++end;
    }
    m_position = end;
    const Result value = convertDecimal(m_text + start, end - start);
    if (!value) {
        m_errorCode = kMalformedNumber;
        m_mathError = true;
        return;
    }
    m_token.kind = TokenKind::Number;
    m_token.value = *value;
}

void Parse::scanIdentifier()
{
    const qsizetype start = m_position;
    qsizetype end = start + 1;
    while (isIdentifierChar(at(end)))
        ++end;
    m_position = end;
    // The whole run counts: "SQRT2" and "mod3" are variable names.
    const QStringView run(m_text + start, end - start);
    for (const NamedFunction& named : kFunctions) {
        if (equalsIgnoringCase(run, named.name)) {
            m_token.kind = TokenKind::FunctionName;
            m_token.function = named.function;
            return;
        }
    }
    if (equalsIgnoringCase(run, u"MOD")) {
        m_token.kind = TokenKind::Mod;
        return;
    }
    long double value = 0;
    bool found = false;
    if (m_parser.OnGetVar)
        m_parser.OnGetVar(m_parser, run.toString(), value, found);
    if (found) {
        m_token.kind = TokenKind::Number;
        m_token.value = value;
    } else {
        m_token.kind = TokenKind::Bad;
    }
}

} // namespace

void TMathParser::Evaluate()
{
    const QString text = ParseString; // stays valid even if a handler assigns ParseString
    Parse parse(*this, text);
    parse.run();
    int errorCode = parse.errorCode();
    // A value beyond what a double holds cannot be stored or shown: an overflow.
    if (!parse.failed() && !std::isfinite(double(parse.value())))
        errorCode = kOverflow;
    if (errorCode != 0 && OnParseError)
        OnParseError(*this, errorCode);
    m_hasError = parse.failed() || errorCode != 0;
    m_mathError = parse.mathError();
    m_resultValue = m_hasError ? 0 : parse.value();
}

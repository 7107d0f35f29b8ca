#pragma once

#include <QString>
#include <functional>

// The arithmetic evaluator behind every number computed from text: a table-driven shift-reduce
// parser over + - * / ^ MOD, unary minus, parentheses, ten functions and named variables,
// computing in 80-bit extended precision.
//
// A syntax error stops the parse and is reported to OnParseError with its code (1-7); a math
// error (division by zero, an argument out of range, an overflow) lets the parse finish and
// fails without a code. A result that is finite in extended precision but not as a double
// ("1e308*2") fails with code 1, like an overflow of the stack. Texts longer than MaxLength
// characters fail with code 1: the scan position is 16-bit.
class TMathParser
{
public:
    // What stopped a computation that parsed: the first one met.
    enum class TMathError
    {
        None,
        DivisionByZero, // "/" or MOD by 0
        OutOfRange,     // a function's argument, or a power's base, outside its domain
        Overflow,       // a value beyond the extended range, or MOD of too large operands
        FailureMark,    // the "!" mark where an operand was expected
    };

    using TGetVarEvent = std::function<void(TMathParser& Sender, const QString& VarName,
                                            long double& Value, bool& Found)>;
    using TParseErrorEvent = std::function<void(TMathParser& Sender, int ParseError)>;

    static constexpr qsizetype MaxLength = 65535;

    QString ParseString;
    // Called once for every identifier that is neither a function name nor MOD.
    TGetVarEvent OnGetVar;
    // Called at most once per evaluation, at its end, when a syntax error stopped it.
    TParseErrorEvent OnParseError;

    void Evaluate();

    // The value of the last evaluation; 0 after a failed one.
    long double ResultValue() const { return m_resultValue; }
    bool HasError() const { return m_hasError; }
    TMathError MathError() const { return m_mathError; }

private:
    long double m_resultValue = 0;
    bool m_hasError = false;
    TMathError m_mathError = TMathError::None;
};

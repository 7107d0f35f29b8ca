/*
 * Turns text into a number through TMathParser. The constructor hooks the two handlers, so every
 * evaluation reports through them. EvaluateExpression clears the shared message, runs the parse
 * and throws Failure on any error. If the syntax handler filled LastParseMessage, that message is
 * used; if it stayed empty, only arithmetic failed and MathErrorMessage supplies the words.
 */
#include "core/calc/ExpressionEvaluator.h"

#include "core/Failure.h"

#include <string_view>

// Written by MathParserParseError and EvaluateExpression; it is read after a throw to build the
// Failure text.
QString LastParseMessage;

namespace {

// Letter case of a-z only: variable names are ASCII.
bool sameNameIgnoringCase(const QString& name, std::u16string_view upperName)
{
    // Comparing lengths first keeps the index within upperName, which must already be upper-case
    // ASCII.
    if (name.size() != static_cast<qsizetype>(upperName.size()))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        // Only a-z are folded, so a name holding any other letter never matches.
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (c != upperName[i])
            return false;
    }
    return true;
}

} // namespace

void MathParserGetVar(TMathParser&, const QString& VarName, long double& Value, bool& Found)
{
    // Found is assumed and taken back only in the last branch; for example, "daysPerWeek" gives 7.
    Found = true;
    if (sameNameIgnoringCase(VarName, u"DAYSPERWEEK"))
        Value = 7;
    else if (sameNameIgnoringCase(VarName, u"SECONDSPERHOUR"))
        Value = 3600;
    else if (sameNameIgnoringCase(VarName, u"AVGWEEKSPERMONTH"))
        Value = 4.333L;
    else
        Found = false;
}

void MathParserParseError(TMathParser&, int ParseError)
{
    // Code 1 also arrives for a full stack or an over-long text, so these read as an overflow too.
    switch (ParseError) {
    case 1:
        LastParseMessage = QStringLiteral("运算溢出.");
        break;
    case 2:
        LastParseMessage = QStringLiteral("错误的单元范围.");
        break;
    case 3:
        LastParseMessage = QStringLiteral("表达式错误.");
        break;
    case 4:
        LastParseMessage = QStringLiteral("操作符错误.");
        break;
    case 5:
    case 6:
        LastParseMessage = QStringLiteral("操作错误.");
        break;
    case 7:
        LastParseMessage = QStringLiteral("错误的数学表达式.");
        break;
    default: // not a code of ours: keep what is there
        break;
    }
}

QString MathErrorMessage(TMathParser::TMathError error)
{
    switch (error) {
    case TMathParser::TMathError::DivisionByZero:
        return QStringLiteral("除数为零.");
    case TMathParser::TMathError::OutOfRange:
        return QStringLiteral("函数参数超出范围.");
    case TMathParser::TMathError::Overflow:
        return QStringLiteral("运算溢出.");
    case TMathParser::TMathError::FailureMark:
        return QStringLiteral("表达式含有无法计算的符号.");
    case TMathParser::TMathError::None:
        break;
    }
    // TMathError::None yields an empty text.
    return QString();
}

ExpressionEvaluator::ExpressionEvaluator()
{
    m_parser.OnGetVar = MathParserGetVar;
    m_parser.OnParseError = MathParserParseError;
}

double ExpressionEvaluator::EvaluateExpression(const QString& text)
{
    // An empty text returns before the message and the flag are reset, so both keep the previous
    // evaluation's values.
    if (text.isEmpty())
        return 0;
    // Cleared so that an empty message after Evaluate proves that no syntax code was reported.
    LastParseMessage.clear();
    m_failedInArithmetic = false;
    m_parser.ParseString = text;
    m_parser.Evaluate();
    if (m_parser.HasError()) {
        // For "1/0" the parse completes and no code is raised, so the message stays empty and the
        // flag is set; the words come from DivisionByZero ("除数为零."). A malformed number raises
        // code 7 as well, so it counts as a syntax failure.
        m_failedInArithmetic = LastParseMessage.isEmpty();
        if (m_failedInArithmetic)
            LastParseMessage = MathErrorMessage(m_parser.MathError());
        throw Failure(LastParseMessage + QStringLiteral(" “") + text + QStringLiteral("”"));
    }
    // Evaluate has already treated a result that is not finite as a double as an overflow, so the
    // narrowing here stays finite.
    return static_cast<double>(m_parser.ResultValue());
}

#pragma once

#include "core/calc/MathParser.h"

#include <QString>

// The message of the last failed evaluation (its syntax error, else its math error), shared by
// every evaluator.
// Evaluations run on the user-interface thread only, one at a time.
extern QString LastParseMessage;

// OnGetVar handler: the three named constants, letter case ignored.
void MathParserGetVar(TMathParser& Sender, const QString& VarName, long double& Value, bool& Found);
// OnParseError handler: stores the message for the code in LastParseMessage.
void MathParserParseError(TMathParser& Sender, int ParseError);
// The words of a math error, which has no code.
QString MathErrorMessage(TMathParser::TMathError error);

// The one way the rest of the system turns text into a number. Cheap to construct; meant to be
// kept and called for every row.
class ExpressionEvaluator
{
public:
    ExpressionEvaluator();

    // 0 for an empty text; throws Failure with "<message> “<text>”" when the text fails.
    double EvaluateExpression(const QString& text);
    // The last failure parsed and only its arithmetic failed (a division by zero, ...).
    bool failedInArithmetic() const { return m_failedInArithmetic; }

private:
    TMathParser m_parser;
    bool m_failedInArithmetic = false;
};

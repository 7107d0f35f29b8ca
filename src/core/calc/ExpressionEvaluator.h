#pragma once

#include "core/calc/MathParser.h"

#include <QString>

// The message of the last syntax error, shared by every evaluator; empty after a math error.
// Evaluations run on the user-interface thread only, one at a time.
extern QString LastParseMessage;

// OnGetVar handler: the three named constants, letter case ignored.
void MathParserGetVar(TMathParser& Sender, const QString& VarName, long double& Value, bool& Found);
// OnParseError handler: stores the message for the code in LastParseMessage.
void MathParserParseError(TMathParser& Sender, int ParseError);

// The one way the rest of the system turns text into a number. Cheap to construct; meant to be
// kept and called for every row.
class ExpressionEvaluator
{
public:
    ExpressionEvaluator();

    // 0 for an empty text; throws Failure with "<message> “<text>”" when the text fails.
    double EvaluateExpression(const QString& text);

private:
    TMathParser m_parser;
};

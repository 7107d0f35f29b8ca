#pragma once

#include <QString>
#include <QVariant>

// Quantity expressions as estimators type them: the Chinese input method's
// full-width digits, brackets, operators and point, and × ÷, become the ASCII
// the evaluator reads. Everything else is kept, so a text that still does not
// evaluate fails with the evaluator's own message.
QString asciiExpression(const QString& typed);

// The value stored when `value` is entered into the detail table's column
// `column`: quantity expressions (`Slmx`) in their ASCII form, others as given.
QVariant enteredValue(const QString& column, const QVariant& value);

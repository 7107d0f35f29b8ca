#include "core/calc/QuantityEvaluation.h"

#include "core/calc/ExpressionEvaluator.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"

#include <memory>

namespace {

// A value depends on its text alone. The same text often comes twice in a
// row (an import checks a quantity, then the row's results read it), so the
// last value is kept; a text that fails is evaluated, and fails, again.
class Evaluate
{
public:
    double operator()(const QString& text)
    {
        if (!m_lastText.isNull() && text == m_lastText)
            return m_lastValue;
        m_lastValue = m_evaluator->EvaluateExpression(text);
        m_lastText = text;
        return m_lastValue;
    }

private:
    std::shared_ptr<ExpressionEvaluator> m_evaluator = std::make_shared<ExpressionEvaluator>();
    QString m_lastText;
    double m_lastValue = 0;
};

std::function<double(const QString&)> makeEvaluate()
{
    return Evaluate();
}

} // namespace

void installQuantityEvaluator(Workspace& workspace)
{
    workspace.setEvaluatorFactory(makeEvaluate);
}

void installQuantityEvaluator(Project& project)
{
    project.setEvaluator(makeEvaluate());
}

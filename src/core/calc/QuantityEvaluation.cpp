#include "core/calc/QuantityEvaluation.h"

#include "core/calc/ExpressionEvaluator.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"

#include <memory>

namespace {

std::function<double(const QString&)> makeEvaluate()
{
    auto evaluator = std::make_shared<ExpressionEvaluator>();
    return [evaluator](const QString& text) { return evaluator->EvaluateExpression(text); };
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

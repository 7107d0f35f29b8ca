/*
 * Measures how fast ExpressionEvaluator turns quantity strings into numbers. Each run evaluates
 * one million expressions, cycling through a fixed list, and the result is reported as items per
 * second.
 */
#include "core/calc/ExpressionEvaluator.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

constexpr int kEvaluationsPerRun = 1000000;

// Quantity expressions as estimators type them.
const QStringList& typicalExpressions()
{
    static const QStringList expressions = {
        QStringLiteral("(5+6)*8"),     QStringLiteral("2*3.5+1.2"),  QStringLiteral("12"),
        QStringLiteral("4*2+3*1.5"),   QStringLiteral("(12.5+3)*2"), QStringLiteral("0.8*6"),
        QStringLiteral("(2.4+1.6)*4"), QStringLiteral("3.2*2-0.4"),  QStringLiteral("15/2"),
        QStringLiteral("1.25*4*2"),
    };
    return expressions;
}

void evaluateQuantities(benchmark::State& state)
{
    const QStringList& expressions = typicalExpressions();
    ExpressionEvaluator evaluator;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < kEvaluationsPerRun; ++i)
            total += evaluator.EvaluateExpression(expressions[i % expressions.size()]);
        benchmark::DoNotOptimize(total);
    }
    // Items processed is iterations times one million, so the reported rate is evaluations per
    // second.
    state.SetItemsProcessed(state.iterations() * kEvaluationsPerRun);
}

} // namespace

BENCHMARK(evaluateQuantities)->Unit(benchmark::kMillisecond);

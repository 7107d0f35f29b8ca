// Live results at project scale (100,000 detail rows): one cell edit and a
// batch replacement of every row's size, each one step of the document, with
// the changed rows' results computed in the same step (argument 1) or not (0).
#include "BenchSupport.h"
#include "core/calc/LiveResults.h"
#include "core/editing/BatchChanges.h"
#include "core/storage/Document.h"

#include <benchmark/benchmark.h>
#include <limits>

namespace {

Document& documentFor(CalculatedProject& fixture, bool live)
{
    Document& document = documentOf(*fixture.project);
    document.history().setBudget(std::numeric_limits<qint64>::max());
    if (live)
        installLiveResults(document);
    return document;
}

void BM_CellEdit(benchmark::State& state)
{
    CalculatedProject fixture;
    Document& document = documentFor(fixture, state.range(0) != 0);
    Table& detail = fixture.project->detail();
    const int expression = detail.requireField(QStringLiteral("Slmx"));
    detail.setCurrentIndex(detail.viewSize() / 2);
    int n = 0;
    for (auto _ : state) {
        document.edit(QStringLiteral("修改记录"), [&] {
            detail.setValue(expression, QStringLiteral("(5+6)*%1").arg(++n % 9 + 1));
            detail.post();
        });
    }
}

void BM_BatchReplaceSizeOfAllRows(benchmark::State& state)
{
    CalculatedProject fixture;
    Document& document = documentFor(fixture, state.range(0) != 0);
    Table& detail = fixture.project->detail();
    const int size = detail.requireField(QStringLiteral("Gg"));
    const QList<qint64> rows = BatchChanges::rowsToChange(detail, {}, 2);
    for (auto _ : state) {
        BatchChanges::replace(document, rows, size, QStringLiteral("800*400"));
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CellEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchReplaceSizeOfAllRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The distribution list of 100,000 calculated detail rows over 20 locations.
#include "BenchSupport.h"
#include "core/calc/Distribution.h"

#include <benchmark/benchmark.h>

namespace {

const QString kDuct = QStringLiteral("空调风管");

void BM_DistributionByLocation(benchmark::State& state)
{
    CalculatedProject fixture;
    fixture.project->setOption(QStringLiteral("fgmjall"), true);
    fixture.project->setOption(QStringLiteral("fgmjfhd"), true);
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        const DistributionResult result =
            GenerateDistributionList(documentOf(*fixture.project), kDuct,
                                     DistributionGrouping::Location, true, prompter, progress);
        if (result != DistributionResult::Completed)
            state.SkipWithError("the distribution list did not complete");
    }
    state.counters["lines"] = fixture.project->distribution().viewSize();
    state.counters["columns"] = fixture.project->distribution().columnCount();
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_DistributionByLocation)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The distribution list of 100,000 calculated detail rows over 20 locations,
// and beside it the summary of the same project, which the list should cost
// about as much as: both walk the rows once.
#include "BenchSupport.h"
#include "core/calc/Distribution.h"
#include "core/calc/Summary.h"

#include <benchmark/benchmark.h>

namespace {

// The category name both commands are run for, the one CalculatedProject inserts into tplb.
const QString kDuct = QStringLiteral("空调风管");

// Every statistic option of the summary, the weights (and so the matching) included.
const QStringList kAllStatistics = {
    QStringLiteral("fgmjall"),   QStringLiteral("fgmjfhd"),   QStringLiteral("fgmjfmc"),
    QStringLiteral("fgmjfmchd"), QStringLiteral("fgbwall"),   QStringLiteral("fgbwfmc"),
    QStringLiteral("fgzlall"),   QStringLiteral("fgzlfhd"),   QStringLiteral("fgzlfmc"),
    QStringLiteral("fgzlfmchd"), QStringLiteral("fgzjslall"), QStringLiteral("fgzjslfmc"),
    QStringLiteral("fgzjzlall"), QStringLiteral("fgzjzlfmc"), QStringLiteral("hzextall"),
    QStringLiteral("hzextfmc")};

// Two of the area statistics from the list above, a lighter set for the same two commands.
const QStringList kAreaStatistics = {QStringLiteral("fgmjall"), QStringLiteral("fgmjfhd")};

void distributionByLocation(benchmark::State& state, const QStringList& options)
{
    CalculatedProject fixture;
    // The options are switched on once, before the timed loop, so every iteration runs with the
    // same statistics.
    for (const QString& option : options)
        fixture.project->setOption(option, true);
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        // documentOf makes the project's document on the first iteration and returns that same one
        // afterwards.
        const DistributionResult result =
            GenerateDistributionList(documentOf(*fixture.project), kDuct,
                                     DistributionGrouping::Location, true, prompter, progress);
        // A failed run is marked without leaving the loop.
        if (result != DistributionResult::Completed)
            state.SkipWithError("the distribution list did not complete");
    }
    // Read after the loop, these counters show the last run's table; the rows spread over 20
    // locations, A-0 区 to A-19 区.
    state.counters["lines"] = fixture.project->distribution().viewSize();
    state.counters["columns"] = fixture.project->distribution().columnCount();
    // Each iteration counts as 100,000 items, one per detail row of the fixture.
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

void summary(benchmark::State& state, const QStringList& options)
{
    CalculatedProject fixture;
    for (const QString& option : options)
        fixture.project->setOption(option, true);
    QuietPrompter prompter;
    SilentProgress progress;
    // Same timed loop as the list's, so the two can be set side by side; the summary is ordered by
    // name.
    for (auto _ : state) {
        const SummaryResult result =
            RunSummaryCommand(documentOf(*fixture.project), kDuct, SummaryOrder::ByName, QString(),
                              prompter, progress);
        if (result != SummaryResult::Completed)
            state.SkipWithError("the summary did not complete");
    }
    state.counters["lines"] = fixture.project->summary().viewSize();
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

void BM_DistributionByLocation(benchmark::State& state)
{
    distributionByLocation(state, kAreaStatistics);
}
void BM_SummaryAreaStatistics(benchmark::State& state)
{
    summary(state, kAreaStatistics);
}
void BM_DistributionByLocationAllStatistics(benchmark::State& state)
{
    distributionByLocation(state, kAllStatistics);
}
void BM_SummaryAllStatistics(benchmark::State& state)
{
    summary(state, kAllStatistics);
}
// UseRealTime reports wall-clock time per iteration rather than this thread's CPU time.
BENCHMARK(BM_DistributionByLocation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryAreaStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DistributionByLocationAllStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryAllStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

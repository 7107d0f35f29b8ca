// The summary of 100,000 calculated detail rows with every statistic option on.
#include "BenchSupport.h"
#include "core/calc/Summary.h"

#include <benchmark/benchmark.h>

namespace {

// The name that the summary command is run for.
const QString kDuct = QStringLiteral("空调风管");

// Every statistic option of the summary.
QStringList statisticOptions()
{
    // Sixteen option names. BM_SummaryAllStatistics sets each of them true on the project before
    // timing begins.
    return {QStringLiteral("fgmjall"),   QStringLiteral("fgmjfhd"),   QStringLiteral("fgmjfmc"),
            QStringLiteral("fgmjfmchd"), QStringLiteral("fgbwall"),   QStringLiteral("fgbwfmc"),
            QStringLiteral("fgzlall"),   QStringLiteral("fgzlfhd"),   QStringLiteral("fgzlfmc"),
            QStringLiteral("fgzlfmchd"), QStringLiteral("fgzjslall"), QStringLiteral("fgzjslfmc"),
            QStringLiteral("fgzjzlall"), QStringLiteral("fgzjzlfmc"), QStringLiteral("hzextall"),
            QStringLiteral("hzextfmc")};
}

// The calculated project is built once, so every timed round runs the whole summary command over
// the same 100,000 rows.
void BM_SummaryAllStatistics(benchmark::State& state)
{
    CalculatedProject fixture;
    for (const QString& option : statisticOptions())
        fixture.project->setOption(option, true);
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        const SummaryResult result =
            RunSummaryCommand(documentOf(*fixture.project), kDuct, SummaryOrder::ByName, QString(),
                              prompter, progress);
        // A result other than Completed marks the run as failed rather than timing an incomplete
        // summary.
        if (result != SummaryResult::Completed)
            state.SkipWithError("the summary did not complete");
    }
    // The summary table's row count after the last round is reported as a counter.
    state.counters["lines"] = fixture.project->summary().viewSize();
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
// UseRealTime makes wall-clock time decide the iteration count, so work done off the benchmark
// thread is counted.
BENCHMARK(BM_SummaryAllStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Filtering and sorting the detail table at project scale (100,000 rows):
// applying the filter panel's choices, the quick order by name, changing the
// order, and the pick lists a filter panel is filled from.
#include "BenchSupport.h"
#include "core/editing/DetailFilter.h"
#include "core/editing/DetailSort.h"

#include <benchmark/benchmark.h>

namespace {

// Three checked values: two names and one location, 或/或.
void BM_ApplyFilter3Values(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    QuietPrompter prompter;
    DetailFilter filter;
    filter.names = {QStringLiteral("静压箱"), QStringLiteral("送风管")};
    filter.locations = {QStringLiteral("A-3 区")};
    for (auto _ : state) {
        filter.apply(detail, prompter);
        benchmark::DoNotOptimize(detail.viewSize());
        state.PauseTiming();
        DetailFilter::showAll(detail);
        state.ResumeTiming();
    }
    state.counters["rows"] = detail.viewSize();
}

// "按名称(&M)" from input order; the way back runs untimed.
void BM_QuickSortByName(benchmark::State& state)
{
    CalculatedProject fixture;
    QuietPrompter prompter;
    for (auto _ : state) {
        DetailSort::apply(*fixture.project, DetailSort::byName, prompter);
        state.PauseTiming();
        DetailSort::apply(*fixture.project, DetailSort::byInput, prompter);
        state.ResumeTiming();
    }
}

// One change of the order per iteration: name, system, location, size, input.
void BM_ChangeSortOrder(benchmark::State& state)
{
    CalculatedProject fixture;
    QuietPrompter prompter;
    const QStringList orders = {QStringLiteral("mc"), QStringLiteral("xt"), QStringLiteral("wz;mc"),
                                QStringLiteral("mc;gg;bz"), QStringLiteral("master")};
    int next = 0;
    for (auto _ : state)
        DetailSort::apply(*fixture.project, orders[next++ % orders.size()], prompter);
}

// A filter applied while the table is sorted by name and filtered already.
void BM_ApplyFilterSorted(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    QuietPrompter prompter;
    DetailSort::apply(*fixture.project, DetailSort::byName, prompter);
    DetailFilter filter;
    filter.systems = {QStringLiteral("系统1"), QStringLiteral("系统2"), QStringLiteral("系统3")};
    filter.reverse = true;
    for (auto _ : state) {
        filter.apply(detail, prompter);
        benchmark::DoNotOptimize(detail.viewSize());
    }
}

} // namespace

BENCHMARK(BM_ApplyFilter3Values)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QuickSortByName)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeSortOrder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyFilterSorted)->Unit(benchmark::kMillisecond)->Iterations(5);

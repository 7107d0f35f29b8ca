// roundK as it rounds a pass's results: the text form and the fast path, over
// products such as the passes form and over decimal halves, where the
// 15-significant-digit reading decides.
#include "core/calc/FastRounding.h"
#include "core/storage/Rounding.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<long double> products()
{
    std::vector<long double> values;
    for (int n = 1; n <= 100000; ++n)
        values.push_back(n * 0.001L * ((1000.0L + 630) / 500));
    return values;
}

std::vector<long double> halves()
{
    std::vector<long double> values;
    for (int n = 1; n <= 100000; ++n)
        values.push_back(double((n + 0.5L) / 100));
    return values;
}

template <double (*Round)(long double, int)>
void roundAll(benchmark::State& state, const std::vector<long double>& values)
{
    for (auto _ : state) {
        double sum = 0;
        for (const long double value : values)
            sum += Round(value, 2);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}

void BM_RoundTextProducts(benchmark::State& state)
{
    roundAll<roundK>(state, products());
}
void BM_RoundFastProducts(benchmark::State& state)
{
    roundAll<roundKFast>(state, products());
}
void BM_RoundTextHalves(benchmark::State& state)
{
    roundAll<roundK>(state, halves());
}
void BM_RoundFastHalves(benchmark::State& state)
{
    roundAll<roundKFast>(state, halves());
}
BENCHMARK(BM_RoundTextProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundFastProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTextHalves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundFastHalves)->Unit(benchmark::kMillisecond);

} // namespace

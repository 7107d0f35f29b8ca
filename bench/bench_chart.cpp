// The quantity charts of 100,000 calculated detail rows: their numbers, and
// the numbers drawn into an image as the chart page and the files draw them.
#include "BenchSupport.h"
#include "charts/ChartFigure.h"
#include "core/calc/ChartData.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QString kDuct = QStringLiteral("空调风管");

void BM_ChartData(benchmark::State& state, ChartKind kind, ChartField field)
{
    CalculatedProject fixture;
    int bars = 0;
    for (auto _ : state) {
        const ChartData data = BuildChart(*fixture.project, kDuct, kind, field);
        bars = int(data.bars.size());
        benchmark::DoNotOptimize(data.total);
    }
    state.counters["bars"] = bars;
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK_CAPTURE(BM_ChartData, AreaByLocation, ChartKind::Location, ChartField::Area)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ChartData, AreaByThickness, ChartKind::Thickness, ChartField::Area)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Every row's match value is evaluated for its supports.
BENCHMARK_CAPTURE(BM_ChartData, SupportWeightByName, ChartKind::Name, ChartField::SupportWeight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole way from the rows to a drawn chart by location, as the page shows it.
void BM_ChartDrawnByLocation(benchmark::State& state)
{
    CalculatedProject fixture;
    for (auto _ : state) {
        const ChartData data = BuildChart(*fixture.project, kDuct, ChartKind::Location);
        QImage image(ChartFigure::imageSize(data), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        ChartFigure::paint(painter, QRectF(image.rect()), data);
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_ChartDrawnByLocation)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // Qt Charts draws with the widgets' application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

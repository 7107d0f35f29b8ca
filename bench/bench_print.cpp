// Printing the detail list of 100,000 rows to PDF, page by page.
#include "BenchSupport.h"

#include "core/reports/ReportLayout.h"
#include "print/ReportRenderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// Fonts need Qt Gui; the offscreen platform needs no screen.
void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench_print";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

// Resident memory of this process in megabytes.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

void BM_DetailReportToPdf(benchmark::State& state)
{
    ensureGuiApplication();
    CalculatedProject fixture;
    const QString pdf = fixture.dir.filePath(QStringLiteral("detail.pdf"));
    int pages = 0;
    double early = 0;
    double late = 0;
    for (auto _ : state) {
        const ReportLayout layout = ReportLayout::forProject(ReportKind::Detail, *fixture.project);
        pages = layout.pageCount();
        const int sample = std::min(100, pages);
        ReportRenderer::writePdf(layout, pdf, nullptr, [&](int page) {
            if (page == sample)
                early = residentMegabytes();
            if (page == pages)
                late = residentMegabytes();
        });
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = fixture.project->detail().viewSize();
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / double(1 << 20);
    // Growth of resident memory from page 100 to the last page.
    state.counters["rss_growth_MB"] = late - early;
}
// One cell of a page holding a text of N mebicharacters, wrapped text (argument 1: one line),
// drawn into a PDF: the time should not grow with N once the box is full.
void BM_LongCellTextToPdf(benchmark::State& state)
{
    ensureGuiApplication();
    ReportPage page;
    ReportText text;
    text.rect = QRectF(100, 100, 400, 80);
    text.text = state.range(1) ? QString(qsizetype(state.range(0)) << 20, QLatin1Char('8'))
                               : QStringLiteral("风管 ").repeated(state.range(0) << 18);
    page.texts.append(text);
    const CalculatedProject fixture(10);
    const ReportLayout layout = ReportLayout::forProject(ReportKind::Detail, *fixture.project);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        ReportRenderer renderer(layout);
        QPainter painter(&writer);
        renderer.paintPage(painter, page);
        painter.end();
        benchmark::DoNotOptimize(buffer.size());
    }
    state.counters["characters"] = double(text.text.size());
}

BENCHMARK(BM_LongCellTextToPdf)
    ->ArgsProduct({{1, 3, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DetailReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

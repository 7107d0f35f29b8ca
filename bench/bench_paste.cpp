// Rows pasted from a spreadsheet: 65,536 lines of tab-separated text with our
// headings read, mapped and stored (argument 1: with live results), and the
// text and HTML a copy of as many rows writes.
#include "BenchSupport.h"
#include "core/excel/TablePaste.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 65536;

// Builds a heading row plus 65,536 data rows. Rows with r % 3 equal to 1 or 2 carry a tab or a
// newline inside the name, so the text must keep such fields whole. The size for r = 5 is
// "205*125".
TabularText::Rows bill()
{
    static const QString names[] = {QStringLiteral("空调风管"), QStringLiteral("排风管\t甲"),
                                    QStringLiteral("新风管\n二层")};
    static const QString quantities[] = {QStringLiteral("(5+6)*8"), QStringLiteral("2*3.5+1.2"),
                                         QStringLiteral("12.5")};
    TabularText::Rows rows{{QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("规格"),
                            QStringLiteral("数量表达式"), QStringLiteral("工程量")}};
    for (int r = 0; r < kRows; ++r)
        rows.append({QString::number(r + 1), names[r % 3],
                     QStringLiteral("%1*%2").arg(200 + r % 1800).arg(120 + r % 900),
                     quantities[r % 3], QStringLiteral("88.00")});
    return rows;
}

void BM_Paste65536Lines(benchmark::State& state)
{
    // The TSV text is built once, untimed. Each iteration parses it inside the timed part.
    const QString text = TabularText::toTsv(bill());
    BenchWorkspace fixture;
    Workspace& workspace = fixture.workspace;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new project, untimed. Live results are installed only when the
        // argument is nonzero.
        Project* project = workspace.newProject();
        Document& document = *workspace.document(*project);
        if (state.range(0))
            installLiveResults(document);
        state.ResumeTiming();

        const TabularText::Rows rows = TabularText::parse(text);
        // Columns are mapped from the heading row, and the mapping is dereferenced without a
        // check. Any count other than 65,536 ends the run with an error.
        const int added =
            TablePaste::pasteRows(document, rows, *TablePaste::mappingFromHeadings(rows));
        if (added != kRows) {
            state.SkipWithError("the lines were not pasted");
            break;
        }

        state.PauseTiming();
        // Discarding each project untimed keeps projects from piling up in the workspace.
        workspace.discardProject(*project);
        state.ResumeTiming();
    }
}

void BM_CopyText65536Rows(benchmark::State& state)
{
    const TabularText::Rows rows = bill();
    for (auto _ : state) {
        // Both forms are built from the same rows on each iteration, and their summed sizes go to
        // DoNotOptimize.
        const QString tsv = TabularText::toTsv(rows);
        const QString html = TabularText::toHtml(rows);
        benchmark::DoNotOptimize(tsv.size() + html.size());
    }
}

} // namespace

BENCHMARK(BM_Paste65536Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyText65536Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

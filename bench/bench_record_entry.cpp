// Typing rows into the record entry dialog on a project of 100,000 detail
// rows: 1,000 rows added through the entry's own "增加(&A)", each one undoable
// step, as an estimator's keyboard would add them.
#include "BenchSupport.h"
#include "core/editing/RecordEntry.h"
#include "core/storage/Document.h"

#include <benchmark/benchmark.h>
#include <limits>

namespace {

void BM_Add1000RowsOn100k(benchmark::State& state)
{
    CalculatedProject fixture;
    Project& project = *fixture.project;
    QuietPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        Document document(project); // a fresh history each round
        document.history().setBudget(std::numeric_limits<qint64>::max());
        RecordEntry entry;
        entry.bind(&document);
        entry.setText(EntryField::Name, QStringLiteral("空调风管"));
        entry.setText(EntryField::Location, QStringLiteral("一层"));
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            entry.setText(EntryField::Size, QStringLiteral("%1*%2").arg(200 + i).arg(120 + i % 50));
            entry.setText(EntryField::Expression, QStringLiteral("(5+%1)*2").arg(i % 9));
            if (!entry.add(prompter))
                state.SkipWithError("a row was refused");
        }
        state.PauseTiming();
        if (project.detail().viewSize() != kBenchRows + 1000)
            state.SkipWithError("rows missing");
        while (document.history().canUndo())
            document.history().undo();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Add1000RowsOn100k)->Unit(benchmark::kMillisecond)->Iterations(3);

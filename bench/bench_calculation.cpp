// The calculation pass at project scale: 100,000 detail rows of round ducts,
// rectangular ducts and plenum boxes, every one matched, computed with the
// default categories of the blank template: again over rows already computed
// (nothing to write), over rows without results (an import's) and over rows
// whose every result changes. With argument 1 the document keeps no steps, as
// on the command line; with 0 the pass is one undoable step.
#include "BenchSupport.h"
#include "core/calc/CalculationPass.h"

#include <benchmark/benchmark.h>

namespace {

// A new project from the blank template, filled with rows through SQL.
struct Fixture : BenchWorkspace
{
    Fixture()
    {
        prompter.answer = Prompter::Answer::No;
        project = workspace.newProject();
        fillRows();
    }

    void fillRows()
    {
        static const QString sizes[] = {
            QStringLiteral("1000*630"),     QStringLiteral("Φ800"),
            QStringLiteral("1000*630*500"), QStringLiteral("400*200"),
            QStringLiteral("Φ250"),         QStringLiteral("2000*1000"),
            QStringLiteral("630*500*400"),  QStringLiteral("320*320"),
            QStringLiteral("Φ1250"),
        };
        static const QString quantities[] = {QStringLiteral("12"), QStringLiteral("(5+6)*8"),
                                             QStringLiteral("2*3.5+1.2"),
                                             QStringLiteral("(12.5+3)*2")};
        Database& db = project->database();
        Transaction transaction(db);
        auto insert = db.prepare(QStringLiteral(
            "INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Wz) VALUES ('风管', ?, ?, 1, 1, ?)"));
        for (int i = 0; i < kBenchRows; ++i) {
            insert->reset();
            insert->bind(1, sizes[i % std::size(sizes)]);
            insert->bind(2, quantities[i % std::size(quantities)]);
            insert->bind(3, QStringLiteral("%1层").arg(i % 30));
            insert->step();
        }
        transaction.commit();
        project->detail().refresh();
    }

    Project* project = nullptr;
};

void calculationPass(benchmark::State& state)
{
    Fixture fixture;
    SilentProgress progress;
    for (auto _ : state) {
        const CalculationResult result = RunCalculationPass(
            documentOf(*fixture.project), QStringLiteral("空调风管"), fixture.prompter, progress);
        if (result != CalculationResult::Completed || !fixture.prompter.messages.isEmpty()) {
            state.SkipWithError("the pass did not complete without messages");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

// Every row's results set to `reset` (SQL, then the rows read again), not timed.
void resetResults(benchmark::State& state, Fixture& fixture, const char* reset)
{
    state.PauseTiming();
    Document& document = documentOf(*fixture.project);
    document.history().clear();
    fixture.project->database().exec(QStringLiteral("UPDATE tpgcl SET ") + QLatin1String(reset));
    fixture.project->detail().refresh();
    state.ResumeTiming();
}

void timeWritingPass(benchmark::State& state, const char* reset)
{
    Fixture fixture;
    SilentProgress progress;
    Document& document = documentOf(*fixture.project);
    document.history().setKeepsSteps(state.range(0) == 0);
    for (auto _ : state) {
        resetResults(state, fixture, reset);
        const CalculationResult result =
            RunCalculationPass(document, QStringLiteral("空调风管"), fixture.prompter, progress);
        if (result != CalculationResult::Completed) {
            state.SkipWithError("the pass did not complete");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}

void BM_CalculationFirstPass(benchmark::State& state)
{
    timeWritingPass(state, "Deh=NULL, Jslb=NULL, Jssl1=NULL, Jssl2=NULL, Jssl3=NULL, Ext=NULL, "
                           "color=NULL");
}

void BM_CalculationAllResultsChange(benchmark::State& state)
{
    timeWritingPass(state, "Deh='x', Jslb='x', Jssl1=-1, Jssl2=-1, Jssl3=-1, Ext=-1, color=18");
}

} // namespace

BENCHMARK(calculationPass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalculationFirstPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalculationAllResultsChange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

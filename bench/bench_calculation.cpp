// The calculation pass at project scale: 100,000 detail rows of round ducts,
// rectangular ducts and plenum boxes, every one matched, computed with the
// default categories of the blank template.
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

} // namespace

BENCHMARK(calculationPass)->Unit(benchmark::kMillisecond)->Iterations(5);

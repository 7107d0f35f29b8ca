// Batch changes and find in the grid at project scale (100,000 detail rows):
// finding the last match from the first row, the batch edit's replacement,
// the multiplier and replace all, each over every row.
#include "BenchSupport.h"
#include "core/editing/BatchChanges.h"
#include "core/editing/FindReplace.h"

#include <benchmark/benchmark.h>

namespace {

// Times `step`; its undo runs untimed so every iteration starts alike.
template <typename Step> void timeStep(benchmark::State& state, Table& detail, Step step)
{
    // The command is owned here and destroyed at the end of each iteration, after its undo.
    for (auto _ : state) {
        std::unique_ptr<RowChangeCommand> done = step(detail);
        state.PauseTiming();
        // With no command returned nothing is undone, so the next iteration sees the rows as that
        // step left them.
        if (done)
            done->undo();
        state.ResumeTiming();
    }
}

// The fixture's project with a name only its last row has.
struct LastRowMarked : CalculatedProject
{
    LastRowMarked()
    {
        // max(rowid) picks the row inserted last; none of the eight fixture names contains 末行, so
        // this row alone matches the search text.
        project->database().exec(QStringLiteral(
            "UPDATE tpgcl SET Mc='末行风管' WHERE rowid=(SELECT max(rowid) FROM tpgcl)"));
        // Reads the rows again so the table the find walks sees the new name.
        project->detail().refresh();
    }
};

void findLast(benchmark::State& state, const QStringList& fieldNames)
{
    LastRowMarked fixture;
    const Table& detail = fixture.project->detail();
    QList<int> fields;
    for (const QString& name : fieldNames)
        fields.append(detail.requireField(name));
    const FindReplace::Options options{QStringLiteral("末行"), false, false};
    for (auto _ : state) {
        // Only the last row holds 末行, so the search from {-1, -1} must pass every earlier row
        // before it finds one.
        const auto found = FindReplace::find(detail, fields, {-1, -1}, options);
        // With 100,000 rows the match must be at view row 99,999; any other row or none marks the
        // run as failed.
        if (!found || found->row != detail.viewSize() - 1)
            state.SkipWithError("the last row was not found");
        benchmark::DoNotOptimize(found);
    }
}

// In the current column: the names.
void BM_FindLastMatchInColumn(benchmark::State& state)
{
    findLast(state, {QStringLiteral("Mc")});
}

// In all columns the grid shows at first, the computed quantity among them.
void BM_FindLastMatchAllColumns(benchmark::State& state)
{
    findLast(state, {QStringLiteral("xh"), QStringLiteral("Mc"), QStringLiteral("Gg"),
                     QStringLiteral("Slmx"), QStringLiteral("sl"), QStringLiteral("Jssl1"),
                     QStringLiteral("Jssl2")});
}

void BM_BatchReplaceAllRows(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    // The rows are chosen once, untimed; because each step is undone before the next iteration,
    // the same list fits every iteration.
    const QList<qint64> rows = BatchChanges::rowsToChange(detail, {}, 2);
    timeStep(state, detail, [&](Table&) {
        return BatchChanges::replace(*fixture.project, rows, mc, QStringLiteral("镀锌风管")).step;
    });
}

void BM_BatchReplaceConditional(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    const QList<qint64> rows = BatchChanges::rowsToChange(detail, {}, 2);
    timeStep(state, detail, [&](Table&) {
        // Same rows and column as the replacement above, with 风管 as an extra argument.
        return BatchChanges::replace(*fixture.project, rows, mc, QStringLiteral("管道"),
                                     QStringLiteral("风管"))
            .step;
    });
}

void BM_MultiplierAllRows(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    const QList<qint64> rows = BatchChanges::rowsToChange(detail, {}, 1);
    // Each iteration sets 2.5 on every chosen row through the table itself, not through the
    // project.
    timeStep(state, detail,
             [&](Table& table) { return BatchChanges::setMultiplier(table, rows, 2.5); });
}

void BM_FindReplaceAllInColumn(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    // Six of the eight fixture names contain 风管, so about 75,000 of the 100,000 rows hold it in
    // Mc.
    timeStep(state, detail, [&](Table& table) {
        return FindReplace::replaceAll(table, {mc}, {QStringLiteral("风管")},
                                       QStringLiteral("管道"))
            .step;
    });
}

} // namespace

BENCHMARK(BM_FindLastMatchInColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLastMatchAllColumns)->Unit(benchmark::kMillisecond);
// Iterations(3) fixes the count at three instead of letting the library pick it from the timings.
BENCHMARK(BM_BatchReplaceAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BatchReplaceConditional)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MultiplierAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindReplaceAllInColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

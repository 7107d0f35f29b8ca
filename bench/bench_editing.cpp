// Bulk row changes at project scale (100,000 detail rows): deleting, pasting,
// appending, undoing and redoing them, changing the sort order, and what a
// history of 20 steps holds.
#include "BenchSupport.h"
#include "core/calc/CalculationPass.h"
#include "core/editing/RowClipboard.h"
#include "core/editing/RowCommands.h"
#include "core/storage/History.h"

#include <benchmark/benchmark.h>
#include <limits>

namespace {

// Collects rowids at view positions 0, 2, 4 and so on, in the current view order. With 100,000
// rows in view that is 50,000 keys, which is the 50k the delete benchmarks remove.
QList<qint64> everyOtherRow(const Table& detail)
{
    QList<qint64> keys;
    for (int i = 0; i < detail.viewSize(); i += 2)
        keys.append(detail.viewRow(i).rowid);
    return keys;
}

// Takes every rowid in view order. The copy and paste benchmarks and the history run use it to
// select the whole view.
QList<qint64> allRows(const Table& detail)
{
    QList<qint64> keys;
    for (int i = 0; i < detail.viewSize(); ++i)
        keys.append(detail.viewRow(i).rowid);
    return keys;
}

// Times `step`; the step's undo runs untimed so every iteration starts alike.
template <typename Step> void timeStep(benchmark::State& state, Project& project, Step step)
{
    for (auto _ : state) {
        // The step must return a non-null command, because its undo is called without a check.
        // Undoing through that same object is what returns the table to its starting state.
        std::unique_ptr<RowChangeCommand> done = step(project.detail());
        state.PauseTiming();
        done->undo();
        state.ResumeTiming();
    }
}

// Times the undo and the redo of a step done once, untimed.
template <typename Step>
void timeUndoRedo(benchmark::State& state, Project& project, Step step, bool redo)
{
    // The step runs once, untimed, before the loop. Every iteration then reuses that one command,
    // so each iteration must leave the table as the step left it.
    std::unique_ptr<RowChangeCommand> done = step(project.detail());
    for (auto _ : state) {
        // With redo set, the untimed undo restores the pre-step table, so each timed redo starts
        // from the same state.
        if (redo) {
            state.PauseTiming();
            done->undo();
            state.ResumeTiming();
            done->redo();
        } else {
            // The undo is timed, and the untimed redo puts the post-step table back for the next
            // iteration's undo.
            done->undo();
            state.PauseTiming();
            done->redo();
            state.ResumeTiming();
        }
    }
}

// Lambdas of the shape timeStep and timeUndoRedo expect: they take the detail table and return the
// command that made the change. deleteSelected recomputes its keys from the current view on each
// call.
auto deleteSelected = [](Table& detail) {
    return RowCommands::deleteRows(detail, everyOtherRow(detail));
};
auto deleteAll = [](Table& detail) { return RowCommands::deleteView(detail); };

void BM_Delete50kSelected(benchmark::State& state)
{
    CalculatedProject fixture;
    timeStep(state, *fixture.project, deleteSelected);
}

void BM_Delete50kSelectedUndo(benchmark::State& state)
{
    CalculatedProject fixture;
    timeUndoRedo(state, *fixture.project, deleteSelected, false);
}

void BM_Delete50kSelectedRedo(benchmark::State& state)
{
    CalculatedProject fixture;
    timeUndoRedo(state, *fixture.project, deleteSelected, true);
}

void BM_DeleteAll(benchmark::State& state)
{
    CalculatedProject fixture;
    timeStep(state, *fixture.project, deleteAll);
}

void BM_DeleteAllUndo(benchmark::State& state)
{
    CalculatedProject fixture;
    timeUndoRedo(state, *fixture.project, deleteAll, false);
}

void BM_DeleteAllRedo(benchmark::State& state)
{
    CalculatedProject fixture;
    timeUndoRedo(state, *fixture.project, deleteAll, true);
}

void BM_Paste100k(benchmark::State& state)
{
    CalculatedProject fixture;
    Project& project = *fixture.project;
    RowClipboard clipboard;
    clipboard.copy(project, allRows(project.detail()));
    // The clipboard is filled once, untimed, with every row in view. Each timed paste adds those
    // rows again, and timeStep's untimed undo removes them, so the table does not grow across
    // iterations.
    timeStep(state, project, [&](Table&) { return clipboard.paste(project); });
}

void BM_Paste100kUndo(benchmark::State& state)
{
    CalculatedProject fixture;
    Project& project = *fixture.project;
    RowClipboard clipboard;
    clipboard.copy(project, allRows(project.detail()));
    // state.range(0) == 1 becomes the redo flag: argument 0 times the undo of the paste and
    // argument 1 the redo.
    timeUndoRedo(
        state, project, [&](Table&) { return clipboard.paste(project); }, state.range(0) == 1);
}

void BM_Copy100k(benchmark::State& state)
{
    CalculatedProject fixture;
    Project& project = *fixture.project;
    const QList<qint64> keys = allRows(project.detail());
    RowClipboard clipboard;
    // Each iteration refills the same clipboard from the same keys. rowCount goes to DoNotOptimize
    // so the copy's result counts as used.
    for (auto _ : state) {
        clipboard.copy(project, keys);
        benchmark::DoNotOptimize(clipboard.rowCount());
    }
}

// 100,000 new rows appended to an empty project as one step.
void BM_Append100k(benchmark::State& state)
{
    // The appended values are the calculated fixture's rows, read in view order. The project they
    // go to comes from a separate workspace.
    CalculatedProject source;
    QList<QList<QVariant>> rows;
    const Table& from = source.project->detail();
    for (int i = 0; i < from.viewSize(); ++i)
        rows.append(from.viewRow(i).values);
    BenchWorkspace fixture;
    Project* project = fixture.workspace.newProject();
    timeStep(state, *project, [&](Table& detail) { return RowCommands::appendRows(detail, rows); });
}

// From input order to name order and back, one change per iteration.
void BM_SortChange(benchmark::State& state)
{
    CalculatedProject fixture;
    Table& detail = fixture.project->detail();
    // byName flips before each setSort, so odd iterations set "mc;gg" and even ones "master". With
    // 4 iterations each order is set twice, and the table ends in "master" order.
    bool byName = false;
    for (auto _ : state) {
        byName = !byName;
        detail.setSort(byName ? QStringLiteral("mc;gg") : QStringLiteral("master"));
    }
}

// Opening a saved project of 100,000 (or 1,000,000) rows to a usable table.
void BM_OpenProject(benchmark::State& state)
{
    // range(0) is the row count, either kBenchRows or 1,000,000. The fixture's Project is released
    // before the loop, leaving only the file at path for each iteration's Project to open.
    CalculatedProject fixture(int(state.range(0)));
    const QString path = fixture.project->database().path();
    fixture.project.reset();
    for (auto _ : state) {
        Project project(path);
        benchmark::DoNotOptimize(project.detail().viewSize());
    }
}

// Twenty steps over 100,000 rows, two calculation passes among them: the
// memory the history holds.
void BM_HistoryOf20Steps(benchmark::State& state)
{
    for (auto _ : state) {
        // The fixture is rebuilt on every iteration with timing paused, so only the 20 steps are
        // timed.
        state.PauseTiming();
        CalculatedProject fixture;
        Project& project = *fixture.project;
        Table& detail = project.detail();
        // The pass writes new results: the fixture's rows start without them.
        project.database().exec(QStringLiteral("UPDATE tpgcl SET Jssl1=NULL, Jssl2=NULL, "
                                               "Jssl3=NULL, Ext=NULL, Deh=NULL"));
        detail.refresh();
        Document& document = documentOf(project);
        History& history = document.history();
        // The budget is set to the largest qint64 so that no size budget limits what the history
        // keeps, and history_MB reflects all 20 steps.
        history.setBudget(std::numeric_limits<qint64>::max());
        QuietPrompter prompter;
        SilentProgress progress;
        RowClipboard clipboard;
        state.ResumeTiming();
        // Steps 0 and 10 run the calculation pass, and step 0 then adds 10 to every Bwhd in tphd
        // before the later pass. Step 5 deletes every other row, and step 6 copies and pastes the
        // whole view. Every other step recolours a slice of rows.
        for (int step = 0; step < 20; ++step) {
            switch (step) {
            case 0:
            case 10:
                RunCalculationPass(document, QStringLiteral("空调风管"), prompter, progress);
                if (step == 0)
                    project.database().exec(QStringLiteral("UPDATE tphd SET Bwhd=Bwhd+10"));
                break;
            case 5:
                history.push(RowCommands::deleteRows(detail, everyOtherRow(detail)));
                break;
            case 6:
                clipboard.copy(project, allRows(detail));
                history.push(clipboard.paste(project));
                break;
            default: {
                // Step s takes up to 5,000 keys starting at view position s*1000, so step 1 covers
                // positions 1000 to 5999. The colour is 11 + s % 7, so step 1 gives 12 and step 7
                // gives 11.
                QList<qint64> some = allRows(detail).mid(step * 1000, 5000);
                history.push(RowCommands::setColour(detail, some, 11 + step % 7));
            }
            }
        }
        // cost() divided by 1024*1024 reports mebibytes. steps is history.count() after the
        // twentieth step.
        state.counters["history_MB"] = double(history.cost()) / (1024 * 1024);
        state.counters["steps"] = history.count();
    }
}

} // namespace

// Fixed iteration counts stop the framework from choosing how often to repeat these large steps.
// Results are reported in milliseconds.
BENCHMARK(BM_Delete50kSelected)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete50kSelectedUndo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete50kSelectedRedo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteAllUndo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteAllRedo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Copy100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paste100k)->Unit(benchmark::kMillisecond)->Iterations(3);
// Arg(0) and Arg(1) register the undo and the redo variant of the paste.
BENCHMARK(BM_Paste100kUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_OpenProject)
    ->Arg(kBenchRows)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_HistoryOf20Steps)->Unit(benchmark::kMillisecond)->Iterations(1);

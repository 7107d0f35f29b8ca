// The storage layer at project scale: 100,000 detail rows appended, read back
// in name order, saved and reopened.
#include "BenchSupport.h"
#include "core/storage/ProjectFile.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

using Fixture = BenchWorkspace;

// Texts of the rows, made once so that the benchmark times the table alone.
struct RowTexts
{
    // Builds every row's texts before any timing: for row 2000 the size is "400*320" (200 + 2000 %
    // 1800, then 120 + 2000 % 900) and the location "A-0 区" (2000 % 20).
    RowTexts()
    {
        for (int i = 0; i < kBenchRows; ++i) {
            sizes.append(QStringLiteral("%1*%2").arg(200 + i % 1800).arg(120 + i % 900));
            locations.append(QStringLiteral("A-%1 区").arg(i % 20));
        }
    }
    // Both lists are indexed by row number and hold kBenchRows entries each, so appendRows can
    // read them for every row it adds.
    QStringList sizes, locations;
};

// Adds kBenchRows rows to the detail table inside one transaction. Each row is appended, given its
// fields by column index, then posted, and the whole batch is committed once at the end.
void appendRows(Project& project)
{
    // Row i takes names[i % 4], so rows 0, 4, 8 and so on share a name.
    static const QString names[] = {QStringLiteral("空调风管"), QStringLiteral("排风管"),
                                    QStringLiteral("新风管"), QStringLiteral("防排烟风管")};
    // Static, so the texts are built on the first call and every later call reuses them.
    static const RowTexts texts;
    Table& detail = project.detail();
    Transaction transaction(project.database());
    // The suspension lasts to the end of the function, so it covers every append and also the
    // commit.
    ViewSuspension quiet(detail);
    for (int i = 0; i < kBenchRows; ++i) {
        detail.append();
        detail.setValue(3, names[i % 4]);
        detail.setValue(4, texts.sizes[i]);
        detail.setValue(5, QStringLiteral("(5+6)*8"));
        detail.setValue(10, texts.locations[i]);
        // Each row is posted before the next append begins.
        detail.post();
    }
    transaction.commit();
}

void BM_Append100kRows(benchmark::State& state)
{
    // Only appendRows is timed. A new workspace and project are made before it and destroyed after
    // it, with timing paused for both.
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        Project* project = fixture->workspace.newProject();
        state.ResumeTiming();
        appendRows(*project);
        benchmark::DoNotOptimize(project->detail().recordCount());
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}

// Times re-sorting 100,000 rows by name and walking them in that order.
void BM_ReadBackOrderedByName(benchmark::State& state)
{
    Fixture fixture;
    Project* project = fixture.workspace.newProject();
    appendRows(*project);
    Table& detail = project->detail();
    for (auto _ : state) {
        state.PauseTiming();
        // Switching to "master" first, untimed, means the timed sort by "mc" has to reorder the
        // rows again in every round.
        detail.setSort(QStringLiteral("master"));
        state.ResumeTiming();
        detail.setSort(QStringLiteral("mc"));
        double total = 0;
        for (detail.first(); !detail.eof(); detail.next())
            total += detail.value(6).toDouble() + detail.value(3).toString().size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_Save100kRows(benchmark::State& state)
{
    Fixture fixture;
    Project* project = fixture.workspace.newProject();
    appendRows(*project);
    // saveProjectAs takes its target path from the prompter. It runs once, untimed, so the loop
    // times plain saves only.
    fixture.prompter.target = fixture.dir.filePath(QStringLiteral("big.Vlt"));
    fixture.workspace.saveProjectAs(*project);
    for (auto _ : state)
        fixture.workspace.saveProject(*project); // 保存: written back without compaction
}

void BM_Reopen100kRows(benchmark::State& state)
{
    Fixture fixture;
    Project* project = fixture.workspace.newProject();
    appendRows(*project);
    const QString path = fixture.dir.filePath(QStringLiteral("big.Vlt"));
    fixture.prompter.target = path;
    fixture.workspace.saveProjectAs(*project);
    // The project is discarded so that each round opens the file afresh, and each reopened project
    // is discarded again with timing paused.
    fixture.workspace.discardProject(*project);
    for (auto _ : state) {
        Project* reopened = fixture.workspace.openProjectFile(path);
        benchmark::DoNotOptimize(reopened->detail().recordCount());
        state.PauseTiming();
        fixture.workspace.discardProject(*reopened);
        state.ResumeTiming();
    }
}

// The checks an open runs before the project is shown (part of the reopen above):
// the file length against its header, SQLite's quick_check and the structure.
void BM_IntegrityCheck100kRows(benchmark::State& state)
{
    Fixture fixture;
    Project* project = fixture.workspace.newProject();
    appendRows(*project);
    const QString path = fixture.dir.filePath(QStringLiteral("big.Vlt"));
    fixture.prompter.target = path;
    fixture.workspace.saveProjectAs(*project);
    fixture.workspace.discardProject(*project);
    const QString copy = fixture.dir.filePath(QStringLiteral("copy.db"));
    QFile::copy(path, copy);
    // The checks run on a copy with its engine header restored, never on the saved project file
    // itself.
    ProjectFile::restoreEngineHeader(copy);
    for (auto _ : state) {
        bool whole = ProjectFile::lengthMatchesHeader(copy);
        Database db(copy);
        // Each && skips the later checks once one of them has failed.
        whole = whole && ProjectFile::passesQuickCheck(db) &&
                ProjectFile::structureProblem(db).isEmpty();
        if (!whole)
            state.SkipWithError("the check failed");
    }
}

// Recovery at start compares a copy a killed run left with the file it came from, to
// remove it without asking when it holds nothing unsaved: the cost per such copy.
void BM_RecoveryComparesUnchanged100kRowCopy(benchmark::State& state)
{
    Fixture fixture;
    Project* project = fixture.workspace.newProject();
    appendRows(*project);
    const QString path = fixture.dir.filePath(QStringLiteral("big.Vlt"));
    fixture.prompter.target = path;
    fixture.workspace.saveProjectAs(*project);
    fixture.workspace.discardProject(*project);
    // The copy goes in the workspace's work folder under a "!~" name. A ".source" file beside it
    // holds the encoded path of the file it came from.
    const QString copy = QDir(fixture.workspace.workFolder()).filePath(QStringLiteral("!~big.tvp"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::copy(path, copy);
        ProjectFile::restoreEngineHeader(copy);
        QFile mark(copy + QStringLiteral(".source"));
        mark.open(QIODevice::WriteOnly);
        mark.write(QFile::encodeName(path));
        mark.close();
        state.ResumeTiming();
        // Recovery must return nothing and must delete the copy. Either a returned entry or a
        // leftover file marks the round as failed.
        if (!fixture.workspace.recoverWorkingCopies().isEmpty() || QFile::exists(copy))
            state.SkipWithError("the unchanged copy was not removed");
    }
}

} // namespace

// Benchmarks are registered in this order, and each one runs a fixed number of iterations.
BENCHMARK(BM_RecoveryComparesUnchanged100kRowCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntegrityCheck100kRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Append100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBackOrderedByName)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Save100kRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reopen100kRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program's windows at 100,000 rows, offscreen: a project file opened in
// the frame until its grid is drawn, and calculation, summary and the
// distribution list run from a project window with the progress window shown,
// each beside the same pass run by the core alone (one run gives the ratio).
#include "BenchSupport.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/Distribution.h"
#include "core/calc/Summary.h"
#include "gui/common/GuiPrompter.h"
#include "gui/common/ProgressWindow.h"
#include "gui/main/MainWindow.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/CalculationCommand.h"
#include "gui/summary/DistributionPage.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

const QString kDuct = QStringLiteral("空调风管");

// Answers every question with its default, shows real progress windows.
class BenchGuiPrompter : public GuiPrompter
{
public:
    void message(Icon, const QString&, const QString&) override {}
    Answer ask(Icon, const QString&, const QString&, int) override { return answer; }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    }
    QStringList chooseOpenFiles(const QString&, const QString&) override { return {}; }
    std::unique_ptr<Progress> createProgress() override
    {
        return std::make_unique<ProgressWindow>(parent);
    }
    Answer answer = Answer::No;
    QString target;
    QWidget* parent = nullptr;
};

// A saved project file of 100,000 calculated rows.
struct SavedProject
{
    SavedProject()
    {
        Project* project = fixture.workspace.newProject();
        CalculatedProject::insertRows(project->database());
        project->detail().refresh();
        path = fixture.dir.filePath(QStringLiteral("big.Vlt"));
        fixture.prompter.target = path;
        fixture.workspace.saveProjectAs(*project);
        fixture.workspace.discardProject(*project);
    }
    BenchWorkspace fixture;
    QString path;
};

// From the frame's open command to the project window's grid drawn.
void BM_GuiOpenShowsGrid(benchmark::State& state)
{
    SavedProject saved;
    BenchGuiPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = std::make_unique<MainWindow>(saved.fixture.workspace, prompter);
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
        state.ResumeTiming();
        frame->openFile(saved.path);
        ProjectWindow* window = frame->activeProjectWindow();
        if (!window) {
            state.SkipWithError("the project did not open");
            break;
        }
        QApplication::processEvents();
        window->repaint(); // drawn now, grid included
        state.PauseTiming();
        frame->closeActiveProject();
        frame.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A project window over a calculated project, shown, as the passes find it.
struct WindowFixture
{
    WindowFixture()
    {
        prompter.answer = Prompter::Answer::Yes; // the passes' questions: go on
        window =
            std::make_unique<ProjectWindow>(*calculated.project, workspace.workspace, prompter);
        prompter.parent = window.get();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
    }
    CalculatedProject calculated;
    BenchWorkspace workspace;
    BenchGuiPrompter prompter;
    std::unique_ptr<ProjectWindow> window;
};

void BM_CalculationCore(benchmark::State& state)
{
    CalculatedProject fixture;
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        if (RunCalculationPass(*fixture.project, kDuct, prompter, progress) !=
            CalculationResult::Completed)
            state.SkipWithError("the pass did not complete");
    }
}

void BM_CalculationGui(benchmark::State& state)
{
    WindowFixture fixture;
    for (auto _ : state) {
        if (!fixture.window->calculation().calculate())
            state.SkipWithError("the pass did not complete");
    }
}

void BM_SummaryCore(benchmark::State& state)
{
    CalculatedProject fixture;
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        if (RunSummaryCommand(*fixture.project, kDuct, SummaryOrder::ByName, QString(), prompter,
                              progress) != SummaryResult::Completed)
            state.SkipWithError("the summary did not complete");
    }
}

void BM_SummaryGui(benchmark::State& state)
{
    WindowFixture fixture;
    for (auto _ : state) {
        if (!fixture.window->calculation().summarize(true))
            state.SkipWithError("the summary did not complete");
    }
}

void BM_DistributionCore(benchmark::State& state)
{
    CalculatedProject fixture;
    QuietPrompter prompter;
    SilentProgress progress;
    for (auto _ : state) {
        if (GenerateDistributionList(*fixture.project, kDuct, DistributionGrouping::Location, true,
                                     prompter, progress) != DistributionResult::Completed)
            state.SkipWithError("the list did not complete");
    }
}

void BM_DistributionGui(benchmark::State& state)
{
    WindowFixture fixture;
    for (auto _ : state) {
        if (!fixture.window->distributionPage()->generate(DistributionGrouping::Location, true))
            state.SkipWithError("the list did not complete");
    }
}

} // namespace

BENCHMARK(BM_GuiOpenShowsGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CalculationCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CalculationGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SummaryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SummaryGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DistributionCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DistributionGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

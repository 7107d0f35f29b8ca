// The program's windows at 100,000 rows, offscreen: a project file opened in
// the frame until its grid is drawn, and calculation, summary and the
// distribution list run from a project window with the progress window shown,
// each beside the same pass run by the core alone (one run gives the ratio).
// Also the filter panel's lists at 10,000 distinct values: filled, and one
// value added as the entry dialog adds it.
#include "BenchSupport.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/Distribution.h"
#include "core/calc/Summary.h"
#include "core/editing/PickLists.h"
#include "gui/common/GuiPrompter.h"
#include "gui/common/ProgressWindow.h"
#include "gui/main/MainWindow.h"
#include "gui/project/CalculationActions.h"
#include "gui/project/FilterPanel.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/DistributionPage.h"

#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

// The item name passed to every core-only pass below.
const QString kDuct = QStringLiteral("空调风管");

// Answers every question with its default, shows real progress windows.
class BenchGuiPrompter : public GuiPrompter
{
public:
    void message(Icon, const QString&, const QString&) override {}
    // Returns the answer field whatever is asked. It is No unless a fixture sets it.
    Answer ask(Icon, const QString&, const QString&, int,
               std::optional<Answer> = std::nullopt) override
    {
        return answer;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        // An empty target yields nullopt, as a cancelled dialog would. A set target is returned as
        // the chosen file.
        return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    }
    QStringList chooseOpenFiles(const QString&, const QString&) override { return {}; }
    std::unique_ptr<Progress> createProgress() override
    {
        // Each request builds a real ProgressWindow under parent, which stays null until a fixture
        // sets it.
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
        // Rows are inserted straight into a new project's database, and the view is refreshed. The
        // project is saved as big.Vlt through the workspace prompter's target, then discarded so
        // the benchmark opens it from the file.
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
        // Building, sizing and showing the frame, plus one event pass, all happen untimed, so
        // timing starts at openFile.
        state.PauseTiming();
        auto frame = std::make_unique<MainWindow>(saved.fixture.workspace, prompter);
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
        state.ResumeTiming();
        frame->openFile(saved.path);
        ProjectWindow* window = frame->activeProjectWindow();
        // A null active window means the open failed, so the run is marked as an error and the
        // loop stops.
        if (!window) {
            state.SkipWithError("the project did not open");
            break;
        }
        // Queued events from the open run first. repaint then draws the window immediately instead
        // of scheduling it.
        QApplication::processEvents();
        window->repaint(); // drawn now, grid included
        state.PauseTiming();
        // Closing and destroying the frame untimed leaves the next iteration a fresh frame.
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
        // parent is set once the window exists, so each pass's ProgressWindow is created as its
        // child.
        prompter.parent = window.get();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
    }
    // Members are built in this order and destroyed in reverse, so the window goes first, before
    // the prompter and projects it was given.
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
        // The same pass as BM_CalculationGui, but with a silent prompter and progress. A result
        // other than Completed is reported as an error.
        if (RunCalculationPass(documentOf(*fixture.project), kDuct, prompter, progress) !=
            CalculationResult::Completed)
            state.SkipWithError("the pass did not complete");
    }
}

void BM_CalculationGui(benchmark::State& state)
{
    WindowFixture fixture;
    for (auto _ : state) {
        // calculate() returns a bool, and false is reported as an error.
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
        if (RunSummaryCommand(documentOf(*fixture.project), kDuct, SummaryOrder::ByName, QString(),
                              prompter, progress) != SummaryResult::Completed)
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
        // Grouped by location with true, the same arguments the window's generate call gets in
        // BM_DistributionGui.
        if (GenerateDistributionList(documentOf(*fixture.project), kDuct,
                                     DistributionGrouping::Location, true, prompter,
                                     progress) != DistributionResult::Completed)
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

// Pick lists of 10,000 distinct names, 1,000 locations and systems, and remarks.
PickLists largePickLists()
{
    // Builds 10,000 names, 1,000 each of locations and systems, and 1,000 remarks plus one empty
    // remark at the end, so remarks holds 1,001 entries.
    PickLists lists;
    for (int i = 0; i < 10000; ++i)
        lists.names.append(QStringLiteral("风管%1型").arg(i));
    for (int i = 0; i < 1000; ++i) {
        lists.locations.append(QStringLiteral("%1层").arg(i));
        lists.systems.append(QStringLiteral("送风系统%1").arg(i));
        lists.remarks.append(QStringLiteral("备注%1").arg(i));
    }
    lists.remarks.append(QString());
    return lists;
}

void BM_FilterPanelFill(benchmark::State& state)
{
    const PickLists lists = largePickLists();
    FilterPanel panel;
    for (auto _ : state)
        panel.fill(lists);
    // items counts the entries of list 2 after the last fill.
    state.counters["items"] = double(panel.list(2)->count());
}

// A new name into the 10,000 names, checks kept; taken out again between runs.
void BM_FilterPanelAddValue(benchmark::State& state)
{
    FilterPanel panel;
    panel.fill(largePickLists());
    QListWidget* names = panel.list(2);
    // One item is checked before the loop, so every timed add runs with a check present to keep.
    names->item(5000)->setCheckState(Qt::Checked);
    for (auto _ : state) {
        panel.addValue(QStringLiteral("Mc"), QStringLiteral("静压箱"));
        state.PauseTiming();
        // Untimed, the added entry is found by its exact text and deleted, so each add starts from
        // the same list. Any count other than one match is reported as an error.
        const QList<QListWidgetItem*> added =
            names->findItems(QStringLiteral("静压箱"), Qt::MatchExactly);
        if (added.size() != 1)
            state.SkipWithError("the value was not added once");
        else
            delete added.first();
        state.ResumeTiming();
    }
}

} // namespace

// UseRealTime reports wall-clock time rather than CPU time for each of these.
BENCHMARK(BM_FilterPanelFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FilterPanelAddValue)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GuiOpenShowsGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CalculationCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CalculationGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SummaryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SummaryGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DistributionCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DistributionGui)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // offscreen is set only when QT_QPA_PLATFORM is unset or empty, and it is set before
    // QApplication is constructed, since that is when the platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the Qt options it recognises. Constructing
    // it first means benchmark::Initialize sees only the remaining arguments.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

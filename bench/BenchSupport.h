#pragma once
// Fixtures shared by the benchmark programs.
#include "core/Interaction.h"
#include "core/calc/LiveResults.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExcelImport.h"
#include "core/storage/Database.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "core/storage/Workspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// The document of a project a benchmark opened by hand: made on first use,
// gone with the project.
inline Document& documentOf(Project& project)
{
    if (auto* document = project.findChild<Document*>(QString(), Qt::FindDirectChildrenOnly))
        return *document;
    return *new Document(project, &project);
}

// Project scale of the benchmarks.
constexpr int kBenchRows = 100000;

// Answers every question with `answer`, saves to `target`, shows nothing.
class QuietPrompter : public Prompter
{
public:
    void message(Icon, const QString&, const QString& text) override { messages.append(text); }
    Answer ask(Icon, const QString&, const QString& text, int,
               std::optional<Answer> = std::nullopt) override
    {
        messages.append(text);
        return answer;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    }
    Answer answer = Answer::Yes;
    QString target;
    QStringList messages;
};

// A workspace with the templates in a temporary program folder and the real
// quantity evaluator.
struct BenchWorkspace
{
    BenchWorkspace()
        : workspace(dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("tvtmp")),
                    prompter)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        Templates::writeBlankTemplate(workspace.templatePath());
        workspace.prepareWorkFolder();
        installQuantityEvaluator(workspace);
    }
    QTemporaryDir dir;
    QuietPrompter prompter;
    Workspace workspace;
};

// A project whose detail rows carry the results of a calculation pass.
struct CalculatedProject
{
    explicit CalculatedProject(int rows = kBenchRows)
    {
        const QString path = dir.filePath(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
        Database& db = project->database();
        db.exec(QStringLiteral("DELETE FROM tplb"));
        db.exec(QStringLiteral("DELETE FROM tphd"));
        db.exec(QStringLiteral("INSERT INTO tplb (Dh, Mc, Dependgs) VALUES ('空调风管', "
                               "'空调风管', '[db]')"));
        db.exec(
            QStringLiteral("INSERT INTO tphd (Dh, Ggs, Fwx, Fwd, Deh, Bwhd, Md, Zjsl, Zjzl) VALUES "
                           "('空调风管', 0.5, 0, 320, '7-1', 30, 7.85, 0.5, 1.7),"
                           "('空调风管', 0.6, 320, 630, '7-2', 30, 7.85, 0.5, 1.7),"
                           "('空调风管', 0.75, 630, 1000, '7-3', 50, 7.85, 0.4, 1.7),"
                           "('空调风管', 1.0, 1000, 2000, '7-4', 50, 7.85, 0.3, 1.7)"));
        insertRows(db, rows);
        project->categories().refresh();
        project->matchItems().refresh();
        project->detail().refresh();
    }

    // Rows of 8 names, sizes from 200 to 1999 mm, each with a thickness that
    // matches its size band, so that every row finds its match item.
    static void insertRows(Database& db, int rows = kBenchRows)
    {
        static const char* const names[] = {"送风管",   "回风管",   "排风管", "新风管",
                                            "空调风管", "消声弯头", "静压箱", "风管"};
        Transaction transaction(db);
        auto insert = db.prepare(
            QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Dw, Wz, Xt, Deh, Jssl1, "
                           "Jssl2, Jssl3, Ext) VALUES (?,?,?,1,1,'m',?,?,?,?,?,?,?)"));
        for (int i = 0; i < rows; ++i) {
            const int side = 200 + i % 1800;
            const double thickness = side <= 320    ? 0.5
                                     : side <= 630  ? 0.6
                                     : side <= 1000 ? 0.75
                                                    : 1.0;
            const QString quota = side <= 320    ? QStringLiteral("7-1")
                                  : side <= 630  ? QStringLiteral("7-2")
                                  : side <= 1000 ? QStringLiteral("7-3")
                                                 : QStringLiteral("7-4");
            const int quantity = 1 + i % 17;
            insert->reset();
            insert->bind(1, QString::fromUtf8(names[i % 8]));
            insert->bind(2, QStringLiteral("%1*%2").arg(side).arg(120 + i % 200));
            insert->bind(3, QString::number(quantity));
            insert->bind(4, QStringLiteral("A-%1 区").arg(i % 20));
            insert->bind(5, QStringLiteral("系统%1").arg(i % 7));
            insert->bind(6, quota);
            insert->bind(7, thickness);
            insert->bind(8, quantity * (side + 120 + i % 200) / 500.0);
            insert->bind(9, quantity * 0.0123);
            insert->bind(10, quantity * 0.5);
            insert->step();
        }
        transaction.commit();
    }

    QTemporaryDir dir;
    std::unique_ptr<Project> project;
};

// The whole import of a bill as 导入 runs it, once per iteration: the workbook at `bill` read
// by a `Reader`, its first sheet (name, size and quantity in the first three columns) imported
// with every quantity evaluated, and the project saved. Each iteration starts from a fresh,
// saved project; making and discarding it is not timed. With `live` the rows' results are
// computed as they come in.
template <typename Reader>
void timeBillImport(benchmark::State& state, const QString& bill, int rows, bool live = false)
{
    BenchWorkspace fixture;
    Workspace& workspace = fixture.workspace;
    ColumnRoles roles{};
    roles[0] = ColumnRole::Name;
    roles[1] = ColumnRole::Size;
    roles[2] = ColumnRole::Quantity;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Project* project = workspace.newProject();
        fixture.prompter.target = fixture.dir.filePath(QStringLiteral("p%1.Vlt").arg(n++));
        workspace.saveProjectAs(*project);
        Document& document = *workspace.document(*project);
        if (live)
            installLiveResults(document);
        state.ResumeTiming();

        Reader reader(kImportColumns);
        reader.open(bill);
        const int added = importSheet(document, reader.workbook(), 0, roles).added;
        workspace.saveProject(*project);
        if (added != rows) {
            state.SkipWithError("the bill was not imported");
            break;
        }

        state.PauseTiming();
        workspace.discardProject(*project);
        state.ResumeTiming();
    }
}

// Test tool: opens a project file through a working copy, posts one detail
// row per name, prints "posted" and then waits to be killed, as a crashing
// program would leave its working copy. With --save-loop first, it keeps
// adding a row and saving the file until it is killed, so that a test can
// kill it in the middle of a save.
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

namespace {

// Messages go to stderr, where the test that kills this program reads them.
class StderrPrompter : public Prompter
{
public:
    void message(Icon, const QString&, const QString& text) override
    {
        QTextStream(stderr) << text << '\n';
    }
    Answer ask(Icon, const QString&, const QString&, int,
               std::optional<Answer> = std::nullopt) override
    {
        return Answer::No;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool saveLoop = !args.isEmpty() && args.first() == QLatin1String("--save-loop");
    if (saveLoop)
        args.removeFirst();
    StderrPrompter prompter;
    Workspace workspace(app.applicationDirPath(), Workspace::defaultWorkFolder(), prompter);
    if (args.isEmpty() || !workspace.prepareWorkFolder())
        return 2;
    Project* project = workspace.openProjectFile(args.first());
    if (!project)
        return 1;
    for (const QString& name : args.mid(1))
        project->detail().appendRecord({QVariant(), QVariant(), QVariant(), name});
    QTextStream(stdout) << "posted" << Qt::endl;
    for (;;) {
        if (!saveLoop) {
            QThread::sleep(1);
            continue;
        }
        project->detail().appendRecord(
            {QVariant(), QVariant(), QVariant(), QStringLiteral("more")});
        workspace.saveProject(*project);
    }
}

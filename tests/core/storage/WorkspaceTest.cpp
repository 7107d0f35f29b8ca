#include "core/storage/Workspace.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Templates.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Shown = ScriptedPrompter::Shown;
using Icon = Prompter::Icon;

// A workspace with its own program folder (holding the templates) and
// working folder, all inside a temporary folder.
class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(exeFolder());
        Templates::writeBlankTemplate(QDir(exeFolder()).filePath(QStringLiteral("new.tvb")));
        workspace = std::make_unique<Workspace>(exeFolder(), workFolder(), prompter);
        ASSERT_TRUE(workspace->prepareWorkFolder());
    }

    QString exeFolder() const { return folder.file(QStringLiteral("bin")); }
    QString workFolder() const { return folder.file(QStringLiteral("state/veltrano/tvtmp")); }
    QStringList workingCopies() const
    {
        return QDir(workFolder()).entryList({QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden);
    }

    // A saved project file at `path` holding the given detail names.
    void makeProjectFile(const QString& path, const QStringList& names = {})
    {
        Project* project = workspace->newProject();
        ASSERT_NE(project, nullptr);
        for (const QString& name : names)
            project->detail().appendRecord({QVariant(), QVariant(), QVariant(), name});
        prompter.chooseNext(path);
        ASSERT_TRUE(workspace->saveProjectAs(*project));
        workspace->discardProject(*project);
    }

    static QStringList detailNames(Project& project)
    {
        QStringList names;
        Table& t = project.detail();
        for (t.first(); !t.eof(); t.next())
            names.append(t.value(QStringLiteral("Mc")).toString());
        return names;
    }

    TestFolder folder;
    ScriptedPrompter prompter;
    std::unique_ptr<Workspace> workspace;
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(WorkspaceTest, NewProjectIsUntitledFromTheTemplateAndSavesWithSignature)
{
    Project* first = workspace->newProject();
    Project* second = workspace->newProject();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->caption, QStringLiteral("未命名 1"));
    EXPECT_EQ(second->caption, QStringLiteral("未命名 2"));
    EXPECT_EQ(workspace->newDocCounter(), 3);
    EXPECT_EQ(QFileInfo(first->workingPath).fileName(), QStringLiteral("!~new.tvp"));
    EXPECT_TRUE(QFileInfo(second->workingPath).fileName().endsWith(QStringLiteral("~new.tvp")));
    EXPECT_TRUE(workspace->recentFiles().isEmpty());

    const QString target = folder.file(QStringLiteral("工程.Vlt"));
    prompter.chooseNext(target);
    ASSERT_TRUE(workspace->saveProject(*first));
    EXPECT_EQ(prompter.saveSuggestions, QStringList{QStringLiteral("未命名 1")});
    EXPECT_EQ(first->caption, QStringLiteral("工程.Vlt"));
    EXPECT_EQ(first->docName, QStringLiteral("工程"));
    EXPECT_EQ(first->sourcePath, target);
    EXPECT_EQ(workspace->recentFiles(), QStringList{target});
    EXPECT_EQ(readBytes(target).left(16), ProjectFile::signature());
    EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::WriteOwner, QFileDevice::WriteOwner);
}

TEST_F(WorkspaceTest, TemplateHoldsDefaultCategoriesAndOptions)
{
    Project* project = workspace->newProject();
    ASSERT_NE(project, nullptr);
    Table& categories = project->categories();
    QStringList codes;
    for (categories.first(); !categories.eof(); categories.next())
        codes.append(categories.value(QStringLiteral("Dh")).toString());
    EXPECT_EQ(codes, (QStringList{QStringLiteral("空调风管"), QStringLiteral("防排烟风管")}));
    EXPECT_EQ(project->matchItems().recordCount(), 16);
    EXPECT_TRUE(project->option(QStringLiteral("fgmjall")));
    EXPECT_TRUE(project->option(QStringLiteral("fgde")));
    EXPECT_FALSE(project->option(QStringLiteral("mcgghzall")));
    EXPECT_EQ(project->param(QStringLiteral("mxbindex")), QStringLiteral("master"));
}

TEST_F(WorkspaceTest, FilesWithoutTheSignatureAreRefusedAndLeaveNoWorkingCopy)
{
    QByteArray plainSqlite;
    {
        const QString path = folder.file(QStringLiteral("plain.db"));
        Templates::createProjectDatabase(path);
        plainSqlite = readBytes(path);
    }
    QByteArray random(5000, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"short", QByteArrayLiteral("TavrinPylox")},
        {"plain", plainSqlite},
        {"random", random},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = folder.file(QString::fromUtf8(name) + QStringLiteral(".Vlt"));
        writeBytes(path, bytes);
        prompter.shown.clear();
        EXPECT_EQ(workspace->openProjectFile(path), nullptr) << name;
        EXPECT_EQ(prompter.shown,
                  (QList<Shown>{{Icon::Warning, QStringLiteral("打开文件"),
                                 path + QStringLiteral(" 文件无法打开,文件类型不正确!")}}))
            << name;
        EXPECT_TRUE(workingCopies().isEmpty()) << name;
    }
}

TEST_F(WorkspaceTest, SignedButBrokenDatabaseIsReportedDamaged)
{
    const QString path = folder.file(QStringLiteral("broken.Vlt"));
    writeBytes(path, ProjectFile::signature() + QByteArray(3000, 'x'));
    EXPECT_EQ(workspace->openProjectFile(path), nullptr);
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::Error, QString(), QStringLiteral("工程量表文件已损坏!")}}));
    EXPECT_TRUE(workingCopies().isEmpty());
}

TEST_F(WorkspaceTest, SameNameFromTwoFoldersGetsNumberedWorkingCopy)
{
    QDir().mkpath(folder.file(QStringLiteral("x")));
    QDir().mkpath(folder.file(QStringLiteral("y")));
    const QString a = folder.file(QStringLiteral("x/a.Vlt"));
    const QString b = folder.file(QStringLiteral("y/a.Vlt"));
    makeProjectFile(a);
    makeProjectFile(b);
    Project* first = workspace->openProjectFile(a);
    Project* second = workspace->openProjectFile(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(first->workingPath).fileName(), QStringLiteral("!~a.tvp"));
    const QString numbered = QFileInfo(second->workingPath).fileName();
    ASSERT_TRUE(numbered.endsWith(QStringLiteral("~a.tvp")));
    const int number = numbered.section(QLatin1Char('~'), 0, 0).toInt();
    EXPECT_TRUE(number >= 0 && number <= 99) << numbered.toStdString();
    EXPECT_EQ(workspace->openProjectFile(a), first); // the open one comes to the front
    EXPECT_EQ(workspace->recentFiles(), (QStringList{b, a}));
    EXPECT_EQ(QFileInfo(first->workingPath).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(WorkspaceTest, SaveWritesBackAndReopensWithRows)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    Project* project = workspace->openProjectFile(path);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->caption, QStringLiteral("a.Vlt"));
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("弯头")});
    project->detail().setSort(QStringLiteral("mc"));
    project->isModified = true;
    ASSERT_TRUE(workspace->saveProject(*project));
    EXPECT_FALSE(project->isModified);
    workspace->discardProject(*project);
    EXPECT_TRUE(workingCopies().isEmpty());

    Project* again = workspace->openProjectFile(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(detailNames(*again), (QStringList{QStringLiteral("弯头"), QStringLiteral("风管")}));
    EXPECT_EQ(again->detail().sort(), QStringLiteral("mc"));
}

TEST_F(WorkspaceTest, CloseQuestionSavesDiscardsOrKeepsTheWindow)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    Project* project = workspace->openProjectFile(path);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("x")});
    project->isModified = true;

    prompter.answerNext(Prompter::Answer::Cancel);
    EXPECT_FALSE(workspace->closeProject(*project));
    EXPECT_EQ(prompter.shown.last(), (Shown{Icon::Question, QStringLiteral("关闭文件"),
                                            QStringLiteral("是否保存对 a.Vlt 的修改？")}));
    prompter.answerNext(Prompter::Answer::Yes);
    EXPECT_TRUE(workspace->closeProject(*project));
    EXPECT_TRUE(workingCopies().isEmpty());

    project = workspace->openProjectFile(path);
    EXPECT_EQ(detailNames(*project), QStringList{QStringLiteral("x")});
    project->isProtected = true;
    project->isModified = true;
    EXPECT_TRUE(workspace->closeProject(*project)); // protected: no question
}

TEST_F(WorkspaceTest, UntitledCloseWithYesShowsSaveDialogAndCancelKeepsIt)
{
    Project* project = workspace->newProject();
    project->isModified = true;
    prompter.answerNext(Prompter::Answer::Yes);
    prompter.chooseNext(std::nullopt);
    EXPECT_FALSE(workspace->closeProject(*project));
    EXPECT_TRUE(project->isModified);
}

TEST_F(WorkspaceTest, SaveIntoReadOnlyFolderFailsAndKeepsOldFile)
{
    QDir().mkpath(folder.file(QStringLiteral("ro")));
    const QString path = folder.file(QStringLiteral("ro/a.Vlt"));
    makeProjectFile(path, {QStringLiteral("old")});
    const QByteArray before = readBytes(path);
    Project* project = workspace->openProjectFile(path);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("new")});
    project->isModified = true;
    ::chmod(QFile::encodeName(folder.file(QStringLiteral("ro"))).constData(), 0500);
    if (::geteuid() == 0) // root writes into any folder; a read-only file still refuses
        ::chmod(QFile::encodeName(path).constData(), 0400);
    prompter.shown.clear();
    EXPECT_FALSE(workspace->saveProject(*project));
    ::chmod(QFile::encodeName(folder.file(QStringLiteral("ro"))).constData(), 0700);
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::Error, QString(),
                             QStringLiteral("保存 ") + path + QStringLiteral(" 文件失败！")}}));
    EXPECT_TRUE(project->isModified);
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(WorkspaceTest, SaveAsDropsCaptionSuffixesKeepsProtection)
{
    Project* project = workspace->newProject();
    project->caption = QStringLiteral("b.Vlt（保护）");
    project->isProtected = true;
    const QString target = folder.file(QStringLiteral("c.d.Vlt"));
    prompter.chooseNext(target);
    ASSERT_TRUE(workspace->saveProjectAs(*project));
    EXPECT_EQ(prompter.saveSuggestions.last(), QStringLiteral("b"));
    EXPECT_EQ(project->caption, QStringLiteral("c.d.Vlt"));
    EXPECT_EQ(project->docName, QStringLiteral("c"));
    EXPECT_TRUE(project->isProtected);
}

TEST_F(WorkspaceTest, MissingTemplateIsReported)
{
    QFile::remove(workspace->templatePath());
    EXPECT_EQ(workspace->newProject(), nullptr);
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::Error, QStringLiteral("新建文件"),
                             QStringLiteral("工程量模板文件“new.tvb”不存在，无法新建文件!")}}));
}

// A process that posts rows into a working copy and is killed leaves a copy
// that the next start recovers with those rows.
TEST_F(WorkspaceTest, WorkingCopyOfKilledProcessIsRecovered)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    const QString cli = QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang"));
    ASSERT_TRUE(QFileInfo::exists(cli));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), folder.file(QStringLiteral("state")));
    child.setProcessEnvironment(env);
    child.start(cli, {path, QStringLiteral("风管"), QStringLiteral("弯头")});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    child.kill();
    child.waitForFinished();

    ASSERT_EQ(workingCopies(), QStringList{QStringLiteral("!~a.tvp")});
    const QList<Project*> recovered = workspace->recoverWorkingCopies();
    ASSERT_EQ(recovered.size(), 1);
    Project& project = *recovered.first();
    EXPECT_EQ(project.caption, QStringLiteral("a.tvp（安全恢复）"));
    EXPECT_TRUE(project.isModified);
    EXPECT_EQ(detailNames(project), (QStringList{QStringLiteral("风管"), QStringLiteral("弯头")}));

    // saving a recovered copy always asks for a file name
    prompter.chooseNext(folder.file(QStringLiteral("rescued.Vlt")));
    EXPECT_TRUE(workspace->saveProject(project));
    EXPECT_EQ(prompter.saveSuggestions.last(), QStringLiteral("a"));
}

// Saves killed at arbitrary moments never leave a broken or unsigned file.
TEST_F(WorkspaceTest, KilledSaveLeavesAWholeFile)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    QStringList rows;
    for (int i = 0; i < 2000; ++i)
        rows.append(QStringLiteral("row %1").arg(i));
    makeProjectFile(path, rows);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), folder.file(QStringLiteral("state")));
    for (int delay : {5, 20, 45, 80, 130}) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang")),
                    {QStringLiteral("--save-loop"), path});
        ASSERT_TRUE(child.waitForReadyRead(20000));
        QThread::msleep(delay);
        child.kill();
        child.waitForFinished();
        for (const QString& copy : workingCopies())
            ProjectFile::removeDatabaseFiles(QDir(workFolder()).filePath(copy));

        EXPECT_EQ(readBytes(path).left(16), ProjectFile::signature()) << delay;
        Project* project = workspace->openProjectFile(path);
        ASSERT_NE(project, nullptr) << delay;
        EXPECT_GE(project->detail().recordCount(), 2000) << delay;
        workspace->discardProject(*project);
    }
}

TEST(ProjectFile, HeaderSwapTouchesOnlyTheFirstSixteenBytes)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("f"));
    writeBytes(path, ProjectFile::signature() + QByteArrayLiteral("rest"));
    ASSERT_TRUE(ProjectFile::restoreEngineHeader(path));
    EXPECT_EQ(readBytes(path), ProjectFile::engineHeader() + QByteArrayLiteral("rest"));
    EXPECT_FALSE(ProjectFile::restoreEngineHeader(path)); // no signature any more
    ASSERT_TRUE(ProjectFile::writeSignature(path));
    EXPECT_EQ(readBytes(path), ProjectFile::signature() + QByteArrayLiteral("rest"));
}

} // namespace

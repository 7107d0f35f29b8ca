/*
 * Tests Workspace, which creates projects from the template in the program folder and opens a
 * signed project file by copying it into a working copy in the working folder. Saving writes the
 * file back with the signature in front. A ScriptedPrompter answers every question, file dialog
 * and choice list: tests queue replies with answerNext, chooseNext and tickNext, then compare what
 * was shown. Several tests run the post_and_hang helper as a child process that shares the working
 * folder through XDG_STATE_HOME, and kill it to check recovery and whole files after a killed
 * save. Further tests cover locks beside open files, refused files and names, links, and files
 * changed by another program.
 */
#include "core/storage/Workspace.h"
#include "core/storage/Database.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Templates.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Shown = ScriptedPrompter::Shown;
using Icon = Prompter::Icon;

// A workspace with its own program folder (holding the templates) and
// working folder, all inside a temporary folder.
class WorkspaceTest : public ::testing::Test
{
protected:
    // The blank template is written to the program folder as new.tvb, the file newProject copies.
    // prepareWorkFolder must succeed before any test uses the working folder.
    void SetUp() override
    {
        QDir().mkpath(exeFolder());
        Templates::writeBlankTemplate(QDir(exeFolder()).filePath(QStringLiteral("new.tvb")));
        workspace = std::make_unique<Workspace>(exeFolder(), workFolder(), prompter);
        ASSERT_TRUE(workspace->prepareWorkFolder());
    }

    QString exeFolder() const { return folder.file(QStringLiteral("bin")); }
    // The path state/…/tvtmp matches the layout defaultWorkFolder builds from XDG_STATE_HOME.
    // Child processes given XDG_STATE_HOME=folder/state therefore use this same working folder.
    QString workFolder() const { return folder.file(QStringLiteral("state/veltrano/tvtmp")); }
    // Lists only working copies (*.tvp), not the .source and .host files beside them. Hidden also
    // lists names that begin with a dot.
    QStringList workingCopies() const
    {
        return QDir(workFolder()).entryList({QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden);
    }

    // A saved project file at `path` holding the given detail names.
    void makeProjectFile(const QString& path, const QStringList& names = {})
    {
        // Builds the file the way a user would: a new project, rows with the name at position 3
        // (Mc), and a save-as answered with path. The project is then discarded, so no working
        // copy or lock is left behind.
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

// A failed ASSERT here returns only from this helper; the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to
    // QByteArray().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(WorkspaceTest, NewProjectIsUntitledFromTheTemplateAndSavesWithSignature)
{
    // Untitled projects are numbered from 1, and newDocCounter holds the next number, 3 after two
    // projects.
    Project* first = workspace->newProject();
    Project* second = workspace->newProject();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->container().caption, QStringLiteral("未命名 1"));
    EXPECT_EQ(second->container().caption, QStringLiteral("未命名 2"));
    EXPECT_EQ(workspace->newDocCounter(), 3);
    // The first untitled working copy is named !~new.tvp; the second needs another prefix because
    // that name is taken.
    EXPECT_EQ(QFileInfo(first->container().workingPath).fileName(), QStringLiteral("!~new.tvp"));
    EXPECT_TRUE(
        QFileInfo(second->container().workingPath).fileName().endsWith(QStringLiteral("~new.tvp")));
    // Nothing enters the recent list until a file is saved.
    EXPECT_TRUE(workspace->recentFiles().isEmpty());

    const QString target = folder.file(QStringLiteral("工程.Vlt"));
    // chooseNext answers the save dialog that saveProject shows for an untitled project. The
    // dialog is offered the caption as the suggested name.
    prompter.chooseNext(target);
    ASSERT_TRUE(workspace->saveProject(*first));
    EXPECT_EQ(prompter.saveSuggestions, QStringList{QStringLiteral("未命名 1")});
    // After saving, the caption is the file name, docName drops the extension, and the path joins
    // the recent list.
    EXPECT_EQ(first->container().caption, QStringLiteral("工程.Vlt"));
    EXPECT_EQ(first->container().docName, QStringLiteral("工程"));
    EXPECT_EQ(first->container().sourcePath, target);
    EXPECT_EQ(workspace->recentFiles(), QStringList{target});
    // The first 16 bytes of the saved file are the project signature, and the owner can write the
    // file.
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
    // The template carries two categories, sixteen match items, and the options and params checked
    // below.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("空调风管"), QStringLiteral("防排烟风管")}));
    EXPECT_EQ(project->matchItems().recordCount(), 16);
    EXPECT_TRUE(project->option(QStringLiteral("fgmjall")));
    EXPECT_TRUE(project->option(QStringLiteral("fgde")));
    EXPECT_FALSE(project->option(QStringLiteral("mcgghzall")));
    EXPECT_EQ(project->param(QStringLiteral("mxbindex")), QStringLiteral("master"));
}

TEST_F(WorkspaceTest, FilesWithoutTheSignatureAreRefusedAndLeaveNoWorkingCopy)
{
    // A real database made by Templates but never signed, showing that the signature decides, not
    // the content.
    QByteArray plainSqlite;
    {
        const QString path = folder.file(QStringLiteral("plain.db"));
        Templates::createProjectDatabase(path);
        plainSqlite = readBytes(path);
    }
    // Repeatable bytes from (i × 7919 + 13) mod 251, so every run sees the same data.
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
        // Each file is refused with one warning naming the path, and no working copy is left
        // behind.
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
    // The signature is followed by bytes that are not a database. Since the signature passes, the
    // failure is reported as a damaged file with an error icon and no title.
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
    // Both files are named a.Vlt. The first gets !~a.tvp and the second a number prefix, which the
    // test bounds to 0–99.
    Project* first = workspace->openProjectFile(a);
    Project* second = workspace->openProjectFile(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(first->container().workingPath).fileName(), QStringLiteral("!~a.tvp"));
    const QString numbered = QFileInfo(second->container().workingPath).fileName();
    ASSERT_TRUE(numbered.endsWith(QStringLiteral("~a.tvp")));
    const int number = numbered.section(QLatin1Char('~'), 0, 0).toInt();
    EXPECT_TRUE(number >= 0 && number <= 99) << numbered.toStdString();
    EXPECT_EQ(workspace->openProjectFile(a), first); // the open one comes to the front
    // Asking again for the already open a does not move it in the recent list, which stays b, a.
    EXPECT_EQ(workspace->recentFiles(), (QStringList{b, a}));
    // Working copies are not readable by group or others.
    EXPECT_EQ(QFileInfo(first->container().workingPath).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(WorkspaceTest, SaveWritesBackAndReopensWithRows)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    Project* project = workspace->openProjectFile(path);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->container().caption, QStringLiteral("a.Vlt"));
    // A row is added and the sort is set before saving, and both are written back to a.Vlt.
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("弯头")});
    project->detail().setSort(QStringLiteral("mc"));
    project->markModified();
    ASSERT_TRUE(workspace->saveProject(*project));
    EXPECT_FALSE(project->isModified());
    // One file, in the engine's rollback mode: nothing beside it holds rows.
    const QByteArray stored = readBytes(path);
    // Bytes 18 and 19 of an SQLite header are the write and read format versions. 1 and 1 mean the
    // legacy rollback journal rather than WAL.
    EXPECT_EQ(stored.mid(18, 2), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // Discarding the project removes its working copy.
    workspace->discardProject(*project);
    EXPECT_TRUE(workingCopies().isEmpty());

    Project* again = workspace->openProjectFile(path);
    ASSERT_NE(again, nullptr);
    // by pinyin: 风 (feng) before 弯 (wan)
    EXPECT_EQ(detailNames(*again), (QStringList{QStringLiteral("风管"), QStringLiteral("弯头")}));
    // The sort string is stored with the project and restored on open.
    EXPECT_EQ(again->detail().sort(), QStringLiteral("mc"));
}

TEST_F(WorkspaceTest, CloseQuestionSavesDiscardsOrKeepsTheWindow)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    Project* project = workspace->openProjectFile(path);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("x")});
    project->markModified();

    // Cancel on the save question keeps the project open, so closeProject returns false.
    prompter.answerNext(Prompter::Answer::Cancel);
    EXPECT_FALSE(workspace->closeProject(*project));
    EXPECT_EQ(prompter.shown.last(), (Shown{Icon::Question, QStringLiteral("关闭文件"),
                                            QStringLiteral("是否保存对 a.Vlt 的修改？")}));
    // Yes saves and closes, and the working copy goes with it.
    prompter.answerNext(Prompter::Answer::Yes);
    EXPECT_TRUE(workspace->closeProject(*project));
    EXPECT_TRUE(workingCopies().isEmpty());

    project = workspace->openProjectFile(path);
    EXPECT_EQ(detailNames(*project), QStringList{QStringLiteral("x")});
    project->container().isProtected = true;
    project->markModified();
    EXPECT_TRUE(workspace->closeProject(*project)); // protected: no question
}

TEST_F(WorkspaceTest, UntitledCloseWithYesShowsSaveDialogAndCancelKeepsIt)
{
    Project* project = workspace->newProject();
    project->markModified();
    // Yes to the close question on an untitled project opens the save dialog, and nullopt cancels
    // that dialog.
    prompter.answerNext(Prompter::Answer::Yes);
    prompter.chooseNext(std::nullopt);
    // The cancelled dialog aborts the close and leaves the project modified.
    EXPECT_FALSE(workspace->closeProject(*project));
    EXPECT_TRUE(project->isModified());
}

TEST_F(WorkspaceTest, SaveIntoReadOnlyFolderFailsAndKeepsOldFile)
{
    QDir().mkpath(folder.file(QStringLiteral("ro")));
    const QString path = folder.file(QStringLiteral("ro/a.Vlt"));
    makeProjectFile(path, {QStringLiteral("old")});
    const QByteArray before = readBytes(path);
    Project* project = workspace->openProjectFile(path);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("new")});
    project->markModified();
    ::chmod(QFile::encodeName(folder.file(QStringLiteral("ro"))).constData(), 0500);
    if (::geteuid() == 0) // root writes into any folder; a read-only file still refuses
        ::chmod(QFile::encodeName(path).constData(), 0400);
    prompter.shown.clear();
    EXPECT_FALSE(workspace->saveProject(*project));
    ::chmod(QFile::encodeName(folder.file(QStringLiteral("ro"))).constData(), 0700);
    // The failure is one untitled error naming the path. The project stays modified, and the old
    // file is byte for byte as it was.
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::Error, QString(),
                             QStringLiteral("保存 ") + path + QStringLiteral(" 文件失败！")}}));
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(WorkspaceTest, SaveAsDropsCaptionSuffixesKeepsProtection)
{
    Project* project = workspace->newProject();
    // A caption carrying the protection suffix; save-as must not offer the suffix as part of the
    // name.
    project->container().caption = QStringLiteral("b.Vlt（保护）");
    project->container().isProtected = true;
    const QString target = folder.file(QStringLiteral("c.d.Vlt"));
    prompter.chooseNext(target);
    ASSERT_TRUE(workspace->saveProjectAs(*project));
    // The suggestion drops both the suffix and the extension, leaving b.
    EXPECT_EQ(prompter.saveSuggestions.last(), QStringLiteral("b"));
    EXPECT_EQ(project->container().caption, QStringLiteral("c.d.Vlt"));
    // docName is cut at the first dot, so c.d.Vlt gives c.
    EXPECT_EQ(project->container().docName, QStringLiteral("c"));
    // Save-as keeps the protection flag.
    EXPECT_TRUE(project->container().isProtected);
}

TEST_F(WorkspaceTest, MissingTemplateIsReported)
{
    // Without the template, newProject returns nullptr after one error naming new.tvb.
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
    // The helper is looked up in binaryFolder(), and the test stops at once if it is not there.
    const QString cli = QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang"));
    ASSERT_TRUE(QFileInfo::exists(cli));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With XDG_STATE_HOME inside the temporary folder, the child's working folder is the
    // fixture's, so its copy is found below.
    env.insert(QStringLiteral("XDG_STATE_HOME"), folder.file(QStringLiteral("state")));
    child.setProcessEnvironment(env);
    child.start(cli, {path, QStringLiteral("风管"), QStringLiteral("弯头")});
    // The kill follows the child's first output, and 20 seconds bounds the wait.
    ASSERT_TRUE(child.waitForReadyRead(20000));
    child.kill();
    child.waitForFinished();

    // The killed child leaves its working copy, named !~a.tvp as the first copy of a.Vlt.
    ASSERT_EQ(workingCopies(), QStringList{QStringLiteral("!~a.tvp")});
    // tickNext answers the recovery list by index, and {0} keeps its only entry.
    prompter.tickNext(QList<int>{0});
    const QList<Project*> recovered = workspace->recoverWorkingCopies();
    ASSERT_EQ(recovered.size(), 1);
    Project& project = *recovered.first();
    // A recovered project is captioned with the working copy's name plus the recovery suffix and
    // starts modified.
    EXPECT_EQ(project.container().caption, QStringLiteral("a.tvp（安全恢复）"));
    EXPECT_TRUE(project.isModified());
    EXPECT_EQ(detailNames(project), (QStringList{QStringLiteral("风管"), QStringLiteral("弯头")}));

    // saving a recovered copy always asks for a file name
    prompter.chooseNext(folder.file(QStringLiteral("rescued.Vlt")));
    EXPECT_TRUE(workspace->saveProject(project));
    // The save dialog suggests a, the base name of the source file.
    EXPECT_EQ(prompter.saveSuggestions.last(), QStringLiteral("a"));
}

// A killed run of `post_and_hang` on `path` that posted `names` (none: nothing changed).
void killRunOn(const QString& stateHome, const QString& path, const QStringList& names)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    child.setProcessEnvironment(env);
    child.start(QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang")),
                QStringList{path} + names);
    ASSERT_TRUE(child.waitForReadyRead(20000));
    child.kill();
    child.waitForFinished();
}

// Killed desktop runs used to come back all at once, each as a modified window. Copies
// that hold nothing unsaved go without a word; the others are listed in one question
// and only those ticked open, the rest are removed.
TEST_F(WorkspaceTest, RecoveryAsksOnceAndOpensOnlyThePickedCopies)
{
    const QString state = folder.file(QStringLiteral("state"));
    QStringList paths;
    for (const char* name : {"a.Vlt", "b.Vlt", "c.Vlt"}) {
        paths.append(folder.file(QString::fromLatin1(name)));
        makeProjectFile(paths.last(), {QStringLiteral("旧")});
    }
    // Three killed runs: a and b posted a row, while c posted none and so has nothing unsaved.
    killRunOn(state, paths[0], {QStringLiteral("风管")});
    killRunOn(state, paths[1], {QStringLiteral("弯头")});
    killRunOn(state, paths[2], {}); // opened and left as it was
    // Untitled runs killed: one without rows, one with a row.
    const auto untitledCopy = [&](const QString& name, bool withRow) {
        const QString copy = QDir(workFolder()).filePath(name);
        ASSERT_TRUE(QFile::copy(workspace->templatePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(ProjectFile::restoreEngineHeader(copy));
        QFile mark(copy + QStringLiteral(".source"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write(QFile::encodeName(QFileInfo(workspace->templatePath()).absoluteFilePath()));
        // Only the second copy gets a row, written straight into tpgcl, so only it holds unsaved
        // work.
        if (withRow) {
            Database db(copy);
            db.exec(QStringLiteral("INSERT INTO tpgcl (Mc) VALUES ('新')"));
        }
    };
    untitledCopy(QStringLiteral("!~new.tvp"), false);
    untitledCopy(QStringLiteral("7~new.tvp"), true);
    // Five copies in all: three from killed runs and two untitled.
    ASSERT_EQ(workingCopies().size(), 5);

    QStringList notices;
    QObject::connect(workspace.get(), &Workspace::notice,
                     [&notices](const QString& text) { notices.append(text); });
    // Index 1 ticks only b's line in the list.
    prompter.tickNext(QList<int>{1});
    const QList<Project*> recovered = workspace->recoverWorkingCopies();

    // All candidates are offered in a single question, the only message shown.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0],
              (ScriptedPrompter::Shown{Prompter::Icon::Question, QStringLiteral("安全恢复"),
                                       Workspace::recoveryQuestion()}));
    QStringList lines;
    // Every line is ticked by default. Each is made of the source name, the copy's time and a note
    // that it has changes, separated by ideographic spaces.
    for (const Prompter::Choice& choice : prompter.choiceLists.value(0)) {
        EXPECT_TRUE(choice.checked);
        lines.append(choice.text);
    }
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // The time is written as year-month-day hour:minute.
    const QRegularExpression when(QStringLiteral("　\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d　有修改$"));
    // Lines appear for a, b and the untitled copy with a row, which is listed under the untitled
    // name.
    const QStringList names = {paths[0], paths[1], QStringLiteral("未命名")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].startsWith(names[i] + QStringLiteral("　"))) << lines[i].toStdString();
        EXPECT_TRUE(when.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
    // Copies with nothing unsaved, c and the empty untitled one, are deleted without being listed
    // and reported in one notice with their count.
    EXPECT_EQ(notices, QStringList{QStringLiteral("已删除 2 个没有未保存修改的工作副本")});

    // Only the ticked copy opens. Its rows are the saved 旧 plus the posted 弯头.
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0]->container().caption, QStringLiteral("b.tvp（安全恢复）"));
    EXPECT_EQ(detailNames(*recovered[0]),
              (QStringList{QStringLiteral("旧"), QStringLiteral("弯头")}));
    // Unticked copies are removed. Only b's copy stays, with its .host and .source files beside
    // it.
    EXPECT_EQ(workingCopies(), QStringList{QStringLiteral("!~b.tvp")});
    EXPECT_EQ(QDir(workFolder())
                  .entryList({QStringLiteral("*.source"), QStringLiteral("*.host")},
                             QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("!~b.tvp.host"), QStringLiteral("!~b.tvp.source")}));
}

// Cancelling the list keeps every copy for the next start: nothing is lost by a
// dialog closed in haste.
TEST_F(WorkspaceTest, CancellingTheRecoveryListKeepsTheCopies)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    killRunOn(folder.file(QStringLiteral("state")), path, {QStringLiteral("风管")});
    // tickNext(nullopt) cancels the list, so nothing opens and the copy is kept.
    prompter.tickNext(std::nullopt);
    EXPECT_TRUE(workspace->recoverWorkingCopies().isEmpty());
    EXPECT_EQ(workingCopies(), QStringList{QStringLiteral("!~a.tvp")});

    // A second Workspace on the same folders plays the next start: it finds the copy, asks again
    // and recovers the posted row.
    Workspace next(exeFolder(), workFolder(), prompter);
    prompter.tickNext(QList<int>{0});
    const QList<Project*> recovered = next.recoverWorkingCopies();
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(detailNames(*recovered[0]), QStringList{QStringLiteral("风管")});
    // Two questions in all, one per start.
    EXPECT_EQ(prompter.shown.size(), 2);
}

// Saves killed at arbitrary moments never leave a broken or unsigned file.
TEST_F(WorkspaceTest, KilledSaveLeavesAWholeFile)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    QStringList rows;
    // The file holds 2000 rows, and each child in --save-loop mode is killed at a different delay,
    // 5 to 130 ms after its first output.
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
        // The child's working copies are removed between rounds, so each round starts with an
        // empty working folder.
        for (const QString& copy : workingCopies())
            ProjectFile::removeDatabaseFiles(QDir(workFolder()).filePath(copy));

        // Whatever the moment of the kill, the file still begins with the signature and opens with
        // at least the 2000 rows.
        EXPECT_EQ(readBytes(path).left(16), ProjectFile::signature()) << delay;
        Project* project = workspace->openProjectFile(path);
        ASSERT_NE(project, nullptr) << delay;
        EXPECT_GE(project->detail().recordCount(), 2000) << delay;
        workspace->discardProject(*project);
    }
}

// ---- one writer per file ----------------------------------------------------

// Locks are per open file, so a second workspace in this process stands for a
// second program.
TEST_F(WorkspaceTest, SecondProgramIsToldTheFileIsOpenAndMayReadIt)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    Project* first = workspace->openProjectFile(path);
    ASSERT_NE(first, nullptr);

    // The second program names who holds the file, as the lock beside it says.
    LockHolder holder;
    // readHolder reads the lock file beside the project, and describe turns it into the text the
    // second program shows.
    ASSERT_TRUE(DocumentLock::readHolder(path, &holder));
    const QString who = holder.describe(path);
    ScriptedPrompter other;
    // The second workspace shares the folders but has its own prompter, so its questions are
    // checked apart from the fixture's.
    Workspace desktop(exeFolder(), workFolder(), other);
    // Answering No to the read-only question refuses the open.
    other.answerNext(Prompter::Answer::No);
    EXPECT_EQ(desktop.openProjectFile(path), nullptr);
    const Shown question{Icon::Question, QStringLiteral("打开文件"),
                         who + QStringLiteral("，是否以只读方式打开？")};
    EXPECT_EQ(other.shown, QList<Shown>{question});
    // Answering Yes opens the file protected, captioned with the protection suffix, and its rows
    // are readable.
    other.answerNext(Prompter::Answer::Yes);
    Project* reader = desktop.openProjectFile(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->container().isProtected);
    EXPECT_EQ(reader->container().caption, QStringLiteral("a.Vlt（保护）"));
    EXPECT_EQ(detailNames(*reader), QStringList{QStringLiteral("风管")});
    // Even unprotected, it cannot write over the file the first one holds.
    reader->container().isProtected = false;
    other.shown.clear();
    // Clearing the protection does not help: saving is refused with one error naming the path.
    EXPECT_FALSE(desktop.saveProject(*reader));
    EXPECT_EQ(other.shown, (QList<Shown>{{Icon::Error, QString(),
                                          path + QStringLiteral(" 已被其他程序打开，无法保存!")}}));

    ScriptedPrompter cliPrompter;
    Workspace cli(exeFolder(), workFolder(), cliPrompter);
    // At the command-line front there is no question. The open fails with one error built from the
    // same holder text.
    cli.setFront(Workspace::Front::CommandLine);
    EXPECT_EQ(cli.openProjectFile(path), nullptr);
    EXPECT_EQ(cliPrompter.shown,
              (QList<Shown>{{Icon::Error, QStringLiteral("打开文件"), who + QStringLiteral("!")}}));

    // Once the first program lets go, the file is free again.
    workspace->discardProject(*first);
    // Once the first workspace discards its project, the lock is gone and the command-line
    // workspace opens the file unprotected.
    Project* now = cli.openProjectFile(path);
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->container().isProtected);
}

TEST_F(WorkspaceTest, RecoveryLeavesTheCopyOfALiveProgramAlone)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    Project* live = workspace->openProjectFile(path);
    ASSERT_NE(live, nullptr);

    ScriptedPrompter other;
    Workspace starting(exeFolder(), workFolder(), other);
    // A starting workspace leaves alone a copy whose program is still running: nothing is
    // recovered or asked, and the copy stays.
    EXPECT_TRUE(starting.recoverWorkingCopies().isEmpty());
    EXPECT_EQ(workingCopies(), QStringList{QStringLiteral("!~a.tvp")});
    live->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("弯头")});
    // The live program can still save afterwards.
    EXPECT_TRUE(workspace->saveProject(*live));
}

TEST_F(WorkspaceTest, AllWorkingCopyNamesTakenFailsAndDeletesNone)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    // !~a.tvp plus 0~a.tvp through 99~a.tvp make 101 names, all of them occupied by other content.
    QStringList taken{QStringLiteral("!~a.tvp")};
    for (int n = 0; n < 100; ++n)
        taken.append(QString::number(n) + QStringLiteral("~a.tvp"));
    for (const QString& name : taken)
        writeBytes(QDir(workFolder()).filePath(name), QByteArrayLiteral("someone's copy"));
    prompter.shown.clear();
    // With every name taken, the open fails with one message that has no icon or title, and each
    // existing file keeps its contents.
    EXPECT_EQ(workspace->openProjectFile(path), nullptr);
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::None, QString(), QStringLiteral("创建文件错误！")}}));
    for (const QString& name : taken)
        EXPECT_EQ(readBytes(QDir(workFolder()).filePath(name)), QByteArrayLiteral("someone's copy"))
            << name.toStdString();
}

TEST_F(WorkspaceTest, TooLongNamesAreRefusedAndTouchNothingElse)
{
    const QString here = folder.file(QStringLiteral("cwd"));
    QDir().mkpath(here);
    const QString previous = QDir::currentPath();
    // The current directory moves into an empty folder to show that nothing is created relative to
    // it.
    QDir::setCurrent(here);
    // 246 letters plus .Vlt make a 250-character file name.
    const QString longName = folder.file(QString(246, QLatin1Char('a')) + QStringLiteral(".Vlt"));
    writeBytes(longName, readBytes(workspace->templatePath()));
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden);

    EXPECT_EQ(workspace->openProjectFile(longName), nullptr);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("打开文件"));
    EXPECT_TRUE(prompter.shown[0].text.endsWith(QStringLiteral(" 文件名太长，无法打开!")));
    // The message stays under 160 characters although the path is longer, so the path is not shown
    // whole.
    EXPECT_LT(prompter.shown[0].text.size(), 160);

    Project* project = workspace->newProject();
    ASSERT_NE(project, nullptr);
    const QString target = folder.file(QString(250, QLatin1Char('b')));
    prompter.chooseNext(target);
    // Save-as to a 250-character name is refused the same way.
    EXPECT_FALSE(workspace->saveProjectAs(*project));
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral(" 文件名太长，无法保存!")));
    QDir::setCurrent(previous);
    // Neither the current directory nor the temporary folder gained an entry.
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

// Opens a copy of a stored project file with the engine header, hands it
// to `change` and signs it again.
void alterStoredFile(const QString& path, const std::function<void(sqlite3*)>& change)
{
    // SQLite cannot read the signature, so the engine header is put back for the change and the
    // signature is written again after it.
    ASSERT_TRUE(ProjectFile::restoreEngineHeader(path));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    change(db);
    sqlite3_close(db);
    ASSERT_TRUE(ProjectFile::writeSignature(path));
}

TEST_F(WorkspaceTest, FilesCutShortAreRefusedAsDamaged)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    QStringList rows;
    for (int i = 0; i < 300; ++i)
        rows.append(QStringLiteral("row %1").arg(i));
    makeProjectFile(path, rows);
    const QByteArray whole = readBytes(path);
    // A saved file is a whole number of 4096-byte pages.
    ASSERT_EQ(whole.size() % 4096, 0);
    // Cutting 100 bytes breaks the last page, and cutting 4096 bytes removes a whole page. Both
    // are reported damaged and leave no working copy.
    for (qsizetype cut : {qsizetype(100), qsizetype(4096)}) {
        writeBytes(path, whole.left(whole.size() - cut));
        prompter.shown.clear();
        EXPECT_EQ(workspace->openProjectFile(path), nullptr) << cut;
        EXPECT_EQ(prompter.shown,
                  (QList<Shown>{{Icon::Error, QString(), QStringLiteral("工程量表文件已损坏!")}}))
            << cut;
        EXPECT_TRUE(workingCopies().isEmpty());
    }
}

// A file is data: anything in it that would run code, and any table our
// reads do not expect, keeps it from opening; the file stays as it was.
TEST_F(WorkspaceTest, FilesWithCodeOrUnexpectedStructureAreRefused)
{
    // Each case changes a valid file in one way: schema objects that run code, or tables and
    // columns other than the expected ones.
    const QList<std::pair<const char*, const char*>> cases = {
        {"trigger", "CREATE TRIGGER t AFTER UPDATE ON tpgcl BEGIN DELETE FROM tphd; END"},
        {"view", "CREATE VIEW v AS SELECT * FROM tpgcl"},
        {"extra table", "CREATE TABLE other (x)"},
        {"no result columns", "ALTER TABLE tpgcl DROP COLUMN Jssl1"},
        {"extra column", "ALTER TABLE tphd ADD COLUMN x TEXT"},
        {"missing table", "DROP TABLE userset"},
        {"retyped column",
         "ALTER TABLE tplb DROP COLUMN Mc; ALTER TABLE tplb ADD COLUMN Mc DOUBLE"},
    };
    for (const auto& [name, sql] : cases) {
        const QString path = folder.file(QString::fromUtf8(name) + QStringLiteral(".Vlt"));
        makeProjectFile(path, {QStringLiteral("风管")});
        alterStoredFile(path, [sql = sql](sqlite3* db) {
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        });
        const QByteArray before = readBytes(path);
        prompter.shown.clear();
        // Every case is refused with the same open error naming the path. The file bytes stay
        // unchanged and no working copy remains.
        EXPECT_EQ(workspace->openProjectFile(path), nullptr) << name;
        EXPECT_EQ(prompter.shown, (QList<Shown>{{Icon::Error, QStringLiteral("打开文件"),
                                                 QStringLiteral("工程量文件 ") + path +
                                                     QStringLiteral(" 无法打开!")}}))
            << name;
        EXPECT_EQ(readBytes(path), before) << name;
        EXPECT_TRUE(workingCopies().isEmpty()) << name;
    }
}

TEST_F(WorkspaceTest, FilesInTheWorkingFolderAreNotOpened)
{
    const QString outside = folder.file(QStringLiteral("x.Vlt"));
    // A valid project copied into the working folder.
    const QString inside = QDir(workFolder()).filePath(QStringLiteral("x.Vlt"));
    makeProjectFile(outside);
    ASSERT_TRUE(QFile::copy(outside, inside));
    const QByteArray before = readBytes(inside);
    prompter.shown.clear();
    // Opening it is refused with one message, and the file is untouched.
    EXPECT_EQ(workspace->openProjectFile(inside), nullptr);
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(readBytes(inside), before);
    // Nor is it a place to save to.
    Project* project = workspace->openProjectFile(outside);
    ASSERT_NE(project, nullptr);
    prompter.chooseNext(inside);
    // Save-as into the working folder is refused, and the copy there stays untouched.
    EXPECT_FALSE(workspace->saveProjectAs(*project));
    EXPECT_EQ(readBytes(inside), before);
}

TEST_F(WorkspaceTest, SaveAsksBeforeOverwritingAFileChangedByAnotherProgram)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("old")});
    Project* project = workspace->openProjectFile(path);
    ASSERT_NE(project, nullptr);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("mine")});
    // Another program writes the file anew (a new inode and size).
    const QByteArray theirs = readBytes(path) + QByteArray(4096, '\0');
    QFile::remove(path);
    writeBytes(path, theirs);

    const QList<Shown> asked = {{Icon::Question, QStringLiteral("保存文件"),
                                 path + QStringLiteral(" 已被其他程序修改，是否覆盖？")}};
    prompter.shown.clear();
    // No declines the overwrite: the save fails and the other program's bytes remain.
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_FALSE(workspace->saveProject(*project));
    EXPECT_EQ(prompter.shown, asked);
    // Overwriting loses the other program's work: Enter answers No.
    EXPECT_EQ(prompter.defaults.last(), Prompter::Answer::No);
    EXPECT_EQ(readBytes(path), theirs);
    prompter.shown.clear();
    // Yes overwrites the file after the same question.
    prompter.answerNext(Prompter::Answer::Yes);
    EXPECT_TRUE(workspace->saveProject(*project));
    EXPECT_EQ(prompter.shown, asked);
    // Its own save is no change by another program.
    prompter.shown.clear();
    // A further save does not ask, so a successful save takes the written file as the workspace's
    // own again.
    EXPECT_TRUE(workspace->saveProject(*project));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(WorkspaceTest, TemporariesOfAKilledSaveAreRemovedByTheNextSave)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path);
    // makeTemporarySibling gives an absolute path in the file's own folder. A file there and its
    // -journal recreate what a killed save leaves.
    const QString left = ProjectFile::makeTemporarySibling(path);
    ASSERT_TRUE(QFileInfo(left).isAbsolute());
    ASSERT_EQ(QFileInfo(left).absolutePath(), folder.path());
    writeBytes(left + QStringLiteral("-journal"), QByteArrayLiteral("j"));
    Project* project = workspace->openProjectFile(path);
    ASSERT_TRUE(workspace->saveProject(*project));
    // The next save removes both.
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral("-journal")));
    // Beside the file only its lock, held while the project is open.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".~a.Vlt.lock"), QStringLiteral("a.Vlt")}));
}

TEST_F(WorkspaceTest, SavingThroughALinkWritesItsTargetAndKeepsModeAndLink)
{
    QDir().mkpath(folder.file(QStringLiteral("real")));
    const QString real = folder.file(QStringLiteral("real/a.Vlt"));
    const QString link = folder.file(QStringLiteral("link.Vlt"));
    makeProjectFile(real, {QStringLiteral("old")});
    // The target has mode 0640, which the save must keep.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    Project* project = workspace->openProjectFile(link);
    ASSERT_NE(project, nullptr);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("new")});
    ASSERT_TRUE(workspace->saveProject(*project));
    // The link is still a link, and the target keeps 0640 and holds the new row, so the save wrote
    // through the link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    workspace->discardProject(*project);
    Project* again = workspace->openProjectFile(real);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(detailNames(*again), (QStringList{QStringLiteral("old"), QStringLiteral("new")}));
}

// The program's own lock on a file it has open is no other program: the file
// named again, however spelled, is the project already open.
TEST_F(WorkspaceTest, AFileOpenedAgainByAnySpellingIsTheOpenProject)
{
    QDir().mkpath(folder.file(QStringLiteral("dir/sub")));
    const QString path = folder.file(QStringLiteral("dir/a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    // A link to the file and a link to its folder add two more spellings.
    ASSERT_TRUE(QFile::link(path, folder.file(QStringLiteral("link.Vlt"))));
    ASSERT_TRUE(
        QFile::link(folder.file(QStringLiteral("dir")), folder.file(QStringLiteral("linked"))));
    const QString previous = QDir::currentPath();
    // From dir/sub, the relative spelling ../a.Vlt reaches the file.
    QDir::setCurrent(folder.file(QStringLiteral("dir/sub")));
    const QList<std::pair<const char*, QString>> spellings = {
        {"plain", path},
        {"dot", folder.file(QStringLiteral("dir/./a.Vlt"))},
        {"dot-dot", folder.file(QStringLiteral("dir/sub/../a.Vlt"))},
        {"doubled slash", folder.path() + QStringLiteral("//dir//a.Vlt")},
        {"link", folder.file(QStringLiteral("link.Vlt"))},
        {"linked folder", folder.file(QStringLiteral("linked/a.Vlt"))},
        {"relative", QStringLiteral("../a.Vlt")},
    };
    prompter.shown.clear();
    for (const auto& [firstName, first] : spellings) {
        Project* project = workspace->openProjectFile(first);
        ASSERT_NE(project, nullptr) << firstName;
        // sourcePath keeps the spelling the project was opened by, made absolute.
        EXPECT_EQ(project->container().sourcePath, QFileInfo(first).absoluteFilePath())
            << firstName;
        for (const auto& [againName, again] : spellings) {
            // With the project open, each spelling returns the same Project.
            EXPECT_EQ(workspace->openProjectFile(again), project) << firstName << " " << againName;
        }
        EXPECT_EQ(workspace->projects().size(), 1u) << firstName;
        // One project and one working copy, whatever the spelling.
        EXPECT_EQ(workingCopies().size(), 1) << firstName;
        // One entry per file, under the spelling it was opened by last.
        EXPECT_EQ(workspace->recentFiles(), QStringList{QFileInfo(first).absoluteFilePath()})
            << firstName;
        workspace->discardProject(*project);
    }
    QDir::setCurrent(previous);
    // No message was shown across all spellings.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Saving over a file that another of the program's projects has open would
// pull it from under that window; the user is told which program holds it.
TEST_F(WorkspaceTest, SaveAsOntoAFileOpenInAnotherWindowIsRefusedAndWritesNothing)
{
    const QString mine = folder.file(QStringLiteral("mine.Vlt"));
    const QString theirs = folder.file(QStringLiteral("theirs.Vlt"));
    makeProjectFile(mine, {QStringLiteral("mine")});
    makeProjectFile(theirs, {QStringLiteral("theirs")});
    // A link to theirs gives a third spelling.
    ASSERT_TRUE(QFile::link(theirs, folder.file(QStringLiteral("link.Vlt"))));
    Project* project = workspace->openProjectFile(mine);
    Project* other = workspace->openProjectFile(theirs);
    Project* untitled = workspace->newProject();
    ASSERT_TRUE(project && other && untitled);
    project->detail().appendRecord({QVariant(), QVariant(), QVariant(), QStringLiteral("new")});
    // Marking untitled modified makes its close ask the save question first.
    untitled->markModified();
    const QByteArray before = readBytes(theirs);
    const QStringList recent = workspace->recentFiles();

    const QList<std::pair<const char*, QString>> spellings = {
        {"plain", theirs},
        {"dot", folder.file(QStringLiteral("./theirs.Vlt"))},
        {"link", folder.file(QStringLiteral("link.Vlt"))},
    };
    // The close question names the untitled caption and, in the untitled-close route, comes before
    // the refusal.
    const Shown closeQuestion{Icon::Question, QStringLiteral("关闭文件"),
                              QStringLiteral("是否保存对 ") + untitled->container().caption +
                                  QStringLiteral(" 的修改？")};
    struct Save
    {
        const char* name;
        std::function<bool()> run;
        QList<Shown> before; // what comes ahead of the refusal
    };
    // Three routes reach a save dialog: save-as of an opened file, save of an untitled one, and
    // the save started by answering Yes when closing it.
    const QList<Save> saves = {
        {"save-as", [&] { return workspace->saveProjectAs(*project); }, {}},
        {"untitled save", [&] { return workspace->saveProject(*untitled); }, {}},
        {"untitled close",
         [&] {
             prompter.answerNext(Prompter::Answer::Yes);
             return workspace->closeProject(*untitled);
         },
         {closeQuestion}},
    };
    for (const Save& save : saves) {
        for (const auto& [spellingName, spelling] : spellings) {
            prompter.shown.clear();
            // Each route's dialog is answered with the spelling.
            prompter.chooseNext(spelling);
            EXPECT_FALSE(save.run()) << save.name << " " << spellingName;
            // The refusal names the spelling made absolute.
            const Shown refused{Icon::Error, QString(),
                                QFileInfo(spelling).absoluteFilePath() +
                                    QStringLiteral(" 已在本程序的另一窗口中打开，无法保存!")};
            EXPECT_EQ(prompter.shown, save.before + QList<Shown>{refused})
                << save.name << " " << spellingName;
            // theirs is unchanged after every refused save.
            EXPECT_EQ(readBytes(theirs), before) << save.name << " " << spellingName;
        }
    }
    // Afterwards all three projects are open, project still points to mine.Vlt, untitled is still
    // modified, the recent list is unchanged, and no .tmp file is left beside the files.
    EXPECT_EQ(workspace->projects().size(), 3u);
    EXPECT_EQ(project->container().sourcePath, mine);
    EXPECT_EQ(project->container().caption, QStringLiteral("mine.Vlt"));
    EXPECT_TRUE(untitled->isModified());
    EXPECT_EQ(workspace->recentFiles(), recent);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden),
              QStringList());

    // The other window still owns its file and saves it.
    other->markModified();
    prompter.shown.clear();
    // The other window saves its own file without a problem.
    EXPECT_TRUE(workspace->saveProject(*other));
    // 另存为 onto the project's own file, by any spelling, saves it as before.
    prompter.chooseNext(folder.file(QStringLiteral("./mine.Vlt")));
    EXPECT_TRUE(workspace->saveProjectAs(*project));
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_FALSE(project->isModified());
    workspace->discardProject(*project);
    Project* again = workspace->openProjectFile(mine);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(detailNames(*again), (QStringList{QStringLiteral("mine"), QStringLiteral("new")}));
}

TEST_F(WorkspaceTest, AnAppendedRowWithNothingTypedIsNotSaved)
{
    const QString path = folder.file(QStringLiteral("a.Vlt"));
    makeProjectFile(path, {QStringLiteral("风管")});
    Project* project = workspace->openProjectFile(path);
    // An appended row left empty is dropped: the save returns the table to Browse, and the
    // reopened file holds only the saved row.
    project->detail().append();
    ASSERT_TRUE(workspace->saveProject(*project));
    EXPECT_EQ(project->detail().state(), Table::State::Browse);
    workspace->discardProject(*project);
    Project* again = workspace->openProjectFile(path);
    EXPECT_EQ(detailNames(*again), QStringList{QStringLiteral("风管")});
}

TEST(ProjectFile, HeaderSwapTouchesOnlyTheFirstSixteenBytes)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("f"));
    // The signature followed by four bytes, to show that only the head of the file changes.
    writeBytes(path, ProjectFile::signature() + QByteArrayLiteral("rest"));
    ASSERT_TRUE(ProjectFile::restoreEngineHeader(path));
    // restoreEngineHeader replaces the signature with the engine header and keeps the rest.
    EXPECT_EQ(readBytes(path), ProjectFile::engineHeader() + QByteArrayLiteral("rest"));
    EXPECT_FALSE(ProjectFile::restoreEngineHeader(path)); // no signature any more
    // writeSignature puts the signature back over the header.
    ASSERT_TRUE(ProjectFile::writeSignature(path));
    EXPECT_EQ(readBytes(path), ProjectFile::signature() + QByteArrayLiteral("rest"));
}

// The working folder holds every user's unsaved work: one in another user's folder open to
// everybody is not used, and a relative XDG_STATE_HOME (one folder per working directory) is
// ignored.
TEST_F(WorkspaceTest, TheWorkingFolderIsCheckedBeforeUse)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, and the default falls back under the home folder's
    // .local/state. The old value is put back afterwards.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(Workspace::defaultWorkFolder(),
              QDir::homePath() + QStringLiteral("/.local/state/veltrano/tvtmp"));
    qputenv("XDG_STATE_HOME", saved);

    const QString shared = folder.file(QStringLiteral("shared/tvtmp"));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/cli")));
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    Workspace own(exeFolder(), shared, prompter);
    // prepareWorkFolder accepts a folder owned by the user and removes group and other write.
    EXPECT_TRUE(own.prepareWorkFolder()); // ours: closed to others again
    EXPECT_EQ(QFileInfo(shared).permissions() & (QFile::WriteOther | QFile::WriteGroup), 0);
    // Giving the folder to another user needs chown, which only root may do, so other users skip
    // the rest.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    // Once the folder belongs to another user id and is writable by everyone, prepareWorkFolder
    // refuses it.
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    Workspace foreign(exeFolder(), shared, prompter);
    EXPECT_FALSE(foreign.prepareWorkFolder());
}

} // namespace

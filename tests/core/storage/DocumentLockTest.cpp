// The lock beside a project file as other users and machines meet it. Every
// workspace here has its own working folder (another user's), and a host name
// given through VELTRANO_LOCK_HOST stands for another machine.
#include "core/storage/DocumentLock.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "core/storage/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Shown = ScriptedPrompter::Shown;
using Icon = Prompter::Icon;
using Answer = Prompter::Answer;

// This process passes for another machine while the object lives.
class OtherHost
{
public:
    // Sets the host override so lock code in this process reads `name` as its machine; the
    // destructor unsets it instead of restoring an earlier value, so after either of two nested
    // objects dies no override is left.
    explicit OtherHost(const QString& name) { qputenv("VELTRANO_LOCK_HOST", name.toUtf8()); }
    ~OtherHost() { qunsetenv("VELTRANO_LOCK_HOST"); }
};

// Each test starts from one saved project file, share/a.Vlt, written by alice from a blank
// template kept in the program folder.
class SharedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(exeFolder());
        Templates::writeBlankTemplate(QDir(exeFolder()).filePath(QStringLiteral("new.tvb")));
        QDir().mkpath(folder.file(QStringLiteral("share")));
        auto alice = user(QStringLiteral("alice"), prompter);
        Project* project = alice->newProject();
        ASSERT_NE(project, nullptr);
        // saveProjectAs takes its target from the prompter's next scripted choice, so the path is
        // queued first.
        prompter.chooseNext(file);
        ASSERT_TRUE(alice->saveProjectAs(*project));
    }

    QString exeFolder() const { return folder.file(QStringLiteral("bin")); }
    QString stateOf(const QString& user) const
    {
        return folder.file(QStringLiteral("state-") + user);
    }

    // Each user gets a working folder inside their own state folder, so users in one test share no
    // working copies; `front` decides, as the tests show, whether conflicts are asked as questions
    // (desktop) or only reported as an error (command line).
    std::unique_ptr<Workspace> user(const QString& name, ScriptedPrompter& answers,
                                    Workspace::Front front = Workspace::Front::Desktop)
    {
        auto workspace = std::make_unique<Workspace>(
            exeFolder(), stateOf(name) + QStringLiteral("/veltrano/tvtmp"), answers);
        workspace->setFront(front);
        EXPECT_TRUE(workspace->prepareWorkFolder());
        return workspace;
    }

    QString lockFile() const { return DocumentLock::lockPathFor(file); }

    // What the lock beside the file says about its holder.
    QString holderText() const
    {
        LockHolder holder;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(DocumentLock::readHolder(file, &holder));
        return holder.describe(file);
    }

    // A lock file such as a program on `host` with process `pid` leaves.
    void leaveLock(const QString& host, qint64 pid)
    {
        // Writes the key=value lines straight into the lock path, bypassing DocumentLock, so the
        // test picks host and pid; user and opening time stay fixed, which lets the later check
        // predict the holder text.
        QFile lock(lockFile());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QStringLiteral("user=bob\nhost=%1\npid=%2\nversion=0.1\n"
                                  "opened=2026-03-04T05:06:07.000Z\n")
                       .arg(host)
                       .arg(pid)
                       .toUtf8());
    }

    QStringList filesBeside() const
    {
        // Hidden entries are listed because the lock file's name starts with a dot; sorting by
        // name keeps comparisons stable.
        return QDir(folder.file(QStringLiteral("share")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    TestFolder folder;
    ScriptedPrompter prompter;
    // Declared after `folder`, so the folder is constructed before this initializer runs.
    QString file = folder.file(QStringLiteral("share/a.Vlt"));
};

// Returns the pid of a `true` process that has already finished, or 999999 when no pid is
// reported, for a lock whose holder is not running.
qint64 deadProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ended.waitForFinished();
    return ended.processId() > 0 ? ended.processId() : 999999;
}

// The document itself carries a record lock while a program has it open.
bool recordLocked(const QString& path)
{
    // Queries with F_OFD_GETLK for a whole-file read lock (zeroed start and length cover the whole
    // file); only a write lock on another open file description conflicts, and the fresh
    // descriptor makes the workspace's own lock in this same process count as such.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct flock range = {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

TEST_F(SharedFolder, AnotherUserIsToldWhoHoldsTheFileAndMayOnlyReadIt)
{
    auto alice = user(QStringLiteral("alice"), prompter);
    Project* held = alice->openProjectFile(file);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(recordLocked(file));
    LockHolder holder;
    ASSERT_TRUE(DocumentLock::readHolder(file, &holder));
    EXPECT_EQ(holder.user, DocumentLock::thisUser());
    EXPECT_EQ(holder.host, DocumentLock::thisHost());
    EXPECT_EQ(holder.pid, qint64(::getpid()));
    EXPECT_EQ(holder.version, QStringLiteral("0.1"));
    // The opening time must lie within a minute of now in UTC.
    EXPECT_LE(holder.opened.secsTo(QDateTime::currentDateTimeUtc()), 60);
    const QString who = holderText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.*/a\\.Vlt 已被 .+（.+）于 "
                                                  "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d 打开$"))
                    .match(who)
                    .hasMatch())
        << who.toStdString();

    ScriptedPrompter bobSees;
    // On the command line bob gets no choice: the open fails with one error whose text is the
    // holder description plus "!".
    auto bob = user(QStringLiteral("bob"), bobSees, Workspace::Front::CommandLine);
    EXPECT_EQ(bob->openProjectFile(file), nullptr);
    EXPECT_EQ(bobSees.shown,
              (QList<Shown>{{Icon::Error, QStringLiteral("打开文件"), who + QStringLiteral("!")}}));

    ScriptedPrompter carolSees;
    auto carol = user(QStringLiteral("carol"), carolSees);
    const Shown question{Icon::Question, QStringLiteral("打开文件"),
                         who + QStringLiteral("，是否以只读方式打开？")};
    // Carol's No refuses reading and returns null; her Yes then opens the file protected, with the
    // suffixed caption, and the same question is shown both times.
    carolSees.answerNext(Answer::No);
    EXPECT_EQ(carol->openProjectFile(file), nullptr);
    carolSees.answerNext(Answer::Yes);
    Project* reader = carol->openProjectFile(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->container().caption, QStringLiteral("a.Vlt（保护）"));
    EXPECT_EQ(carolSees.shown, (QList<Shown>{question, question}));
    // Even unprotected, the reader cannot write over the file alice holds.
    reader->container().isProtected = false;
    carolSees.shown.clear();
    EXPECT_FALSE(carol->saveProject(*reader));
    EXPECT_EQ(carolSees.shown,
              (QList<Shown>{{Icon::Error, QString(), who + QStringLiteral("，无法保存!")}}));
    EXPECT_EQ(holderText(), who); // still alice's lock

    // Discarding alice's project removes the lock file, after which bob opens with no message at
    // all.
    alice->discardProject(*held);
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
    bobSees.shown.clear();
    ASSERT_NE(bob->openProjectFile(file), nullptr);
    EXPECT_TRUE(bobSees.shown.isEmpty());
}

// Left-over locks: one of this host whose program is gone is taken over with
// a notice; one of another host only when the user says so.
TEST_F(SharedFolder, LeftOverLocksAreTakenOverOnlyWhenTheirHolderIsKnownGone)
{
    const qint64 dead = deadProcessId();
    const QString otherHost = QStringLiteral("其他主机");
    const QString ours = DocumentLock::thisHost();
    // Each case leaves a lock by bob with the given host and pid, queues `answers` in order and
    // opens as dave; the flags give the outcome: opened, writable, take-over warning shown,
    // read-only question shown, and a notice that a stale lock was taken over.
    struct Case
    {
        const char* what;
        QString host;
        qint64 pid;
        Workspace::Front front;
        QList<Answer> answers;
        bool opens, writable, asksTakeOver, offersReading, noticed;
    };
    const auto desktop = Workspace::Front::Desktop;
    const auto commandLine = Workspace::Front::CommandLine;
    // A lock from this host is taken over with a notice whether its pid is gone or belongs to a
    // running process (here this one). A lock from another host is asked about on the desktop: Yes
    // opens writable, No then Yes opens read-only, No twice refuses. On the command line it is
    // refused with an error and no question.
    const Case cases[] = {
        {"dead process here", ours, dead, commandLine, {}, true, true, false, false, true},
        {"reused process id here",
         ours,
         qint64(::getpid()),
         desktop,
         {},
         true,
         true,
         false,
         false,
         true},
        {"other host, taken over",
         otherHost,
         1,
         desktop,
         {Answer::Yes},
         true,
         true,
         true,
         false,
         false},
        {"other host, read only",
         otherHost,
         1,
         desktop,
         {Answer::No, Answer::Yes},
         true,
         false,
         true,
         true,
         false},
        {"other host, refused",
         otherHost,
         1,
         desktop,
         {Answer::No, Answer::No},
         false,
         false,
         true,
         true,
         false},
        {"other host, command line",
         otherHost,
         1,
         commandLine,
         {},
         false,
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leaveLock(c.host, c.pid);
        const QString who = holderText();
        // Holder text ends with the user, the host and the fixed opening time in local time to the
        // minute.
        EXPECT_TRUE(
            who.endsWith(QStringLiteral(" 已被 bob（") + c.host + QStringLiteral("）于 ") +
                         QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                         QStringLiteral(" 打开")))
            << who.toStdString();
        ScriptedPrompter sees;
        for (Answer answer : c.answers)
            sees.answerNext(answer);
        auto dave = user(QStringLiteral("dave"), sees, c.front);
        QStringList notices;
        QObject::connect(dave.get(), &Workspace::notice,
                         [&notices](const QString& text) { notices.append(text); });
        Project* project = dave->openProjectFile(file);
        EXPECT_EQ(project != nullptr, c.opens);
        EXPECT_EQ(project && !project->container().isProtected, c.writable);

        QList<Shown> expected;
        if (c.asksTakeOver)
            expected.append({Icon::Warning, QStringLiteral("打开文件"),
                             who + QStringLiteral("。该锁定来自另一台计算机，如确认对方已关闭该"
                                                  "文件，是否解除锁定并打开？")});
        if (c.offersReading)
            expected.append({Icon::Question, QStringLiteral("打开文件"),
                             who + QStringLiteral("，是否以只读方式打开？")});
        // An error appears only when the open fails without a take-over question, which is the
        // command-line case.
        if (!c.opens && !c.asksTakeOver)
            expected.append({Icon::Error, QStringLiteral("打开文件"), who + QStringLiteral("!")});
        EXPECT_EQ(sees.shown, expected);
        EXPECT_EQ(notices, c.noticed ? QStringList{QStringLiteral("已接管失效的锁定：") + who +
                                                   QStringLiteral("，该程序已退出")}
                                     : QStringList());
        // The lock is ours exactly when the file opened for writing.
        LockHolder holder;
        ASSERT_TRUE(DocumentLock::readHolder(file, &holder));
        // pid equal to this process and user other than bob show the lock was rewritten by dave's
        // workspace.
        EXPECT_EQ(holder.pid == ::getpid() && holder.user != QStringLiteral("bob"), c.writable);
        if (project)
            dave->discardProject(*project);
        // Removing what remains lets the next case start from its own left-over lock only.
        QFile::remove(lockFile());
    }
}

// A holder on another machine whose lock is seen held (as on a file system
// that carries locks between machines) keeps the file even when the user
// says to take it over.
TEST_F(SharedFolder, ALiveHolderOnAnotherHostKeepsTheFile)
{
    auto alice = user(QStringLiteral("alice"), prompter);
    Project* held = nullptr;
    {
        // Alice opens while passing for h1; the override ends with the block, but the lock file
        // still names h1.
        OtherHost first(QStringLiteral("h1"));
        held = alice->openProjectFile(file);
    }
    ASSERT_NE(held, nullptr);
    const QString who = holderText();
    EXPECT_TRUE(who.contains(QStringLiteral("（h1）"))) << who.toStdString();

    ScriptedPrompter sees;
    // Erin answers Yes to taking over and No to reading; the record lock is still held, so the
    // take-over fails, she reaches the read-only question and refuses it.
    sees.answerNext(Answer::Yes);
    sees.answerNext(Answer::No);
    auto erin = user(QStringLiteral("erin"), sees);
    OtherHost second(QStringLiteral("h2"));
    EXPECT_EQ(erin->openProjectFile(file), nullptr);
    ASSERT_EQ(sees.shown.size(), 2);
    EXPECT_EQ(sees.shown[1].text, who + QStringLiteral("，是否以只读方式打开？"));
    EXPECT_EQ(holderText(), who);
    alice->discardProject(*held);
}

// A home folder shared by two machines: what a program killed on one of them
// left is that machine's to recover, and its lock beside the file stays
// until that machine takes it over.
TEST_F(SharedFolder, RecoveryTakesOnlyThisHostsCopiesAndLeavesOtherHostsLocks)
{
    // A helper run with alice's state folder and host h1 is killed once it prints something,
    // leaving its working copy and a lock that names h1.
    QProcess killed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateOf(QStringLiteral("alice")));
    env.insert(QStringLiteral("VELTRANO_LOCK_HOST"), QStringLiteral("h1"));
    killed.setProcessEnvironment(env);
    killed.start(QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang")),
                 {file, QStringLiteral("风管")});
    ASSERT_TRUE(killed.waitForReadyRead(20000));
    killed.kill();
    killed.waitForFinished();
    const QString who = holderText();
    EXPECT_TRUE(who.contains(QStringLiteral("（h1）"))) << who.toStdString();

    ScriptedPrompter sees;
    auto here = user(QStringLiteral("alice"), sees);
    // From this host nothing is offered for recovery, and h1's lock stays as it was.
    EXPECT_TRUE(here->recoverWorkingCopies().isEmpty());
    EXPECT_EQ(holderText(), who);

    OtherHost h1(QStringLiteral("h1"));
    auto there = user(QStringLiteral("alice"), sees);
    QStringList notices;
    QObject::connect(there.get(), &Workspace::notice,
                     [&notices](const QString& text) { notices.append(text); });
    // As h1 the copy is listed; tickNext selects its first entry.
    sees.tickNext(QList<int>{0});
    const QList<Project*> recovered = there->recoverWorkingCopies();
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0]->detail().recordCount(), 1);
    EXPECT_EQ(holderText(), who); // recovery takes no lock over
    // Opening now takes over the lock, since it names this host (h1) and its process is gone; that
    // yields the one notice below.
    Project* reopened = there->openProjectFile(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->container().isProtected);
    EXPECT_EQ(notices, QStringList{QStringLiteral("已接管失效的锁定：") + who +
                                   QStringLiteral("，该程序已退出")});
    ASSERT_EQ(sees.shown.size(), 1); // the list of copies to recover, nothing else
    EXPECT_EQ(sees.shown[0].title, Workspace::recoveryTitle());
}

TEST_F(SharedFolder, TheLockGoesWithCloseSaveAsAndLeftOverLockWrites)
{
    // A program killed while writing its lock leaves only its private file.
    const QString killedWrite = lockFile() + QStringLiteral(".0a1b2c");
    QFile(killedWrite).open(QIODevice::WriteOnly);
    auto alice = user(QStringLiteral("alice"), prompter);
    Project* project = alice->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(filesBeside(),
              (QStringList{QStringLiteral(".~a.Vlt.lock"), QStringLiteral("a.Vlt")}));
    ASSERT_TRUE(alice->saveProject(*project));
    EXPECT_TRUE(recordLocked(file)) << "the saved file is a new one, locked again";

    QDir().mkpath(folder.file(QStringLiteral("other")));
    const QString moved = folder.file(QStringLiteral("other/b.Vlt"));
    prompter.chooseNext(moved);
    // Save-as moves the lock: none is left beside a.Vlt, and b.Vlt gets its own lock file and
    // record lock.
    ASSERT_TRUE(alice->saveProjectAs(*project));
    EXPECT_EQ(filesBeside(), QStringList{QStringLiteral("a.Vlt")});
    EXPECT_TRUE(QFileInfo::exists(DocumentLock::lockPathFor(moved)));
    EXPECT_TRUE(recordLocked(moved));
    // Discarding removes the lock file and releases the record lock on the moved file.
    alice->discardProject(*project);
    EXPECT_EQ(QDir(folder.file(QStringLiteral("other"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("b.Vlt")});
    EXPECT_FALSE(recordLocked(moved));
}

} // namespace

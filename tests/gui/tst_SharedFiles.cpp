// Files on a shared folder as the frame meets them: one held on another
// machine opens read-only after the user's answers, with the holder named;
// a lock that a dead program left here is taken over with a status line.
#include "GuiFixture.h"
#include "core/storage/DocumentLock.h"

#include <QFile>
#include <QProcess>

class TestSharedFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aFileHeldOnAnotherHostOpensReadOnlyNamingItsHolder();
    void aLockLeftByADeadProgramIsTakenOverWithAStatusLine();

private:
    void leaveLock(const QString& host, qint64 pid);
    QString holderText() const;

    GuiFixture<> m_gui;
    QString m_file;
};

// Each test starts the GUI fixture and then copies the workspace template to a.Vlt in the fixture
// folder, so every test opens its own fresh file. A failed QVERIFY here stops the test before it
// runs.
void TestSharedFiles::init()
{
    QVERIFY(m_gui.start());
    m_file = m_gui.folder->file(QStringLiteral("a.Vlt"));
    QVERIFY(QFile::copy(m_gui.workspace->templatePath(), m_file));
}

void TestSharedFiles::cleanup()
{
    // Fails the test if the fixture cannot finish cleanly after the test body.
    QVERIFY(m_gui.finish());
}

// Writes a lock file by hand at the path that DocumentLock derives from the tested file, as
// key=value lines. Only host and pid vary between tests, and they decide whether the holder looks
// foreign or local. The QFile closes and flushes when it goes out of scope, before anything reads
// the lock back.
void TestSharedFiles::leaveLock(const QString& host, qint64 pid)
{
    QFile lock(DocumentLock::lockPathFor(m_file));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QStringLiteral("user=张工\nhost=%1\npid=%2\nversion=0.1\n"
                              "opened=2026-03-04T05:06:07.000Z\n")
                   .arg(host)
                   .arg(pid)
                   .toUtf8());
}

// Returns an empty string when no holder can be read, so comparing this text before and after an
// open shows whether the lock file changed.
QString TestSharedFiles::holderText() const
{
    LockHolder holder;
    return DocumentLock::readHolder(m_file, &holder) ? holder.describe(m_file) : QString();
}

void TestSharedFiles::aFileHeldOnAnotherHostOpensReadOnlyNamingItsHolder()
{
    // The host is not this machine, so the lock is treated as held elsewhere.
    leaveLock(QStringLiteral("设计室"), 1);
    const QString who = holderText();
    QVERIFY(who.startsWith(m_file + QStringLiteral(" 已被 张工（设计室）于 ")));
    // Answers are used in the order the questions come: No to releasing the foreign lock, then Yes
    // to opening read-only. These match the two texts compared below.
    m_gui.prompter->answerNext(Prompter::Answer::No);
    m_gui.prompter->answerNext(Prompter::Answer::Yes);
    m_gui.window->receiveHandOver(m_file);
    QTRY_VERIFY(m_gui.window->activeProjectWindow());
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("a.Vlt（保护）"));
    QCOMPARE(m_gui.prompter->texts(),
             (QStringList{who + QStringLiteral("。该锁定来自另一台计算机，如确认对方已关闭该文件，"
                                               "是否解除锁定并打开？"),
                          who + QStringLiteral("，是否以只读方式打开？")}));
    // The release question offers No as its default.
    QCOMPARE(m_gui.prompter->defaults.first(), std::optional(Prompter::Answer::No));
    QCOMPARE(holderText(), who); // the other machine keeps its lock
}

void TestSharedFiles::aLockLeftByADeadProgramIsTakenOverWithAStatusLine()
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForFinished());
    leaveLock(DocumentLock::thisHost(), ended.processId());
    const QString who = holderText();
    m_gui.window->receiveHandOver(m_file);
    QTRY_VERIFY(m_gui.window->activeProjectWindow());
    QCOMPARE(m_gui.window->activeProjectWindow()->windowTitle(), QStringLiteral("a.Vlt"));
    QCOMPARE(m_gui.window->statusPanelText(0),
             QStringLiteral("已接管失效的锁定：") + who + QStringLiteral("，该程序已退出"));
    // A stale lock on this host is taken over without any question.
    QVERIFY(m_gui.prompter->shown.isEmpty());
    // After the takeover, the lock names this program rather than the old holder.
    QVERIFY(holderText() != who);
}

QTEST_MAIN(TestSharedFiles)
#include "tst_SharedFiles.moc"

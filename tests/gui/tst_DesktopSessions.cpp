// Desktop sessions of one user: each session runs its own program, and a
// later start within a session hands its file to that session's program.
#include "core/storage/DocumentLock.h"
#include "gui/main/SingleInstance.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

// Both tests tell desktop sessions apart by the XDG_RUNTIME_DIR and DISPLAY environment variables:
// the first compares server names computed in-process, the second launches real copies of the
// program and watches which process holds each document's lock.
class TestDesktopSessions : public QObject
{
    Q_OBJECT

private slots:
    void serverNameFollowsTheSession_data();
    void serverNameFollowsTheSession();
    void sessionsKeepTheirFilesAndStartsWithinOneHandOver();

private:
    std::unique_ptr<QProcess> startProgram(const QString& runtime, const QString& file);
    static qint64 holderOf(const QString& file);

    TestFolder m_folder;
};

void TestDesktopSessions::serverNameFollowsTheSession_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("sameSession"); // as runtime "/run/user/7" on display ":1"
    QTest::newRow("same session") << QByteArray("/run/user/7") << QByteArray(":1") << true;
    QTest::newRow("other login") << QByteArray("/run/user/7/s2") << QByteArray(":1") << false;
    QTest::newRow("remote desktop") << QByteArray("/run/user/7") << QByteArray(":10") << false;
    QTest::newRow("no runtime folder") << QByteArray() << QByteArray(":1") << false;
}

// Each row compares a baseline name (runtime "/run/user/7", display ":1") with the name for the
// row's values; for example, "remote desktop" changes only the display to ":10" and must give a
// different name.
void TestDesktopSessions::serverNameFollowsTheSession()
{
    QFETCH(QByteArray, runtime);
    QFETCH(QByteArray, display);
    QFETCH(bool, sameSession);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", "/run/user/7");
    qputenv("DISPLAY", ":1");
    const QString first = SingleInstance::defaultServerName();
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("DISPLAY", display);
    const QString second = SingleInstance::defaultServerName();
    // Both variables are restored before any check, because a failing QCOMPARE returns from the
    // function and would leave the row's values set for later tests.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("DISPLAY", savedDisplay);
    QCOMPARE(first == second, sameSession);
    QVERIFY(first.startsWith(QStringLiteral("Pylox.exe-")));
}

// The child gets an offscreen platform and a HOME inside the test folder, with the XDG state and
// config variables removed, so nothing touches the real user's files. With DISPLAY and
// WAYLAND_DISPLAY also removed, the runtime folder is all that sets two launches apart.
std::unique_ptr<QProcess> TestDesktopSessions::startProgram(const QString& runtime,
                                                            const QString& file)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), m_folder.file(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_STATE_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.file(runtime));
    QDir().mkpath(m_folder.file(runtime));
    // The runtime folder is limited to owner access, as the XDG base directory spec requires of
    // such a folder.
    QFile::setPermissions(m_folder.file(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    // start() does not wait for the program; callers find out it is ready by polling the document
    // lock.
    process->start(QDir(binaryFolder()).filePath(QStringLiteral("veltrano")), {file});
    return process;
}

// Gives the pid recorded in the file's document lock, or 0 when no holder can be read.
qint64 TestDesktopSessions::holderOf(const QString& file)
{
    LockHolder holder;
    return DocumentLock::readHolder(file, &holder) ? holder.pid : 0;
}

void TestDesktopSessions::sessionsKeepTheirFilesAndStartsWithinOneHandOver()
{
    if (!QFile::exists(QDir(binaryFolder()).filePath(QStringLiteral("veltrano"))))
        QSKIP("the desktop program is not built");
    QStringList files;
    // Each document is a copy of the built template new.tvb, so the program can open it.
    for (const char* name : {"a.Vlt", "b.Vlt", "c.Vlt"}) {
        files.append(m_folder.file(QLatin1String(name)));
        QVERIFY(
            QFile::copy(QDir(binaryFolder()).filePath(QStringLiteral("new.tvb")), files.last()));
    }
    auto first = startProgram(QStringLiteral("run-1"), files[0]);
    QTRY_COMPARE_WITH_TIMEOUT(holderOf(files[0]), first->processId(), 30000);
    // A different runtime folder makes a second session, which must get a program of its own.
    auto second = startProgram(QStringLiteral("run-2"), files[1]);
    QTRY_COMPARE_WITH_TIMEOUT(holderOf(files[1]), second->processId(), 30000);

    // A later start in the first session gives its file to the first program.
    auto later = startProgram(QStringLiteral("run-1"), files[2]);
    // The later start has to exit by itself with code 0 after handing its file over, rather than
    // keep running.
    QVERIFY(later->waitForFinished(30000));
    QCOMPARE(later->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(holderOf(files[2]), first->processId(), 10000);

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(holderOf(files[0]), first->processId());
    QCOMPARE(holderOf(files[1]), second->processId());
    // Both programs are killed and reaped so none outlives the test or keeps its locks.
    for (QProcess* program : {first.get(), second.get()}) {
        program->kill();
        program->waitForFinished();
    }
}

QTEST_MAIN(TestDesktopSessions)
#include "tst_DesktopSessions.moc"

// veltrano-cli runs against each other and against kill -9: one writer per
// file, a run is all or nothing, and what a killed run leaves is cleaned.
#include "core/Interaction.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts veltrano-cli as separate processes, so tests can run several at once, act as other users
// or hosts, and kill runs midway. output and errors hold the streams of the last run().
class CliRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cli = QDir(binaryFolder()).filePath(QStringLiteral("veltrano-cli"));
        if (!QFileInfo::exists(cli))
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("a.Vlt"));
    }

    QString stateFolder() const { return folder.file(QStringLiteral("state")); }
    // Runs started without a user keep their working folder here, under the XDG_STATE_HOME that
    // start() sets. leftovers() and stateOf() look in the same place.
    QString workFolder() const { return stateFolder() + QStringLiteral("/veltrano/tvtmp"); }

    // Another user's home and state folder, named `user`.
    QString homeOf(const QString& user) const
    {
        return folder.file(QStringLiteral("home-") + user);
    }
    QString workFolderOf(const QString& user) const
    {
        // A run with a user has no XDG_STATE_HOME, so its state folder falls back to
        // HOME/.local/state, the XDG default; this path mirrors that.
        return homeOf(user) + QStringLiteral("/.local/state/veltrano/tvtmp");
    }

    // Runs `program` as this test's user, or as `user` (own home and state
    // folder) on the machine `host` when they are given.
    std::unique_ptr<QProcess> start(const QStringList& args, const QString& user = QString(),
                                    const QString& host = QString(), const QString& program = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for every run so nothing reaches the real user's state folder.
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder());
        if (!user.isEmpty()) {
            env.insert(QStringLiteral("HOME"), homeOf(user));
            // Removed for another user so the state folder follows that user's HOME, apart from
            // this test's own.
            env.remove(QStringLiteral("XDG_STATE_HOME"));
        }
        if (!host.isEmpty())
            env.insert(QStringLiteral("VELTRANO_LOCK_HOST"), host);
        process->setProcessEnvironment(env);
        process->start(program.isEmpty() ? cli : program, args);
        // A process that fails to start is reported but still returned, and callers then fail on
        // their own checks.
        EXPECT_TRUE(process->waitForStarted(20000));
        return process;
    }

    int run(const QStringList& args, const QString& user = QString(),
            const QString& host = QString())
    {
        auto process = start(args, user, host);
        EXPECT_TRUE(process->waitForFinished(60000)) << args.join(QLatin1Char(' ')).toStdString();
        output = QString::fromUtf8(process->readAllStandardOutput());
        errors = QString::fromUtf8(process->readAllStandardError());
        // A killed or crashed run gives -1, which a normal exit code (0 to 255) never equals.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    QByteArray dump(const QString& path, const QString& table)
    {
        EXPECT_EQ(run({QStringLiteral("dump"), path, table}), 0) << errors.toStdString();
        // Returns stdout even when the run failed; callers then parse empty or invalid JSON.
        return output.toUtf8();
    }

    // A digest of a table's rows as a later run would find them: opened the
    // way the command line opens files, which also clears what killed runs left.
    QByteArray stateOf(const QString& path, const QString& table, const QString& work = {})
    {
        ScriptedPrompter prompter;
        // Each call builds a fresh Workspace on the given working folder. Opening the file there
        // does the same clean-up of killed runs that a new command-line run would.
        Workspace workspace(binaryFolder(), work.isEmpty() ? workFolder() : work, prompter);
        if (!workspace.prepareWorkFolder())
            return QByteArrayLiteral("no working folder");
        workspace.setFront(Workspace::Front::CommandLine);
        Project* project = workspace.openProjectFile(path);
        if (!project)
            return QByteArrayLiteral("unreadable");
        QCryptographicHash digest(QCryptographicHash::Sha1);
        Table* rows = project->tableByName(table);
        for (int r = 0; r < rows->viewSize(); ++r) {
            // Values are joined with the 0x1f separator, so rows "ab","c" and "a","bc" hash
            // differently. Row order in the view is part of the digest.
            for (const QVariant& value : rows->viewRow(r).values)
                digest.addData(value.toString().toUtf8() + '\x1f');
        }
        return digest.result().toHex();
    }

    int rowCount(const QString& path)
    {
        // A failed dump yields invalid JSON, whose array is empty, so the count is 0.
        return int(QJsonDocument::fromJson(dump(path, QStringLiteral("tpgcl"))).array().size());
    }

    // A workbook whose detail columns D, E, F hold names, sizes and quantities.
    QString makeWorkbook(int rows)
    {
        WorkbookWriter writer;
        const int sheet = writer.appendSheet(QStringLiteral("明细"));
        for (int r = 0; r < rows; ++r) {
            // Columns are zero-based, so 3, 4 and 5 are D, E and F. Row 12, for example, holds
            // 风管5, 512*320 and (1+2)*3.
            writer.setText(sheet, r, 3, QStringLiteral("风管%1").arg(r % 7));
            writer.setText(sheet, r, 4, QStringLiteral("%1*%2").arg(500 + r % 900).arg(320));
            writer.setText(sheet, r, 5, QStringLiteral("(%1+2)*3").arg(r % 11));
        }
        const QString path = folder.file(QStringLiteral("book.xls"));
        EXPECT_TRUE(writer.save(path));
        return path;
    }

    static QStringList importColumns()
    {
        // Maps D, E and F to name, spec and qty, the columns makeWorkbook fills.
        return {QStringLiteral("--col"),  QStringLiteral("D=name"), QStringLiteral("--col"),
                QStringLiteral("E=spec"), QStringLiteral("--col"),  QStringLiteral("F=qty")};
    }

    QStringList leftovers() const
    {
        QStringList found;
        // Covers the working folder and its cli subfolder, hidden and system files included.
        // Entries come back as "/name" or "/cli/name", the form the kill test matches on.
        for (const QString& sub : {QString(), QStringLiteral("/cli")}) {
            const QDir dir(workFolder() + sub);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                found.append(sub + QLatin1Char('/') + name);
        }
        return found;
    }

    TestFolder folder;
    QString cli;
    QString file;
    QString output;
    QString errors;
};

TEST_F(CliRuns, NewRefusesAnExistingFileUnlessForced)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    ASSERT_EQ(run({QStringLiteral("add"), file, QStringLiteral("--name"), QStringLiteral("x")}), 0);
    // The existing file with one row is refused and keeps its row; --force replaces it with an
    // empty project.
    EXPECT_EQ(run({QStringLiteral("new"), file}), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("文件已存在"))) << errors.toStdString();
    EXPECT_EQ(rowCount(file), 1);
    EXPECT_EQ(run({QStringLiteral("new"), file, QStringLiteral("--force")}), 0);
    EXPECT_EQ(rowCount(file), 0);
}

// Two adds started together: each either adds its row or is refused with a
// message; no row is ever lost.
TEST_F(CliRuns, ParallelRunsOnOneFileLoseNothing)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    int added = 0;
    int refused = 0;
    // 12 rounds of 3 concurrent adds make 36 runs, each counted as added or refused.
    for (int round = 0; round < 12; ++round) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(start({QStringLiteral("add"), file, QStringLiteral("--name"),
                                  QStringLiteral("r%1-%2").arg(round).arg(i)}));
        for (auto& process : runs) {
            ASSERT_TRUE(process->waitForFinished(60000));
            const QString err = QString::fromUtf8(process->readAllStandardError());
            if (process->exitCode() == 0) {
                ++added;
            } else {
                ++refused;
                // Named, unless the holder had not yet written the lock beside the file.
                static const QRegularExpression held(
                    QStringLiteral(" 已被(其他程序| .+（.+）于 [-0-9: ]+ )打开!"));
                EXPECT_TRUE(held.match(err).hasMatch()) << err.toStdString();
            }
        }
    }
    // Every run that exited 0 must have its row, and no refused run may leave one, so the count
    // equals added exactly.
    EXPECT_EQ(rowCount(file), added);
    EXPECT_GT(added, 0);
    std::cout << "parallel adds: " << added << " added, " << refused << " refused\n";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// Writers of other users on other machines, started together: a run that
// exits 0 has its row in the file; any other is refused naming who holds it.
TEST_F(CliRuns, ParallelRunsOfOtherUsersAndHostsLoseNothing)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    QStringList added;
    int refused = 0;
    // 2 writers for 20 rounds, then 6 for 20, make 160 runs. Writer i runs as user ui on host pci.
    for (const int writers : {2, 6}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            for (int i = 0; i < writers; ++i)
                runs.push_back(start({QStringLiteral("add"), file, QStringLiteral("--name"),
                                      QStringLiteral("w%1-%2-%3").arg(writers).arg(round).arg(i)},
                                     QStringLiteral("u%1").arg(i), QStringLiteral("pc%1").arg(i)));
            for (int i = 0; i < writers; ++i) {
                QProcess& process = *runs[size_t(i)];
                ASSERT_TRUE(process.waitForFinished(60000));
                const QString err = QString::fromUtf8(process.readAllStandardError());
                if (process.exitCode() == 0) {
                    added.append(QStringLiteral("w%1-%2-%3").arg(writers).arg(round).arg(i));
                    continue;
                }
                ++refused;
                static const QRegularExpression holder(
                    QStringLiteral(" 已被 .+（pc(\\d)）于 [-0-9: ]+ 打开!"));
                const QRegularExpressionMatch named = holder.match(err);
                ASSERT_TRUE(named.hasMatch()) << err.toStdString();
                // The named host's digit must differ from the writer's own, so no run is refused
                // by a lock it wrote itself. One digit suffices because i stays below 6.
                EXPECT_NE(named.captured(1).toInt(), i) << "refused by its own lock";
            }
        }
    }
    QStringList stored;
    for (const QJsonValue row :
         QJsonDocument::fromJson(dump(file, QStringLiteral("tpgcl"))).array())
        stored.append(row.toObject().value(QStringLiteral("Mc")).toString());
    added.sort();
    stored.sort();
    // Comparing sorted names rather than counts proves the stored rows are exactly the accepted
    // ones, none missing and none extra.
    EXPECT_EQ(stored, added);
    std::cout << "parallel adds of other users: " << added.size() << " added, " << refused
              << " refused\n";
    // Lock files beside the project begin with .~; none may remain once all writers have exited.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// `who` names the holder the way a refused run does; a holder that was
// killed is taken over from its own machine only.
TEST_F(CliRuns, WhoNamesTheHolderAndOnlyItsOwnHostTakesOverAfterItDied)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    ASSERT_EQ(run({QStringLiteral("who"), file}), 0);
    // With no holder, who prints nothing and still exits 0.
    EXPECT_EQ(output, QString());

    // post_and_hang runs as alice on host 工位2 and keeps the file open. The test waits for its
    // first output before asking who.
    auto holder = start({file}, QStringLiteral("alice"), QStringLiteral("工位2"),
                        QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang")));
    ASSERT_TRUE(holder->waitForReadyRead(20000));
    ASSERT_EQ(run({QStringLiteral("who"), file}), 0);
    // The expected line is the path, the holder and its host, and the opening time to the minute.
    // escape() keeps characters of the path from acting as regex syntax.
    const QRegularExpression shown(QRegularExpression::escape(file) +
                                   QStringLiteral(" 已被 .+（工位2）于 \\d{4}-\\d\\d-\\d\\d "
                                                  "\\d\\d:\\d\\d 打开\n"));
    EXPECT_TRUE(shown.match(output).hasMatch()) << output.toStdString();
    const QString who = output.trimmed();
    const QStringList add = {QStringLiteral("add"), file, QStringLiteral("--name"),
                             QStringLiteral("b")};
    // While the holder lives, a writer on its host is refused, quoting the same text who printed,
    // followed by !.
    EXPECT_EQ(run(add, QStringLiteral("bob"), QStringLiteral("工位2")), 1);
    EXPECT_TRUE(errors.contains(who + QStringLiteral("!"))) << errors.toStdString();

    holder->kill();
    holder->waitForFinished();
    // After the kill, a writer on another host is still refused with the same holder named. Only a
    // writer on 工位2, the holder's host, takes the lock over, says so and adds its row.
    EXPECT_EQ(run(add, QStringLiteral("bob"), QStringLiteral("工位3")), 1);
    EXPECT_TRUE(errors.contains(who + QStringLiteral("!"))) << errors.toStdString();
    EXPECT_EQ(run(add, QStringLiteral("bob"), QStringLiteral("工位2")), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("已接管失效的锁定：") + who +
                                QStringLiteral("，该程序已退出")))
        << errors.toStdString();
    EXPECT_EQ(rowCount(file), 1);
    ASSERT_EQ(run({QStringLiteral("who"), file}), 0);
    // Once the taking run has finished, no lock remains.
    EXPECT_EQ(output, QString());
}

// Where the folder cannot be written, a file opens for reading only: the
// desktop opens it protected, the command line reads it and cannot save.
TEST_F(CliRuns, AFileInAReadOnlyFolderOpensForReadingOnly)
{
    const QString share = folder.file(QStringLiteral("share"));
    QDir().mkpath(share);
    const QString shared = share + QStringLiteral("/a.Vlt");
    ASSERT_EQ(run({QStringLiteral("new"), shared}), 0);
    // 0555 leaves the folder readable and searchable but not writable.
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 0555), 0);
    // The superuser writes anywhere unless it gives up overriding permissions.
    auto startAsReader = [&](const QString& program, const QStringList& args) {
        // Runs as user r. Under root it goes through setpriv with both capabilities dropped from
        // the bounding set, so the permission bits apply to it too.
        if (::geteuid() != 0)
            return start(args, QStringLiteral("r"), QString(), program);
        return start(
            QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), program} +
                args,
            QStringLiteral("r"), QString(), QStringLiteral("setpriv"));
    };
    auto runAsReader = [&](const QStringList& args) {
        auto process = startAsReader(cli, args);
        EXPECT_TRUE(process->waitForFinished(60000));
        errors = QString::fromUtf8(process->readAllStandardError());
        return process->exitCode();
    };
    // A run that only reads takes no lock, so the folder does not matter to it.
    EXPECT_EQ(runAsReader({QStringLiteral("dump"), shared, QStringLiteral("tpgcl")}), 0);
    EXPECT_EQ(errors, QString());
    // A run that changes the file is told why, and the save names the folder.
    const QString readOnly =
        QStringLiteral("文件夹 ") + share + QStringLiteral(" 不可写，工程以只读方式打开");
    EXPECT_EQ(
        runAsReader({QStringLiteral("add"), shared, QStringLiteral("--name"), QStringLiteral("x")}),
        1);
    // The refusal starts with the read-only notice under the [打开文件] title and also names the
    // folder the save could not write; the text 文件失败 must not appear.
    EXPECT_TRUE(errors.startsWith(QStringLiteral("[打开文件] ") + readOnly + QLatin1Char('\n')))
        << errors.toStdString();
    EXPECT_TRUE(
        errors.contains(QStringLiteral("无法保存到 ") + share + QStringLiteral("：文件夹不可写")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("文件失败"))) << errors.toStdString();
    // The desktop tells the same and opens the file protected.
    auto desktop = startAsReader(QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang")),
                                 {shared, QStringLiteral("行")});
    ASSERT_TRUE(desktop->waitForReadyRead(20000));
    EXPECT_EQ(desktop->readAllStandardOutput(), QByteArray("posted\n"));
    EXPECT_EQ(QString::fromUtf8(desktop->readAllStandardError()), readOnly + QLatin1Char('\n'));
    desktop->kill();
    desktop->waitForFinished();
    ::chmod(QFile::encodeName(share).constData(), 0755);
    EXPECT_EQ(QDir(share).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.Vlt")});
}

// Commands that only read were refused while another program held the file. They
// take no lock and read the file as last saved: what the holder has not saved is not
// seen, the holder keeps its lock, and a holder that saves again and again is read
// whole each time, one saved version or the next.
TEST_F(CliRuns, ReadingCommandsReadAHeldFileAsLastSaved)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    ASSERT_EQ(run({QStringLiteral("add"), file, QStringLiteral("--name"), QStringLiteral("已存")}),
              0);
    const QString hang = QDir(binaryFolder()).filePath(QStringLiteral("post_and_hang"));
    // The holder runs as alice with the row name 未存, and dump below still lists only the saved 已存.
    auto holder = start({file, QStringLiteral("未存")}, QStringLiteral("alice"), QString(), hang);
    ASSERT_TRUE(holder->waitForReadyRead(20000));
    ASSERT_EQ(run({QStringLiteral("who"), file}), 0);
    // Kept whole and compared after the reads, showing none of them touched the holder's lock.
    const QString who = output;
    ASSERT_FALSE(who.isEmpty());

    const QJsonArray rows = QJsonDocument::fromJson(dump(file, QStringLiteral("tpgcl"))).array();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("Mc")).toString(), QStringLiteral("已存"));
    const QList<QStringList> reads = {
        {QStringLiteral("export"), file, QStringLiteral("tpgcl"),
         folder.file(QStringLiteral("o.xlsx"))},
        {QStringLiteral("print"), file, QStringLiteral("detail"),
         folder.file(QStringLiteral("o.pdf"))},
        {QStringLiteral("options"), file},
    };
    for (const QStringList& args : reads) {
        EXPECT_EQ(run(args), 0) << args.first().toStdString() << ": " << errors.toStdString();
        // No message of ours ("[title] text"); Qt's own notes on the platform may come.
        EXPECT_FALSE(errors.contains(QStringLiteral("] "))) << errors.toStdString();
    }
    // print must have written a non-empty PDF from the held file.
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("o.pdf"))).size() > 0);
    // Writers are refused as before, and the holder's lock is untouched.
    EXPECT_EQ(run({QStringLiteral("add"), file, QStringLiteral("--name"), QStringLiteral("b")}), 1);
    ASSERT_EQ(run({QStringLiteral("who"), file}), 0);
    EXPECT_EQ(output, who);
    holder->kill();
    holder->waitForFinished();

    auto saver =
        start({QStringLiteral("--save-loop"), file}, QStringLiteral("alice"), QString(), hang);
    ASSERT_TRUE(saver->waitForReadyRead(20000));
    qsizetype last = 0;
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 0)
            << errors.toStdString();
        const QJsonDocument read = QJsonDocument::fromJson(output.toUtf8());
        ASSERT_TRUE(read.isArray()) << output.toStdString();
        // Counts may only grow between reads, since each read sees one whole saved version; more
        // than one row must be seen by the end.
        EXPECT_GE(read.array().size(), last);
        last = read.array().size();
    }
    saver->kill();
    saver->waitForFinished();
    EXPECT_GT(last, 1);
}

// Runs killed at random moments leave the file as it was or as the finished
// run makes it, never a mix; whatever they leave is cleaned by the next run
// on the file, by the desktop's next start or by the file's next save.
TEST_F(CliRuns, KilledRunsLeaveTheOldOrTheNewStateAndNothingBehind)
{
    const QString base = folder.file(QStringLiteral("base.Vlt"));
    ASSERT_EQ(run({QStringLiteral("new"), base}), 0);
    // The base holds 800 imported and calculated rows and is copied fresh before every command.
    const QString book = makeWorkbook(800);
    ASSERT_EQ(run(QStringList{QStringLiteral("import"), base, book} + importColumns()), 0)
        << errors.toStdString();
    ASSERT_EQ(run({QStringLiteral("calc"), base}), 0) << errors.toStdString();

    struct Command
    {
        QStringList args; // FILE stands in place of the file
        QString table;    // the table the command changes
        QByteArray before, after;
        // Digests of the changed table before and after one uninterrupted run, and that run's
        // duration, which bounds the kill delays.
        qint64 milliseconds = 0;
    };
    const QString placeholder = QStringLiteral("FILE");
    auto command = [](const QStringList& args, const QString& table) {
        Command made;
        made.args = args;
        made.table = table;
        return made;
    };
    std::vector<Command> commands = {
        command({QStringLiteral("add"), placeholder, QStringLiteral("--name"), QStringLiteral("新"),
                 QStringLiteral("--qty"), QStringLiteral("3")},
                QStringLiteral("tpgcl")),
        command(QStringList{QStringLiteral("import"), placeholder, book} + importColumns(),
                QStringLiteral("tpgcl")),
        command({QStringLiteral("calc"), placeholder, QStringLiteral("--category"),
                 QStringLiteral("防排烟风管")},
                QStringLiteral("tpgcl")),
        command({QStringLiteral("summary"), placeholder}, QStringLiteral("gclhz")),
    };
    // Returns a copy of the arguments with every FILE entry replaced by the test's file path.
    auto withFile = [&](QStringList args) {
        args.replaceInStrings(placeholder, file);
        return args;
    };
    auto restoreBase = [&] {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(base, file));
    };
    for (Command& command : commands) {
        restoreBase();
        command.before = stateOf(file, command.table);
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(run(withFile(command.args)), 0) << errors.toStdString();
        command.milliseconds = timer.elapsed();
        command.after = stateOf(file, command.table);
        // Each command must really change its table, or a killed run leaving the old state could
        // not be told from a finished one.
        ASSERT_NE(command.before, command.after);
    }

    int old = 0, changed = 0;
    for (int kill = 0; kill < 50; ++kill) {
        // Kill n uses command n mod 4, so each command is killed 12 or 13 times.
        const Command& command = commands[size_t(kill) % commands.size()];
        restoreBase();
        auto process = start(withFile(command.args));
        // bounded(n) yields 0 to n−1. For a run measured at 400 ms, n is 441, so the kill lands
        // anywhere up to 10 percent past the measured time; runs that finish first must show the
        // new state.
        const int delay =
            QRandomGenerator::global()->bounded(int(command.milliseconds * 11 / 10) + 1);
        if (!process->waitForFinished(delay))
            process->kill();
        process->waitForFinished(20000);
        // Another user opens it next: the killed run's lock is no obstacle.
        const QByteArray seenByOther =
            stateOf(file, command.table, workFolderOf(QStringLiteral("o")));
        const QByteArray state = stateOf(file, command.table);
        EXPECT_EQ(seenByOther, state);
        // Any digest other than the exact before or after counts as a mixed state.
        if (state == command.before)
            ++old;
        else if (state == command.after)
            ++changed;
        else
            ADD_FAILURE() << "a mixed state after killing " << command.args.first().toStdString()
                          << " at " << delay << " ms";
        // That was the next run on the file: no copy of the killed run is left.
        for (const QString& left : leftovers())
            EXPECT_FALSE(left.startsWith(QLatin1String("/cli/")) &&
                         left.endsWith(QLatin1String(".tvp")))
                << left.toStdString();
    }
    std::cout << "killed runs: " << old << " left the old state, " << changed << " the new one\n";

    // Killed the moment its lock beside the file appears: the next open works.
    int halfWritten = 0;
    const QDir share(folder.path());
    const QStringList lockNames = {QStringLiteral(".~a.Vlt.lock*")};
    // Ten runs as user k are killed as soon as a file matching the lock name appears, or when they
    // end first. Polling every 100 microseconds keeps the kill close to the lock's creation.
    for (int kill = 0; kill < 10; ++kill) {
        restoreBase();
        auto process = start(withFile(commands[0].args), QStringLiteral("k"));
        while (process->state() == QProcess::Running &&
               share.entryList(lockNames, QDir::Files | QDir::Hidden).isEmpty())
            QThread::usleep(100);
        process->kill();
        process->waitForFinished(20000);
        // Files named .~a.Vlt.lock. plus a suffix count as half-written locks; the number is
        // printed, not asserted.
        halfWritten +=
            share.entryList({QStringLiteral(".~a.Vlt.lock.*")}, QDir::Files | QDir::Hidden).size();
        const QByteArray state = stateOf(file, commands[0].table);
        EXPECT_TRUE(state == commands[0].before || state == commands[0].after) << kill;
        // Once stateOf has opened the file, no lock of either form may remain.
        EXPECT_TRUE(share.entryList(lockNames, QDir::Files | QDir::Hidden).isEmpty());
    }
    std::cout << "killed while locking: " << halfWritten << " left a lock half written\n";

    // The desktop's next start recovers nothing of the command line and
    // clears what is left in the working folder.
    ScriptedPrompter prompter;
    Workspace desktop(binaryFolder(), workFolder(), prompter);
    // A desktop Workspace on the same working folder must find nothing to recover, and afterwards
    // the working folder must be empty.
    EXPECT_TRUE(desktop.recoverWorkingCopies().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // The file's next save removes the temporaries of killed saves.
    ASSERT_EQ(run({QStringLiteral("add"), file, QStringLiteral("--name"), QStringLiteral("x")}), 0);
    const QStringList beside = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // Only the project, base copy and workbook remain after one successful add; locks and
    // temporaries of killed saves are gone.
    EXPECT_EQ(beside, (QStringList{QStringLiteral("a.Vlt"), QStringLiteral("base.Vlt"),
                                   QStringLiteral("book.xls")}));
}

TEST_F(CliRuns, TheCopyOfAKilledRunIsRemovedByTheNextRun)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    ScriptedPrompter prompter;
    Workspace workspace(binaryFolder(), workFolder(), prompter);
    // The leftover is named after the complete base name of the lock path plus -0.tvp, in the cli
    // subfolder. It holds 8192 bytes of 'x'.
    const QString key = QFileInfo(workspace.sourceLockPath(file)).completeBaseName();
    const QString leftover =
        workFolder() + QStringLiteral("/cli/") + key + QStringLiteral("-0.tvp");
    QFile copy(leftover);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(QByteArray(8192, 'x'));
    copy.close();
    // rowCount's dump is the next run: it reads the empty project and reports removing the
    // leftover by name.
    EXPECT_EQ(rowCount(file), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("已删除中断运行留下的工作副本 ") + key +
                                QStringLiteral("-0.tvp")))
        << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST_F(CliRuns, FailuresSpeakChineseAndQuoteUserTextShortly)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    // An export folder that cannot be written.
    for (const char* name : {"missing/out.xls"}) {
        // The missing folder does not exist, so export cannot write; only the start of the message
        // is checked.
        EXPECT_EQ(run({QStringLiteral("export"), file, QStringLiteral("tpgcl"),
                       folder.file(QString::fromLatin1(name))}),
                  1);
        EXPECT_TRUE(errors.startsWith(QStringLiteral("[Veltrano] 无法写入文件 ")))
            << errors.toStdString();
    }
    // A long expression is quoted in part.
    const QString expression = QStringLiteral("1+").repeated(40000) + QStringLiteral("(");
    EXPECT_EQ(run({QStringLiteral("eval"), expression}), 1);
    // The error quotes only part of it, marked with the ellipsis U+2026, and stays under 600
    // characters.
    EXPECT_LT(errors.size(), 600);
    EXPECT_TRUE(errors.contains(QChar(0x2026))) << errors.toStdString();
    // A name whose bytes are not UTF-8.
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder());
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(folder.path());
    // The shell passes the executable as $0, and printf builds a name holding byte 0xFF, which is
    // not UTF-8. The run must refuse, mention UTF-8 and create no file.
    shell.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("\"$0\" new \"$(printf 'b\\377.Vlt')\""), cli});
    ASSERT_TRUE(shell.waitForFinished(20000));
    EXPECT_EQ(shell.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError()).contains(QStringLiteral("UTF-8")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.Vlt")});
}

// A device or a pipe given as the workbook is refused at once.
TEST_F(CliRuns, ImportRefusesWhatIsNoRegularFile)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    const QString fifo = folder.file(QStringLiteral("pipe.xls"));
    // The FIFO has no writer and /dev/zero never ends; both are given as workbooks.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& book : {QStringLiteral("/dev/zero"), fifo}) {
        EXPECT_EQ(run(QStringList{QStringLiteral("import"), file, book} + importColumns()), 1);
        EXPECT_TRUE(errors.contains(QStringLiteral("打开EXCEL文件错误"))) << errors.toStdString();
    }
    // Neither refused import added a row.
    EXPECT_EQ(rowCount(file), 0);
}

} // namespace

namespace {

// The filter panel's choices as options, and the order kept in `mxbindex`.
TEST_F(CliRuns, FilterOptionsAndSortActOnTheDetailView)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    // Only the third row has a remark. The add order, 排烟风管, 空调风管, 静压箱, is the order master gives
    // back later.
    const QList<QStringList> rows = {
        {QStringLiteral("排烟风管"), QStringLiteral("一层"), QStringLiteral("送风"), QString()},
        {QStringLiteral("空调风管"), QStringLiteral("二层"), QStringLiteral("回风"), QString()},
        {QStringLiteral("静压箱"), QStringLiteral("一层"), QStringLiteral("回风"),
         QStringLiteral("甲")},
    };
    for (const QStringList& row : rows) {
        QStringList args = {QStringLiteral("add"),        file,
                            QStringLiteral("--name"),     row[0],
                            QStringLiteral("--location"), row[1],
                            QStringLiteral("--system"),   row[2],
                            QStringLiteral("--qty"),      QStringLiteral("1"),
                            QStringLiteral("--spec"),     QStringLiteral("1000*630")};
        if (!row[3].isEmpty())
            args << QStringLiteral("--remark") << row[3];
        ASSERT_EQ(run(args), 0) << errors.toStdString();
    }
    // Runs dump with the given options and returns one field per row, by default Mc of tpgcl.
    auto names = [this](const QStringList& options, const QString& table = QStringLiteral("tpgcl"),
                        const char* field = "Mc") {
        const int status = run(QStringList{QStringLiteral("dump"), file, table} + options);
        EXPECT_EQ(status, 0) << errors.toStdString();
        QStringList out;
        for (const QJsonValue& row : QJsonDocument::fromJson(output.toUtf8()).array())
            out.append(row.toObject().value(QString::fromLatin1(field)).toString());
        return out;
    };
    const QString l = QStringLiteral("--location"), s = QStringLiteral("--system");
    struct Case
    {
        QStringList options;
        QStringList names;
    };
    // 一层 passes rows 1 and 3; adding system 回风 with and leaves 静压箱. Naming both floors and
    // reversing excludes every row, and reversing 二层 leaves the two 一层 rows. Remark 甲 matches only
    // 静压箱.
    const QList<Case> cases = {
        {{l, QStringLiteral("一层")}, {QStringLiteral("排烟风管"), QStringLiteral("静压箱")}},
        {{l, QStringLiteral("一层"), s, QStringLiteral("回风"), QStringLiteral("--op1"),
          QStringLiteral("and")},
         {QStringLiteral("静压箱")}},
        {{l, QStringLiteral("一层"), l, QStringLiteral("二层"), QStringLiteral("--reverse")}, {}},
        {{l, QStringLiteral("二层"), QStringLiteral("--reverse")},
         {QStringLiteral("排烟风管"), QStringLiteral("静压箱")}},
        {{QStringLiteral("--remark"), QStringLiteral("甲")}, {QStringLiteral("静压箱")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(names(c.options), c.names);
    }
    // --op2 accepts only and or or, and filters on gclhz are refused with a message naming tpgcl.
    EXPECT_EQ(run({QStringLiteral("dump"), file, QStringLiteral("tpgcl"), QStringLiteral("--op2"),
                   QStringLiteral("xor")}),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("--op2 只能是 and 或 or"))) << errors.toStdString();
    EXPECT_EQ(
        run({QStringLiteral("dump"), file, QStringLiteral("gclhz"), l, QStringLiteral("一层")}), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("筛选只作用于工程量明细表 tpgcl")));

    // The order is saved and dump lists rows in it; pinyin: jing, kong, pai.
    ASSERT_EQ(run({QStringLiteral("sort"), file, QStringLiteral("mc")}), 0) << errors.toStdString();
    const QStringList byPinyin = {QStringLiteral("静压箱"), QStringLiteral("空调风管"),
                                  QStringLiteral("排烟风管")};
    EXPECT_EQ(names({}), byPinyin);
    EXPECT_EQ(run({QStringLiteral("sort"), file, QStringLiteral("mc;nosuch")}), 1);
    // Sorting by an unknown field fails, and the saved pinyin order stays in effect.
    EXPECT_TRUE(errors.contains(QStringLiteral("排序出错!"))) << errors.toStdString();
    EXPECT_EQ(names({}), byPinyin);
    // master lists the rows in the order they were added.
    ASSERT_EQ(run({QStringLiteral("sort"), file, QStringLiteral("master")}), 0);
    EXPECT_EQ(names({}), (QStringList{QStringLiteral("排烟风管"), QStringLiteral("空调风管"),
                                      QStringLiteral("静压箱")}));

    // The summary sees the passing rows and names the filter in its caption.
    ASSERT_EQ(run({QStringLiteral("summary"), file, l, QStringLiteral("一层")}), 0)
        << errors.toStdString();
    // Reads Zmm from gclhz, where the summary wrote its lines.
    QStringList summaryNames = names({}, QStringLiteral("gclhz"), "Zmm");
    // the detail lines by pinyin, then the statistic lines
    EXPECT_EQ(summaryNames.mid(0, 2),
              (QStringList{QStringLiteral("静压箱"), QStringLiteral("排烟风管")}));
    EXPECT_FALSE(summaryNames.contains(QStringLiteral("空调风管")));
    // dump prints JSON, so the caption's quotes appear as \" in the bytes searched.
    EXPECT_TRUE(dump(file, QStringLiteral("prjparam"))
                    .contains(QStringLiteral("工程量汇总表(\\\"一层\\\")").toUtf8()))
        << dump(file, QStringLiteral("prjparam")).toStdString();
}

// An order the file cannot keep whole is refused; one stored damaged (by another program or
// an older run that cut it) costs the order, never the file.
TEST_F(CliRuns, StoredOrdersAreCheckedWhenStoredAndWhenRead)
{
    ASSERT_EQ(run({QStringLiteral("new"), file}), 0);
    for (const QString& name : {QStringLiteral("排烟风管"), QStringLiteral("静压箱")})
        ASSERT_EQ(run({QStringLiteral("add"), file, QStringLiteral("--name"), name}), 0);
    const auto bytes = [this] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The refused sorts below must leave these bytes identical.
    const QByteArray before = bytes();
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << QStringLiteral("mc");
    // Three orders are refused: forty keys, mc given twice, and an unknown field.
    for (const QString& order :
         {forty.join(QLatin1Char(';')), QStringLiteral("mc;gg;mc"), QStringLiteral("mc;nosuch")}) {
        SCOPED_TRACE(order.toStdString());
        EXPECT_EQ(run({QStringLiteral("sort"), file, order}), 1);
        EXPECT_TRUE(errors.contains(QStringLiteral("[排序] 排序出错!"))) << errors.toStdString();
        EXPECT_EQ(bytes(), before);
    }

    for (const QString& damaged :
         {QStringLiteral("mc;mc;mc;m"), QStringLiteral("nosuch"), QStringLiteral("mc;;mc")}) {
        SCOPED_TRACE(damaged.toStdString());
        // The damaged order is written with SQL between restoreEngineHeader and writeSignature, so
        // the sort command's checks never see it.
        ASSERT_TRUE(ProjectFile::restoreEngineHeader(file));
        {
            Database db(file);
            auto update =
                db.prepare(QStringLiteral("UPDATE prjparam SET data = ?1 WHERE name = 'mxbindex'"));
            update->bind(1, damaged);
            update->step();
        }
        ASSERT_TRUE(ProjectFile::writeSignature(file));
        ASSERT_EQ(run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 0)
            << errors.toStdString();
        // dump still exits 0, warns on stderr and lists rows in input order.
        EXPECT_TRUE(
            errors.contains(QStringLiteral("[排序] 文件中保存的排序方式无效，已按输入顺序排列。")))
            << errors.toStdString();
        QStringList names;
        for (const QJsonValue& row : QJsonDocument::fromJson(output.toUtf8()).array())
            names << row.toObject().value(QStringLiteral("Mc")).toString();
        EXPECT_EQ(names, (QStringList{QStringLiteral("排烟风管"), QStringLiteral("静压箱")}));
    }
    // A valid sort replaces the damaged order, and the warning goes away.
    ASSERT_EQ(run({QStringLiteral("sort"), file, QStringLiteral("mc")}), 0) << errors.toStdString();
    ASSERT_EQ(run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 0);
    EXPECT_FALSE(errors.contains(QStringLiteral("排序方式无效"))) << errors.toStdString();
}

} // namespace

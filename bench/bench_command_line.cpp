// Whole command-line runs against their floors. Each run of veltrano-cli is a
// child process whose CPU time (user + system, as GNU time reports it) is the
// iteration's time and whose peak resident memory is the counter `peak_MB`. The floors do
// the same I/O in raw SQLite in this process: copy the stored file, change the
// rows in one transaction, copy it back and fsync it.
//
// The argument is the number of detail rows of the project: rows of ducts
// without results, as an import leaves them.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char kEngineHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// A stored project of `rows` uncalculated ducts, made once per size.
QString storedProject(int rows)
{
    static QTemporaryDir folder;
    static std::map<int, QString> made;
    if (auto found = made.find(rows); found != made.end())
        return found->second;
    BenchWorkspace fixture;
    Project* project = fixture.workspace.newProject();
    static const QString sizes[] = {QStringLiteral("1000*630"),     QStringLiteral("Φ800"),
                                    QStringLiteral("1000*630*500"), QStringLiteral("400*200"),
                                    QStringLiteral("Φ250"),         QStringLiteral("2000*1000")};
    static const QString quantities[] = {QStringLiteral("12"), QStringLiteral("(5+6)*8"),
                                         QStringLiteral("2*3.5+1.2")};
    Database& db = project->database();
    {
        Transaction transaction(db);
        auto insert = db.prepare(QStringLiteral("INSERT INTO tpgcl (Mc, Gg, Slmx, Cs, Dwbs, Wz, "
                                                "Xt, Dw) VALUES ('风管', ?, ?, 1, 1, ?, ?, 'm')"));
        for (int i = 0; i < rows; ++i) {
            insert->reset();
            insert->bind(1, sizes[i % std::size(sizes)]);
            insert->bind(2, quantities[i % std::size(quantities)]);
            insert->bind(3, QStringLiteral("%1层").arg(i % 30));
            insert->bind(4, QStringLiteral("系统%1").arg(i % 7));
            insert->step();
        }
        transaction.commit();
    }
    const QString path = folder.filePath(QStringLiteral("p%1.Vlt").arg(rows));
    fixture.prompter.target = path;
    fixture.workspace.saveProjectAs(*project);
    fixture.workspace.discardProject(*project);
    made[rows] = path;
    return path;
}

struct ChildUse
{
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

// Runs veltrano-cli (beside this program) with `args` under GNU time, which
// forks it from its own small process: the child's peak is then its own,
// not this program's, as a child spawned from here would report.
ChildUse runCli(const QStringList& args, const QString& stateHome)
{
    const QString report = stateHome + QStringLiteral("/../usage.txt");
    QStringList command{QStringLiteral("/usr/bin/time"),
                        QStringLiteral("-f"),
                        QStringLiteral("%U %S %M"),
                        QStringLiteral("-o"),
                        report,
                        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                            QStringLiteral("/veltrano-cli")};
    command += args;
    std::vector<QByteArray> held;
    for (const QString& arg : command)
        held.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : held)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    qputenv("XDG_STATE_HOME", stateHome.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildUse use;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        use.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QFile file(report);
        if (file.open(QIODevice::ReadOnly)) {
            // GNU time writes a line of its own before the figures when the command fails.
            const QList<QByteArray> figures =
                file.readAll().trimmed().split('\n').last().split(' ');
            if (figures.size() == 3) {
                use.cpuSeconds = figures[0].toDouble() + figures[1].toDouble();
                use.peakMegabytes = figures[2].toDouble() / 1024;
            }
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return use;
}

// Each iteration: a fresh copy of the stored project, then `command FILE args`.
void timeCli(benchmark::State& state, const QString& command, const QStringList& args)
{
    const QString stored = storedProject(int(state.range(0)));
    QTemporaryDir folder;
    const QString state_home = folder.filePath(QStringLiteral("state"));
    QDir().mkpath(state_home);
    QFile::setPermissions(state_home,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = folder.filePath(QStringLiteral("run.Vlt"));
    double peak = 0;
    for (auto _ : state) {
        QFile::remove(file);
        QFile::copy(stored, file);
        const ChildUse use = runCli(QStringList{command, file} + args, state_home);
        if (use.status != 0) {
            state.SkipWithError("the command failed");
            break;
        }
        state.SetIterationTime(use.cpuSeconds);
        peak = std::max(peak, use.peakMegabytes);
    }
    state.counters["peak_MB"] = peak;
}

void checked(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(db ? sqlite3_errmsg(db) : "sqlite");
}

void stamp(const QString& path, const char* bytes)
{
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.write(bytes, 16);
}

void copyAndSync(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDWR);
    ::fsync(fd);
    ::close(fd);
}

// The floor of a command that changes rows: copy the stored file, `work` on
// it in one transaction of raw SQLite, copy it back under a new name and
// fsync it.
template <typename Work> void timeRawFloor(benchmark::State& state, Work work)
{
    const QString stored = storedProject(int(state.range(0)));
    QTemporaryDir folder;
    const QString working = folder.filePath(QStringLiteral("work.db"));
    const QString saved = folder.filePath(QStringLiteral("saved.Vlt"));
    for (auto _ : state) {
        QFile::remove(working);
        QFile::copy(stored, working);
        stamp(working, kEngineHeader);
        sqlite3* db = nullptr;
        checked(sqlite3_open(QFile::encodeName(working).constData(), &db), db);
        checked(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        work(db);
        checked(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        stamp(working, "TavrinPyloxZuvo.");
        copyAndSync(working, saved);
    }
}

std::vector<sqlite3_int64> rowids(sqlite3* db)
{
    std::vector<sqlite3_int64> keys;
    sqlite3_stmt* select = nullptr;
    checked(sqlite3_prepare_v2(db, "SELECT Master FROM tpgcl", -1, &select, nullptr), db);
    while (sqlite3_step(select) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    return keys;
}

// One UPDATE statement run for every row, each with its own results.
void BM_FloorCalc(benchmark::State& state)
{
    const QByteArray label = QStringLiteral("δ/面积/(50)保温量").toUtf8();
    timeRawFloor(state, [&](sqlite3* db) {
        sqlite3_stmt* update = nullptr;
        checked(sqlite3_prepare_v2(db,
                                   "UPDATE tpgcl SET Deh=?, Jslb=?, Jssl1=?, Jssl2=?, Jssl3=?, "
                                   "Ext=?, color=NULL WHERE Master=?",
                                   -1, &update, nullptr),
                db);
        for (sqlite3_int64 key : rowids(db)) {
            sqlite3_reset(update);
            sqlite3_bind_text(update, 1, "7-3", 3, SQLITE_STATIC);
            sqlite3_bind_text(update, 2, label.constData(), int(label.size()), SQLITE_STATIC);
            sqlite3_bind_double(update, 3, 0.75);
            sqlite3_bind_double(update, 4, double(key % 1000) / 7);
            sqlite3_bind_double(update, 5, double(key % 977) / 13);
            sqlite3_bind_double(update, 6, 0);
            sqlite3_bind_int64(update, 7, key);
            checked(sqlite3_step(update), db);
        }
        sqlite3_finalize(update);
    });
}

// The rows 1-25000 and 50001-75000 deleted one by one.
void BM_FloorDeleteHalf(benchmark::State& state)
{
    timeRawFloor(state, [](sqlite3* db) {
        sqlite3_stmt* remove = nullptr;
        checked(sqlite3_prepare_v2(db, "DELETE FROM tpgcl WHERE Master=?", -1, &remove, nullptr),
                db);
        const std::vector<sqlite3_int64> keys = rowids(db);
        for (size_t i = 0; i < keys.size() && i < 75000; ++i) {
            if (i >= 25000 && i < 50000)
                continue;
            sqlite3_reset(remove);
            sqlite3_bind_int64(remove, 1, keys[i]);
            checked(sqlite3_step(remove), db);
        }
        sqlite3_finalize(remove);
    });
}

// The floor of a command that changes one option: the file copied and synced.
void BM_FloorCopy(benchmark::State& state)
{
    const QString stored = storedProject(int(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state)
        copyAndSync(stored, folder.filePath(QStringLiteral("copy.Vlt")));
}

void BM_CliCalc(benchmark::State& state)
{
    timeCli(state, QStringLiteral("calc"), {});
}

void BM_CliOption(benchmark::State& state)
{
    timeCli(state, QStringLiteral("option"), {QStringLiteral("fgde=true")});
}

void BM_CliDeleteHalf(benchmark::State& state)
{
    timeCli(state, QStringLiteral("delete"),
            {QStringLiteral("--rows"), QStringLiteral("1-25000,50001-75000")});
}

// Opening the project with its rows, as a reference for the others' memory:
// a dump of the detail rows that a filter leaves empty.
void BM_CliOpenRows(benchmark::State& state)
{
    timeCli(state, QStringLiteral("dump"),
            {QStringLiteral("tpgcl"), QStringLiteral("--location"), QStringLiteral("无此位置")});
}

} // namespace

BENCHMARK(BM_FloorCalc)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_CliCalc)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_CliOpenRows)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FloorCopy)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_CliOption)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FloorDeleteHalf)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_CliDeleteHalf)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

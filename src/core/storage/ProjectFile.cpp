#include "core/storage/ProjectFile.h"

#include "core/Failure.h"
#include "core/storage/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFile {

namespace {

constexpr int kHeaderSize = 16;

bool overwriteHeader(const QString& path, const QByteArray& expected, const QByteArray& replacement)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (!expected.isEmpty() && file.read(kHeaderSize) != expected)
        return false;
    return file.seek(0) && file.write(replacement) == kHeaderSize && file.flush();
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A file name beside `target` that nothing uses yet.
QString siblingTemporaryName(const QString& target)
{
    QTemporaryFile file(target + QStringLiteral(".~XXXXXX"));
    if (!file.open())
        return QString();
    file.setAutoRemove(true);
    return file.fileName() + QStringLiteral("w");
}

bool backupInto(Database& db, const QString& path)
{
    sqlite3* dest = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &dest) != SQLITE_OK) {
        sqlite3_close(dest);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db.handle(), "main");
    bool ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    // The stored file must be one file: no write-ahead log beside it.
    ok = ok &&
         sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(dest) == SQLITE_OK && ok;
    return ok;
}

bool vacuumInto(Database& db, const QString& path)
{
    try {
        auto statement = db.prepare(QStringLiteral("VACUUM INTO ?"));
        statement->bind(1, path);
        statement->step();
    } catch (const Failure&) {
        return false;
    }
    return true;
}

bool isHiddenOrReadOnly(const QString& path)
{
    // The mode bits, not access(): a read-only file stays read-only for root too.
    const QFileInfo info(path);
    return info.exists() && (!(info.permissions() & QFileDevice::WriteOwner) ||
                             info.fileName().startsWith(QLatin1Char('.')));
}

} // namespace

QByteArray signature()
{
    return QByteArrayLiteral("TavrinPyloxZuvo.");
}

QByteArray engineHeader()
{
    return QByteArray("SQLite format 3\0", kHeaderSize);
}

bool restoreEngineHeader(const QString& path)
{
    return overwriteHeader(path, signature(), engineHeader());
}

bool writeSignature(const QString& path)
{
    return overwriteHeader(path, QByteArray(), signature());
}

bool write(Database& db, const QString& target, bool compact, bool* signatureFailed)
{
    if (signatureFailed)
        *signatureFailed = false;
    if (isHiddenOrReadOnly(target))
        return false;
    const QString temporary = siblingTemporaryName(target);
    if (temporary.isEmpty())
        return false;
    const bool written = compact ? vacuumInto(db, temporary) : backupInto(db, temporary);
    if (!written) {
        removeDatabaseFiles(temporary);
        return false;
    }
    if (!writeSignature(temporary)) {
        if (signatureFailed)
            *signatureFailed = true;
        removeDatabaseFiles(temporary);
        return false;
    }
    if (!syncFile(temporary) || ::rename(QFile::encodeName(temporary).constData(),
                                         QFile::encodeName(target).constData()) != 0) {
        removeDatabaseFiles(temporary);
        return false;
    }
    // Saved files get the user's normal mode, not the working copy's private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(target).constData(), 0666 & ~mask);
    syncFile(QFileInfo(target).absolutePath());
    return true;
}

bool compact(const QString& path)
{
    const QString temporary = siblingTemporaryName(path);
    if (temporary.isEmpty())
        return false;
    try {
        Database db(path);
        if (!vacuumInto(db, temporary))
            return false;
    } catch (const Failure&) {
        removeDatabaseFiles(temporary);
        return false;
    }
    return ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path).constData()) == 0;
}

void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace ProjectFile

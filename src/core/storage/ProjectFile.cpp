/*
 * Saves project databases and checks files that claim to be projects. write resolves links,
 * refuses hidden or read-only targets, makes a private temporary sibling, fills it by a compacting
 * vacuum or by copying the working copy's bytes (falling back to the engine's backup), puts the
 * signature over the 16-byte engine header, then sets the permission bits, syncs and renames the
 * sibling over the target before syncing the folder. restoreEngineHeader puts the engine header
 * back so the engine can open such a file. lengthMatchesHeader, the quick_check helpers and
 * structureProblem judge a file's length, its integrity and its tables and columns against Schema;
 * identityOf records stat fields for comparing the stored file later.
 */
#include "core/storage/ProjectFile.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFile {

namespace {

// The length of both the signature and the engine header, which overwriteHeader swaps in place.
constexpr int kHeaderSize = 16;

// An empty expected value skips the comparison; otherwise a file whose first 16 bytes differ is
// left untouched. A replacement of any other length fails because fewer or more than 16 bytes are
// written.
bool overwriteHeader(const QString& path, const QByteArray& expected, const QByteArray& replacement)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (!expected.isEmpty() && file.read(kHeaderSize) != expected)
        return false;
    return file.seek(0) && file.write(replacement) == kHeaderSize && file.flush();
}

// Temporary siblings of one target share a short prefix made from its name.
QString temporaryPrefix(const QString& target)
{
    // The SHA-1 of the file name alone, cut to 12 hex digits, gives a prefix such as ".~" + 12 hex
    // digits + ".", the same for every write to that name and hidden by its leading dot.
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(target).fileName().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral(".~") + QString::fromLatin1(digest.toHex().left(12)) + QLatin1Char('.');
}

bool backupInto(Database& db, const QString& path)
{
    sqlite3* dest = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &dest) != SQLITE_OK) {
        sqlite3_close(dest);
        return false;
    }
    // Copies every page in one step (-1); the finish call runs even when the step failed, because
    // it is evaluated before ok is combined.
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db.handle(), "main");
    bool ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    // The stored file must be one file: no write-ahead log beside it.
    ok = ok &&
         sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = sqlite3_close(dest) == SQLITE_OK && ok;
    return ok;
}

// The working copy's own bytes once every committed change is back in its
// file: far cheaper than reading each page through the engine, and nothing of
// the file is held in memory. False (the target left empty) when the log
// could not be folded back, e.g. while another connection reads.
bool copyFileInto(Database& db, const QString& path)
{
    // A truncating checkpoint empties the write-ahead log; any frame left over means the main file
    // lacks committed changes, so the raw copy is not attempted.
    db.finishBackgroundCheckpoint();
    int logFrames = -1;
    if (sqlite3_wal_checkpoint_v2(db.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                  nullptr) != SQLITE_OK ||
        logFrames != 0)
        return false;
    const int from = ::open(sqlite3_db_filename(db.handle(), "main"), O_RDONLY | O_CLOEXEC);
    // No O_CREAT: the target is the empty sibling made by makeTemporarySibling.
    const int to = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // Bytes 18 and 19 say 1 instead of 2: a file in rollback mode, no log beside it.
    static const char rollbackMode[] = {1, 1};
    const bool ok =
        from >= 0 && to >= 0 && copyBytes(from, to) && ::pwrite(to, rollbackMode, 2, 18) == 2;
    // Emptying the target lets the backup fallback in write start from an empty file.
    if (!ok && to >= 0 && ::ftruncate(to, 0) != 0)
        qWarning("could not empty %s", qPrintable(path)); // the engine's copy then fails too
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return ok;
}

// VACUUM INTO writes a compacted copy into the empty temporary sibling; any Failure from preparing
// or stepping gives false.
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
    // A missing file gives false, so a new target may be created; an existing one is refused when
    // the owner may not write it or its name starts with a dot.
    return info.exists() && (!(info.permissions() & QFileDevice::WriteOwner) ||
                             info.fileName().startsWith(QLatin1Char('.')));
}

// Reads size bytes most significant first: bytes 0x10 0x00 give 4096.
quint32 bigEndian(const QByteArray& bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

} // namespace

bool copyBytes(int from, int to)
{
    // In the kernel where it can, else through a buffer (across file systems, say).
    for (;;) {
        // The kernel copy moves up to 1 GiB per call until it returns 0 at the end of the source,
        // and EINTR retries.
        const ssize_t count = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (count == 0)
            return true;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
    }
    // Only errors that mean the kernel copy is unsupported fall through to the buffered loop; any
    // other error fails. Both descriptors have advanced by what was copied, so the loop continues
    // from there.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Short writes are retried until the whole buffer is out; a write of 0 bytes fails the
        // copy.
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(to, buffer + done, size_t(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
        }
    }
}

// Opening by path with O_RDONLY also works for the folder, which write syncs after the rename.
bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Permission bits the saved file gets: those of the file it replaces, else
// the user's normal mode (not the working copy's private one).
mode_t savedMode(const QString& target)
{
    // An existing target keeps all of its mode bits (07777). Otherwise umask is read by setting it
    // and restoring it at once: umask 022 gives 0644, where the temporary was made 0600.
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Stored files begin with these 16 bytes instead of the engine header.
QByteArray signature()
{
    return QByteArrayLiteral("TavrinPyloxZuvo.");
}

QByteArray engineHeader()
{
    // The engine's header with its terminating zero byte, 16 bytes in all.
    return QByteArray("SQLite format 3\0", kHeaderSize);
}

bool restoreEngineHeader(const QString& path)
{
    // Replaces the header only when the file begins with the signature.
    return overwriteHeader(path, signature(), engineHeader());
}

bool writeSignature(const QString& path)
{
    // Stamps the signature whatever the first 16 bytes hold.
    return overwriteHeader(path, QByteArray(), signature());
}

QString resolvedTarget(const QString& path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    // Follows at most 40 links, so a loop of links ends at the last one reached.
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info = QFileInfo(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString makeTemporarySibling(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QString prefix = temporaryPrefix(target);
    // Up to 100 random base-36 names; O_EXCL never reuses an existing file, and any error other
    // than EEXIST gives up at once with an empty result.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder.absoluteFilePath(
            prefix + QString::number(QRandomGenerator::global()->generate(), 36) +
            QStringLiteral(".tmp"));
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

void removeStaleTemporaries(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    // Leftovers of earlier interrupted writes to the same target name are deleted, hidden files
    // included.
    const QStringList stale = folder.entryList({temporaryPrefix(target) + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        QFile::remove(folder.absoluteFilePath(name));
}

bool write(Database& db, const QString& path, bool compact, bool* signatureFailed)
{
    if (signatureFailed)
        *signatureFailed = false;
    const QString target = resolvedTarget(path);
    // Both the named path and the file it resolves to are checked, so a link cannot lead to a
    // read-only or hidden file.
    if (isHiddenOrReadOnly(path) || isHiddenOrReadOnly(target))
        return false;
    // Taken before the temporary exists, from the file about to be replaced.
    const mode_t mode = savedMode(target);
    removeStaleTemporaries(target);
    const QString temporary = makeTemporarySibling(target);
    if (temporary.isEmpty())
        return false;
    // Compacting uses vacuumInto; otherwise the raw copy is tried first and the engine's backup
    // only when it fails.
    const bool written = compact ? vacuumInto(db, temporary)
                                 : copyFileInto(db, temporary) || backupInto(db, temporary);
    if (!written) {
        removeDatabaseFiles(temporary);
        return false;
    }
    // signatureFailed lets the caller tell a failed stamp from a failed copy.
    if (!writeSignature(temporary)) {
        if (signatureFailed)
            *signatureFailed = true;
        removeDatabaseFiles(temporary);
        return false;
    }
    // The sibling is made durable before the rename, so the target is either the old file or the
    // complete new one; rename replaces within one folder.
    if (::chmod(QFile::encodeName(temporary).constData(), mode) != 0 || !syncFile(temporary) ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
            0) {
        removeDatabaseFiles(temporary);
        return false;
    }
    // Makes the rename itself durable; its result does not change the outcome.
    syncFile(QFileInfo(target).absolutePath());
    return true;
}

Identity identityOf(const QString& path)
{
    Identity identity;
    struct stat st;
    // A file that cannot be stat'ed gives an identity with exists false and the other fields at
    // their defaults.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return identity;
    identity.exists = true;
    identity.size = st.st_size;
    identity.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return identity;
}

bool lengthMatchesHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return false;
    // Bytes 16–17 give the page size, the value 1 meaning 65536; it must be a power of two of at
    // least 512, and the file length a whole number of pages.
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const qint64 size = file.size();
    if (size % pageSize != 0)
        return false;
    // The page count in the header is valid when its change counter matches.
    const quint32 pages = bigEndian(header, 28, 4);
    // Bytes 28–31 hold the page count, trusted only when nonzero and when the change counter at 24
    // equals the version-valid-for number at 92; 10 pages of 4096 bytes require 40960. Otherwise
    // only the whole-pages test applies.
    const bool countValid = pages != 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    return !countValid || size == qint64(pages) * pageSize;
}

namespace {

// True only when the first result row reads "ok"; a failed prepare or step counts as damage.
bool quickCheckSays(Database& db, const QString& argument)
{
    try {
        auto check = db.prepare(QStringLiteral("PRAGMA quick_check(%1)").arg(argument));
        return check->step() && check->column(0).toString() == QLatin1String("ok");
    } catch (const Failure&) {
        return false;
    }
}

// A table's name as a pragma's text argument (names come from the file).
QString quotedText(QString name)
{
    // Single quotes are doubled: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

bool passesQuickCheck(Database& db)
{
    // An argument of 1 stops quick_check at the first problem.
    return quickCheckSays(db, QStringLiteral("1"));
}

bool tablePassesQuickCheck(Database& db, const QString& table)
{
    return quickCheckSays(db, quotedText(table));
}

bool passesQuickCheckWithout(Database& db, const QString& skipped)
{
    // sqlite_master itself is checked along with every table; a failure while listing the tables
    // gives false.
    QStringList tables{QStringLiteral("sqlite_master")};
    try {
        auto names =
            db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
        while (names->step())
            tables.append(names->column(0).toString());
    } catch (const Failure&) {
        return false;
    }
    return std::all_of(tables.begin(), tables.end(), [&](const QString& table) {
        // The skipped table is matched ignoring case.
        return table.compare(skipped, Qt::CaseInsensitive) == 0 || tablePassesQuickCheck(db, table);
    });
}

QString structureProblem(Database& db)
{
    // Returns a short description of the first problem found, or an empty string. Indexes must
    // belong to tables Schema knows; tables other than sqlite_ internals must be known; any other
    // kind of entry, such as a trigger or view, is refused.
    QHash<QString, QString> tables; // lower-case name -> its statement
    {
        auto master =
            db.prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
        while (master->step()) {
            const QString type = master->column(0).toString();
            const QString name = master->column(1).toString();
            const QString sql = master->column(3).toString();
            if (type == QLatin1String("index")) {
                if (!Schema::find(master->column(2).toString()))
                    return QStringLiteral("index ") + name;
            } else if (type == QLatin1String("table")) {
                const bool internal =
                    name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
                if (!internal && !Schema::find(name))
                    return QStringLiteral("table ") + name;
                if (!internal)
                    tables.insert(name.toLower(), sql);
            } else {
                return type + QLatin1Char(' ') + name; // triggers and views run code
            }
        }
    }
    for (const TableDef& def : Schema::projectTables()) {
        const auto found = tables.constFind(def.name.toLower());
        if (found == tables.constEnd())
            return QStringLiteral("missing ") + def.name;
        // Each project table must exist as an ordinary rowid table, not a virtual or WITHOUT ROWID
        // one.
        const QString sql = found->simplified().toUpper();
        if (sql.startsWith(QLatin1String("CREATE VIRTUAL")) ||
            sql.contains(QLatin1String("WITHOUT ROWID")))
            return QStringLiteral("kind of ") + def.name;
        QHash<QString, ColumnDef> stored;
        auto info = db.prepare(QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(def.name));
        while (info->step()) {
            // Column 6 of table_xinfo marks hidden columns and column 5 the primary key position;
            // column 2 is the declared type.
            if (info->column(6).toInt() != 0)
                return QStringLiteral("hidden column in ") + def.name;
            const QString column = info->column(1).toString();
            stored.insert(column.toLower(),
                          ColumnDef::fromSqlDeclaration(column, info->column(2).toString(),
                                                        info->column(5).toInt() > 0));
        }
        qsizetype known = 0;
        // Every stored column of the schema must exist with the same type; known counts them so
        // extra columns in the file can be found.
        for (const ColumnDef& column : def.columns) {
            if (!column.isStored())
                continue;
            const auto it = stored.constFind(column.name.toLower());
            if (it == stored.constEnd() || it->type != column.type)
                return QStringLiteral("column ") + def.name + QLatin1Char('.') + column.name;
            ++known;
        }
        // Only the distribution list grows columns of its own (one per location or system).
        if (stored.size() != known && def.name != QLatin1String("gclylb"))
            return QStringLiteral("extra column in ") + def.name;
    }
    return QString();
}

void removeDatabaseFiles(const QString& path)
{
    // Removes the file and its log, shared-memory and journal siblings; missing ones are passed
    // over.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace ProjectFile

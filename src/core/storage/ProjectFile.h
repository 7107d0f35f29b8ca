#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

class Database;

// The stored form of a project: an SQLite database whose first 16 bytes hold
// the program's signature instead of SQLite's header.
namespace ProjectFile {

QByteArray signature();    // "TavrinPyloxZuvo."
QByteArray engineHeader(); // "SQLite format 3\0"

// Puts the engine header back when the file starts with the signature.
bool restoreEngineHeader(const QString& path);
// Stamps the signature over the first 16 bytes.
bool writeSignature(const QString& path);

// Writes the database behind `db` to `target` as a stored project file,
// atomically: a new file beside the target (compacted or page for page),
// signed and flushed, then renamed over the target, so a failed or killed
// save leaves the previous file whole. A symbolic link is followed: the file
// it points to is replaced and keeps its permission bits. A read-only or
// hidden target is not replaced. Temporary files that an earlier, killed
// save of the same target left are removed first. Returns false on any
// failure; `signatureFailed` tells whether it was the signature write.
bool write(Database& db, const QString& target, bool compact, bool* signatureFailed = nullptr);

// The file a save of `path` replaces: symbolic links followed, absolute.
QString resolvedTarget(const QString& path);
// Flushes a file or a folder to the disk; false when that failed.
bool syncFile(const QString& path);
// Copies what is left of one open file into another from their current
// offsets; false on a read or write error (a full disk).
bool copyBytes(int from, int to);
// Permission bits a written file gets: those of the file it replaces, else
// the user's normal mode.
mode_t savedMode(const QString& target);

// The temporary sibling a save of `target` writes first (absolute, in the
// target's folder, short whatever the target's name), created empty and
// exclusively; empty when none can be made.
QString makeTemporarySibling(const QString& target);
// Removes what killed saves of `target` left beside it.
void removeStaleTemporaries(const QString& target);

// The size, modification time and inode of a file as last seen.
struct Identity
{
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};
Identity identityOf(const QString& path);

// The file's length agrees with the page size and page count its SQLite
// header states (a file cut inside a page does not).
bool lengthMatchesHeader(const QString& path);
// SQLite's quick_check finds the database whole.
bool passesQuickCheck(Database& db);
// The same for one table and its indexes.
bool tablePassesQuickCheck(Database& db, const QString& table);
// The same for the schema and every table but `skipped`, a large table that
// is checked when its rows are first read.
bool passesQuickCheckWithout(Database& db, const QString& skipped);
// The file holds the tables and columns of a project and nothing that runs
// code (triggers, views); an empty text, or why not.
QString structureProblem(Database& db);

// Removes a working copy with SQLite's companion files.
void removeDatabaseFiles(const QString& path);

} // namespace ProjectFile

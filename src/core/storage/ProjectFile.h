#pragma once

#include <QByteArray>
#include <QString>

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
// save leaves the previous file whole. A read-only or hidden target is not
// replaced. Returns false on any failure; `signatureFailed` tells whether it
// was the signature write.
bool write(Database& db, const QString& target, bool compact, bool* signatureFailed = nullptr);

// Compacts a database file in place (VACUUM INTO a temporary file, then the
// temporary file replaces it).
bool compact(const QString& path);

// Removes a working copy with SQLite's companion files.
void removeDatabaseFiles(const QString& path);

} // namespace ProjectFile

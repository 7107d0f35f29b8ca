#pragma once

#include <QString>

// Writers of the files that ship beside the executable.
namespace Templates {

// The blank project `new.tvb`: every table, the default options and the two
// duct categories, stored with the signature.
void writeBlankTemplate(const QString& path);

// The category library `lbhd.tvb`: a plain database with `tplb` and `tphd`.
void writeCategoryLibrary(const QString& path);

// Creates every project table in an empty database file (plain SQLite).
void createProjectDatabase(const QString& path);

} // namespace Templates

#pragma once

#include <QString>

class Project;
class Prompter;
class Table;

// The two passwords a project keeps in `prjparam`: the open permission
// password ("openpwd"), without which the file does not open, and the
// protection password ("readonlypwd"), which opens it protected. `data` holds
// a salted slow hash (Argon2id) of each, never the password itself.
namespace DocumentPasswords {

enum class Kind
{
    Open,
    Protection
};

QString rowName(Kind kind); // "openpwd" or "readonlypwd"

// The stored form of a password; empty for none.
QString hash(const QString& password);
// Whether `password` is the one `stored` was made from (exact, case-sensitive).
bool matches(const QString& stored, const QString& password);

// `data` of the kind's row; empty when the row is missing.
QString stored(const Table& params, Kind kind);
// Protected: a protection password is set.
bool isProtected(const Table& params);

// The open permission check, while opening `source`: asks for the password
// when one is set. False when the user cancelled (silently) or answered
// wrongly (after the warning).
bool checkOpenPermission(const Table& params, const QString& source, Prompter& prompter);

// 打开权限... and 文档保护...: the password dialog and the change of the row.
// True when a password was written.
bool change(Project& project, Kind kind, Prompter& prompter);
// 取消文档保护...: true when the protection was cancelled.
bool cancelProtection(Project& project, Prompter& prompter);

} // namespace DocumentPasswords

#pragma once

#include <QStringList>
#include <functional>

// "启动时关联 .Vlt 工程文件": makes this program the user's own opener of
// project files. The file type and the menu entry are written into the
// user's data folder ($XDG_DATA_HOME) and handed to xdg-mime; nothing is
// written for other users.
namespace FileAssociation {

// Runs a program with fixed arguments; true when it ran and succeeded.
using Runner = std::function<bool(const QString& program, const QStringList& arguments)>;
bool runProgram(const QString& program, const QStringList& arguments);

constexpr const char* kMimeType = "application/x-veltrano-project";

// False when a file could not be written or a command failed.
bool registerForUser(const QString& executable, const Runner& run = runProgram);

} // namespace FileAssociation

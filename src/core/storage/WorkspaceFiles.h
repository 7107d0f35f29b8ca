#pragma once

#include "core/storage/FileLock.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"

#include <QString>
#include <memory>

// What the parts of Workspace share: the names and spellings of stored
// files, the messages about saving them, and the copying of one.
namespace WorkspaceFiles {

inline const QString kOpenTitle = QStringLiteral("打开文件");

QString folderOf(const QString& path);
// One name per stored file, whatever spelling or link reached it: symbolic
// links followed, the folder canonical, so that a file not written yet has
// its name too.
QString canonicalSpelling(const QString& path);
// A stored file's key: its canonical spelling hashed, so that every spelling
// of one file finds the same lock.
QString sourceKey(const QString& source);
QString saveFailedText(const QString& path);
// A save writes a new file beside the target and renames it, so it needs the folder
// writable, whatever the file's own mode.
bool folderWritable(const QString& path);
QString folderUnwritableText(const QString& path);

enum class Copied
{
    Whole,
    Changing, // the file changed while it was read
    Failed
};
// Copies the stored file into the working copy (already created and locked);
// `identity` is the stored file as read. Saves replace a file by renaming a
// whole new one over it, so the one descriptor reads one saved version from
// start to end, whoever holds the file; a file written in place meanwhile by
// another program shows in its times or size and is reported as changing.
Copied copyInto(const QString& source, int target, ProjectFile::Identity* identity);
bool isRegularFile(const QString& path);

} // namespace WorkspaceFiles

// A working copy taken and locked for one project.
struct Workspace::WorkingCopy
{
    QString path;
    std::unique_ptr<FileLock> lock;
    // Its detail rows are checked when first read, not when it opened.
    bool detailUnchecked = false;
};

/*
 * Implements the helpers shared by Workspace: one canonical name and a hashed lock key per stored
 * file, the save-failure and unwritable-folder messages, and copying a stored file into an open
 * working-copy descriptor. The copy records the source's identity and reports whether the source
 * changed while it was read.
 */
#include "core/storage/WorkspaceFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nanosecond mtime and ctime plus size; ctime also moves when a writer resets mtime afterwards.
bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

namespace WorkspaceFiles {

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString canonicalSpelling(const QString& path)
{
    const QFileInfo info(ProjectFile::resolvedTarget(path));
    // canonicalFilePath is empty for a missing folder; the absolute path is used then.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

QString sourceKey(const QString& source)
{
    // The 40-digit SHA-1 hex is cut to its first 24 digits (96 bits).
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonicalSpelling(source)),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(24));
}

QString saveFailedText(const QString& path)
{
    return QStringLiteral("保存 ") + QDir::toNativeSeparators(path) + QStringLiteral(" 文件失败！");
}

bool folderWritable(const QString& path)
{
    return ::access(QFile::encodeName(folderOf(path)).constData(), W_OK) == 0;
}

QString folderUnwritableText(const QString& path)
{
    return QStringLiteral("无法保存到 ") + QDir::toNativeSeparators(folderOf(path)) +
           QStringLiteral("：文件夹不可写");
}

Copied copyInto(const QString& source, int target, ProjectFile::Identity* identity)
{
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Copied::Failed;
    struct stat before, after;
    Copied result = Copied::Failed;
    // The chain stops at the first failure, leaving Failed and `identity` untouched. The target is
    // truncated and rewound so a reused descriptor starts empty.
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && ::ftruncate(target, 0) == 0 &&
        ::lseek(target, 0, SEEK_SET) == 0 && ProjectFile::copyBytes(fd, target) &&
        ::fstat(fd, &after) == 0) {
        result = sameVersion(before, after) ? Copied::Whole : Copied::Changing;
        identity->exists = true;
        identity->size = before.st_size;
        // E.g. 2 s and 5 ns give 2000000005.
        identity->mtimeNs = qint64(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec;
        identity->device = before.st_dev;
        identity->inode = before.st_ino;
    }
    ::close(fd);
    return result;
}

bool isRegularFile(const QString& path)
{
    struct stat st;
    // stat follows links, so a link to a regular file passes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace WorkspaceFiles

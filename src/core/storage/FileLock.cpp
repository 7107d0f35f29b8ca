#include "core/storage/FileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path still names the file behind the descriptor: a holder that unlinks
// the file before releasing it leaves a lock on a file nobody can find.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    if (m_removeOnRelease)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd); // drops the lock
}

std::unique_ptr<FileLock> FileLock::lock(const QString& path, int flags, Outcome* outcome)
{
    const QByteArray name = QFile::encodeName(path);
    Outcome result = Outcome::Failed;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), flags | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            result = Outcome::Failed;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            result = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
            break;
        }
        if (sameFile(fd, name)) {
            if (outcome)
                *outcome = Outcome::Acquired;
            return std::unique_ptr<FileLock>(new FileLock(path, fd));
        }
        ::close(fd); // removed under us: the name is free again, or someone else's now
        if (flags & O_EXCL) {
            result = Outcome::HeldElsewhere;
            break;
        }
    }
    if (outcome)
        *outcome = result;
    return nullptr;
}

std::unique_ptr<FileLock> FileLock::acquire(const QString& path, Outcome* outcome)
{
    return lock(path, O_CREAT, outcome);
}

std::unique_ptr<FileLock> FileLock::acquireExisting(const QString& path, Outcome* outcome)
{
    return lock(path, 0, outcome);
}

std::unique_ptr<FileLock> FileLock::create(const QString& path)
{
    return lock(path, O_CREAT | O_EXCL, nullptr);
}

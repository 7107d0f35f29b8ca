#include "core/storage/DocumentLock.h"

#include "core/storage/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELTRANO_VERSION
#define VELTRANO_VERSION "0"
#endif

namespace {

// What a lock file may say is shown to users: one short line of printable text.
QString cleaned(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isPrint())
            result.append(c);
    }
    return result.left(64);
}

bool namesFile(int fd, const QString& path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

QByteArray holderText()
{
    const QString text = QStringLiteral("user=%1\nhost=%2\npid=%3\nversion=%4\nopened=%5\n")
                             .arg(DocumentLock::thisUser(), DocumentLock::thisHost())
                             .arg(qint64(::getpid()))
                             .arg(QStringLiteral(VELTRANO_VERSION),
                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return text.toUtf8();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return ::fsync(fd) == 0;
}

// Opens a new file exclusively, marks it as held and writes the holder in.
// -1 with errno set on failure.
int createHeld(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // Readable by every user who meets it, whatever the umask.
    ::fchmod(fd, 0644);
    // Where the file system has no flock, liveness falls back to the process id.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, holderText())) {
        const int error = errno;
        ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

enum class Made
{
    Made,
    Exists,
    Retry,
    Unwritable,
    Failed
};

// The holder is written to a private name first and linked to the lock's
// name, so that nobody ever reads a lock file half written: a program killed
// meanwhile leaves only the private file, which the next opener removes.
Made createLockFile(const QString& lockPath, int* fd)
{
    const QString temporary =
        lockPath + QLatin1Char('.') +
        QString::number(QRandomGenerator::global()->bounded(0x1000000), 16).rightJustified(6, u'0');
    const int made = createHeld(temporary);
    if (made < 0) {
        const bool denied = errno == EACCES || errno == EROFS || errno == EPERM;
        return denied ? Made::Unwritable : Made::Failed;
    }
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int linked = ::link(temporaryName.constData(), QFile::encodeName(lockPath).constData());
    const int error = errno;
    ::unlink(temporaryName.constData());
    if (linked == 0) {
        *fd = made;
        return Made::Made;
    }
    ::close(made);
    if (error == EEXIST)
        return Made::Exists;
    if (error == ENOENT)
        return Made::Retry; // removed by an opener that took it for a leftover
    // A file system without hard links: the lock is written in place instead.
    *fd = createHeld(lockPath);
    if (*fd >= 0)
        return Made::Made;
    return errno == EEXIST ? Made::Exists : Made::Failed;
}

// Private files of lock writers that died before linking them.
void removeDeadTemporaries(const QString& lockPath)
{
    const QFileInfo lock(lockPath);
    const QDir dir(lock.absolutePath());
    const QStringList names = dir.entryList({lock.fileName() + QStringLiteral(".*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (auto dead = FileLock::acquireExisting(dir.absoluteFilePath(name)))
            dead->setRemoveOnRelease(true);
    }
}

// Only a plain process id is looked at: 0 or -1 would ask about whole groups.
bool processGone(qint64 pid)
{
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString LockHolder::describe(const QString& shownPath) const
{
    return shownPath + QStringLiteral(" 已被 ") + user + QStringLiteral("（") + host +
           QStringLiteral("）于 ") +
           opened.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(" 打开");
}

DocumentLock::DocumentLock(const QString& document, const QString& path, int fd)
    : m_document(document), m_path(path), m_fd(fd)
{
    relockDocument();
}

DocumentLock::~DocumentLock()
{
    // Only our own lock file goes: one taken over meanwhile is another's.
    if (namesFile(m_fd, m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    if (m_documentFd >= 0)
        ::close(m_documentFd);
}

QString DocumentLock::lockPathFor(const QString& document)
{
    const QFileInfo info(document);
    return info.absolutePath() + QStringLiteral("/.~") + info.fileName() + QStringLiteral(".lock");
}

QString DocumentLock::thisHost()
{
    const QString overridden = qEnvironmentVariable("VELTRANO_LOCK_HOST");
    return cleaned(overridden.isEmpty() ? QSysInfo::machineHostName() : overridden);
}

QString DocumentLock::thisUser()
{
    if (const struct passwd* entry = ::getpwuid(::getuid()))
        return cleaned(QString::fromLocal8Bit(entry->pw_name));
    return QString::number(::getuid());
}

bool DocumentLock::readHolder(const QString& document, LockHolder* holder)
{
    QFile file(lockPathFor(document));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    struct stat st;
    if (::fstat(file.handle(), &st) != 0)
        return false;
    *holder = LockHolder();
    holder->device = st.st_dev;
    holder->inode = st.st_ino;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QString value = cleaned(QString::fromUtf8(line.mid(equals + 1)));
        if (equals < 0)
            continue;
        if (key == "user")
            holder->user = value;
        else if (key == "host")
            holder->host = value;
        else if (key == "pid")
            holder->pid = value.toLongLong();
        else if (key == "version")
            holder->version = value;
        else if (key == "opened")
            holder->opened = QDateTime::fromString(value, Qt::ISODateWithMs);
    }
    return true;
}

// A holder on this host that is gone no longer holds the advisory lock of the
// file (a reused process id cannot mislead this); whether a holder on
// another host lives cannot be told from here.
DocumentLock::Outcome DocumentLock::judge(const QString& document, const LockHolder& holder)
{
    if (!holder.host.isEmpty() && holder.host != thisHost())
        return Outcome::OtherHost;
    const QString path = lockPathFor(document);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Outcome::Failed;
    Outcome outcome = Outcome::Held;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        outcome = Outcome::Stale;
    else if (errno != EWOULDBLOCK && processGone(holder.pid))
        outcome = Outcome::Stale;
    ::close(fd);
    return outcome;
}

std::unique_ptr<DocumentLock> DocumentLock::acquire(const QString& document, Outcome* outcome,
                                                    LockHolder* holder)
{
    const QString path = lockPathFor(document);
    removeDeadTemporaries(path);
    *outcome = Outcome::Failed;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A lock that is there is judged without writing one of ours first.
        if (readHolder(document, holder)) {
            *outcome = judge(document, *holder);
            if (*outcome != Outcome::Failed)
                return nullptr;
            continue; // released meanwhile
        }
        int fd = -1;
        switch (createLockFile(path, &fd)) {
        case Made::Made:
            *outcome = Outcome::Acquired;
            return std::unique_ptr<DocumentLock>(new DocumentLock(document, path, fd));
        case Made::Unwritable:
            *outcome = Outcome::Unwritable;
            return nullptr;
        case Made::Failed:
            return nullptr;
        case Made::Exists: // taken since the look above
        case Made::Retry:
            continue;
        }
    }
    return nullptr;
}

std::unique_ptr<DocumentLock> DocumentLock::takeOver(const QString& document,
                                                     const LockHolder& seen, Outcome* outcome,
                                                     LockHolder* holder)
{
    const QString path = lockPathFor(document);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Under its advisory lock, so that two programs taking over the same
        // dead lock never both succeed.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat st;
        const bool same = ::fstat(fd, &st) == 0 && st.st_dev == seen.device &&
                          st.st_ino == seen.inode && namesFile(fd, path);
        if (free && same)
            ::unlink(name.constData());
        ::close(fd);
    }
    return acquire(document, outcome, holder);
}

void DocumentLock::relockDocument()
{
    if (m_documentFd >= 0)
        ::close(m_documentFd);
    m_documentFd = ::open(QFile::encodeName(m_document).constData(), O_RDWR | O_CLOEXEC);
    if (m_documentFd < 0)
        return;
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    // Held by this descriptor alone: closing another descriptor of the file
    // in this process does not drop it.
    const int locked = ::fcntl(m_documentFd, F_OFD_SETLK, &range);
#else
    const int locked = ::fcntl(m_documentFd, F_SETLK, &range);
#endif
    if (locked != 0) {
        ::close(m_documentFd);
        m_documentFd = -1;
    }
}

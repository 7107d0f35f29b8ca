#pragma once

#include <QString>
#include <memory>

// An advisory lock (flock) on one file, held for as long as the object lives.
// The kernel drops it when the process ends, so a lock that can be taken
// belongs to nobody alive.
class FileLock
{
public:
    enum class Outcome
    {
        Acquired,
        HeldElsewhere, // another open file description holds it
        Failed         // the file could not be created or opened
    };

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks `path`, creating it (mode 0600) when missing.
    static std::unique_ptr<FileLock> acquire(const QString& path, Outcome* outcome = nullptr);
    // Locks an existing file; nullptr when it is missing or locked.
    static std::unique_ptr<FileLock> acquireExisting(const QString& path,
                                                     Outcome* outcome = nullptr);
    // Creates `path`, which must not exist yet (O_EXCL), and locks it: the way
    // a name is taken atomically. nullptr when the name is taken.
    static std::unique_ptr<FileLock> create(const QString& path);

    // The file is unlinked (while still locked) when the lock is released.
    void setRemoveOnRelease(bool remove) { m_removeOnRelease = remove; }
    const QString& path() const { return m_path; }
    int descriptor() const { return m_fd; }

private:
    FileLock(const QString& path, int fd) : m_path(path), m_fd(fd) {}
    static std::unique_ptr<FileLock> lock(const QString& path, int flags, Outcome* outcome);

    QString m_path;
    int m_fd = -1;
    bool m_removeOnRelease = false;
};

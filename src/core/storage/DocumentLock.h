#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

// Who holds a document, as the lock file beside it says.
struct LockHolder
{
    QString user;
    QString host;
    qint64 pid = 0;
    QString version;
    QDateTime opened;
    quint64 device = 0; // the lock file as read, so that a takeover removes
    quint64 inode = 0;  // that file and not a newer one

    // "<文件> 已被 <用户>（<主机>）于 <时间> 打开"
    QString describe(const QString& shownPath) const;
};

// The lock every user and machine that sees a document sees: a hidden file
// beside it, created atomically with its holder written in, removed on
// release. The holder also keeps an advisory lock on that file, which tells
// a live holder from a dead one on the same host, and a record lock on the
// document itself where the file system offers one (not required).
class DocumentLock
{
public:
    enum class Outcome
    {
        Acquired,
        Held,       // a live program holds it
        Stale,      // its holder on this host is gone
        OtherHost,  // held from another host: whether it lives cannot be known here
        Unwritable, // no lock file can be made beside the document
        Failed
    };

    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    // The lock file of `document`: ".~<name>.lock" in the document's folder.
    static QString lockPathFor(const QString& document);
    // This machine's name as locks record it; VELTRANO_LOCK_HOST overrides
    // it so that tests can stand for a second machine.
    static QString thisHost();
    static QString thisUser();

    // Locks `document`; on refusal `holder` tells who has it.
    static std::unique_ptr<DocumentLock> acquire(const QString& document, Outcome* outcome,
                                                 LockHolder* holder);
    // Removes the lock `seen` (still the same file, and nobody holding it
    // where that can be seen) and locks `document` for us.
    static std::unique_ptr<DocumentLock> takeOver(const QString& document, const LockHolder& seen,
                                                  Outcome* outcome, LockHolder* holder);
    // The holder of `document`'s lock file, if one exists and is readable.
    static bool readHolder(const QString& document, LockHolder* holder);

    // The document was replaced by a save: its record lock moves to the new file.
    void relockDocument();
    const QString& path() const { return m_path; }

private:
    DocumentLock(const QString& document, const QString& path, int fd);
    static Outcome judge(const QString& document, const LockHolder& holder);

    QString m_document;
    QString m_path;
    int m_fd = -1;
    int m_documentFd = -1;
};

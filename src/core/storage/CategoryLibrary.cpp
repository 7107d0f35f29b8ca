#include "core/storage/CategoryLibrary.h"

#include "core/Failure.h"
#include "core/storage/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes the folder's entries (a renamed file) durable.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CategoryLibrary::CategoryLibrary(QString shippedPath, QString userPath)
    : m_shippedPath(std::move(shippedPath)), m_userPath(std::move(userPath))
{
}

CategoryLibrary::~CategoryLibrary()
{
    close();
}

QString CategoryLibrary::defaultUserPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("veltrano/") + fileName());
}

// The copy is written beside its final name and renamed over it once it is
// whole, so an interrupted first use never leaves half a library behind.
void CategoryLibrary::createUserCopy()
{
    QFile shipped(m_shippedPath);
    if (!shipped.open(QIODevice::ReadOnly))
        throw Failure(damagedText());
    const QByteArray bytes = shipped.readAll();
    const QString folder = QFileInfo(m_userPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Failure(damagedText());
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".lbhd-XXXXXX.tvb")));
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0)
        throw Failure(damagedText());
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(m_userPath).constData()) != 0)
        throw Failure(damagedText());
    temporary.setAutoRemove(false);
    syncFolder(folder);
}

void CategoryLibrary::open()
{
    if (isOpen())
        return;
    try {
        if (!QFileInfo::exists(m_userPath))
            createUserCopy();
        auto db = std::make_unique<Database>(m_userPath);
        if (!db->tableExists(QStringLiteral("tplb")) || !db->tableExists(QStringLiteral("tphd")))
            throw Failure(damagedText());
        db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        m_db = std::move(db);
        m_categories.open(*m_db, QStringLiteral("tplb"));
        m_categories.setSort(QStringLiteral("dh"));
        m_matchItems.open(*m_db, QStringLiteral("tphd"));
        m_matchItems.setSort(QStringLiteral("dh;ggs;ggt;fwx;fwd"));
    } catch (const Failure&) {
        close();
        throw Failure(damagedText());
    }
}

void CategoryLibrary::close()
{
    m_matchItems.close();
    m_categories.close();
    m_db.reset();
}

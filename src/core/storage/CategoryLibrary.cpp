/*
 * Keeps the user's copy of the category template library usable. open() checks the folder path,
 * copies the shipped library when the user's copy is missing, then checks and opens the two
 * tables. If that check fails, the prompter is asked whether to rebuild. A rebuild moves the
 * damaged file and its SQLite companion files aside, writes a fresh copy, and opens once more. A
 * Failure raised while the tables open closes whatever was opened and is turned into damagedText,
 * so callers only ever see that one message.
 */
#include "core/storage/CategoryLibrary.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/MessageText.h"
#include "core/storage/Database.h"
#include "core/storage/ProjectFile.h"

#include <QDateTime>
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
    // O_DIRECTORY makes the open fail on anything but a folder. Syncing the folder's descriptor
    // flushes the entry a rename created. If the open fails, the sync is simply skipped.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString shown(const QString& path)
{
    // Paths in messages use the platform's separators and are shortened to fit a message box.
    return shortenedForMessage(QDir::toNativeSeparators(path));
}

// A database file as SQLite writes it: anything else (an empty file, a folder,
// another kind of file) would be taken for a new database and written over.
bool looksLikeDatabase(const QString& path)
{
    const QFileInfo info(path);
    // SQLite's header alone takes 100 bytes, so a smaller file is rejected before anything is
    // read.
    if (!info.isFile() || info.size() < 100)
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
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
    // Following the XDG rule, an empty or relative XDG_DATA_HOME is ignored in favour of
    // ~/.local/share.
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
    // The shipped file must pass the same header check, so a damaged shipped library fails here
    // instead of being copied.
    if (!looksLikeDatabase(m_shippedPath) || !shipped.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("程序自带的类别代号模板库 ") + shown(m_shippedPath) +
                      QStringLiteral(" 不存在或已损坏，无法建立模板库！"));
    const QByteArray bytes = shipped.readAll();
    const QString folder = QFileInfo(m_userPath).absolutePath();
    const QString unwritable =
        QStringLiteral("无法在文件夹 ") + shown(folder) + QStringLiteral(" 中建立类别代号模板库！");
    if (!QDir().mkpath(folder))
        throw Failure(unwritable);
    // The folder is limited to its owner, even when it already existed.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QTemporaryFile fills in the XXXXXX. Keeping the file in the target folder keeps the rename
    // within one file system.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".lbhd-XXXXXX.tvb")));
    // Syncing before the rename means that after a crash the final name never points at data that
    // was not yet written.
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0)
        throw Failure(unwritable);
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(m_userPath).constData()) != 0)
        throw Failure(unwritable);
    // The file now lives under the user's path, so auto-removal must not delete anything under its
    // old temporary name.
    temporary.setAutoRemove(false);
    syncFolder(folder);
}

QString CategoryLibrary::damagedText() const
{
    return QStringLiteral("类别代号模板库文件已损坏：") + shown(m_userPath);
}

QString CategoryLibrary::damagedCopyPath() const
{
    // For example <userPath>.damaged-<yyyyMMdd-HHmmss>; a second rebuild in the same second gets
    // -2, then -3, and so on.
    const QString stem = m_userPath + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem;
    // isSymLink is checked as well because exists() follows links and reports a dangling link as
    // absent, yet rename would still replace it.
    for (int n = 2; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++n)
        path = stem + QLatin1Char('-') + QString::number(n);
    return path;
}

// XDG_DATA_HOME naming a file (or a file where a folder of the path should be)
// is the user's setting to mend, not a damaged library.
void CategoryLibrary::requireDataFolder() const
{
    // Climbs from the library's folder to its nearest existing ancestor, stopping at the root or
    // where a path is its own parent.
    QFileInfo folder(QFileInfo(m_userPath).absolutePath());
    while (!folder.exists() && !folder.isRoot() &&
           folder.absolutePath() != folder.absoluteFilePath())
        folder = QFileInfo(folder.absolutePath());
    // If that ancestor is a file, mkpath could never succeed, so the message points at the setting
    // instead.
    if (folder.exists() && !folder.isDir())
        throw Failure(QStringLiteral("无法使用类别代号模板库：") +
                      shown(folder.absoluteFilePath()) +
                      QStringLiteral(" 不是文件夹（请检查环境变量 XDG_DATA_HOME）"));
}

void CategoryLibrary::openTables()
{
    try {
        if (!looksLikeDatabase(m_userPath))
            throw Failure(damagedText());
        auto db = std::make_unique<Database>(m_userPath);
        if (!ProjectFile::passesQuickCheck(*db) || !db->tableExists(QStringLiteral("tplb")) ||
            !db->tableExists(QStringLiteral("tphd")))
            throw Failure(damagedText());
        // FULL makes each commit wait until the file is synced to disk.
        db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // The database is owned before the tables open on it. If a table fails to open, close() in
        // the handler releases the tables first, then the database.
        m_db = std::move(db);
        m_categories.open(*m_db, QStringLiteral("tplb"));
        m_categories.setSort(QStringLiteral("dh"));
        m_matchItems.open(*m_db, QStringLiteral("tphd"));
        m_matchItems.setSort(QStringLiteral("dh;ggs;ggt;fwx;fwd"));
    } catch (const Failure&) {
        close();
        // Whatever the check found, open() sees only damagedText and goes on to offer a rebuild.
        throw Failure(damagedText());
    }
}

// The damaged file (with SQLite's companions) keeps its contents under a new
// name; a fresh copy of the shipped library takes its place.
void CategoryLibrary::rebuild()
{
    const QString kept = damagedCopyPath();
    if (std::rename(QFile::encodeName(m_userPath).constData(),
                    QFile::encodeName(kept).constData()) != 0)
        throw Failure(QStringLiteral("无法把损坏的类别代号模板库改名为 ") + shown(kept) +
                      QStringLiteral("，模板库未重建！"));
    // Companions are moved beside the kept copy under the same suffix, so the kept file stays
    // together with its journal; missing ones are skipped.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QByteArray from = QFile::encodeName(m_userPath + QLatin1String(suffix));
        if (::access(from.constData(), F_OK) == 0)
            std::rename(from.constData(),
                        QFile::encodeName(kept + QLatin1String(suffix)).constData());
    }
    createUserCopy();
}

void CategoryLibrary::open(Prompter& prompter)
{
    // Calling open() again once it has opened does nothing.
    if (isOpen())
        return;
    requireDataFolder();
    const QFileInfo user(m_userPath);
    // A dangling link counts as present, so no copy is made; the check in openTables then fails
    // and the rebuild question follows.
    if (!user.exists() && !user.isSymLink())
        createUserCopy();
    try {
        openTables();
        return;
    } catch (const Failure&) {
    }
    const auto answer =
        prompter.ask(Prompter::Icon::Question, title(), rebuildQuestion(),
                     Prompter::YesButton | Prompter::NoButton, Prompter::Answer::Yes);
    // Declining leaves the damaged file exactly as it is.
    if (answer != Prompter::Answer::Yes)
        throw Failure(damagedText());
    rebuild();
    // If the rebuilt copy fails as well, the Failure propagates without asking again.
    openTables();
}

void CategoryLibrary::close()
{
    // The tables go before the database they were opened on.
    m_matchItems.close();
    m_categories.close();
    m_db.reset();
}

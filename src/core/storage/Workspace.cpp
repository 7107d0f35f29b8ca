#include "core/storage/Workspace.h"

#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/storage/Document.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/FileLock.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kOpenTitle = QStringLiteral("打开文件");

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// One name per stored file, whatever spelling or link reached it: symbolic
// links followed, the folder canonical, so that a file not written yet has
// its name too.
QString canonicalSpelling(const QString& path)
{
    const QFileInfo info(ProjectFile::resolvedTarget(path));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// A stored file's key: its canonical spelling hashed, so that every spelling
// of one file finds the same lock.
QString sourceKey(const QString& source)
{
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

// A save writes a new file beside the target and renames it, so it needs the folder
// writable, whatever the file's own mode.
bool folderWritable(const QString& path)
{
    return ::access(QFile::encodeName(folderOf(path)).constData(), W_OK) == 0;
}

QString folderUnwritableText(const QString& path)
{
    return QStringLiteral("无法保存到 ") + QDir::toNativeSeparators(folderOf(path)) +
           QStringLiteral("：文件夹不可写");
}

} // namespace

Workspace::Workspace(const QString& exeFolder, const QString& workFolder, Prompter& prompter,
                     QObject* parent)
    : QObject(parent), m_exeFolder(exeFolder), m_workFolder(workFolder), m_prompter(prompter)
{
}

Workspace::~Workspace()
{
    while (!m_projects.empty())
        destroy(*m_projects.back());
}

QString Workspace::defaultWorkFolder()
{
    // A relative path is ignored, as the XDG base directory rules say: it would give each
    // working folder a lock folder of its own.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/veltrano/tvtmp");
}

bool Workspace::prepareWorkFolder()
{
    for (const QString& folder : {m_workFolder, commandLineFolder()}) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder))
            return false;
        // Working copies are private to their user: a folder another user owns, or one that
        // stays open to others, is not used.
        const QByteArray path = QFile::encodeName(folder);
        struct stat st;
        if (::chmod(path.constData(), 0700) != 0 || ::stat(path.constData(), &st) != 0 ||
            st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            return false;
        if (!QFileInfo(folder).isWritable())
            return false;
    }
    return true;
}

QString Workspace::templatePath() const
{
    return QDir(m_exeFolder).filePath(QStringLiteral("new.tvb"));
}

QString Workspace::commandLineFolder() const
{
    return QDir(m_workFolder).absoluteFilePath(QStringLiteral("cli"));
}

QString Workspace::sourceLockPath(const QString& source) const
{
    return QDir(m_workFolder).absoluteFilePath(sourceKey(source) + QStringLiteral(".lock"));
}

bool Workspace::liesInWorkFolder(const QString& path) const
{
    const QString folder = folderOf(ProjectFile::resolvedTarget(path));
    const QString work = QFileInfo(m_workFolder).absoluteFilePath();
    const QString canonicalWork = QFileInfo(m_workFolder).canonicalFilePath();
    return folder == work || folder == commandLineFolder() ||
           (!canonicalWork.isEmpty() &&
            (folder == canonicalWork || folder == canonicalWork + QStringLiteral("/cli")));
}

bool Workspace::isTemplateOrWorking(const QString& source) const
{
    return QFileInfo(source).absoluteFilePath() == QFileInfo(templatePath()).absoluteFilePath() ||
           liesInWorkFolder(source);
}

// The working copy of a file and SQLite's companions of that copy must be
// names the system accepts: "NN~" + name + ".tvp" + "-journal".
bool Workspace::nameTooLong(const QString& path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const qsizetype name = QFile::encodeName(QFileInfo(absolute).fileName()).size();
    return name + 3 + 4 + 8 > NAME_MAX || QFile::encodeName(absolute).size() + 32 > PATH_MAX;
}

void Workspace::setRecentFiles(const QStringList& files)
{
    m_recentFiles.clear();
    for (const QString& file : files) {
        if (!file.isEmpty() && !m_recentFiles.contains(file))
            m_recentFiles.append(file);
    }
    emit recentFilesChanged();
}

void Workspace::removeRecentFiles(const QStringList& files)
{
    m_recentFiles.removeIf([&files](const QString& entry) { return files.contains(entry); });
    emit recentFilesChanged();
}

void Workspace::addRecentFile(const QString& path)
{
    // One entry per file, under the spelling it was reached by last.
    const QString file = canonicalSpelling(path);
    m_recentFiles.removeIf(
        [&file](const QString& entry) { return canonicalSpelling(entry) == file; });
    m_recentFiles.prepend(path);
    emit recentFilesChanged();
}

// ---- working copies and locks ------------------------------------------------

struct Workspace::WorkingCopy
{
    QString path;
    std::unique_ptr<FileLock> lock;
};

std::unique_ptr<FileLock> Workspace::lockSource(const QString& source, bool* heldElsewhere)
{
    FileLock::Outcome outcome = FileLock::Outcome::Failed;
    auto lock = FileLock::acquire(sourceLockPath(source), &outcome);
    if (lock)
        lock->setRemoveOnRelease(true);
    *heldElsewhere = outcome == FileLock::Outcome::HeldElsewhere;
    return lock;
}

// Takes a working-copy name atomically: the file is created exclusively and
// locked, so neither another program nor recovery can take it too.
Workspace::WorkingCopy Workspace::takeWorkingCopy(const QString& source)
{
    WorkingCopy copy;
    auto take = [this, &copy, &source](const QString& candidate) {
        copy.lock = FileLock::create(candidate);
        if (!copy.lock)
            return false;
        copy.path = candidate;
        markHostOfCopy(candidate);
        if (m_front == Front::Desktop) {
            QFile mark(sourceMarkOf(candidate));
            if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
                mark.write(QFile::encodeName(QFileInfo(source).absoluteFilePath()));
        }
        // Whatever SQLite files a killed holder of this name left are not ours to replay.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(candidate + QLatin1String(suffix));
        return true;
    };
    if (m_front == Front::CommandLine) {
        const QString prefix = sourceKey(source) + QLatin1Char('-');
        removeCommandLineLeftovers(prefix, true);
        const QDir dir(commandLineFolder());
        for (int n = 0; n < 1000; ++n) {
            if (take(dir.absoluteFilePath(prefix + QString::number(n) + QStringLiteral(".tvp"))))
                return copy;
        }
        return copy;
    }
    // The file name with its extension replaced by (or given) ".tvp".
    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = (dot > 0 ? fileName.left(dot) : fileName) + QStringLiteral(".tvp");
    const QDir dir(QFileInfo(m_workFolder).absoluteFilePath());
    if (take(dir.absoluteFilePath(QStringLiteral("!~") + name)))
        return copy;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int number = QRandomGenerator::global()->bounded(100);
        if (take(dir.absoluteFilePath(QString::number(number) + QLatin1Char('~') + name)))
            return copy;
    }
    // Random picks can miss the last free numbers; try each once.
    for (int number = 0; number < 100; ++number) {
        if (take(dir.absoluteFilePath(QString::number(number) + QLatin1Char('~') + name)))
            return copy;
    }
    return copy;
}

// Copies that no live run holds are what killed runs left; a run that ends
// saves atomically, so they hold nothing worth keeping.
void Workspace::removeCommandLineLeftovers(const QString& prefix, bool tell)
{
    const QDir dir(commandLineFolder());
    const QStringList copies =
        dir.entryList({prefix + QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : copies) {
        const QString path = dir.absoluteFilePath(name);
        auto lock = FileLock::acquireExisting(path);
        if (!lock)
            continue;
        ProjectFile::removeDatabaseFiles(path);
        if (tell)
            m_prompter.plain(QStringLiteral("已删除中断运行留下的工作副本 ") + name);
    }
    // SQLite files whose database is gone.
    const QStringList companions = dir.entryList({prefix + QStringLiteral("*.tvp-*")},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : companions) {
        const QString main = dir.absoluteFilePath(name.left(name.lastIndexOf(QLatin1Char('-'))));
        if (!QFileInfo::exists(main))
            QFile::remove(dir.absoluteFilePath(name));
    }
}

void Workspace::removeStaleLocks()
{
    const QDir dir(QFileInfo(m_workFolder).absoluteFilePath());
    for (const QString& name :
         dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        if (auto lock = FileLock::acquireExisting(dir.absoluteFilePath(name)))
            lock->setRemoveOnRelease(true);
    }
}

// ---- the lock beside the stored file ---------------------------------------

// Who holds a file that another program of this user has open.
QString Workspace::heldText(const QString& source) const
{
    const QString shown = QDir::toNativeSeparators(source);
    LockHolder holder;
    if (DocumentLock::readHolder(ProjectFile::resolvedTarget(source), &holder))
        return holder.describe(shown);
    return shown + QStringLiteral(" 已被其他程序打开");
}

// A lock whose holder on this host is gone is taken over without asking.
std::unique_ptr<DocumentLock>
Workspace::takeOverIfDead(const QString& source, DocumentLock::Outcome* outcome, LockHolder* holder)
{
    const QString target = ProjectFile::resolvedTarget(source);
    auto lock = DocumentLock::acquire(target, outcome, holder);
    if (*outcome == DocumentLock::Outcome::Stale) {
        const LockHolder dead = *holder;
        lock = DocumentLock::takeOver(target, dead, outcome, holder);
        if (lock) {
            emit notice(QStringLiteral("已接管失效的锁定：") +
                        dead.describe(QDir::toNativeSeparators(source)) +
                        QStringLiteral("，该程序已退出"));
        }
    }
    return lock;
}

// Whether a program on another machine still runs cannot be seen from here:
// only the user can say that the lock is left over.
bool Workspace::askTakeOver(const QString& shown, const LockHolder& holder)
{
    if (m_front == Front::CommandLine)
        return false;
    const auto answer = m_prompter.ask(
        Prompter::Icon::Warning, kOpenTitle,
        holder.describe(shown) +
            QStringLiteral(
                "。该锁定来自另一台计算机，如确认对方已关闭该文件，是否解除锁定并打开？"),
        Prompter::YesButton | Prompter::NoButton, Prompter::Answer::No);
    return answer == Prompter::Answer::Yes;
}

// False when the open is refused; `readOnly` when the file is to open protected.
bool Workspace::lockDocument(const QString& source, std::unique_ptr<DocumentLock>* lock,
                             bool* readOnly)
{
    using Outcome = DocumentLock::Outcome;
    const QString target = ProjectFile::resolvedTarget(source);
    const QString shown = QDir::toNativeSeparators(source);
    Outcome result = Outcome::Failed;
    LockHolder holder;
    *lock = takeOverIfDead(source, &result, &holder);
    if (result == Outcome::OtherHost && askTakeOver(shown, holder))
        *lock = DocumentLock::takeOver(target, holder, &result, &holder);
    switch (result) {
    case Outcome::Acquired:
        return true;
    case Outcome::Unwritable:
        m_prompter.inform(kOpenTitle, QStringLiteral("文件夹 ") +
                                          QDir::toNativeSeparators(folderOf(source)) +
                                          QStringLiteral(" 不可写，工程以只读方式打开"));
        *readOnly = m_front == Front::Desktop;
        return true;
    case Outcome::Held:
    case Outcome::OtherHost:
        *readOnly = offerReading(holder.describe(shown));
        return *readOnly;
    default:
        m_prompter.plain(QStringLiteral("创建文件错误！"));
        return false;
    }
}

// A file another program holds: the command line refuses it, the desktop
// offers to read it. True when it is to open protected.
bool Workspace::offerReading(const QString& held)
{
    if (m_front == Front::CommandLine) {
        m_prompter.error(kOpenTitle, held + QStringLiteral("!"));
        return false;
    }
    const auto answer = m_prompter.ask(Prompter::Icon::Question, kOpenTitle,
                                       held + QStringLiteral("，是否以只读方式打开？"),
                                       Prompter::YesButton | Prompter::NoButton);
    return answer == Prompter::Answer::Yes;
}

// The lock a save needs over `target`; false (after telling why) without it.
bool Workspace::lockDocumentForSave(const QString& target, std::unique_ptr<DocumentLock>* lock)
{
    using Outcome = DocumentLock::Outcome;
    const QString shown = QDir::toNativeSeparators(target);
    Outcome result = Outcome::Failed;
    LockHolder holder;
    *lock = takeOverIfDead(target, &result, &holder);
    if (*lock)
        return true;
    if (result == Outcome::Held || result == Outcome::OtherHost)
        m_prompter.error(QString(), holder.describe(shown) + QStringLiteral("，无法保存!"));
    else if (result == Outcome::Unwritable || !folderWritable(target))
        m_prompter.error(QString(), folderUnwritableText(target));
    else
        m_prompter.error(QString(), saveFailedText(target));
    return false;
}

// ---- working copies of this host ---------------------------------------------

// A home folder shared between machines shares the working folder too; the
// machine that made a desktop copy is noted beside it, so that recovery on
// another machine leaves it to the machine where its program ran.
QString Workspace::hostMarkOf(const QString& copy)
{
    return copy + QStringLiteral(".host");
}

void Workspace::markHostOfCopy(const QString& copy) const
{
    if (m_front != Front::Desktop)
        return;
    QFile mark(hostMarkOf(copy));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(DocumentLock::thisHost().toUtf8());
}

// An untitled project's copy keeps its title ("未命名 N") beside it, so that
// recovery can give it back.
QString Workspace::titleMarkOf(const QString& copy)
{
    return copy + QStringLiteral(".title");
}

void Workspace::markTitleOfCopy(const Project& project) const
{
    if (m_front != Front::Desktop || project.sourcePath != templatePath())
        return;
    QFile mark(titleMarkOf(project.workingPath));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(project.caption.toUtf8());
}

// The kept title of a recovered untitled copy; the untitled counter moves past it.
QString Workspace::recoveredTitle(const QString& copy)
{
    QFile mark(titleMarkOf(copy));
    if (!mark.open(QIODevice::ReadOnly))
        return QString();
    const QString title = QString::fromUtf8(mark.read(256)).trimmed();
    const QString prefix = QStringLiteral("未命名 ");
    bool numbered = false;
    const int number = title.mid(prefix.size()).toInt(&numbered);
    if (!title.startsWith(prefix) || !numbered)
        return QString();
    m_newDocCounter = std::max(m_newDocCounter, number + 1);
    return title;
}

// Ours: made by this user, on this machine (or before machines were noted).
bool Workspace::isCopyOfThisHost(const QFileInfo& copy) const
{
    if (copy.ownerId() != ::getuid())
        return false;
    QFile mark(hostMarkOf(copy.absoluteFilePath()));
    if (!mark.open(QIODevice::ReadOnly))
        return true;
    return QString::fromUtf8(mark.read(256)) == DocumentLock::thisHost();
}

// The stored file a desktop copy was made from, noted beside it so that
// recovery can tell a copy that holds nothing unsaved.
QString Workspace::sourceMarkOf(const QString& copy)
{
    return copy + QStringLiteral(".source");
}

void Workspace::removeOrphanHostMarks() const
{
    const QDir dir(QFileInfo(m_workFolder).absoluteFilePath());
    for (const QString& name :
         dir.entryList({QStringLiteral("*.tvp.host"), QStringLiteral("*.tvp.source"),
                        QStringLiteral("*.tvp.title")},
                       QDir::Files | QDir::Hidden)) {
        const QString mark = dir.absoluteFilePath(name);
        if (!QFileInfo::exists(mark.left(mark.lastIndexOf(QLatin1Char('.')))))
            QFile::remove(mark);
    }
}

void Workspace::removeCopy(const QString& path) const
{
    ProjectFile::removeDatabaseFiles(path);
    QFile::remove(hostMarkOf(path));
    QFile::remove(sourceMarkOf(path));
    QFile::remove(titleMarkOf(path));
}

// ---- opening -------------------------------------------------------------

Project* Workspace::openProjectFile(const QString& path)
{
    if (Project* open = projectOpenAt(path))
        return open;
    // Absolute, so that the recent list and the saves mean the same file
    // whatever the working folder is later.
    const QString source = QFileInfo(path).absoluteFilePath();
    return openStored(source, QFileInfo(source).fileName());
}

// Our own lock on a file we have open is no other program's: the file named
// again by another spelling or link is the project already open.
Project* Workspace::projectOpenAt(const QString& path) const
{
    const QString file = canonicalSpelling(path);
    for (const auto& project : m_projects) {
        if (canonicalSpelling(project->sourcePath) == file)
            return project.get();
    }
    return nullptr;
}

Project* Workspace::newProject()
{
    if (!QFileInfo::exists(templatePath())) {
        m_prompter.error(QStringLiteral("新建文件"),
                         QStringLiteral("工程量模板文件“new.tvb”不存在，无法新建文件!"));
        return nullptr;
    }
    const int number = m_newDocCounter++;
    return openStored(templatePath(), QStringLiteral("未命名 ") + QString::number(number));
}

Project* Workspace::openStored(const QString& source, const QString& caption)
{
    const QString shown = QDir::toNativeSeparators(source);
    // Working copies are the program's own; opening one as a project would
    // take it from the window or the run that holds it.
    if (liesInWorkFolder(source)) {
        m_prompter.error(kOpenTitle,
                         QStringLiteral("工程量文件 ") + shown + QStringLiteral(" 无法打开!"));
        return nullptr;
    }
    if (nameTooLong(source)) {
        m_prompter.error(kOpenTitle,
                         shortenedForMessage(shown) + QStringLiteral(" 文件名太长，无法打开!"));
        return nullptr;
    }
    bool isProtected = false;
    std::unique_ptr<FileLock> sourceLock;
    if (source != templatePath() && !m_readingOnly) {
        bool heldElsewhere = false;
        sourceLock = lockSource(source, &heldElsewhere);
        if (!sourceLock && heldElsewhere) {
            if (!offerReading(heldText(source)))
                return nullptr;
            isProtected = true;
        } else if (!sourceLock) {
            m_prompter.plain(QStringLiteral("创建文件错误！"));
            return nullptr;
        }
    }
    std::unique_ptr<DocumentLock> documentLock;
    if (sourceLock) {
        bool readOnly = false;
        if (!lockDocument(source, &documentLock, &readOnly))
            return nullptr;
        if (readOnly) {
            isProtected = true;
            sourceLock.reset(); // a reader holds nothing of the file
        }
    }
    WorkingCopy copy = takeWorkingCopy(source);
    if (!copy.lock) {
        m_prompter.plain(QStringLiteral("创建文件错误！"));
        return nullptr;
    }
    bool passwordProtected = false;
    ProjectFile::Identity identity;
    if (!prepareWorkingCopy(source, copy, &passwordProtected, &identity))
        return nullptr;
    Project* project = openWorking(source, copy, caption, isProtected || passwordProtected);
    if (project) {
        project->sourceLock = std::move(sourceLock);
        project->documentLock = std::move(documentLock);
        project->sourceIdentity = identity;
    }
    return project;
}

namespace {

enum class Copied
{
    Whole,
    Changing, // the file changed while it was read
    Failed
};

bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool copyBytes(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(to, buffer + done, size_t(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
        }
    }
}

// Copies the stored file into the working copy (already created and locked);
// `identity` is the stored file as read. Saves replace a file by renaming a
// whole new one over it, so the one descriptor reads one saved version from
// start to end, whoever holds the file; a file written in place meanwhile by
// another program shows in its times or size and is reported as changing.
Copied copyInto(const QString& source, int target, ProjectFile::Identity* identity)
{
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Copied::Failed;
    struct stat before, after;
    Copied result = Copied::Failed;
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && ::ftruncate(target, 0) == 0 &&
        ::lseek(target, 0, SEEK_SET) == 0 && copyBytes(fd, target) && ::fstat(fd, &after) == 0) {
        result = sameVersion(before, after) ? Copied::Whole : Copied::Changing;
        identity->exists = true;
        identity->size = before.st_size;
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
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Copies a stored file into its working copy and checks it; false (after
// telling the user and removing the copy) when the copy cannot be used.
bool Workspace::prepareWorkingCopy(const QString& source, WorkingCopy& copy, bool* isProtected,
                                   ProjectFile::Identity* identity)
{
    const QString shown = QDir::toNativeSeparators(source);
    auto discard = [&copy] {
        ProjectFile::removeDatabaseFiles(copy.path);
        copy.lock.reset();
    };
    // A device or a pipe is no project, and reading one may never end.
    if (!isRegularFile(source)) {
        discard();
        m_prompter.warn(kOpenTitle, shown + QStringLiteral(" 文件无法打开,文件类型不正确!"));
        return false;
    }
    Copied copied = Copied::Changing;
    for (int attempt = 0; attempt < 5 && copied == Copied::Changing; ++attempt)
        copied = copyInto(source, copy.lock->descriptor(), identity);
    if (copied != Copied::Whole) {
        discard();
        if (copied == Copied::Changing)
            m_prompter.error(kOpenTitle,
                             shown + QStringLiteral(" 正在被其他程序写入，请稍后再试！"));
        else
            m_prompter.plain(QStringLiteral("创建文件错误！"));
        return false;
    }
    if (!ProjectFile::restoreEngineHeader(copy.path)) {
        discard();
        m_prompter.warn(kOpenTitle, shown + QStringLiteral(" 文件无法打开,文件类型不正确!"));
        return false;
    }
    bool damaged = !ProjectFile::lengthMatchesHeader(copy.path);
    bool foreign = false;
    bool allowed = false;
    if (!damaged) {
        try {
            Database db(copy.path);
            damaged = !ProjectFile::passesQuickCheck(db);
            foreign = !damaged && !ProjectFile::structureProblem(db).isEmpty();
            if (!damaged && !foreign) {
                Table params;
                params.open(db, QStringLiteral("prjparam"));
                allowed = DocumentPasswords::checkOpenPermission(params, source, m_prompter);
                // Documents with a protection password open protected.
                *isProtected = DocumentPasswords::isProtected(params);
            }
        } catch (const Failure&) {
            damaged = true;
        }
    }
    if (damaged || foreign) {
        discard();
        if (damaged)
            m_prompter.error(QString(), QStringLiteral("工程量表文件已损坏!"));
        else
            m_prompter.error(kOpenTitle,
                             QStringLiteral("工程量文件 ") + shown + QStringLiteral(" 无法打开!"));
        return false;
    }
    if (!allowed) {
        discard();
        return false;
    }
    return true;
}

Project* Workspace::openWorking(const QString& source, WorkingCopy& copy, const QString& caption,
                                bool isProtected)
{
    const bool recovered = source == copy.path;
    std::unique_ptr<Project> project;
    try {
        project = std::make_unique<Project>(copy.path);
    } catch (const Failure&) {
        if (!recovered) {
            m_prompter.error(kOpenTitle, QStringLiteral("工程量文件 ") +
                                             QDir::toNativeSeparators(source) +
                                             QStringLiteral(" 无法打开!"));
        }
        ProjectFile::removeDatabaseFiles(copy.path);
        return nullptr;
    }
    if (m_evaluatorFactory)
        project->setEvaluator(m_evaluatorFactory());
    project->setCaption(caption);
    if (caption.indexOf(QStringLiteral("（安全恢复）"), 1) > 0)
        project->markModified();
    project->sourcePath = source;
    project->workingPath = copy.path;
    project->workingLock = std::move(copy.lock);
    if (isProtected) {
        project->isProtected = true;
        project->caption = caption + QStringLiteral("（保护）");
    }
    if (!isTemplateOrWorking(source))
        addRecentFile(source);
    if (!recovered)
        markTitleOfCopy(*project);
    m_documents.push_back(std::make_unique<Document>(*project));
    if (m_documentSetup)
        m_documentSetup(*m_documents.back());
    m_projects.push_back(std::move(project));
    return m_projects.back().get();
}

namespace {

bool sameRows(Database& a, Database& b, const QString& table)
{
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid")
                            .arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    auto left = a.prepare(sql);
    auto right = b.prepare(sql);
    for (;;) {
        const bool more = left->step();
        if (more != right->step() || left->columnCount() != right->columnCount())
            return false;
        if (!more)
            return true;
        for (int c = 0; c < left->columnCount(); ++c) {
            if (left->column(c) != right->column(c))
                return false;
        }
    }
}

QStringList tableStatements(Database& db)
{
    QStringList statements;
    auto query = db.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name"));
    while (query->step())
        statements.append(query->column(0).toString() + QLatin1Char('\n') +
                          query->column(1).toString());
    return statements;
}

// Same tables, same rows, same values. The bytes of a working copy never equal its
// source's (the header, the journal), so the contents are compared.
bool sameContent(Database& a, Database& b)
{
    const QStringList tables = tableStatements(a);
    if (tables != tableStatements(b))
        return false;
    for (const QString& table : tables) {
        if (!sameRows(a, b, table.section(QLatin1Char('\n'), 0, 0)))
            return false;
    }
    return true;
}

QDateTime lastWritten(const QString& copy)
{
    QDateTime last = QFileInfo(copy).lastModified();
    const QFileInfo log(copy + QStringLiteral("-wal"));
    if (log.exists() && log.lastModified() > last)
        last = log.lastModified();
    return last;
}

} // namespace

struct Workspace::Leftover
{
    WorkingCopy copy;
    QString name;   // as the recovered window's caption begins
    QString source; // the stored file it was made from; empty when not noted
};

// The copies no live program of this user on this host holds, each locked for
// us; copies that cannot be opened are removed without a word.
std::vector<Workspace::Leftover> Workspace::leftoverCopies()
{
    std::vector<Leftover> leftovers;
    const QDir dir(QFileInfo(m_workFolder).absoluteFilePath());
    const auto files =
        dir.entryInfoList({QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        // A copy we may not write (another user's, or locked) is left alone.
        if (!file.isWritable() || !file.isReadable() || !isCopyOfThisHost(file))
            continue;
        const QString path = file.absoluteFilePath();
        bool inUse = false;
        for (const auto& project : m_projects)
            inUse |= project->workingPath == path;
        if (inUse)
            continue;
        // A copy whose lock is held belongs to a program that is still running.
        WorkingCopy copy{path, FileLock::acquireExisting(path)};
        if (!copy.lock)
            continue;
        bool usable = false;
        try {
            Database db(path);
            usable =
                ProjectFile::passesQuickCheck(db) && ProjectFile::structureProblem(db).isEmpty();
        } catch (const Failure&) {
        }
        if (!usable) { // a copy that cannot be opened goes without a word
            removeCopy(path);
            continue;
        }
        QFile mark(sourceMarkOf(path));
        const QString source =
            mark.open(QIODevice::ReadOnly) ? QFile::decodeName(mark.read(PATH_MAX)) : QString();
        // An untitled project keeps the title it had ("未命名 2").
        QString name = recoveredTitle(path);
        if (name.isEmpty() && source == QFileInfo(templatePath()).absoluteFilePath())
            name = QStringLiteral("未命名");
        if (name.isEmpty()) {
            name = file.fileName();
            const qsizetype tilde = name.indexOf(QLatin1Char('~'), 1);
            if (tilde > 0)
                name = name.mid(tilde + 1);
        }
        leftovers.push_back({std::move(copy), name, source});
    }
    return leftovers;
}

// An untitled copy without rows, or a copy whose contents are those of the file
// it was made from as that file stands now.
bool Workspace::holdsNothingUnsaved(const Leftover& leftover)
{
    if (leftover.source.isEmpty())
        return false;
    try {
        Database copy(leftover.copy.path);
        if (leftover.source == QFileInfo(templatePath()).absoluteFilePath()) {
            auto rows = copy.prepare(QStringLiteral("SELECT count(*) FROM tpgcl"));
            return rows->step() && rows->column(0).toLongLong() == 0;
        }
        if (!isRegularFile(leftover.source))
            return false;
        QTemporaryFile stored(QDir(QFileInfo(m_workFolder).absoluteFilePath())
                                  .filePath(QStringLiteral(".compare-XXXXXX.tmp")));
        ProjectFile::Identity identity;
        if (!stored.open() ||
            copyInto(leftover.source, stored.handle(), &identity) != Copied::Whole ||
            !ProjectFile::restoreEngineHeader(stored.fileName()))
            return false;
        bool same = false;
        {
            Database original(stored.fileName());
            same = sameContent(copy, original);
        }
        ProjectFile::removeDatabaseFiles(stored.fileName());
        return same;
    } catch (const Failure&) {
        return false;
    }
}

QList<Project*> Workspace::recoverWorkingCopies()
{
    removeStaleLocks();
    removeCommandLineLeftovers(QString(), false);
    removeOrphanHostMarks();
    std::vector<Leftover> kept;
    int removed = 0;
    for (Leftover& leftover : leftoverCopies()) {
        if (holdsNothingUnsaved(leftover)) {
            removeCopy(leftover.copy.path);
            ++removed;
        } else {
            kept.push_back(std::move(leftover));
        }
    }
    if (removed > 0)
        emit notice(QStringLiteral("已删除 %1 个没有未保存修改的工作副本").arg(removed));
    if (kept.empty())
        return {};
    QList<Prompter::Choice> choices;
    for (const Leftover& leftover : kept) {
        const bool untitled = leftover.source == QFileInfo(templatePath()).absoluteFilePath();
        const QString shown = untitled ? leftover.name
                              : leftover.source.isEmpty()
                                  ? leftover.name
                                  : QDir::toNativeSeparators(leftover.source);
        choices.append(
            {shown + QStringLiteral("　") +
                 lastWritten(leftover.copy.path).toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                 QStringLiteral("　") +
                 (leftover.source.isEmpty() ? QStringLiteral("可能有修改")
                                            : QStringLiteral("有修改")),
             true});
    }
    const auto ticked = m_prompter.chooseItems(recoveryTitle(), recoveryQuestion(), choices);
    if (!ticked)
        return {}; // the copies stay for the next start; their locks go
    QList<Project*> recovered;
    for (int i = 0; i < int(kept.size()); ++i) {
        WorkingCopy& copy = kept[size_t(i)].copy;
        if (!ticked->contains(i)) {
            removeCopy(copy.path);
            continue;
        }
        const QString path = copy.path;
        if (Project* project = openWorking(
                path, copy, kept[size_t(i)].name + QStringLiteral("（安全恢复）"), false))
            recovered.append(project);
    }
    return recovered;
}

// ---- saving --------------------------------------------------------------

bool Workspace::writeBack(Project& project, const QString& target, bool compact)
{
    bool signatureFailed = false;
    if (ProjectFile::write(project.database(), target, compact, &signatureFailed))
        return true;
    if (signatureFailed)
        m_prompter.plain(QStringLiteral("保存文件出错！"));
    m_prompter.error(QString(), folderWritable(target) ? saveFailedText(target)
                                                       : folderUnwritableText(target));
    return false;
}

// 保存 and the close question's Yes over the file the project came from: only
// while this program holds the file, and after asking when another program
// has changed it since it was opened or last saved.
bool Workspace::writeToSource(Project& project, bool compact)
{
    const QString shown = QDir::toNativeSeparators(project.sourcePath);
    if (!project.sourceLock) {
        bool heldElsewhere = false;
        project.sourceLock = lockSource(project.sourcePath, &heldElsewhere);
        if (!project.sourceLock) {
            m_prompter.error(QString(), heldElsewhere
                                            ? shown + QStringLiteral(" 已被其他程序打开，无法保存!")
                                            : saveFailedText(project.sourcePath));
            return false;
        }
    }
    // The check below and the save's rename happen under the lock every
    // program sees, so no other save can come in between.
    if (!project.documentLock && !lockDocumentForSave(project.sourcePath, &project.documentLock))
        return false;
    const ProjectFile::Identity now =
        ProjectFile::identityOf(ProjectFile::resolvedTarget(project.sourcePath));
    if (now.exists && project.sourceIdentity.exists && !(now == project.sourceIdentity)) {
        const auto answer =
            m_prompter.ask(Prompter::Icon::Question, QStringLiteral("保存文件"),
                           shown + QStringLiteral(" 已被其他程序修改，是否覆盖？"),
                           Prompter::YesButton | Prompter::NoButton, Prompter::Answer::No);
        if (answer != Prompter::Answer::Yes)
            return false;
    }
    if (!writeBack(project, project.sourcePath, compact))
        return false;
    project.documentLock->relockDocument();
    project.sourceIdentity =
        ProjectFile::identityOf(ProjectFile::resolvedTarget(project.sourcePath));
    return true;
}

bool Workspace::saveProject(Project& project)
{
    if (!commitPendingEdits(project))
        return false;
    project.savePendingEdits();
    if (isTemplateOrWorking(project.sourcePath))
        return saveProjectAsImpl(project);
    if (!writeToSource(project, false))
        return false;
    project.markSaved();
    return true;
}

bool Workspace::saveProjectAs(Project& project)
{
    if (!commitPendingEdits(project))
        return false;
    project.savePendingEdits();
    return saveProjectAsImpl(project);
}

bool Workspace::saveProjectAsImpl(Project& project)
{
    QString suggested = project.caption;
    const qsizetype dot = suggested.indexOf(QLatin1Char('.'), 1);
    if (dot > 0)
        suggested = suggested.left(dot);
    const auto chosen = m_prompter.chooseSaveFile(saveDialogTitle(), saveDialogFilter(), suggested);
    if (!chosen)
        return false;
    const QString target = QFileInfo(*chosen).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(target);
    if (nameTooLong(target)) {
        m_prompter.error(QString(),
                         shortenedForMessage(shown) + QStringLiteral(" 文件名太长，无法保存!"));
        return false;
    }
    if (liesInWorkFolder(target)) {
        m_prompter.error(QString(), saveFailedText(target));
        return false;
    }
    if (refuseFileOfAnotherProject(project, target))
        return false;
    // The new file is ours alone from now on; the old one is let go once saved.
    const bool sameFile = !isTemplateOrWorking(project.sourcePath) &&
                          sourceLockPath(project.sourcePath) == sourceLockPath(target) &&
                          project.sourceLock;
    std::unique_ptr<FileLock> lock;
    std::unique_ptr<DocumentLock> documentLock;
    if (!sameFile) {
        bool heldElsewhere = false;
        lock = lockSource(target, &heldElsewhere);
        if (!lock) {
            m_prompter.error(QString(), heldElsewhere
                                            ? shown + QStringLiteral(" 已被其他程序打开，无法保存!")
                                            : saveFailedText(target));
            return false;
        }
        if (!lockDocumentForSave(target, &documentLock))
            return false;
    }
    // The file's name is the default project name the parameters store, so
    // an untitled project saved as r.Vlt prints "r", also after reopening.
    const QString oldCaption = project.caption;
    project.setCaption(QFileInfo(target).fileName());
    project.savePendingEdits();
    if (!writeBack(project, target, true)) {
        project.setCaption(oldCaption);
        project.savePendingEdits();
        return false;
    }
    if (lock) {
        project.sourceLock = std::move(lock);
        project.documentLock = std::move(documentLock); // the old file's lock goes
    }
    if (project.documentLock)
        project.documentLock->relockDocument();
    project.sourceIdentity = ProjectFile::identityOf(ProjectFile::resolvedTarget(target));
    project.sourcePath = target;
    QFile::remove(titleMarkOf(project.workingPath)); // titled from now on
    addRecentFile(target);
    project.markSaved();
    return true;
}

// Another of our projects holds `target` open, by our own lock: writing over
// it would pull the file from under that window, and the user is told that
// this program, not another one, has it. An untitled project holds nothing.
bool Workspace::refuseFileOfAnotherProject(const Project& project, const QString& target)
{
    const QString file = canonicalSpelling(target);
    for (const auto& other : m_projects) {
        if (other.get() != &project && !isTemplateOrWorking(other->sourcePath) &&
            canonicalSpelling(other->sourcePath) == file) {
            m_prompter.error(QString(),
                             QDir::toNativeSeparators(target) +
                                 QStringLiteral(" 已在本程序的另一窗口中打开，无法保存!"));
            return true;
        }
    }
    return false;
}

// ---- closing -------------------------------------------------------------

bool Workspace::closeProject(Project& project)
{
    if (!commitPendingEdits(project))
        return false;
    if (!project.isProtected && project.isModified()) {
        const auto answer = m_prompter.ask(
            Prompter::Icon::Question, QStringLiteral("关闭文件"),
            QStringLiteral("是否保存对 ") + project.caption + QStringLiteral(" 的修改？"),
            Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton);
        if (answer == Prompter::Answer::Cancel)
            return false;
        if (answer == Prompter::Answer::Yes) {
            try {
                project.savePendingEdits();
                if (isTemplateOrWorking(project.sourcePath)) {
                    if (!saveProjectAsImpl(project))
                        return false;
                } else if (!writeToSource(project, true)) {
                    return false;
                }
            } catch (const Failure& failure) {
                m_prompter.error(QString(), failure.message());
                return false;
            }
        }
    }
    destroy(project);
    return true;
}

Document* Workspace::document(const Project& project) const
{
    for (size_t i = 0; i < m_projects.size(); ++i) {
        if (m_projects[i].get() == &project)
            return m_documents[i].get();
    }
    return nullptr;
}

// What the open editors hold is stored before a save or a close; an editor
// that cannot store it (a wrong expression) keeps the project open.
bool Workspace::commitPendingEdits(Project& project)
{
    Document* open = document(project);
    return !open || open->commitPendingEdits();
}

void Workspace::discardProject(Project& project)
{
    destroy(project);
}

void Workspace::destroy(Project& project)
{
    emit projectClosing(&project);
    const QString working = project.workingPath;
    // The copy is removed while its lock is still held, so that no other
    // program's recovery takes it in between; the locks go last.
    std::unique_ptr<FileLock> workingLock = std::move(project.workingLock);
    std::unique_ptr<FileLock> sourceLock = std::move(project.sourceLock);
    for (size_t i = 0; i < m_projects.size(); ++i) {
        if (m_projects[i].get() == &project) {
            m_documents.erase(m_documents.begin() + qsizetype(i));
            m_projects.erase(m_projects.begin() +
                             qsizetype(i)); // closes the tables and the connection
            break;
        }
    }
    removeCopy(working);
}

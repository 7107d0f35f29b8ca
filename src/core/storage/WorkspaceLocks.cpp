#include "core/storage/Workspace.h"

#include "core/storage/DocumentLock.h"
#include "core/storage/FileLock.h"
#include "core/storage/Project.h"
#include "core/storage/WorkspaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <unistd.h>

using namespace WorkspaceFiles;

// ---- working copies and locks ------------------------------------------------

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
    if (m_front != Front::Desktop || project.container().sourcePath != templatePath())
        return;
    QFile mark(titleMarkOf(project.container().workingPath));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(project.container().caption.toUtf8());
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

#include "core/storage/Workspace.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/FileLock.h"
#include "core/storage/Project.h"
#include "core/storage/WorkspaceFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <climits>

using namespace WorkspaceFiles;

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
            inUse |= project->container().workingPath == path;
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

/*
 * Writes a file through a hidden temporary file beside it, which replaces the target only on
 * commit, so a failed or interrupted save leaves the old file whole. The constructor resolves the
 * target, removes leftovers of earlier killed writes and creates the temporary file. Content goes
 * to the temporary path before commit, which sets the saved mode, syncs, renames and syncs the
 * folder. Without a successful commit, the QTemporaryFile removes its file when it is destroyed.
 */
#include "core/storage/OutputFile.h"

#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::OutputFile(const QString& target) : m_target(ProjectFile::resolvedTarget(target))
{
    const QFileInfo info(m_target);
    // An existing target that is not a writable regular file makes returning here create no
    // temporary file.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return;
    // What a killed write of the same file left goes first.
    const QString prefix = QStringLiteral(".~") + info.fileName() + QLatin1Char('.');
    const QDir folder = info.absoluteDir();
    for (const QString& stale :
         folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(stale));
    m_temporary =
        std::make_unique<QTemporaryFile>(folder.filePath(prefix + QStringLiteral("XXXXXX")));
    if (!m_temporary->open())
        return;
    m_temporaryPath = m_temporary->fileName();
    m_temporary->close();
}

OutputFile::~OutputFile() = default;

bool OutputFile::commit()
{
    if (!isOpen())
        return false;
    const QByteArray temporary = QFile::encodeName(m_temporaryPath);
    // Setting the mode before the rename means the file never appears under the target's name with
    // the temporary's mode. The temporary file is in the target's folder, so the rename replaces
    // the target in one step.
    if (::chmod(temporary.constData(), ProjectFile::savedMode(m_target)) != 0 ||
        !ProjectFile::syncFile(m_temporaryPath) ||
        ::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return false;
    // Stops the QTemporaryFile from trying to remove its old name when it is destroyed.
    m_temporary->setAutoRemove(false);
    // Syncing the folder makes the rename itself durable; the result is ignored because the file
    // is already in place.
    ProjectFile::syncFile(QFileInfo(m_target).absolutePath());
    return true;
}

QString OutputFile::errorText() const
{
    const QString target = QDir::toNativeSeparators(m_target);
    if (!isOpen())
        return QStringLiteral("无法写入文件 ") + target;
    return QStringLiteral("保存 ") + target + QStringLiteral(" 文件失败！");
}

QString refusedOutputText(const Workspace& workspace, const QString& path)
{
    const QString target = ProjectFile::resolvedTarget(path);
    const QFileInfo info(target);
    // A target counts as open when a project is open at that path or, if the file exists, when it
    // equals some project's working file.
    bool open = workspace.projectOpenAt(target) != nullptr;
    for (const auto& project : workspace.projects())
        open = open || (info.exists() && info == QFileInfo(project->container().workingPath));
    // Empty text means the output may go ahead.
    if (!open)
        return {};
    return QStringLiteral("不能输出到打开的工程文件 ") + QDir::toNativeSeparators(target) +
           QStringLiteral("！");
}

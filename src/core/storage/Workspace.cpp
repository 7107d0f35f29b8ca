#include "core/storage/Workspace.h"

#include "core/Failure.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {

const QString kOpenTitle = QStringLiteral("打开文件");

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString saveFailedText(const QString& path)
{
    return QStringLiteral("保存 ") + QDir::toNativeSeparators(path) + QStringLiteral(" 文件失败！");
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
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/veltrano/tvtmp");
}

bool Workspace::prepareWorkFolder()
{
    QDir dir(m_workFolder);
    if (!dir.exists() && !QDir().mkpath(m_workFolder))
        return false;
    // Working copies are private to their user.
    ::chmod(QFile::encodeName(m_workFolder).constData(), 0700);
    return QFileInfo(m_workFolder).isWritable();
}

QString Workspace::templatePath() const
{
    return QDir(m_exeFolder).filePath(QStringLiteral("new.tvb"));
}

QString Workspace::makeWorkingCopyName(const QString& source) const
{
    // The file name with its extension replaced by (or given) ".tvp".
    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = (dot > 0 ? fileName.left(dot) : fileName) + QStringLiteral(".tvp");
    const QDir dir(m_workFolder);
    QString candidate = dir.filePath(QStringLiteral("!~") + name);
    // A hundred prefixes are plenty for the files of one user; past that the
    // name stays taken and opening reports that the copy cannot be made.
    for (int attempt = 0; QFileInfo::exists(candidate) && attempt < 10000; ++attempt)
        candidate = dir.filePath(QString::number(QRandomGenerator::global()->bounded(100)) +
                                 QLatin1Char('~') + name);
    return candidate;
}

bool Workspace::liesInWorkFolder(const QString& path) const
{
    return folderOf(path) == QFileInfo(m_workFolder).absoluteFilePath();
}

bool Workspace::isTemplateOrWorking(const QString& source) const
{
    return QFileInfo(source).absoluteFilePath() == QFileInfo(templatePath()).absoluteFilePath() ||
           liesInWorkFolder(source);
}

void Workspace::addRecentFile(const QString& path)
{
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    emit recentFilesChanged();
}

// ---- opening -------------------------------------------------------------

Project* Workspace::openProjectFile(const QString& path)
{
    for (const auto& project : m_projects) {
        if (project->sourcePath == path)
            return project.get();
    }
    return openProject(path, makeWorkingCopyName(path), QFileInfo(path).fileName());
}

Project* Workspace::newProject()
{
    if (!QFileInfo::exists(templatePath())) {
        m_prompter.error(QStringLiteral("新建文件"),
                         QStringLiteral("工程量模板文件“new.tvb”不存在，无法新建文件!"));
        return nullptr;
    }
    const int number = m_newDocCounter++;
    return openProject(templatePath(), makeWorkingCopyName(templatePath()),
                       QStringLiteral("未命名 ") + QString::number(number));
}

// Copies a stored file into its working copy and checks it; returns an empty
// string (after telling the user) when the copy cannot be used.
QString Workspace::prepareWorkingCopy(const QString& source, const QString& working,
                                      bool* isProtected)
{
    ProjectFile::removeDatabaseFiles(working);
    if (!QFile::copy(source, working)) {
        m_prompter.plain(QStringLiteral("创建文件错误！"));
        return QString();
    }
    ::chmod(QFile::encodeName(working).constData(), 0600);
    if (!ProjectFile::restoreEngineHeader(working)) {
        ProjectFile::removeDatabaseFiles(working);
        m_prompter.warn(kOpenTitle, QDir::toNativeSeparators(source) +
                                        QStringLiteral(" 文件无法打开,文件类型不正确!"));
        return QString();
    }
    bool allowed = false;
    try {
        Database db(working);
        Table params;
        params.open(db, QStringLiteral("prjparam"));
        allowed = DocumentPasswords::checkOpenPermission(params, source, m_prompter);
        // Documents with a protection password open protected.
        *isProtected = DocumentPasswords::isProtected(params);
    } catch (const Failure&) {
        ProjectFile::removeDatabaseFiles(working);
        m_prompter.error(QString(), QStringLiteral("工程量表文件已损坏!"));
        return QString();
    }
    if (!allowed) {
        ProjectFile::removeDatabaseFiles(working);
        return QString();
    }
    return working;
}

Project* Workspace::openProject(const QString& source, const QString& working,
                                const QString& caption)
{
    bool isProtected = false;
    const bool needsCopy =
        folderOf(source) != folderOf(working) && QFileInfo(source).suffix() != QLatin1String("tvp");
    if (needsCopy && prepareWorkingCopy(source, working, &isProtected).isEmpty())
        return nullptr;
    std::unique_ptr<Project> project;
    try {
        project = std::make_unique<Project>(working);
    } catch (const Failure&) {
        if (liesInWorkFolder(source)) {
            ProjectFile::removeDatabaseFiles(source);
        } else {
            m_prompter.error(kOpenTitle, QStringLiteral("工程量文件 ") +
                                             QDir::toNativeSeparators(source) +
                                             QStringLiteral(" 无法打开!"));
        }
        ProjectFile::removeDatabaseFiles(working);
        return nullptr;
    }
    if (m_evaluatorFactory)
        project->setEvaluator(m_evaluatorFactory());
    project->setCaption(caption);
    project->isModified = caption.indexOf(QStringLiteral("（安全恢复）"), 1) > 0;
    project->sourcePath = source;
    project->workingPath = working;
    if (isProtected) {
        project->isProtected = true;
        project->caption = caption + QStringLiteral("（保护）");
    }
    if (!isTemplateOrWorking(source))
        addRecentFile(source);
    m_projects.push_back(std::move(project));
    return m_projects.back().get();
}

QList<Project*> Workspace::recoverWorkingCopies()
{
    QList<Project*> recovered;
    const QDir dir(m_workFolder);
    const auto files =
        dir.entryInfoList({QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        // A copy we may not write (another user's, or locked) is left alone.
        if (!file.isWritable() || !file.isReadable())
            continue;
        bool inUse = false;
        for (const auto& project : m_projects)
            inUse |= project->workingPath == file.absoluteFilePath();
        if (inUse)
            continue;
        QString name = file.fileName();
        const qsizetype tilde = name.indexOf(QLatin1Char('~'), 1);
        if (tilde > 0)
            name = name.mid(tilde + 1);
        const QString path = file.absoluteFilePath();
        if (Project* project = openProject(path, path, name + QStringLiteral("（安全恢复）")))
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
    m_prompter.error(QString(), saveFailedText(target));
    return false;
}

bool Workspace::saveProject(Project& project)
{
    project.savePendingEdits();
    if (isTemplateOrWorking(project.sourcePath))
        return saveProjectAsImpl(project);
    if (!writeBack(project, project.sourcePath, false))
        return false;
    project.isModified = false;
    return true;
}

bool Workspace::saveProjectAs(Project& project)
{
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
    if (!writeBack(project, target, true))
        return false;
    project.sourcePath = target;
    project.setCaption(QFileInfo(target).fileName());
    addRecentFile(target);
    project.isModified = false;
    return true;
}

// ---- closing -------------------------------------------------------------

bool Workspace::closeProject(Project& project)
{
    if (!project.isProtected && project.isModified) {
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
                } else if (!writeBack(project, project.sourcePath, true)) {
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

void Workspace::discardProject(Project& project)
{
    destroy(project);
}

void Workspace::destroy(Project& project)
{
    emit projectClosing(&project);
    const QString working = project.workingPath;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        if (it->get() == &project) {
            m_projects.erase(it); // closes the tables and the connection
            break;
        }
    }
    ProjectFile::removeDatabaseFiles(working);
}

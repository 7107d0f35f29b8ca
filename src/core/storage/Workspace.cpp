#include "core/storage/Workspace.h"

#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/storage/Document.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/FileLock.h"
#include "core/storage/Project.h"
#include "core/storage/WorkspaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace WorkspaceFiles;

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
        if (canonicalSpelling(project->container().sourcePath) == file)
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
        project->container().sourceLock = std::move(sourceLock);
        project->container().documentLock = std::move(documentLock);
        project->container().sourceIdentity = identity;
    }
    return project;
}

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
            // A command-line run checks the detail rows only when it reads them:
            // one that changes an option never does.
            copy.detailUnchecked = m_front == Front::CommandLine;
            damaged = copy.detailUnchecked
                          ? !ProjectFile::passesQuickCheckWithout(db, QStringLiteral("tpgcl"))
                          : !ProjectFile::passesQuickCheck(db);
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
    if (copy.detailUnchecked)
        project->checkDetailOnFirstRead();
    if (m_evaluatorFactory)
        project->setEvaluator(m_evaluatorFactory());
    project->setCaption(caption);
    if (caption.indexOf(QStringLiteral("（安全恢复）"), 1) > 0)
        project->markModified();
    project->container().sourcePath = source;
    project->container().workingPath = copy.path;
    project->container().workingLock = std::move(copy.lock);
    if (isProtected) {
        project->container().isProtected = true;
        project->container().caption = caption + QStringLiteral("（保护）");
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

// ---- closing -------------------------------------------------------------

bool Workspace::closeProject(Project& project)
{
    if (!commitPendingEdits(project))
        return false;
    if (!project.container().isProtected && project.isModified()) {
        const auto answer =
            m_prompter.ask(Prompter::Icon::Question, QStringLiteral("关闭文件"),
                           QStringLiteral("是否保存对 ") + project.container().caption +
                               QStringLiteral(" 的修改？"),
                           Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton);
        if (answer == Prompter::Answer::Cancel)
            return false;
        if (answer == Prompter::Answer::Yes) {
            try {
                project.savePendingEdits();
                if (isTemplateOrWorking(project.container().sourcePath)) {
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
    const QString working = project.container().workingPath;
    // The copy is removed while its lock is still held, so that no other
    // program's recovery takes it in between; the locks go last.
    std::unique_ptr<FileLock> workingLock = std::move(project.container().workingLock);
    std::unique_ptr<FileLock> sourceLock = std::move(project.container().sourceLock);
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

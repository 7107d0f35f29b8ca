#include "core/storage/Workspace.h"

#include "core/MessageText.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/FileLock.h"
#include "core/storage/Project.h"
#include "core/storage/WorkspaceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace WorkspaceFiles;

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
    const QString shown = QDir::toNativeSeparators(project.container().sourcePath);
    if (!project.container().sourceLock) {
        bool heldElsewhere = false;
        project.container().sourceLock = lockSource(project.container().sourcePath, &heldElsewhere);
        if (!project.container().sourceLock) {
            m_prompter.error(QString(), heldElsewhere
                                            ? shown + QStringLiteral(" 已被其他程序打开，无法保存!")
                                            : saveFailedText(project.container().sourcePath));
            return false;
        }
    }
    // The check below and the save's rename happen under the lock every
    // program sees, so no other save can come in between.
    if (!project.container().documentLock &&
        !lockDocumentForSave(project.container().sourcePath, &project.container().documentLock))
        return false;
    const ProjectFile::Identity now =
        ProjectFile::identityOf(ProjectFile::resolvedTarget(project.container().sourcePath));
    if (now.exists && project.container().sourceIdentity.exists &&
        !(now == project.container().sourceIdentity)) {
        const auto answer =
            m_prompter.ask(Prompter::Icon::Question, QStringLiteral("保存文件"),
                           shown + QStringLiteral(" 已被其他程序修改，是否覆盖？"),
                           Prompter::YesButton | Prompter::NoButton, Prompter::Answer::No);
        if (answer != Prompter::Answer::Yes)
            return false;
    }
    if (!writeBack(project, project.container().sourcePath, compact))
        return false;
    project.container().documentLock->relockDocument();
    project.container().sourceIdentity =
        ProjectFile::identityOf(ProjectFile::resolvedTarget(project.container().sourcePath));
    return true;
}

bool Workspace::saveProject(Project& project)
{
    if (!commitPendingEdits(project))
        return false;
    project.savePendingEdits();
    if (isTemplateOrWorking(project.container().sourcePath))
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
    QString suggested = project.container().caption;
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
    const bool sameFile =
        !isTemplateOrWorking(project.container().sourcePath) &&
        sourceLockPath(project.container().sourcePath) == sourceLockPath(target) &&
        project.container().sourceLock;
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
    const QString oldCaption = project.container().caption;
    project.setCaption(QFileInfo(target).fileName());
    project.savePendingEdits();
    if (!writeBack(project, target, true)) {
        project.setCaption(oldCaption);
        project.savePendingEdits();
        return false;
    }
    if (lock) {
        project.container().sourceLock = std::move(lock);
        project.container().documentLock = std::move(documentLock); // the old file's lock goes
    }
    if (project.container().documentLock)
        project.container().documentLock->relockDocument();
    project.container().sourceIdentity =
        ProjectFile::identityOf(ProjectFile::resolvedTarget(target));
    project.container().sourcePath = target;
    QFile::remove(titleMarkOf(project.container().workingPath)); // titled from now on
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
        if (other.get() != &project && !isTemplateOrWorking(other->container().sourcePath) &&
            canonicalSpelling(other->container().sourcePath) == file) {
            m_prompter.error(QString(),
                             QDir::toNativeSeparators(target) +
                                 QStringLiteral(" 已在本程序的另一窗口中打开，无法保存!"));
            return true;
        }
    }
    return false;
}

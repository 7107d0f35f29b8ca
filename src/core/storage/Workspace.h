#pragma once

#include "core/Interaction.h"
#include "core/storage/DocumentLock.h"
#include "core/storage/ProjectFile.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Document;
class FileLock;
class Project;
class QFileInfo;

// The frame's side of project files: the working folder, the untitled counter,
// the recent files and the projects open at present. It opens, saves, closes
// and recovers projects and speaks to the user only through the Prompter.
class Workspace : public QObject
{
    Q_OBJECT
public:
    Workspace(const QString& exeFolder, const QString& workFolder, Prompter& prompter,
              QObject* parent = nullptr);
    ~Workspace() override;

    // The desktop program keeps its working copies for recovery; a command-line
    // run is all or nothing, so its copies live apart and a file locked by
    // another program is refused rather than opened read-only.
    enum class Front
    {
        Desktop,
        CommandLine
    };
    void setFront(Front front) { m_front = front; }
    Front front() const { return m_front; }
    // A command-line run that only reads (dump, export, print) takes no lock: it
    // reads the file as last saved, also while another program holds it.
    void setReadingOnly(bool readingOnly) { m_readingOnly = readingOnly; }

    // Per-user folder of working copies: $XDG_STATE_HOME/veltrano/tvtmp.
    static QString defaultWorkFolder();
    // Creates the working folder (mode 0700); false when it cannot exist.
    bool prepareWorkFolder();

    const QString& exeFolder() const { return m_exeFolder; }
    const QString& workFolder() const { return m_workFolder; }
    QString templatePath() const;
    int newDocCounter() const { return m_newDocCounter; }
    const QStringList& recentFiles() const { return m_recentFiles; }
    // The list a former run left, most recent first.
    void setRecentFiles(const QStringList& files);
    void removeRecentFiles(const QStringList& files);
    const std::vector<std::unique_ptr<Project>>& projects() const { return m_projects; }
    // The document of an open project: every change of its rows goes through
    // it. nullptr for a project this workspace does not hold.
    Document* document(const Project& project) const;

    // Folder of the command line's working copies, inside the working folder.
    QString commandLineFolder() const;
    // The lock file that stands for a stored file (named from its canonical path).
    QString sourceLockPath(const QString& source) const;

    // Gives every project opened from now on its quantity evaluator.
    using EvaluatorFactory = std::function<std::function<double(const QString&)>()>;
    void setEvaluatorFactory(EvaluatorFactory factory) { m_evaluatorFactory = std::move(factory); }
    // Runs on the document of every project opened from now on.
    using DocumentSetup = std::function<void(Document&)>;
    void setDocumentSetup(DocumentSetup setup) { m_documentSetup = std::move(setup); }

    // Each returns the project (an already open one for a path opened twice)
    // or nullptr when nothing was opened; messages went to the prompter.
    Project* openProjectFile(const QString& path);
    // The open project whose stored file `path` names, by any spelling or
    // link; nullptr when none.
    Project* projectOpenAt(const QString& path) const;
    Project* newProject();
    // Looks at the desktop's working copies that no live program holds: copies
    // that hold nothing unsaved are removed without asking, the others are listed
    // in one question and those the user ticks are reopened, the rest removed
    // (cancelling keeps them all for the next start). Also removes what killed
    // runs left (command-line copies, stale locks).
    QList<Project*> recoverWorkingCopies();
    static QString recoveryTitle() { return QStringLiteral("安全恢复"); }
    static QString recoveryQuestion()
    {
        return QStringLiteral("上次运行未正常结束，以下工程的工作副本中有未保存的修改。"
                              "请勾选要恢复打开的工程，未勾选的工作副本将被删除"
                              "（取消则全部保留到下次启动）：");
    }

    // 保存 and 另存为: true when the file was written.
    bool saveProject(Project& project);
    bool saveProjectAs(Project& project); // pending edits saved first
    // The close query: asks to save when needed; true when the project closed.
    bool closeProject(Project& project);
    // Closes without asking (the window is going away regardless).
    void discardProject(Project& project);

    static QString saveDialogTitle() { return QStringLiteral("保存工程量表"); }
    static QString saveDialogFilter() { return QStringLiteral("工程量表(*.Vlt)|*.VLT"); }

signals:
    void recentFilesChanged();
    void projectClosing(Project* project);
    // A line for the status bar or stderr: something done without asking.
    void notice(const QString& text);

private:
    struct WorkingCopy;
    struct Leftover;
    std::vector<Leftover> leftoverCopies();
    bool holdsNothingUnsaved(const Leftover& leftover);
    void removeCopy(const QString& path) const;
    static QString sourceMarkOf(const QString& copy);
    bool isTemplateOrWorking(const QString& source) const;
    bool liesInWorkFolder(const QString& path) const;
    bool nameTooLong(const QString& path) const;
    std::unique_ptr<FileLock> lockSource(const QString& source, bool* heldElsewhere);
    QString heldText(const QString& source) const;
    bool lockDocument(const QString& source, std::unique_ptr<DocumentLock>* lock, bool* readOnly);
    bool lockDocumentForSave(const QString& target, std::unique_ptr<DocumentLock>* lock);
    std::unique_ptr<DocumentLock>
    takeOverIfDead(const QString& source, DocumentLock::Outcome* outcome, LockHolder* holder);
    bool offerReading(const QString& held);
    bool askTakeOver(const QString& shown, const LockHolder& holder);
    static QString hostMarkOf(const QString& copy);
    void markHostOfCopy(const QString& copy) const;
    static QString titleMarkOf(const QString& copy);
    void markTitleOfCopy(const Project& project) const;
    QString recoveredTitle(const QString& copy);
    bool isCopyOfThisHost(const QFileInfo& copy) const;
    void removeOrphanHostMarks() const;
    WorkingCopy takeWorkingCopy(const QString& source);
    void removeCommandLineLeftovers(const QString& prefix, bool tell);
    void removeStaleLocks();
    Project* openStored(const QString& source, const QString& caption);
    bool prepareWorkingCopy(const QString& source, WorkingCopy& copy, bool* isProtected,
                            ProjectFile::Identity* identity);
    Project* openWorking(const QString& source, WorkingCopy& copy, const QString& caption,
                         bool isProtected);
    bool saveProjectAsImpl(Project& project);
    bool refuseFileOfAnotherProject(const Project& project, const QString& target);
    bool writeBack(Project& project, const QString& target, bool compact);
    bool writeToSource(Project& project, bool compact);
    void addRecentFile(const QString& path);
    bool commitPendingEdits(Project& project);
    void destroy(Project& project);

    Front m_front = Front::Desktop;
    bool m_readingOnly = false;
    QString m_exeFolder;
    QString m_workFolder;
    Prompter& m_prompter;
    int m_newDocCounter = 1;
    QStringList m_recentFiles;
    std::vector<std::unique_ptr<Project>> m_projects;
    std::vector<std::unique_ptr<Document>> m_documents; // one per project, in the same order
    EvaluatorFactory m_evaluatorFactory;
    DocumentSetup m_documentSetup;
};

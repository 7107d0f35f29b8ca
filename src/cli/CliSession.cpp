#include "cli/CliSession.h"

#include "core/Failure.h"
#include "core/MessageText.h"
#include "core/calc/LiveResults.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/storage/Document.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/ExeFolder.h"
#include "core/storage/OutputFile.h"
#include "core/storage/Project.h"

#include <QFileInfo>

CliSession::CliSession(CliIo& io, Access access)
    : m_io(io), m_prompter(io.err),
      m_workspace(exeFolder(), Workspace::defaultWorkFolder(), m_prompter)
{
    installQuantityEvaluator(m_workspace);
    // Nothing a run does can be undone: its documents keep no steps, so no
    // change builds what would undo it.
    m_workspace.setDocumentSetup([](Document& document) {
        installLiveResults(document);
        document.history().setKeepsSteps(false);
    });
    m_prompter.setPassword(io.password);
    m_workspace.setFront(Workspace::Front::CommandLine);
    m_workspace.setReadingOnly(access == Access::Read);
    QObject::connect(&m_workspace, &Workspace::notice,
                     [this](const QString& text) { m_prompter.plain(text); });
}

Project* CliSession::open(const QString& path)
{
    if (!m_workspace.prepareWorkFolder()) {
        m_prompter.error(QString(), QStringLiteral("磁盘只读或锁定！"));
        return nullptr;
    }
    if (!QFileInfo::exists(path)) {
        m_prompter.error(QString(), shortenedForMessage(path) + QStringLiteral("文件不存在!"));
        return nullptr;
    }
    Project* project = m_workspace.openProjectFile(QFileInfo(path).absoluteFilePath());
    if (project && !project->orderNotice().isEmpty())
        m_prompter.message(Prompter::Icon::Warning, QStringLiteral("排序"), project->orderNotice());
    return project;
}

bool CliSession::mayChange(Project& project)
{
    if (!project.container().isProtected)
        return true;
    if (!m_protectionPassword)
        m_protectionPassword = protectionPassword(project);
    return m_protectionPassword->has_value() &&
           DocumentPasswords::matches(
               DocumentPasswords::stored(project.params(), DocumentPasswords::Kind::Protection),
               **m_protectionPassword);
}

// The first line of --password opened the file; when the file has an open
// password too, the protection password is the second line, read only by a
// run that writes. Without a second line the first one is tried.
std::optional<QString> CliSession::protectionPassword(Project& project)
{
    if (!m_io.password)
        return std::nullopt;
    const bool opened =
        !DocumentPasswords::stored(project.params(), DocumentPasswords::Kind::Open).isEmpty();
    if (!opened || !m_io.in || m_io.in->atEnd())
        return m_io.password;
    return m_io.in->readLine();
}

Table* CliSession::openTable(const QString& path, const QString& tableName)
{
    Project* project = open(path);
    if (!project)
        return nullptr;
    Table* table = project->tableByName(tableName);
    if (!table)
        reportFailure(m_io, QStringLiteral("找不到表 ") + tableName);
    return table;
}

bool CliSession::refusesOutput(const QString& path)
{
    const QString refused = refusedOutputText(m_workspace, path);
    if (!refused.isEmpty())
        reportFailure(m_io, refused);
    return !refused.isEmpty();
}

bool CliSession::save(Project& project)
{
    if (!mayChange(project)) {
        reportFailure(m_io, QStringLiteral("文档受保护，没有保护权限密码不能修改：") +
                                project.container().sourcePath);
        m_workspace.discardProject(project);
        return false;
    }
    // A file that another program changed while the run worked is not overwritten.
    m_prompter.setAnswer(Prompter::Answer::No);
    try {
        return m_workspace.saveProject(project);
    } catch (const Failure& failure) {
        reportFailure(m_io, failure.message());
        return false;
    }
}

int reportFailure(CliIo& io, const QString& message)
{
    io.err << "[Veltrano] " << readableMessage(message) << '\n';
    io.err.flush();
    return 1;
}

// Sets, changes or removes a project's open or protection password.
#include "cli/CliSession.h"
#include "cli/Verbs.h"
#include "core/Failure.h"
#include "core/storage/DocumentPasswords.h"
#include "core/storage/Project.h"

namespace {

// The dialog changes nothing, silently, when the new password is the old one; a run says why.
QString unchangedReason(Project& project, DocumentPasswords::Kind kind, const QString& old,
                        const QString& fresh)
{
    if (fresh != old)
        return {};
    if (DocumentPasswords::stored(project.params(), kind).isEmpty())
        return QStringLiteral("文档没有设置此密码，空行表示去除密码，无需修改。");
    return QStringLiteral("新密码与原密码相同，密码没有修改。");
}

} // namespace

int runPassword(const QStringList& args, CliIo& io)
{
    const QString usage = QStringLiteral(
        "用法: veltrano-cli [--password] password FILE --open|--protect  (新密码从标准输入读入)");
    if (args.size() != 2 ||
        (args[1] != QLatin1String("--open") && args[1] != QLatin1String("--protect")))
        return reportFailure(io, usage);
    const auto kind = args[1] == QLatin1String("--open") ? DocumentPasswords::Kind::Open
                                                         : DocumentPasswords::Kind::Protection;
    CliSession session(io);
    Project* project = session.open(args[0]);
    if (!project)
        return 1;
    // The protection password, when it is asked for, comes before the new one.
    session.mayChange(*project);
    // The new password is the next line of stdin; an empty line removes the password.
    const QString fresh = io.in ? io.in->readLine() : QString();
    // The dialog gets the password given with --password as the old one.
    session.prompter().setPasswordEntry(
        PasswordEntry{io.password.value_or(QString()), fresh, fresh, true});
    bool changed = false;
    try {
        changed = DocumentPasswords::change(*project, kind, session.prompter());
    } catch (const Failure& failure) {
        reportFailure(io, failure.message());
    }
    if (!changed) {
        const QString reason =
            unchangedReason(*project, kind, io.password.value_or(QString()), fresh);
        if (!reason.isEmpty())
            session.prompter().message(Prompter::Icon::Information, QStringLiteral("密码修改"),
                                       reason);
        session.workspace().discardProject(*project);
        return 1;
    }
    return session.save(*project) ? 0 : 1;
}

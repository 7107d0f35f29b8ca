/*
 * Keeps a document's open password and protection password as rows of the project's parameter
 * table, found by name, with the data column holding a libsodium password hash. An empty stored
 * value means no password is set. Checking reads the row through the table's view and verifies the
 * answer against the stored hash. Changing or cancelling a password asks through the prompter,
 * writes the row by locating it and then edit, setValue and post, and marks the project modified.
 */
#include "core/storage/DocumentPasswords.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/storage/Columns.h"
#include "core/storage/PasswordPrompts.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

#include <QDir>
#include <sodium.h>

namespace {

// A prompter without PasswordPrompts yields nullopt, so callers treat it exactly like a cancelled
// dialog.
std::optional<QString> askSecret(Prompter& prompter, const QString& title, const QString& prompt)
{
    PasswordPrompts* prompts = PasswordPrompts::of(prompter);
    return prompts ? prompts->inputSecret(title, prompt) : std::nullopt;
}

const QString kPasswordTitle = QStringLiteral("密码输入");
const QString kChangeTitle = QStringLiteral("密码修改");

// sodium_init runs once per process, cached in the static local; a negative result stays false for
// every later call.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The row of `name` in the view of `params`, or -1.
int rowOf(const Table& params, const QString& name)
{
    // The index returned is a view position, not a row key: callers pass it through viewRow()
    // before reading values.
    const int nameField = params.field(ParamColumn::Name);
    for (int i = 0; i < params.viewSize(); ++i) {
        if (params.rowValue(params.viewRow(i), nameField).toString() == name)
            return i;
    }
    return -1;
}

} // namespace

namespace DocumentPasswords {

QString rowName(Kind kind)
{
    // Every kind other than Open, Protection included, maps to "readonlypwd".
    return kind == Kind::Open ? QStringLiteral("openpwd") : QStringLiteral("readonlypwd");
}

QString hash(const QString& password)
{
    // An empty password is stored as an empty string, which stored() and matches() read as no
    // password at all.
    if (password.isEmpty())
        return QString();
    if (!sodiumReady())
        throw Failure(QStringLiteral("密码修改失败！"));
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Failure(QStringLiteral("密码修改失败！"));
    // crypto_pwhash_str writes a NUL-terminated ASCII string into out, so fromLatin1 stops at that
    // terminator.
    return QString::fromLatin1(out);
}

bool matches(const QString& stored, const QString& password)
{
    // With nothing stored, only an empty answer matches; "abc" against an empty value fails.
    if (stored.isEmpty())
        return password.isEmpty();
    // Without a working libsodium, a nonempty stored hash never matches, so the check refuses.
    if (!sodiumReady())
        return false;
    const QByteArray hashed = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), bytes.constData(), quint64(bytes.size())) ==
           0;
}

QString stored(const Table& params, Kind kind)
{
    const int row = rowOf(params, rowName(kind));
    if (row < 0)
        return QString();
    return params.rowValue(params.viewRow(row), params.field(ParamColumn::Data)).toString();
}

bool isProtected(const Table& params)
{
    return !stored(params, Kind::Protection).isEmpty();
}

bool checkOpenPermission(const Table& params, const QString& source, Prompter& prompter)
{
    const QString password = stored(params, Kind::Open);
    // A document without an open password opens with no prompt.
    if (password.isEmpty())
        return true;
    const std::optional<QString> answer = askSecret(prompter, QStringLiteral("打开权限密码"),
                                                    QStringLiteral("此文档有密码保护,请输入密码:"));
    if (!answer)
        return false;
    if (!matches(password, *answer)) {
        prompter.warn(QStringLiteral("打开文件"),
                      QDir::toNativeSeparators(source) + QStringLiteral(" 文件密码输入错误!"));
        return false;
    }
    return true;
}

bool change(Project& project, Kind kind, Prompter& prompter)
{
    Table& params = project.params();
    const QString name = rowName(kind);
    // The row is made first and stays, even when the dialog is cancelled.
    if (!params.locate(columnName(ParamColumn::Name), name)) {
        params.append();
        params.setValue(params.field(ParamColumn::Name), name);
        params.post();
        params.locate(columnName(ParamColumn::Name), name);
    }
    const QString old = params.value(params.field(ParamColumn::Data)).toString();
    const QString caption = kind == Kind::Open ? QStringLiteral("打开权限密码设置")
                                               : QStringLiteral("文档保护密码设置");
    PasswordPrompts* prompts = PasswordPrompts::of(prompter);
    const std::optional<PasswordEntry> entry =
        prompts ? prompts->askPasswords(caption, caption + QStringLiteral("，密码区分大小写。"),
                                        !old.isEmpty())
                : std::nullopt;
    // A cancelled dialog, or one where nothing was edited, returns false with no message.
    if (!entry || !entry->edited)
        return false;
    // When no password was set, the old-password field must be left empty to pass this check.
    if (!matches(old, entry->oldPassword)) {
        prompter.warn(kPasswordTitle, QStringLiteral("旧密码输入错误!"));
        return false;
    }
    if (entry->newPassword != entry->repeated) {
        prompter.warn(kPasswordTitle, QStringLiteral("新密码输入错误!"));
        return false;
    }
    // A new password equal to the old one writes nothing and shows no message.
    if (entry->newPassword == entry->oldPassword)
        return false;
    try {
        // A failed locate, like a failed hash, raises a Failure that ends up in the handler below.
        if (!params.locate(columnName(ParamColumn::Name), name))
            throw Failure(QStringLiteral("密码修改失败！"));
        params.edit();
        params.setValue(params.field(ParamColumn::Data), hash(entry->newPassword));
        // Files written before kept the password readable here; it goes.
        params.setValue(params.field(ParamColumn::Intro), QString());
        params.post();
    } catch (const Failure&) {
        // An edit left open by the failure is cancelled so the table is back in browse state.
        if (params.state() != Table::State::Browse)
            params.cancel();
        prompter.error(kChangeTitle, QStringLiteral("密码修改失败！"));
        return false;
    }
    project.markModified();
    prompter.inform(kChangeTitle, QStringLiteral("密码修改成功！保存修改后下次打开时生效。"));
    return true;
}

bool cancelProtection(Project& project, Prompter& prompter)
{
    Table& params = project.params();
    const QString password = stored(params, Kind::Protection);
    if (password.isEmpty()) {
        prompter.plain(QStringLiteral("此文档没有设置文档保护密码!"));
        return false;
    }
    const std::optional<QString> answer =
        askSecret(prompter, QStringLiteral("保护权限密码"), QStringLiteral("请输入保护权限密码:"));
    if (!answer)
        return false;
    if (!matches(password, *answer)) {
        prompter.plain(QStringLiteral("保护权限密码输入错误!"));
        return false;
    }
    // Clearing the container flag together with the stored hash lifts protection for this session;
    // it lasts once the project is saved.
    project.container().isProtected = false;
    params.locate(columnName(ParamColumn::Name), rowName(Kind::Protection));
    params.edit();
    params.setValue(params.field(ParamColumn::Data), QString());
    params.post();
    project.markModified();
    // The caption keeps only the text before its first full-width bracket, so "名称（后缀）" becomes
    // "名称".
    const qsizetype bracket = project.container().caption.indexOf(QStringLiteral("（"));
    if (bracket >= 0)
        project.container().caption = project.container().caption.left(bracket);
    return true;
}

} // namespace DocumentPasswords

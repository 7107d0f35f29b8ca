/*
 * Tests the open and protection passwords of a project file through a workspace driven by a
 * scripted prompter. The fixture saves one blank project as 图纸.Vlt and closes it. setPassword then
 * reopens it, queues the dialog entry, applies DocumentPasswords::change, saves and discards, and
 * clears the recorded messages so each test checks only its own prompts. Passwords are kept as
 * salted hashes and checked with matches. The tests follow what the user sees (message order,
 * caption, protected flag, modified flag) and the rows left in the params table.
 */
#include "core/storage/DocumentPasswords.h"
#include "core/storage/PasswordPrompts.h"
#include "core/storage/Project.h"
#include "core/storage/ProjectFile.h"
#include "core/storage/Templates.h"
#include "core/storage/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The final true marks the entry as edited; the "nothing edited" case passes false with otherwise
// valid fields, and change then writes nothing and shows nothing beyond its title.
PasswordEntry typed(const QString& old, const QString& fresh, const QString& repeat)
{
    return {old, fresh, repeat, true};
}

class DocumentPasswordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(exeFolder());
        // The blank template must exist in the program folder before newProject can build a
        // project from it.
        Templates::writeBlankTemplate(QDir(exeFolder()).filePath(QStringLiteral("new.tvb")));
        workspace = std::make_unique<Workspace>(exeFolder(), workFolder(), prompter);
        ASSERT_TRUE(workspace->prepareWorkFolder());
        file = folder.file(QStringLiteral("图纸.Vlt"));
        Project* project = workspace->newProject();
        ASSERT_NE(project, nullptr);
        // saveProjectAs takes its target from the prompter's next scripted choice, so the path is
        // queued before the call.
        prompter.chooseNext(file);
        ASSERT_TRUE(workspace->saveProjectAs(*project));
        workspace->discardProject(*project);
    }

    QString exeFolder() const { return folder.file(QStringLiteral("bin")); }
    QString workFolder() const { return folder.file(QStringLiteral("tvtmp")); }
    // Lists the .tvp working copies in the work folder, hidden ones included; an empty list after
    // a refused open shows that nothing was unpacked.
    QStringList workingCopies() const
    {
        return QDir(workFolder()).entryList({QStringLiteral("*.tvp")}, QDir::Files | QDir::Hidden);
    }

    // Opens the file, sets a password through the dialog and saves it.
    void setPassword(DocumentPasswords::Kind kind, const QString& password,
                     const QString& old = QString())
    {
        // Only an open password is asked when the file is opened, so the old one is queued only
        // for Kind::Open; a protection password is not asked on opening.
        if (!old.isEmpty() && kind == DocumentPasswords::Kind::Open)
            prompter.secretNext(old);
        Project* project = workspace->openProjectFile(file);
        ASSERT_NE(project, nullptr);
        prompter.passwordsNext(typed(old, password, password));
        ASSERT_TRUE(DocumentPasswords::change(*project, kind, prompter));
        ASSERT_TRUE(workspace->saveProject(*project));
        workspace->discardProject(*project);
        // Clearing here keeps the setup's prompts out of the lists each test compares.
        prompter.messages.clear();
    }

    QByteArray fileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestFolder folder;
    ScriptedPrompter prompter;
    std::unique_ptr<Workspace> workspace;
    QString file;
};

using DocumentPasswords::Kind;

TEST(DocumentPasswordHash, IsSaltedSlowAndExact)
{
    const QString first = DocumentPasswords::hash(QStringLiteral("Secret1"));
    const QString second = DocumentPasswords::hash(QStringLiteral("Secret1"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("$argon2id$")));
    // Two hashes of the same text differ because each carries its own salt, yet both match it
    // below.
    EXPECT_NE(first, second);     // salted
    EXPECT_LE(first.size(), 100); // fits the `data` column
    EXPECT_TRUE(DocumentPasswords::matches(first, QStringLiteral("Secret1")));
    EXPECT_TRUE(DocumentPasswords::matches(second, QStringLiteral("Secret1")));
    EXPECT_FALSE(DocumentPasswords::matches(first, QStringLiteral("secret1")));
    EXPECT_FALSE(DocumentPasswords::matches(first, QStringLiteral("Secret1 ")));
    // An empty candidate never matches a real hash.
    EXPECT_FALSE(DocumentPasswords::matches(first, QString()));
    EXPECT_TRUE(DocumentPasswords::matches(DocumentPasswords::hash(QStringLiteral("密码ä")),
                                           QStringLiteral("密码ä")));
    // Text that is not a hash never matches.
    EXPECT_FALSE(DocumentPasswords::matches(QStringLiteral("Secret1"), QStringLiteral("Secret1")));
    // Hashing an empty password gives an empty string, the same value stored() returns once a
    // password has been removed.
    EXPECT_EQ(DocumentPasswords::hash(QString()), QString());
}

TEST_F(DocumentPasswordsTest, OpenPasswordIsAskedAndMustMatchExactly)
{
    setPassword(Kind::Open, QStringLiteral("Abc123"));
    // The stored file holds no trace of the password.
    EXPECT_FALSE(fileBytes().contains("Abc123"));
    EXPECT_TRUE(fileBytes().contains("$argon2id$"));

    const QString warning = QStringLiteral("[打开文件]") + QDir::toNativeSeparators(file) +
                            QStringLiteral(" 文件密码输入错误!");
    const QString prompt = QStringLiteral("<打开权限密码> 此文档有密码保护,请输入密码:");
    // Another letter case, a missing last character and empty input all fail alike: the prompt,
    // then the warning naming the native path, and no working copy left behind.
    for (const QString& wrong :
         {QStringLiteral("abc123"), QStringLiteral("ABC123"), QStringLiteral("Abc12"), QString()}) {
        prompter.messages.clear();
        prompter.secretNext(wrong);
        EXPECT_EQ(workspace->openProjectFile(file), nullptr) << wrong.toStdString();
        EXPECT_EQ(prompter.messages, (QStringList{prompt, warning}));
        EXPECT_TRUE(workingCopies().isEmpty());
    }

    // Cancelling refuses silently.
    prompter.messages.clear();
    // A nullopt answer means the user cancelled: only the prompt is shown, with no warning.
    prompter.secretNext(std::nullopt);
    EXPECT_EQ(workspace->openProjectFile(file), nullptr);
    EXPECT_EQ(prompter.messages, QStringList{prompt});
    EXPECT_TRUE(workingCopies().isEmpty());

    prompter.secretNext(QStringLiteral("Abc123"));
    Project* project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    // An open password alone does not protect the document, so the caption has no suffix.
    EXPECT_FALSE(project->container().isProtected);
    EXPECT_EQ(project->container().caption, QStringLiteral("图纸.Vlt"));
}

TEST_F(DocumentPasswordsTest, ProtectionPasswordOpensProtectedUntilCancelled)
{
    // Setting it leaves the open project editable until it is opened again.
    Project* project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    prompter.passwordsNext(typed(QString(), QStringLiteral("Pw"), QStringLiteral("Pw")));
    ASSERT_TRUE(DocumentPasswords::change(*project, Kind::Protection, prompter));
    EXPECT_EQ(prompter.messages,
              (QStringList{QStringLiteral("{文档保护密码设置}"),
                           QStringLiteral("[密码修改]密码修改成功！保存修改后下次打开时生效。")}));
    EXPECT_EQ(prompter.passwordNotes,
              QStringList{QStringLiteral("文档保护密码设置，密码区分大小写。")});
    // The old-password field is disabled while no password exists yet; DialogOutcomes expects it
    // enabled once one does.
    EXPECT_EQ(prompter.oldPasswordEnabled, QList<bool>{false});
    EXPECT_TRUE(project->isModified());
    EXPECT_FALSE(project->container().isProtected);
    ASSERT_TRUE(workspace->saveProject(*project));
    workspace->discardProject(*project);
    EXPECT_FALSE(fileBytes().contains("\"Pw"));

    project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->container().isProtected);
    EXPECT_EQ(project->container().caption, QStringLiteral("图纸.Vlt（保护）"));

    // 取消文档保护: a wrong answer, a cancel, then the right one.
    prompter.messages.clear();
    // Three answers feed the three calls below: the wrong one gives the prompt and an error, the
    // cancel gives the prompt alone, the right one clears protection.
    prompter.secretNext(QStringLiteral("pw"));
    prompter.secretNext(std::nullopt);
    prompter.secretNext(QStringLiteral("Pw"));
    EXPECT_FALSE(DocumentPasswords::cancelProtection(*project, prompter));
    EXPECT_FALSE(DocumentPasswords::cancelProtection(*project, prompter));
    EXPECT_TRUE(project->container().isProtected);
    EXPECT_TRUE(DocumentPasswords::cancelProtection(*project, prompter));
    const QString ask = QStringLiteral("<保护权限密码> 请输入保护权限密码:");
    EXPECT_EQ(prompter.messages,
              (QStringList{ask, QStringLiteral("保护权限密码输入错误!"), ask, ask}));
    EXPECT_FALSE(project->container().isProtected);
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(project->container().caption, QStringLiteral("图纸.Vlt"));
    // Cancelling protection also empties the stored hash, so the next call finds no password to
    // cancel.
    EXPECT_EQ(DocumentPasswords::stored(project->params(), Kind::Protection), QString());

    // Without a protection password there is nothing to cancel.
    prompter.messages.clear();
    EXPECT_FALSE(DocumentPasswords::cancelProtection(*project, prompter));
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("此文档没有设置文档保护密码!")});
    ASSERT_TRUE(workspace->saveProject(*project));
    workspace->discardProject(*project);
    project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->container().isProtected);
}

TEST_F(DocumentPasswordsTest, DialogOutcomes)
{
    setPassword(Kind::Protection, QStringLiteral("Old"));
    Project* project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    const QString success = QStringLiteral("[密码修改]密码修改成功！保存修改后下次打开时生效。");
    // `entry` is the dialog's result (nullopt for cancel), `shown` the messages after the title,
    // `written` whether a new hash is stored and the project marked modified.
    struct Case
    {
        const char* what;
        std::optional<PasswordEntry> entry;
        QStringList shown;
        bool written;
    };
    const QList<Case> cases = {
        {"cancelled", std::nullopt, {}, false},
        {"nothing edited",
         PasswordEntry{QStringLiteral("Old"), QStringLiteral("N"), QStringLiteral("N"), false},
         {},
         false},
        {"wrong old",
         typed(QStringLiteral("old"), QStringLiteral("N"), QStringLiteral("N")),
         {QStringLiteral("[密码输入]旧密码输入错误!")},
         false},
        {"repeat differs",
         typed(QStringLiteral("Old"), QStringLiteral("N"), QStringLiteral("M")),
         {QStringLiteral("[密码输入]新密码输入错误!")},
         false},
        {"same as old",
         typed(QStringLiteral("Old"), QStringLiteral("Old"), QStringLiteral("Old")),
         {},
         false},
        {"changed",
         typed(QStringLiteral("Old"), QStringLiteral("New"), QStringLiteral("New")),
         {success},
         true},
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        // markSaved clears the modified flag each round, so isModified reflects only this case's
        // call.
        project->markSaved();
        const QString before = DocumentPasswords::stored(project->params(), Kind::Protection);
        prompter.passwordsNext(c.entry);
        EXPECT_EQ(DocumentPasswords::change(*project, Kind::Protection, prompter), c.written)
            << c.what;
        QStringList expected{QStringLiteral("{文档保护密码设置}")};
        expected += c.shown;
        EXPECT_EQ(prompter.messages, expected) << c.what;
        EXPECT_EQ(project->isModified(), c.written) << c.what;
        const QString after = DocumentPasswords::stored(project->params(), Kind::Protection);
        // "same as old" must leave the stored hash as it was, even though hashing the password
        // again would give other text because of the salt.
        EXPECT_EQ(after != before, c.written) << c.what;
    }
    EXPECT_TRUE(DocumentPasswords::matches(
        DocumentPasswords::stored(project->params(), Kind::Protection), QStringLiteral("New")));
    EXPECT_EQ(prompter.oldPasswordEnabled.last(), true);

    // An empty new password removes it; `intro` never holds a password.
    prompter.passwordsNext(typed(QStringLiteral("New"), QString(), QString()));
    EXPECT_TRUE(DocumentPasswords::change(*project, Kind::Protection, prompter));
    EXPECT_EQ(DocumentPasswords::stored(project->params(), Kind::Protection), QString());
    Table& params = project->params();
    ASSERT_TRUE(params.locate(QStringLiteral("name"), QStringLiteral("readonlypwd")));
    EXPECT_EQ(params.value(QStringLiteral("intro")).toString(), QString());
}

TEST_F(DocumentPasswordsTest, FirstUseAddsTheRowEvenWhenCancelled)
{
    Project* project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    // Cancelling on first use still adds the openpwd row with empty data; markModified is needed
    // because the save is expected to write that row, and empty data means no question on
    // reopening.
    prompter.passwordsNext(std::nullopt);
    EXPECT_FALSE(DocumentPasswords::change(*project, Kind::Open, prompter));
    Table& params = project->params();
    ASSERT_TRUE(params.locate(QStringLiteral("name"), QStringLiteral("openpwd")));
    EXPECT_TRUE(params.value(QStringLiteral("data")).toString().isEmpty());
    project->markModified();
    ASSERT_TRUE(workspace->saveProject(*project));
    workspace->discardProject(*project);
    // Still opens without a question.
    EXPECT_NE(workspace->openProjectFile(file), nullptr);
}

TEST_F(DocumentPasswordsTest, SaveAsKeepsBothPasswordsInTheCopy)
{
    setPassword(Kind::Protection, QStringLiteral("P"));
    setPassword(Kind::Open, QStringLiteral("O"));
    prompter.secretNext(QStringLiteral("O"));
    // The open password is asked first; the protection password then makes the opened project
    // protected.
    Project* project = workspace->openProjectFile(file);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->container().isProtected);
    const QString copy = folder.file(QStringLiteral("副本.Vlt"));
    prompter.chooseNext(copy);
    ASSERT_TRUE(workspace->saveProjectAs(*project));
    // After save-as the caption is the bare new name while the project stays protected.
    EXPECT_EQ(project->container().caption, QStringLiteral("副本.Vlt"));
    EXPECT_TRUE(project->container().isProtected);
    // 取消文档保护 then leaves the caption as it is.
    prompter.secretNext(QStringLiteral("P"));
    EXPECT_TRUE(DocumentPasswords::cancelProtection(*project, prompter));
    EXPECT_EQ(project->container().caption, QStringLiteral("副本.Vlt"));
    workspace->discardProject(*project);

    // Cancelling protection was never saved, so the copy still carries both passwords: the open
    // password is asked and the project opens protected.
    prompter.secretNext(QStringLiteral("O"));
    project = workspace->openProjectFile(copy);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->container().isProtected);
}

} // namespace

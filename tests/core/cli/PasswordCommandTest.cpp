/*
 * Runs veltrano-cli against a project holding one detail row and checks its two document
 * passwords: the open password, needed by every command, and the protection password, needed only
 * by commands that change the file. Passwords are given as newline-ended lines on stdin.
 * --password makes a command read them, the open password first and the protection one second, and
 * the password command reads the new password after those. Refused runs are checked by comparing
 * the file's bytes before and after, and by finding no working copy left in the CLI's tvtmp
 * folder.
 */
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The guesses below differ from these only in letter case or a dropped last character, so they
// show the comparison is exact.
const QByteArray kOpen = "Zebra-Quartz-42";
const QByteArray kProtect = "Harbor-Lime-77";

// veltrano-cli with document passwords: set from stdin, asked with --password,
// and a protected file left alone without its password.
class PasswordCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!cli.found())
            GTEST_SKIP() << "veltrano-cli is not built";
        file = folder.file(QStringLiteral("楼.Vlt"));
        ASSERT_EQ(cli.run({QStringLiteral("new"), file}), 0) << cli.errors.toStdString();
        // The added row is what later dumps count: 1 at first, 2 after a successful add.
        ASSERT_EQ(cli.run({QStringLiteral("add"), file, QStringLiteral("--name"),
                           QStringLiteral("风管")}),
                  0);
    }

    // Returns an empty array when the file cannot be opened, so comparisons still run and fail
    // instead of crashing.
    QByteArray bytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Lists the working copies the CLI keeps under the test folder's state directory; hidden files
    // count too.
    QStringList workingCopies() const
    {
        return QDir(folder.file(QStringLiteral("state/veltrano/tvtmp")))
            .entryList(QDir::Files | QDir::Hidden);
    }

    TestFolder folder;
    CliRunner cli{folder};
    QString file;
};

TEST_F(PasswordCommand, OpenPasswordIsNeededAndExact)
{
    // The password command reads the new open password from stdin. The confirmation says it takes
    // effect from the next open after saving.
    ASSERT_EQ(cli.run({QStringLiteral("password"), file, QStringLiteral("--open")}, kOpen + '\n'),
              0)
        << cli.errors.toStdString();
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("[密码修改] 密码修改成功！保存修改后下次打开时生效。")));
    // The password itself must not be stored; an argon2id hash string is.
    EXPECT_FALSE(bytes().contains(kOpen));
    EXPECT_TRUE(bytes().contains("$argon2id$"));

    const QString prompt = QStringLiteral("[打开权限密码] 此文档有密码保护,请输入密码:");
    // Without --password the command only prompts and fails, without reporting a wrong password.
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 1);
    EXPECT_TRUE(cli.errors.contains(prompt)) << cli.errors.toStdString();
    EXPECT_FALSE(cli.errors.contains(QStringLiteral("文件密码输入错误")));

    const QString wrong = QStringLiteral("[打开文件] ") + QFileInfo(file).absoluteFilePath() +
                          QStringLiteral(" 文件密码输入错误!");
    // Each near miss is refused with the file's absolute path in the message, and the working copy
    // made for it is removed.
    for (const QByteArray& guess : {QByteArray("zebra-quartz-42"), QByteArray("Zebra-Quartz-4")}) {
        EXPECT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("dump"), file,
                           QStringLiteral("tpgcl")},
                          guess + '\n'),
                  1);
        EXPECT_TRUE(cli.errors.contains(wrong)) << cli.errors.toStdString();
        EXPECT_TRUE(workingCopies().isEmpty());
    }
    ASSERT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("dump"), file,
                       QStringLiteral("tpgcl")},
                      kOpen + '\n'),
              0)
        << cli.errors.toStdString();
    // The one row added in SetUp.
    EXPECT_EQ(QJsonDocument::fromJson(cli.output.toUtf8()).array().size(), 1);

    // Removing it takes the old password and an empty new one.
    ASSERT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("password"), file,
                       QStringLiteral("--open")},
                      kOpen + "\n\n"),
              0)
        << cli.errors.toStdString();
    // After removal no password is needed.
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 0);
}

TEST_F(PasswordCommand, ProtectedFileIsNotChangedWithoutItsPassword)
{
    ASSERT_EQ(
        cli.run({QStringLiteral("password"), file, QStringLiteral("--protect")}, kProtect + '\n'),
        0)
        << cli.errors.toStdString();
    // Taken after the protection password is set, so every refused change below must leave exactly
    // these bytes.
    const QByteArray before = bytes();
    EXPECT_FALSE(before.contains(kProtect));

    // Reading is allowed; changing is refused and leaves the file as it was.
    EXPECT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("tpgcl")}), 0);
    EXPECT_EQ(
        cli.run({QStringLiteral("add"), file, QStringLiteral("--name"), QStringLiteral("新")}), 1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("文档受保护"))) << cli.errors.toStdString();
    // A password wrong only in letter case is refused like a missing one.
    EXPECT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("add"), file,
                       QStringLiteral("--name"), QStringLiteral("新")},
                      "harbor-lime-77\n"),
              1);
    // calc changes the file too, and the password command needs the protection password before it
    // sets an open password.
    EXPECT_EQ(cli.run({QStringLiteral("calc"), file}), 1);
    EXPECT_EQ(cli.run({QStringLiteral("password"), file, QStringLiteral("--open")}, "x\n"), 1);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(workingCopies().isEmpty());

    // With the protection password the change is saved and the file stays protected.
    ASSERT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("add"), file,
                       QStringLiteral("--name"), QStringLiteral("新")},
                      kProtect + '\n'),
              0)
        << cli.errors.toStdString();
    // The protection password is kept in prjparam under readonlypwd as an argon2id hash, with an
    // empty intro.
    ASSERT_EQ(cli.run({QStringLiteral("dump"), file, QStringLiteral("prjparam")}), 0);
    bool protectedRow = false;
    for (const QJsonValue& row : QJsonDocument::fromJson(cli.output.toUtf8()).array()) {
        const QJsonObject object = row.toObject();
        if (object.value(QStringLiteral("name")).toString() == QLatin1String("readonlypwd")) {
            protectedRow = object.value(QStringLiteral("data"))
                               .toString()
                               .startsWith(QStringLiteral("$argon2id$"));
            EXPECT_TRUE(object.value(QStringLiteral("intro")).toString().isEmpty());
        }
    }
    EXPECT_TRUE(protectedRow);
    // The file stays protected after a change, so add without --password is refused again.
    EXPECT_EQ(cli.run({QStringLiteral("add"), file}), 1);
}

// A file with both passwords: the first line opens it, the second lets a
// command that writes change it; reading needs the first line only.
TEST_F(PasswordCommand, OpenAndProtectionPasswordsComeOnTwoLines)
{
    ASSERT_EQ(cli.run({QStringLiteral("password"), file, QStringLiteral("--open")}, kOpen + '\n'),
              0)
        << cli.errors.toStdString();
    // Setting the protection password on an open-protected file takes the open password first,
    // then the new protection password.
    ASSERT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("password"), file,
                       QStringLiteral("--protect")},
                      kOpen + '\n' + kProtect + '\n'),
              0)
        << cli.errors.toStdString();
    const QStringList add = {QStringLiteral("--password"), QStringLiteral("add"), file,
                             QStringLiteral("--name"), QStringLiteral("新")};
    // One stdin input for the add command, and the exit status it must give.
    struct Case
    {
        QByteArray input;
        int status;
    };
    const QList<Case> cases = {
        {kOpen + '\n', 1},                   // no protection password
        {kOpen + '\n' + kOpen + '\n', 1},    // the open one twice
        {kProtect + '\n' + kOpen + '\n', 1}, // in the wrong order
        {kOpen + '\n' + kProtect + '\n', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QByteArray before = bytes();
        EXPECT_EQ(cli.run(add, c.input), c.status) << cli.errors.toStdString();
        // Refused inputs must leave the bytes unchanged. Only the last case adds a row, which
        // makes the 2 rows in the dump below.
        if (c.status != 0) {
            EXPECT_EQ(bytes(), before);
        }
    }
    EXPECT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("dump"), file,
                       QStringLiteral("tpgcl")},
                      kOpen + '\n'),
              0)
        << cli.errors.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(cli.output.toUtf8()).array().size(), 2);
    // Changing the open password: open, protection, then the new one.
    ASSERT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("password"), file,
                       QStringLiteral("--open")},
                      kOpen + '\n' + kProtect + '\n' + "Neu-Pass-1\n"),
              0)
        << cli.errors.toStdString();
    EXPECT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("dump"), file,
                       QStringLiteral("tpgcl")},
                      "Neu-Pass-1\n"),
              0)
        << cli.errors.toStdString();
    EXPECT_TRUE(workingCopies().isEmpty());
}

// Protection guards the file written, not the file read: rows copied out of a protected file
// land in an ordinary one, and the refusal for a protected target names that target.
TEST_F(PasswordCommand, CopyChecksProtectionOfTheTargetOnly)
{
    ASSERT_EQ(
        cli.run({QStringLiteral("password"), file, QStringLiteral("--protect")}, kProtect + '\n'),
        0);
    const QString plain = folder.file(QStringLiteral("plain.Vlt"));
    ASSERT_EQ(cli.run({QStringLiteral("new"), plain}), 0);
    // Copying reads the protected file but writes the plain one, so no password is asked.
    ASSERT_EQ(cli.run({QStringLiteral("copy"), file, QStringLiteral("--rows"), QStringLiteral("1"),
                       QStringLiteral("--to"), plain}),
              0)
        << cli.errors.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("dump"), plain, QStringLiteral("tpgcl")}), 0);
    EXPECT_EQ(QJsonDocument::fromJson(cli.output.toUtf8()).array().size(), 1);

    const QByteArray before = bytes();
    // The reverse copy writes into the protected file, so it is refused with that file's absolute
    // path.
    EXPECT_EQ(cli.run({QStringLiteral("copy"), plain, QStringLiteral("--rows"), QStringLiteral("1"),
                       QStringLiteral("--to"), file}),
              1);
    EXPECT_TRUE(cli.errors.contains(QStringLiteral("文档受保护，没有保护权限密码不能修改：") +
                                    QFileInfo(file).absoluteFilePath()))
        << cli.errors.toStdString();
    EXPECT_EQ(bytes(), before);
}

// A run that changes nothing says why instead of failing silently.
TEST_F(PasswordCommand, AnUnchangedPasswordIsExplained)
{
    const QByteArray before = bytes();
    // A blank line asks to remove an open password that was never set, so nothing changes and the
    // status is 1.
    EXPECT_EQ(cli.run({QStringLiteral("password"), file, QStringLiteral("--open")}, "\n"), 1);
    EXPECT_TRUE(cli.errors.contains(
        QStringLiteral("[密码修改] 文档没有设置此密码，空行表示去除密码，无需修改。")))
        << cli.errors.toStdString();
    ASSERT_EQ(
        cli.run({QStringLiteral("password"), file, QStringLiteral("--protect")}, kProtect + '\n'),
        0);
    // Giving the current protection password again as the new one is refused as no change.
    EXPECT_EQ(cli.run({QStringLiteral("--password"), QStringLiteral("password"), file,
                       QStringLiteral("--protect")},
                      kProtect + '\n' + kProtect + '\n'),
              1);
    EXPECT_TRUE(
        cli.errors.contains(QStringLiteral("[密码修改] 新密码与原密码相同，密码没有修改。")))
        << cli.errors.toStdString();
    // before was taken before the protection password was set, so the file must now differ from
    // it.
    EXPECT_NE(bytes(), before);
}

} // namespace

// The table of options, the saving order of `userset` and the user's category
// template library made on first use.
#include "core/storage/Options.h"
#include "core/Failure.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The expected rows of `userset` after a save: every option key in the order the project writes
// them, closed by an `end` row. SavingWritesEveryOptionInOrderThenEnd compares against this list
// after moving only the seeded row to the front.
const QString kSavingOrder = QStringLiteral(
    "fgmjall fgmjfhd fgmjfmc fgmjfmchd fgbwfmc fgbwall fgzjslall fgzjslfmc fgzjzlall fgzjzlfmc "
    "fgzlall fgzlfhd fgzlfmc fgzlfmchd sgbmjall sgbmjfgg sgbmjfmc sgbmjfmcgg sgbwcball sgbwcbfgg "
    "sgbwcbfmc sgbwcbfmcgg sgdwyl sggdzlall sggdzlfgg sggdzlfmc sggdzlfmcgg sgwaterall sgwaterfgg "
    "sgwaterfmc sgzjslall sgzjslfgg sgzjslfmcgg sgzjzlall sgzjzlfgg sgde fgde sgzjzlfmc jsext "
    "hzextall hzextfmc isbfs mcgghzall mchzall qtzjslfmc qtzjzlfmc zdjs mclbjs end");

TEST(OptionTable, EveryRowStandsAtItsOwnPositionAndPage)
{
    // Each definition must be the one def() returns for its id, and find() must map its key back
    // to that id. Its page must be one of the listed pages.
    for (const OptionDef& def : Options::all()) {
        EXPECT_EQ(&Options::def(def.id), &def) << def.key.toStdString();
        EXPECT_EQ(Options::find(def.key), def.id);
        EXPECT_TRUE(Options::pages().contains(def.page)) << def.key.toStdString();
        // Comparing two booleans checks both directions. A Radio with other than two items fails,
        // and so does any other kind with exactly two items.
        EXPECT_EQ(def.kind == OptionDef::Radio, def.items.size() == 2);
    }
    // find() matches keys by case, so the upper-case form of an existing key is not found.
    EXPECT_EQ(Options::find(QStringLiteral("FGDE")), std::nullopt);
    // The two summary options each name the other as excluded, so the exclusion holds from either
    // side.
    EXPECT_EQ(Options::def(Option::mcgghzall).excludes, Option::mchzall);
    EXPECT_EQ(Options::def(Option::mchzall).excludes, Option::mcgghzall);
}

TEST(OptionTable, ShownControlsAndDefaultsAreTheDialogs)
{
    // Keys are collected in table order, so the joined strings below fix the order of the options
    // as well as which ones are shown or on by default.
    QStringList shown, onByDefault;
    for (const OptionDef& def : Options::all()) {
        if (def.shown)
            shown.append(def.key);
        if (def.defaultValue)
            onByDefault.append(def.key);
    }
    EXPECT_EQ(
        shown.join(u' '),
        QStringLiteral("fgmjall fgmjfhd fgmjfmc fgmjfmchd fgbwfmc fgbwall fgzjslall fgzjslfmc "
                       "fgzjzlall fgzjzlfmc fgzlall fgzlfhd fgzlfmc fgzlfmchd sgde fgde jsext "
                       "hzextall hzextfmc isbfs mcgghzall mchzall zdjs mclbjs"));
    EXPECT_EQ(onByDefault.join(u' '),
              QStringLiteral("fgmjall fgmjfhd fgbwall fgzjzlall fgzlall sgbmjall sgbwcball "
                             "sggdzlall sgwaterall sgzjzlall sgde fgde jsext zdjs"));
}

// Each test gets a fresh project database. storedNames reads the option names straight from the
// file in rowid order, that is, in the order the rows were inserted.
class ProjectOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
    }
    QStringList storedNames()
    {
        // A separate connection is opened and closed inside the call, so it sees only what was
        // written to the file.
        Database db(path);
        auto query = db.prepare(QStringLiteral("SELECT name FROM userset ORDER BY rowid"));
        QStringList names;
        while (query->step())
            names.append(query->column(0).toString());
        return names;
    }
    TestFolder folder;
    QString path;
};

TEST_F(ProjectOptions, SavingWritesEveryOptionInOrderThenEnd)
{
    {
        // Only the fgde row is seeded, before any Project opens the file, so exactly one row
        // already exists ahead of the save.
        Database db(path);
        db.exec(QStringLiteral("INSERT INTO userset(name, data) VALUES ('fgde', 1)"));
    }
    {
        // The inner scope destroys the Project before storedNames reads the file.
        Project project(path);
        EXPECT_TRUE(project.option(Option::fgde));
        EXPECT_FALSE(project.option(Option::fgmjall)); // missing row reads false
        EXPECT_TRUE(project.option(Option::zdjs));     // except for live results
        project.setOption(Option::isbfs, true);
        // The save writes the options. The comparison below expects a row for every key in
        // kSavingOrder.
        project.savePendingEdits();
    }
    const QStringList stored = storedNames();
    // The row that was there keeps its place; the others follow in saving order.
    QStringList expected = kSavingOrder.split(u' ');
    // The seeded row keeps the lowest rowid, so fgde moves to the front. For example, "fgmjall
    // fgmjfhd … sgde fgde jsext …" becomes "fgde fgmjall fgmjfhd … sgde jsext …".
    expected.removeOne(QStringLiteral("fgde"));
    expected.prepend(QStringLiteral("fgde"));
    EXPECT_EQ(stored, expected);
    // Reopening shows that both the value set in this session and the seeded value are read back
    // from the file.
    Project again(path);
    EXPECT_TRUE(again.option(Option::isbfs));
    EXPECT_TRUE(again.option(Option::fgde));
}

TEST_F(ProjectOptions, UnknownNamesAreRefusedWithTheValidOnes)
{
    Project project(path);
    try {
        // The key is one letter short of fgmjall. The Failure lists the valid keys, comma
        // separated. Only the first and last names are pinned; they match the ends of kSavingOrder
        // without `end`.
        project.setOption(QStringLiteral("fgmjal"), true);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.message().startsWith(
            QStringLiteral("未知的选项名称: fgmjal\n可用的选项: fgmjall, ")))
            << failure.message().toStdString();
        EXPECT_TRUE(
            failure.message().endsWith(QStringLiteral("qtzjslfmc, qtzjzlfmc, zdjs, mclbjs")));
    }
    // `end` is stored as a row name but is not an option, so reading it by name fails.
    EXPECT_THROW(project.option(QStringLiteral("end")), Failure);
    // A valid text key is accepted, and the value is visible through the enum id.
    project.setOption(QStringLiteral("hzextall"), true);
    EXPECT_TRUE(project.option(Option::hzextall));
}

// ---- the user's library ----------------------------------------------------------

class UserLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shipped library is written under exe/. The user path lies in a data folder that is
        // not created here, so the first open has to make it.
        shipped = folder.file(QStringLiteral("exe/lbhd.tvb"));
        QDir().mkpath(folder.file(QStringLiteral("exe")));
        Templates::writeCategoryLibrary(shipped);
        user = folder.file(QStringLiteral("data/veltrano/lbhd.tvb"));
    }
    QByteArray shippedHash()
    {
        QFile file(shipped);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    TestFolder folder;
    QString shipped, user;
    ScriptedPrompter prompter;
};

TEST_F(UserLibrary, FirstUseCopiesTheShippedLibraryAndEditsStayInTheUsersCopy)
{
    const QByteArray before = shippedHash();
    const QStringList exeFiles = QDir(folder.file(QStringLiteral("exe"))).entryList(QDir::Files);
    {
        CategoryLibrary library(shipped, user);
        EXPECT_FALSE(QFileInfo::exists(user)); // nothing before it is needed
        library.open(prompter);
        EXPECT_TRUE(QFileInfo::exists(user));
        // The shipped library holds two categories. After one record is appended, the second open
        // sees three, so the edit went to the user's copy and persisted.
        EXPECT_EQ(library.categories().viewSize(), 2);
        // The record has eleven values: two texts followed by nine empty ones.
        library.categories().appendRecord({QStringLiteral("NEW"), QStringLiteral("新"), QVariant(),
                                           QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), QVariant(), QVariant()});
    }
    // The unchanged hash and file list show the shipped library was only read.
    EXPECT_EQ(shippedHash(), before);
    EXPECT_EQ(QDir(folder.file(QStringLiteral("exe"))).entryList(QDir::Files), exeFiles);
    // No temporary copy is left beside the user's library.
    EXPECT_EQ(
        QDir(folder.file(QStringLiteral("data/veltrano"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("lbhd.tvb")});
    CategoryLibrary again(shipped, user);
    again.open(prompter);
    EXPECT_EQ(again.categories().viewSize(), 3);
}

TEST_F(UserLibrary, DefaultPathFollowsXdgDataHome)
{
    // The variable is saved and restored at the end because it is process-wide and later tests
    // read it.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder.file(QStringLiteral("xdg")).toUtf8());
    EXPECT_EQ(CategoryLibrary::defaultUserPath(),
              folder.file(QStringLiteral("xdg/veltrano/lbhd.tvb")));
    // A relative XDG_DATA_HOME is ignored. The path falls back to .local/share under the home
    // folder, as the XDG base directory rules require.
    qputenv("XDG_DATA_HOME", "relative");
    EXPECT_EQ(CategoryLibrary::defaultUserPath(),
              QDir::home().filePath(QStringLiteral(".local/share/veltrano/lbhd.tvb")));
    qputenv("XDG_DATA_HOME", saved);
}

TEST_F(UserLibrary, MissingOrDamagedLibrariesAreReportedAsDamaged)
{
    {
        // A shipped library that does not exist fails before any question is asked, and the
        // library stays closed.
        CategoryLibrary library(folder.file(QStringLiteral("none.tvb")), user);
        try {
            library.open(prompter);
            FAIL();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("程序自带的类别代号模板库 ") +
                                             folder.file(QStringLiteral("none.tvb")) +
                                             QStringLiteral(" 不存在或已损坏，无法建立模板库！"));
        }
        EXPECT_FALSE(library.isOpen());
    }
    QDir().mkpath(QFileInfo(user).path());
    QFile junk(user);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A user file of 4096 'x' bytes counts as damaged. Answering No to the rebuild question makes
    // open throw.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    CategoryLibrary library(shipped, user);
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_THROW(library.open(prompter), Failure);
}

// A damaged library used to be reported as a damaged project, and an empty one was
// silently made a new database. Each damage is named as the library's, nothing is
// written without a Yes, and a Yes keeps the damaged file beside the rebuilt one.
TEST_F(UserLibrary, DamagedLibraryIsNamedAndRebuiltOnlyOnYes)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> damage;
    };
    // writeBytes returns a damage function that writes fixed bytes to the given path. ASSERT is
    // allowed inside because that lambda returns void.
    const auto writeBytes = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // The cases cover garbage, a zero-length file, a file that starts with the 16-byte SQLite
    // header string followed by 200 zero bytes, and a folder at the library's path.
    const Case cases[] = {
        {"junk", writeBytes(QByteArray(4096, 'x'))},
        {"empty", writeBytes({})},
        {"cut short", writeBytes(QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\0'))},
        {"a folder",
         [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); }},
    };
    const QString question = QStringLiteral(
        "类别代号模板库文件已损坏，是否用程序自带的模板库重建？（原文件将改名保留）");
    const QDir data(folder.file(QStringLiteral("data/veltrano")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data folder, so snapshots from earlier cases do not mix
        // in.
        QDir(data.path()).removeRecursively();
        ASSERT_TRUE(data.mkpath(QStringLiteral(".")));
        c.damage(user);
        // snapshot lists every entry under the data folder by relative path. Each entry is
        // followed by its bytes in hex, or "/" if it cannot be opened as a file, as with folders.
        // The list is sorted so the order of iteration does not matter.
        const auto snapshot = [&] {
            QStringList entries;
            QDirIterator it(data.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                QFile file(info.filePath());
                entries << info.filePath().mid(data.path().size()) +
                               (file.open(QIODevice::ReadOnly)
                                    ? QString::fromLatin1(file.readAll().toHex())
                                    : QStringLiteral("/"));
            }
            entries.sort();
            return entries;
        };
        const QStringList before = snapshot();

        ScriptedPrompter no;
        no.answerNext(Prompter::Answer::No);
        CategoryLibrary refused(shipped, user);
        try {
            refused.open(no);
            ADD_FAILURE() << "opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("类别代号模板库文件已损坏：") + user);
        }
        // Exactly one question was shown, with the expected icon, title and text.
        EXPECT_EQ(no.shown,
                  (QList<ScriptedPrompter::Shown>{
                      {Prompter::Icon::Question, QStringLiteral("类别代号模板库"), question}}));
        EXPECT_FALSE(refused.isOpen());
        // The No branch must leave every entry, and every byte, as it was before.
        EXPECT_EQ(snapshot(), before); // nothing rewritten, nothing added

        ScriptedPrompter yes;
        yes.answerNext(Prompter::Answer::Yes);
        CategoryLibrary rebuilt(shipped, user);
        rebuilt.open(yes);
        // On Yes the library is rebuilt from the shipped copy, which holds two categories.
        EXPECT_EQ(rebuilt.categories().viewSize(), 2);
        const QStringList kept =
            data.entryList({QStringLiteral("lbhd.tvb.damaged-*")}, QDir::AllEntries | QDir::Hidden);
        // Exactly one entry carries the damaged name, so the damaged file was moved aside once and
        // not copied.
        ASSERT_EQ(kept.size(), 1);
        QStringList keptBefore = before;
        // Each entry's leading "/lbhd.tvb" is swapped for the kept name. For example,
        // "/lbhd.tvb/inside/" becomes "/lbhd.tvb.damaged-…/inside/", so the kept entries must
        // match the old ones byte for byte.
        for (QString& entry : keptBefore)
            entry.replace(0, QStringLiteral("/lbhd.tvb").size(), QLatin1Char('/') + kept.first());
        // The filter keeps only entries under the kept name, which leaves out the rebuilt library.
        QStringList keptNow = snapshot().filter(kept.first());
        EXPECT_EQ(keptNow, keptBefore);
    }
}

// XDG_DATA_HOME naming a file is the setting to mend, and the message names that file.
TEST_F(UserLibrary, DataHomeThatIsAFileIsNamed)
{
    const QString file = folder.file(QStringLiteral("not-a-folder"));
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("x");
    }
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", file.toUtf8());
    // The default path is computed while XDG_DATA_HOME names a plain file. The variable is
    // restored before open, so the failure comes from the stored path.
    CategoryLibrary library(shipped, CategoryLibrary::defaultUserPath());
    qputenv("XDG_DATA_HOME", saved);
    try {
        library.open(prompter);
        FAIL() << "opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("无法使用类别代号模板库：") + file +
                      QStringLiteral(" 不是文件夹（请检查环境变量 XDG_DATA_HOME）"));
    }
    EXPECT_TRUE(prompter.shown.isEmpty()); // rebuilding would not mend it
}

} // namespace

// Category edits of the category dialogs and the library: the copy with its
// conflict questions, deletion, material-class defaults, column visibility,
// name groups, formula checks and the tagging of detail rows.
#include "core/calc/CategoryEditing.h"
#include "core/calc/CategorySession.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace CategoryEditing;
using A = Prompter::Answer;

// Two project databases: a source with categories "K" (two items) and "E"
// (no items), a destination with its own "K" (one item).
class CategoryCopy : public ::testing::Test
{
protected:
    // Each database is created from the template before a Project opens it. The source then gets
    // "K" with items of thickness 0.5 and 0.75 and "E" with none, and the destination gets its own
    // "K" with one item of thickness 9, so copying "K" conflicts.
    void SetUp() override
    {
        // The same loop serves both pointers; the ternary gives the source s.tvp and the
        // destination d.tvp.
        for (auto* p : {&source, &destination}) {
            const QString path =
                folder.file(p == &source ? QStringLiteral("s.tvp") : QStringLiteral("d.tvp"));
            Templates::createProjectDatabase(path);
            *p = std::make_unique<Project>(path);
        }
        addCategory(*source, QStringLiteral("K"), QStringLiteral("空调-送风"), {0.5, 0.75});
        addCategory(*source, QStringLiteral("E"), QStringLiteral("空"), {});
        addCategory(*destination, QStringLiteral("K"), QStringLiteral("旧"), {9});
    }

    // Every category gets the same fields (class 风管类, number 2, match formula [db]) and only code
    // and name differ. One match item is appended per thickness, in list order.
    static void addCategory(Project& project, const QString& code, const QString& name,
                            const QList<double>& thicknesses)
    {
        project.categories().appendRecord(
            {code, name, QStringLiteral("风管类"), 2, QStringLiteral("通风空调"), QVariant(),
             QStringLiteral("[db]"), QStringLiteral("δ"), QStringLiteral("[jg1]"),
             QStringLiteral("[jg2]"), QVariant()});
        // `above` chains the size bands so that each item covers the next 500: {0.5, 0.75} become
        // 0–500 and 500–1000.
        double above = 0;
        for (double thickness : thicknesses) {
            project.matchItems().appendRecord({code, thickness, QVariant(), above, above + 500,
                                               QVariant(), QVariant(), QVariant(), 30, 7.85, 0.34,
                                               3.4, QVariant()});
            above += 500;
        }
    }

    // locate makes the code's row current, and takeSnapshot captures that current category with
    // its items. A failed locate is recorded, but the snapshot still takes whatever row is
    // current.
    Snapshot snapshotOf(const QString& code)
    {
        EXPECT_TRUE(source->categories().locate(QStringLiteral("Dh"), code));
        return takeSnapshot(source->categories(), source->matchItems());
    }

    // Codes of the destination's categories and, per code, the item thicknesses.
    QStringList destinationState()
    {
        QStringList state;
        Table& categories = destination->categories();
        // Clearing the filter first lets viewSize count every category, so a filter left by a test
        // cannot hide rows from the comparison.
        categories.setFiltered(false);
        for (int i = 0; i < categories.viewSize(); ++i) {
            const QString code = categories.viewRow(i).values[0].toString();
            const QString name = categories.viewRow(i).values[1].toString();
            QStringList items;
            // The comma expression runs locate first, which makes this code current, and then
            // hands the table to takeSnapshot. Column 1 of each item is its thickness, so after a
            // Yes replacement the line reads "K:空调-送风:0.5,0.75".
            for (const QList<QVariant>& item :
                 takeSnapshot((categories.locate(QStringLiteral("Dh"), code), categories),
                              destination->matchItems())
                     .items)
                items.append(item[1].toString());
            state.append(code + QLatin1Char(':') + name + QLatin1Char(':') +
                         items.join(QLatin1Char(',')));
        }
        return state;
    }

    TestFolder folder;
    std::unique_ptr<Project> source, destination;
    // Queued answers and inputs are used in order, and every question and input dialog shown is
    // recorded for the checks.
    ScriptedPrompter prompter;
};

// Exact text of the conflict question for code K, compared character for character.
const QString kConflict = QStringLiteral("编码代号“K”已经存在！\n选择“是”，该代号将被替换为当前代号"
                                         "；\n选择“否”，可以为当前代号重新命名；\n"
                                         "选择“取消”不执行任何操作。");

TEST_F(CategoryCopy, FreshCodeCopiesCategoryWithItemsInOrder)
{
    source->categories().locate(QStringLiteral("Dh"), QStringLiteral("K"));
    destination->categories().locate(QStringLiteral("Dh"), QStringLiteral("K"));
    // Deleting the destination's "K" first leaves no conflict: the code is kept, the items arrive
    // in the source's order and no question is shown.
    deleteCategory(destination->categories(), destination->matchItems(), QStringLiteral("K"));
    QString code;
    EXPECT_TRUE(insertSnapshot(snapshotOf(QStringLiteral("K")), destination->categories(),
                               destination->matchItems(), prompter, &code));
    EXPECT_EQ(code, QStringLiteral("K"));
    EXPECT_EQ(destinationState(), QStringList{QStringLiteral("K:空调-送风:0.5,0.75")});
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// Yes overwrites the destination's "K": its name and its item of thickness 9 are gone, and the
// source's two items take their place.
TEST_F(CategoryCopy, ConflictYesReplacesCategoryAndAllItsItems)
{
    prompter.answerNext(A::Yes);
    EXPECT_TRUE(insertSnapshot(snapshotOf(QStringLiteral("K")), destination->categories(),
                               destination->matchItems(), prompter));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("增加代号"));
    EXPECT_EQ(prompter.shown[0].text, kConflict);
    // Replacing drops the old category: Enter must not do it.
    EXPECT_EQ(prompter.defaults, QList<std::optional<A>>{A::No});
    EXPECT_EQ(destinationState(), QStringList{QStringLiteral("K:空调-送风:0.5,0.75")});
}

// No leads to the rename input, prefilled with "K". The answer "  k2 " is trimmed and upper-cased
// to "K2", and the old "K" stays untouched.
TEST_F(CategoryCopy, ConflictNoRenamesToUpperCaseAndKeepsTheOld)
{
    prompter.answerNext(A::No);
    prompter.inputNext(QStringLiteral("  k2 "));
    QString code;
    EXPECT_TRUE(insertSnapshot(snapshotOf(QStringLiteral("K")), destination->categories(),
                               destination->matchItems(), prompter, &code));
    EXPECT_EQ(code, QStringLiteral("K2"));
    EXPECT_EQ(prompter.inputTexts, QStringList{QStringLiteral("K")});
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("重命名代号"));
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("请输入新代号编码(不超过16个字符长):"));
    EXPECT_EQ(destinationState(),
              (QStringList{QStringLiteral("K:旧:9"), QStringLiteral("K2:空调-送风:0.5,0.75")}));
}

// "k" upper-cases to the taken "K", so the conflict question comes again, and Cancel on that
// second question ends the copy without inserting anything.
TEST_F(CategoryCopy, RenameToATakenCodeAsksAgain)
{
    prompter.answerNext(A::No);
    prompter.inputNext(QStringLiteral("k"));
    prompter.answerNext(A::Cancel);
    EXPECT_FALSE(insertSnapshot(snapshotOf(QStringLiteral("K")), destination->categories(),
                                destination->matchItems(), prompter));
    EXPECT_EQ(destinationState(), QStringList{QStringLiteral("K:旧:9")});
}

TEST_F(CategoryCopy, CancelBlankOrAbandonedRenameInsertNothing)
{
    // Each case holds the answer to the conflict question, the rename input (nullopt scripts a
    // dialog closed without a value), and whether an input dialog follows. Cancel opens none, so
    // no input is queued for it.
    struct Case
    {
        A answer;
        std::optional<QString> input;
        bool asksInput;
    };
    const Case cases[] = {{A::Cancel, std::nullopt, false},
                          {A::No, QStringLiteral("   "), true},
                          {A::No, std::nullopt, true}};
    for (const Case& c : cases) {
        prompter.answerNext(c.answer);
        if (c.asksInput)
            prompter.inputNext(c.input);
        EXPECT_FALSE(insertSnapshot(snapshotOf(QStringLiteral("K")), destination->categories(),
                                    destination->matchItems(), prompter));
        // A failed attempt leaves the destination as it was set up, so the cases do not affect one
        // another.
        EXPECT_EQ(destinationState(), QStringList{QStringLiteral("K:旧:9")});
    }
}

// "E" is free in the destination, so it is inserted without a question and shows an empty item
// list after the second colon.
TEST_F(CategoryCopy, CategoryWithoutItemsCopiesAlone)
{
    EXPECT_TRUE(insertSnapshot(snapshotOf(QStringLiteral("E")), destination->categories(),
                               destination->matchItems(), prompter));
    EXPECT_EQ(destinationState(), (QStringList{QStringLiteral("E:空:"), QStringLiteral("K:旧:9")}));
}

// The filter matches no row, and the copy clears it even though Cancel inserts nothing.
TEST_F(CategoryCopy, CopyRemovesTheDestinationFilter)
{
    Table& categories = destination->categories();
    categories.setFilterExpression(QStringLiteral("Dh='none'"));
    categories.setFiltered(true);
    prompter.answerNext(A::Cancel);
    EXPECT_FALSE(insertSnapshot(snapshotOf(QStringLiteral("K")), categories,
                                destination->matchItems(), prompter));
    EXPECT_FALSE(categories.isFiltered());
}

// The cases run in sequence on the same row, so each class must overwrite every field the previous
// one set: 电线类 empties the Dependgs, Hzgggs and Hzslgs written for 风管类, and jsgs is emptied every
// time.
TEST(CategoryEditingRules, MaterialClassWritesItsDefaults)
{
    TestFolder folder;
    Templates::createProjectDatabase(folder.file(QStringLiteral("p.tvp")));
    Project project(folder.file(QStringLiteral("p.tvp")));
    Table& t = project.categories();
    // The row starts with values other than any class default, so each written default shows.
    t.appendRecord({QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("其它类"), 4,
                    QVariant(), QStringLiteral("[ZC]"), QStringLiteral("[GG]"),
                    QStringLiteral("tip"), QVariant(), QVariant(), QVariant()});
    struct Case
    {
        QString gdlb;
        int number;
        QVariant dependgs, tip, spec, qty;
    };
    const Case cases[] = {
        {QStringLiteral("水管类"), 1, QStringLiteral("[A]"), QStringLiteral("DN"),
         QStringLiteral("[A]"), QStringLiteral("[sl]")},
        {QStringLiteral("风管类"), 2, QStringLiteral("[db]"), QStringLiteral("δ"),
         QStringLiteral("[jg1]"), QStringLiteral("[jg2]")},
        {QStringLiteral("电线类"), 3, QVariant(), QStringLiteral("平方"), QVariant(), QVariant()},
        {QStringLiteral("其它类"), 4, QStringLiteral("[A]"), QStringLiteral("规格[A]"),
         QStringLiteral("[gg]"), QStringLiteral("[sl]")},
    };
    // The session edits the table's current row, which t.value reads after each commit.
    CategorySession session(t, project.matchItems());
    for (const Case& c : cases) {
        session.setMaterialClass(c.gdlb);
        session.commit();
        EXPECT_EQ(t.value(QStringLiteral("Gdlb")).toString(), c.gdlb);
        EXPECT_EQ(t.value(QStringLiteral("Gdlbxh")).toInt(), c.number);
        EXPECT_TRUE(t.value(QStringLiteral("jsgs")).toString().isEmpty());
        EXPECT_EQ(t.value(QStringLiteral("Dependgs")).toString(), c.dependgs.toString());
        EXPECT_EQ(t.value(QStringLiteral("Dependtip")).toString(), c.tip.toString());
        EXPECT_EQ(t.value(QStringLiteral("Hzgggs")).toString(), c.spec.toString());
        EXPECT_EQ(t.value(QStringLiteral("Hzslgs")).toString(), c.qty.toString());
    }
}

// visibleMatchFields picks item columns from the class number and the match formula. Class 1 shows
// all nine columns, 2 drops Wj and Bh, 3 also drops Bwhd and Md, and 4 shows only the totals. A
// formula with [gg], in any case and with surrounding spaces, shows Ggt even with number 0, and
// [A] shows Ggs, Fwx and Fwd.
TEST(CategoryEditingRules, MatchColumnsFollowTheMaterialClass)
{
    struct Case
    {
        int number;
        const char* formula;
        const char* shown;
    };
    const Case cases[] = {
        {1, "", "Ggs Fwx Fwd Wj Bh Bwhd Md Zjsl Zjzl"},
        {2, "[db]", "Ggs Fwx Fwd Bwhd Md Zjsl Zjzl"},
        {3, "", "Ggs Fwx Fwd Zjsl Zjzl"},
        {4, "", "Zjsl Zjzl"},
        {4, "[gg]", "Ggt Zjsl Zjzl"},
        {0, " [GG] ", "Ggt Zjsl Zjzl"},
        {4, "[A]", "Ggs Fwx Fwd Zjsl Zjzl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleMatchFields(c.number, QString::fromUtf8(c.formula)).join(u' '),
                  QString::fromLatin1(c.shown))
            << c.number << c.formula;
    // sizeCaption falls back to 参照值 for an empty tip and otherwise shows the tip itself.
    EXPECT_EQ(sizeCaption(QString()), QStringLiteral("参照值"));
    EXPECT_EQ(sizeCaption(QStringLiteral("δ")), QStringLiteral("δ"));
}

TEST(CategoryEditingRules, NamePrefixCutsAtTheFirstHyphenNotAtTheStart)
{
    // An ASCII hyphen decides before a full-width one, so "甲－乙-丙" is cut at the later ASCII
    // hyphen. A name whose first ASCII hyphen is its first character stays whole even with a later
    // hyphen. A name without a hyphen is its own prefix, and an empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"镀锌钢管-焊接", "镀锌钢管"}, {"镀锌钢管", "镀锌钢管"}, {"-风管-甲", "-风管-甲"},
        {"风管－全角", "风管"},        {"甲－乙-丙", "甲－乙"},  {"", ""},
    };
    for (const auto& [name, prefix] : cases)
        EXPECT_EQ(namePrefix(QString::fromUtf8(name)), QString::fromUtf8(prefix)) << name;
}

TEST(CategoryEditingRules, FormulasAreCheckedWithSampleValues)
{
    // An empty result means the formula passed, and an empty formula passes too. An error names
    // the unknown variable, or it quotes the whole formula for an unbalanced parenthesis (操作错误) or
    // for [MC] used in arithmetic (表达式错误).
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"[ZC]*[SL]/1000", ""},
        {"[jg2]*1.1+[bwhd]", ""},
        {"[SL]/[WJ]", ""}, // 0 only for the sample
        {"[QQ]*2", "未定义的系统变量: [QQ]"},
        {"[ZC]*(2", "操作错误. “[ZC]*(2”"},
        {"[MC]*2", "表达式错误. “[MC]*2”"},
    };
    for (const auto& [formula, message] : cases)
        EXPECT_EQ(checkFormula(QString::fromUtf8(formula)), QString::fromUtf8(message)) << formula;
}

// A detail table of four rows, codes empty.
class Tagging : public ::testing::Test
{
protected:
    // Four detail rows, a to d, are each appended and posted with only Mc set, so their Isjs codes
    // are empty. rows keeps their bookmarks in the shown order.
    void SetUp() override
    {
        Templates::createProjectDatabase(folder.file(QStringLiteral("p.tvp")));
        project = std::make_unique<Project>(folder.file(QStringLiteral("p.tvp")));
        for (const char* name : {"a", "b", "c", "d"}) {
            project->detail().append();
            project->detail().setValue(QStringLiteral("Mc"), QString::fromLatin1(name));
            project->detail().post();
        }
        rows = shownRows(project->detail());
    }
    // Joins the Isjs column of every shown row with '|': "|||" is four empty codes, and "K||K|"
    // means rows a and c are tagged.
    QString codes()
    {
        QStringList list;
        Table& d = project->detail();
        for (int i = 0; i < d.viewSize(); ++i)
            list.append(d.viewRow(i).values[d.requireField(QStringLiteral("Isjs"))].toString());
        return list.join(u'|');
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    QList<qint64> rows;
    ScriptedPrompter prompter;
};

TEST_F(Tagging, SelectionQuestionAndItsThreeAnswers)
{
    const QString text = QStringLiteral(
        "当前明细表中选择了 2 条记录,可以作以下选择进行标识.\n点击\"是\":标识选择的 2 条记录.\n"
        "点击\"否\":标识所有记录.\n点击\"取消\":取消此操作.");
    Table& d = project->detail();
    // Row d is made current before tagging so the test can check that it is current again
    // afterwards.
    d.gotoBookmark(rows[3]);
    prompter.answerNext(A::Cancel);
    // Cancel tags nothing and returns 0. The selection question counts the two chosen rows.
    EXPECT_EQ(tagWithCategory(d, QStringLiteral(" K "), QStringLiteral("空调"), {rows[0], rows[2]},
                              prompter),
              0);
    EXPECT_EQ(codes(), QStringLiteral("|||"));
    prompter.answerNext(A::Yes);
    // Yes tags only the selected rows, with " K " trimmed to "K", and returns how many it tagged.
    // The question's title uses the code.
    EXPECT_EQ(tagWithCategory(d, QStringLiteral(" K "), QStringLiteral("空调"), {rows[0], rows[2]},
                              prompter),
              2);
    EXPECT_EQ(codes(), QStringLiteral("K||K|"));
    EXPECT_EQ(d.bookmark(), rows[3]); // back on the row that was current
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("标识代号 K"));
    EXPECT_EQ(prompter.shown[0].text, text);
    // 否 tags every row the table shows, the filter honoured.
    d.setFilterExpression(QStringLiteral("Mc='b'"));
    d.setFiltered(true);
    prompter.answerNext(A::No);
    EXPECT_EQ(
        tagWithCategory(d, QStringLiteral("E"), QStringLiteral("x"), {rows[0], rows[2]}, prompter),
        1);
    d.setFiltered(false);
    EXPECT_EQ(codes(), QStringLiteral("K|E|K|"));
}

// Without a selection the question is about all rows, and its title uses the name instead of the
// code. No tags nothing and Yes tags all four rows. clearCodes needs at least one selected row:
// with none it warns and returns 0, and with row b it empties only b.
TEST_F(Tagging, NoSelectionOffersAllRowsAndClearingNeedsASelection)
{
    Table& d = project->detail();
    prompter.answerNext(A::No);
    EXPECT_EQ(tagWithCategory(d, QStringLiteral("K"), QStringLiteral("空调"), {}, prompter), 0);
    prompter.answerNext(A::Yes);
    EXPECT_EQ(tagWithCategory(d, QStringLiteral("K"), QStringLiteral("空调"), {}, prompter), 4);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("标识代号 空调"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("确实要给当前明细表所有记录标识代号吗?"));
    EXPECT_EQ(codes(), QStringLiteral("K|K|K|K"));
    EXPECT_EQ(clearCodes(d, {}, prompter), 0);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("至少需要选择一条记录!"));
    EXPECT_EQ(clearCodes(d, {rows[1]}, prompter), 1);
    EXPECT_EQ(codes(), QStringLiteral("K||K|K"));
}

} // namespace

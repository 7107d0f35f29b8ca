// The category editing session of the dialogs: held fields reach the file
// on commit as one undoable step together with the match items, rolling back
// leaves file and history as they were, new categories, items and deletions
// are steps undo takes back, and results follow changed parameters when
// every row is computed anew, as after the dialogs.
#include "core/calc/CategorySession.h"
#include "CalcProjectFixture.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/LiveResults.h"
#include "core/storage/Document.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <functional>

namespace {

// Category the fixture's session edits; its match formula [db] selects an item by the duct's first
// size.
const QString kCode = QStringLiteral("空调风管");

class CategorySessionTest : public CalcProject
{
protected:
    // SetUp gives kCode two items with bands (0, 320] and (320, 2000], and gives K2 one item. It
    // adds two detail rows, makes kCode current and opens a session on it. showItems limits the
    // item grid to kCode's items, which is why later checks expect two.
    void SetUp() override
    {
        CalcProject::SetUp();
        addCategory(kCode, QStringLiteral("[db]"));
        addItem({kCode, 0.5, 0, 320, QStringLiteral("7-1"), 30, 0.25});
        addItem({kCode, 0.75, 320, 2000, QStringLiteral("7-2"), 30, 0.25});
        addCategory(QStringLiteral("K2"), QStringLiteral("[A]"));
        addItem({QStringLiteral("K2"), 1, 0, 100, QStringLiteral("8-1"), 0, 0});
        addRow({QStringLiteral("1000*630"), QStringLiteral("2")});
        addRow({QStringLiteral("250*200"), QStringLiteral("1")});
        document = &documentOf(*project);
        ASSERT_TRUE(categories().locate(QStringLiteral("Dh"), kCode));
        // A session made with the document records each commit in its history. The library test
        // further down passes none.
        session = std::make_unique<CategorySession>(categories(), items(), document);
        session->showItems();
    }

    Table& categories() { return project->categories(); }
    Table& items() { return project->matchItems(); }
    History& history() { return document->history(); }

    // Every stored row of a table, one line each, sorted.
    static QStringList stored(const Table& table)
    {
        // Sorting makes the before-and-after comparisons independent of the order the rows are
        // stored in, so only content counts.
        QStringList lines;
        for (int i = 0; i < table.orderSize(); ++i) {
            QStringList cells;
            for (int c = 0; c < table.columnCount(); ++c)
                cells.append(table.rowValue(table.orderRow(i), c).toString());
            lines.append(cells.join(QLatin1Char('|')));
        }
        lines.sort();
        return lines;
    }
    QStringList storedCategories() { return stored(categories()); }
    QStringList storedItems() { return stored(items()); }
    // The code is the first column, so a line starting with code and '|' is that category. An
    // empty string means the code is absent.
    QString storedCategory(const QString& code)
    {
        for (const QString& line : storedCategories()) {
            if (line.startsWith(code + QLatin1Char('|')))
                return line;
        }
        return QString();
    }
    // One line per detail row in stored order, holding the result columns that a calculation
    // writes.
    QStringList results()
    {
        QStringList lines;
        const Table& detail = project->detail();
        for (int i = 0; i < detail.orderSize(); ++i) {
            QStringList cells;
            for (const char* field : {"Gg", "Deh", "Jssl1", "Jssl2", "Jssl3", "color"})
                cells.append(
                    detail.rowValue(detail.orderRow(i), detail.requireField(QLatin1String(field)))
                        .toString());
            lines.append(cells.join(QLatin1Char('|')));
        }
        return lines;
    }

    Document* document = nullptr;
    std::unique_ptr<CategorySession> session;
};

// setField after setMaterialClass overrides the class default: Dependtip would be DN for 水管类, but
// it is stored empty. Everything stays held until commit, including the new item and its edit.
TEST_F(CategorySessionTest, CommitStoresCategoryAndItemsAsOneStepThatUndoTakesBack)
{
    const QStringList categoriesBefore = storedCategories();
    const QStringList itemsBefore = storedItems();
    session->setField(QStringLiteral("Zy"), QStringLiteral("通风空调"));
    session->setMaterialClass(QStringLiteral("水管类"));
    session->setField(QStringLiteral("Extgs"), QStringLiteral("[zc]*2"));
    session->setField(QStringLiteral("Dependtip"), QString()); // an empty text is null
    // The held values are what the dialogs show; the file has none of them yet.
    EXPECT_TRUE(session->isPending());
    EXPECT_EQ(session->text(QStringLiteral("Gdlb")), QStringLiteral("水管类"));
    EXPECT_EQ(session->field(QStringLiteral("Gdlbxh")).toInt(), 1);
    EXPECT_EQ(storedCategories(), categoriesBefore);
    // The new item already carries the category's code in Dh.
    ASSERT_GE(session->addItem(), 0);
    EXPECT_EQ(items().value(QStringLiteral("Dh")).toString(), kCode);
    items().setValue(QStringLiteral("Ggs"), 1.5);
    EXPECT_EQ(history().count(), 0);

    // Category and item changes become one history step, and a single undo takes both back.
    session->commit();
    EXPECT_FALSE(session->isPending());
    const QString changed =
        QStringLiteral("空调风管|空调风管|水管类|1|通风空调||[A]||[A]|[sl]|[zc]*2");
    EXPECT_EQ(storedCategory(kCode), changed);
    EXPECT_EQ(storedItems().size(), itemsBefore.size() + 1);
    // The item grid stays limited to the category: two old items plus the new one.
    EXPECT_EQ(items().viewSize(), 3); // the category's items only
    ASSERT_EQ(history().count(), 1);
    EXPECT_EQ(history().undoText(), QStringLiteral("修改参数设置"));

    ASSERT_TRUE(document->undo());
    EXPECT_EQ(storedCategories(), categoriesBefore);
    EXPECT_EQ(storedItems(), itemsBefore);
    ASSERT_TRUE(document->redo());
    EXPECT_EQ(storedCategory(kCode), changed);
    EXPECT_EQ(storedItems().size(), itemsBefore.size() + 1);
}

// Each case holds one kind of change and then rolls it back. Neither file, history, category view
// nor the two shown items may differ afterwards.
TEST_F(CategorySessionTest, RollBackLeavesFileHistoryAndViewsAsTheyWere)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a field", [&] { session->setField(QStringLiteral("Mc"), QStringLiteral("改过")); }},
        {"a material class", [&] { session->setMaterialClass(QStringLiteral("电线类")); }},
        {"an item", [&] { ASSERT_GE(session->addItem(), 0); }},
        {"an item's field",
         [&] {
             items().setCurrentIndex(1);
             items().setValue(QStringLiteral("Bh"), 2.5);
         }},
        {"a new category without a code", [&] { session->beginNewCategory(); }},
    };
    for (const auto& [held, hold] : cases) {
        SCOPED_TRACE(held);
        // Locating and showing again at the top of each pass makes every case start from kCode and
        // its two items, whatever the previous case left current.
        ASSERT_TRUE(categories().locate(QStringLiteral("Dh"), kCode));
        session->showItems();
        const QStringList categoriesBefore = storedCategories();
        const QStringList itemsBefore = storedItems();
        const int shownCategories = categories().viewSize();
        hold();
        EXPECT_TRUE(session->isPending());
        session->rollBack();
        EXPECT_FALSE(session->isPending());
        EXPECT_EQ(storedCategories(), categoriesBefore);
        EXPECT_EQ(storedItems(), itemsBefore);
        EXPECT_EQ(categories().viewSize(), shownCategories);
        EXPECT_EQ(items().viewSize(), 2);
        EXPECT_EQ(history().count(), 0);
    }
}

// Unlike commit, setCode creates the new category at once as a step of its own. Adding, committing
// and removing an item, and deleting the category, each add one step.
TEST_F(CategorySessionTest, NewCategoryItemsAndDeletionAreStepsUndoTakesBack)
{
    QStringList codes = session->codesInUse();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("K2"), kCode}));
    const QStringList categoriesBefore = storedCategories();

    session->beginNewCategory();
    EXPECT_TRUE(session->code().isEmpty());
    ASSERT_TRUE(session->setCode(QStringLiteral("XG")));
    EXPECT_EQ(session->code(), QStringLiteral("XG"));
    EXPECT_EQ(items().viewSize(), 0); // its items, none yet
    EXPECT_EQ(history().count(), 1);

    ASSERT_EQ(session->addItem(), 0);
    items().setValue(QStringLiteral("Ggs"), 0.6);
    session->commit();
    ASSERT_EQ(items().viewSize(), 1);
    EXPECT_EQ(history().count(), 2);
    const QStringList withItem = storedItems();

    // Removing a stored item is a step, which the undo right after restores.
    session->removeItem();
    EXPECT_EQ(items().viewSize(), 0);
    EXPECT_EQ(history().count(), 3);
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(storedItems(), withItem);

    const QStringList withCategory = storedCategories();
    // Deleting drops the category and its one item together as one step, which is why one item
    // fewer remains.
    session->deleteCategory(QStringLiteral("XG"));
    EXPECT_EQ(storedCategories(), categoriesBefore);
    EXPECT_EQ(storedItems().size(), withItem.size() - 1);
    EXPECT_EQ(history().undoText(), QStringLiteral("删除类别"));
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(storedCategories(), withCategory);
    EXPECT_EQ(storedItems(), withItem);

    // A held item is dropped, not deleted.
    ASSERT_GE(session->addItem(), 0);
    // A held item was never stored, so removing it adds no step and leaves the stored items
    // unchanged.
    const int steps = history().count();
    session->removeItem();
    EXPECT_EQ(history().count(), steps);
    EXPECT_EQ(storedItems(), withItem);
}

// A category copied from another table (the template library) is one step,
// also when it replaces a category of the same code.
TEST_F(CategorySessionTest, ACopiedCategoryIsOneStepUndoTakesBack)
{
    // The library holds a "K2" named 库中 with two items of thickness 2 in the bands 0–100 and
    // 100–200. copy() snapshots that current category.
    const QString otherPath = folder.file(QStringLiteral("other.tvp"));
    Templates::createProjectDatabase(otherPath);
    Project other(otherPath);
    other.categories().appendRecord({QStringLiteral("K2"), QStringLiteral("库中"), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QStringLiteral("[A]"),
                                     QVariant(), QVariant(), QVariant(), QVariant()});
    for (double above : {0.0, 100.0})
        other.matchItems().appendRecord({QStringLiteral("K2"), 2, QVariant(), above, above + 100,
                                         QStringLiteral("9-1"), QVariant(), QVariant(), QVariant(),
                                         QVariant(), QVariant(), QVariant(), QVariant()});
    ASSERT_TRUE(other.categories().locate(QStringLiteral("Dh"), QStringLiteral("K2")));
    const CategoryEditing::Snapshot copied =
        CategorySession(other.categories(), other.matchItems()).copy();
    ASSERT_EQ(copied.items.size(), 2);

    const QStringList categoriesBefore = storedCategories();
    const QStringList itemsBefore = storedItems();
    struct Case
    {
        const char* what;
        Prompter::Answer answer;
        std::optional<QString> renamed;
        QString code;
        int items; // after the copy
    };
    // Renaming to k3 adds a new category K3 with both items (+2). Replacing K2 swaps its one item
    // for two (+1). Both count as a single step named 新建类别.
    const Case cases[] = {
        {"renamed", Prompter::Answer::No, QStringLiteral("k3"), QStringLiteral("K3"),
         int(itemsBefore.size()) + 2},
        {"replacing", Prompter::Answer::Yes, std::nullopt, QStringLiteral("K2"),
         int(itemsBefore.size()) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        prompter.answerNext(c.answer);
        if (c.renamed)
            prompter.inputNext(c.renamed);
        // index is compared instead of count, and each case is undone at its end, so the next case
        // starts from the same files.
        const int steps = history().index();
        QString inserted;
        ASSERT_TRUE(session->insertCopy(copied, prompter, &inserted));
        EXPECT_EQ(inserted, c.code);
        EXPECT_EQ(session->code(), c.code);
        EXPECT_TRUE(storedCategory(c.code).startsWith(c.code + QStringLiteral("|库中|")));
        EXPECT_EQ(storedItems().size(), c.items);
        ASSERT_EQ(history().index(), steps + 1);
        EXPECT_EQ(history().undoText(), QStringLiteral("新建类别"));
        ASSERT_TRUE(document->undo());
        EXPECT_EQ(storedCategories(), categoriesBefore);
        EXPECT_EQ(storedItems(), itemsBefore);
    }
}

// The template library has no history: a commit writes the file and nothing else.
TEST_F(CategorySessionTest, WithoutADocumentACommitOnlyWrites)
{
    // A session without a document writes the category and leaves the project's history untouched.
    CategorySession library(categories(), items());
    library.setField(QStringLiteral("Mc"), QStringLiteral("库"));
    library.commit();
    EXPECT_TRUE(storedCategory(kCode).startsWith(QStringLiteral("空调风管|库|")));
    EXPECT_EQ(history().count(), 0);
}

// Live results follow detail rows: a parameter change computes nothing by
// itself; computing every row anew (as after the dialogs) uses the new
// parameters, and undoing both steps gives the old results back.
TEST_F(CategorySessionTest, ResultsFollowParametersWhenEveryRowIsComputedAnew)
{
    // Live results must be installed before the first pass. The pass matches 1000*630 by db 1000
    // into the 320–2000 band (7-2, 0.75) and 250*200 by 250 into the 0–320 band (7-1, 0.5).
    installLiveResults(*document);
    ScriptedPrompter prompter;
    SilentProgress progress;
    ASSERT_EQ(RunCalculationPass(*document, kCode, prompter, progress),
              CalculationResult::Completed);
    const QStringList computed = results();
    ASSERT_EQ(computed, (QStringList{QStringLiteral("1000*630|7-2|0.75|6.52|0.2028|"),
                                     QStringLiteral("250*200|7-1|0.5|0.9|0.0306|")}));
    const int steps = history().count();

    items().setCurrentIndex(1); // 320 to 2000
    items().setValue(QStringLiteral("Deh"), QStringLiteral("7-9"));
    // The commit changes the item code and the match formula, yet the detail results stay as
    // computed.
    session->setField(QStringLiteral("Dependgs"), QStringLiteral("[zc]")); // by perimeter
    session->commit();
    EXPECT_EQ(history().count(), steps + 1);
    EXPECT_EQ(results(), computed);

    // Recomputing every row is one more step. With [zc], 1000*630 gives 3260, beyond 2000, and
    // 250*200 gives 2*(250+200) = 900, which lies in 320–2000 and now reads 7-9.
    RecalculateAllRows(*document);
    EXPECT_EQ(history().count(), steps + 2);
    // By perimeter the large duct finds no item (marked 18), the small one the
    // changed item.
    EXPECT_EQ(results(), (QStringList{QStringLiteral("1000*630|7-2|0|6.52|0|18"),
                                      QStringLiteral("250*200|7-9|0.75|0.9|0.0306|")}));

    // The first undo takes back the recomputation and the second the parameter commit, which
    // restores the first results.
    ASSERT_TRUE(document->undo());
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(results(), computed);
}

} // namespace

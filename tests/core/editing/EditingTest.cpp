/*
 * Tests detail-row editing: commands recorded in a document's history, change sets applied
 * straight to a table, the history's budget and clean state, and row copy and paste across
 * projects. A Snapshot reads a table's stored rows through SQL and pairs them with the view's
 * keys, `xh` numbers and bookmark. expectRoundTrip takes a snapshot, runs one step, and checks
 * that undo, redo and a second undo each bring back the matching snapshot. The Editing fixture
 * extends CalcProject, takes the project's Document in SetUp, and fills the detail table with
 * addRows so every test starts from known rows.
 */
#include "../calc/CalcProjectFixture.h"
#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/CalculationPass.h"
#include "core/editing/RowClipboard.h"
#include "core/editing/RowCommands.h"
#include "core/storage/Database.h"
#include "core/storage/Document.h"
#include "core/storage/TextCollation.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// What a table holds, in the file and as the user sees it.
struct Snapshot
{
    QStringList fileRows; // every stored row in key order, as text
    QList<qint64> view;   // keys of the view in order
    QList<int> numbers;   // row numbers `xh` of the view
    // Key of the table's current row, from bookmark().
    qint64 current = 0;
    // The defaulted equality compares all four members, current included; the failed change set
    // test relies on that.
    bool operator==(const Snapshot&) const = default;
    // Google Test calls PrintTo to show a Snapshot in failure messages; numbers are not printed.
    friend void PrintTo(const Snapshot& s, std::ostream* os)
    {
        *os << s.fileRows.join(QLatin1Char('\n')).toStdString() << "\nview:";
        for (qint64 k : s.view)
            *os << ' ' << k;
        *os << " current " << s.current;
    }
};

// Reads rows straight from the file, rowid first. Each cell becomes "typename:value", or "null"
// for an invalid QVariant, so a cell whose type changes shows as a difference even when its text
// does not.
Snapshot snapshot(Project& project, Table& table)
{
    Snapshot s;
    auto query = project.database().prepare(
        QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(table.tableName()));
    while (query->step()) {
        QStringList cells;
        for (int c = 0; c < query->columnCount(); ++c) {
            const QVariant v = query->column(c);
            cells.append(v.isValid()
                             ? QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString()
                             : QStringLiteral("null"));
        }
        s.fileRows.append(cells.join(QLatin1Char('|')));
    }
    // numbers is filled only when the table has an `xh` field (index >= 0), so tables without it
    // give an empty list.
    const int xh = table.fieldIndex(QStringLiteral("xh"));
    for (int i = 0; i < table.viewSize(); ++i) {
        s.view.append(table.viewRow(i).rowid);
        if (xh >= 0)
            s.numbers.append(table.rowValue(table.viewRow(i), xh).toInt());
    }
    s.current = table.bookmark();
    return s;
}

class Editing : public CalcProject
{
protected:
    void SetUp() override
    {
        CalcProject::SetUp();
        document = &documentOf(*project);
    }

    // Maps view positions of the detail table to their keys at the time of the call, keeping the
    // given order, so keys({2, 0}) is a selection in that order.
    QList<qint64> keys(std::initializer_list<int> viewPositions)
    {
        QList<qint64> out;
        for (int i : viewPositions)
            out.append(project->detail().viewRow(i).rowid);
        return out;
    }

    // The names cycle 乙, 甲, 丙 so that sorting by mc reorders the rows. wz is 二层 for even i and 一层
    // for odd i, so of 10 rows the filter wz='一层' keeps 5 (i = 1, 3, 5, 7, 9).
    void addRows(int count)
    {
        const QStringList names = {QStringLiteral("乙"), QStringLiteral("甲"),
                                   QStringLiteral("丙")};
        for (int i = 0; i < count; ++i)
            addRow({QString::number(100 + i) + QStringLiteral("*200"), QString::number(i + 1), 1.0,
                    1.0, QVariant(), i % 2 ? QStringLiteral("一层") : QStringLiteral("二层"), 9,
                    names[i % 3]});
    }

    // Undo gives back the state before the step, redo the state after it.
    void expectRoundTrip(const Snapshot& before, const std::function<void()>& step)
    {
        Table& detail = project->detail();
        // The step must add exactly one history entry; several entries would leave a single undo
        // short of the start.
        const int steps = document->history().index();
        step();
        ASSERT_EQ(document->history().index(), steps + 1);
        const Snapshot after = snapshot(*project, detail);
        // A step that leaves the file unchanged would make the undo and redo checks prove nothing.
        ASSERT_NE(after.fileRows, before.fileRows);
        // current is left out: undo is checked to restore rows, view order and numbers, not the
        // bookmark.
        auto expectSame = [&](const Snapshot& expected) {
            const Snapshot now = snapshot(*project, detail);
            EXPECT_EQ(now.fileRows, expected.fileRows);
            EXPECT_EQ(now.view, expected.view);
            EXPECT_EQ(now.numbers, expected.numbers);
        };
        document->history().undo();
        expectSame(before);
        document->history().redo();
        expectSame(after);
        // A second undo checks that the state rebuilt by redo can itself be undone.
        document->history().undo();
        expectSame(before);
    }

    // Set in SetUp from the fixture's project.
    Document* document = nullptr;
};

// Every detail-row command, under a sort and a filter, comes back exactly.
TEST_F(Editing, EveryCommandUndoesAndRedoesExactly)
{
    // 12 rows give 6 under the wz filter, enough for positions 0 to 4 in every mode.
    addRows(12);
    Table& detail = project->detail();
    const QList<std::pair<const char*, std::function<void()>>> steps = {
        {"delete selected",
         [&] {
             document->record(RowCommands::deleteRows(detail, keys({0, 3, 4})));
         }},
        {"delete view", [&] { document->record(RowCommands::deleteView(detail)); }},
        {"append",
         [&] {
             // A row of columnCount invalid cells; only columns 3 and 4 get values.
             QList<QVariant> row(detail.columnCount());
             row[3] = QStringLiteral("新");
             row[4] = QStringLiteral("500*500");
             document->record(RowCommands::appendRows(detail, {row, row}));
         }},
        {"colour",
         [&] {
             document->record(RowCommands::setColour(detail, keys({1, 2}), 16));
         }},
        {"posts",
         [&] {
             // edit groups two posts on one row, an append, a post of the new row and a remove
             // into the single step 修改.
             document->edit(QStringLiteral("修改"), [&] {
                 detail.setCurrentIndex(1);
                 detail.setValue(QStringLiteral("Mc"), QStringLiteral("丁"));
                 detail.post();
                 detail.setValue(QStringLiteral("Mc"), QStringLiteral("戊"));
                 detail.post();
                 detail.append();
                 detail.setValue(QStringLiteral("Mc"), QStringLiteral("己"));
                 detail.post();
                 detail.setCurrentIndex(0);
                 detail.remove();
             });
         }},
        {"paste",
         [&] {
             // Copies view positions 2 then 0 and pastes them back into the same project.
             RowClipboard clipboard;
             clipboard.copy(*project, keys({2, 0}));
             document->record(clipboard.paste(*project));
         }},
    };
    for (const auto& [name, step] : steps) {
        // Mode 0 sorts by master, mode 1 by mc, mode 2 by mc under the filter wz='一层'.
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            // Clears the previous mode's filter first, so modes 0 and 1 see every row.
            detail.setFiltered(false);
            detail.setSort(mode == 0 ? QStringLiteral("master") : QStringLiteral("mc"));
            if (mode == 2) {
                detail.setFilterExpression(QStringLiteral("wz='一层'"));
                detail.setFiltered(true);
            }
            // Each round trip ends undone, so every step starts from the same 12 rows with the
            // current row at view position 2.
            detail.setCurrentIndex(2);
            expectRoundTrip(snapshot(*project, detail), step);
        }
    }
}

TEST_F(Editing, CalculationPassIsOneStep)
{
    // One category with two match items, one for 0 to 320 and one for 320 to 2000.
    addCategory(QStringLiteral("空调风管"), QStringLiteral("[db]"));
    addItem({QStringLiteral("空调风管"), 0.5, 0, 320, QStringLiteral("7-1"), 30, 0.25});
    addItem({QStringLiteral("空调风管"), 0.75, 320, 2000, QStringLiteral("7-2"), 30, 0.25});
    addRows(8);
    project->detail().setSort(QStringLiteral("mc"));
    ScriptedPrompter prompter;
    SilentProgress progress;
    // The whole calculation pass must be one history step that undoes and redoes exactly.
    expectRoundTrip(snapshot(*project, project->detail()), [&] {
        EXPECT_EQ(RunCalculationPass(*document, QStringLiteral("空调风管"), prompter, progress),
                  CalculationResult::Completed);
    });
    // After expectRoundTrip's final undo the pass sits on the redo side, so its text is read
    // through redoText.
    EXPECT_EQ(document->history().redoText(), QStringLiteral("计算工程量"));
}

TEST_F(Editing, BulkDeleteRepairsPositionsOrderAndFilter)
{
    addRows(10);
    Table& detail = project->detail();
    detail.setSort(QStringLiteral("mc"));
    detail.setFilterExpression(QStringLiteral("wz='一层'"));
    detail.setFiltered(true);
    // Of the 10 rows, the five with odd i have wz 一层.
    ASSERT_EQ(detail.viewSize(), 5);
    detail.setCurrentIndex(3);
    const qint64 current = detail.bookmark();
    // deleteView removes only the five visible rows.
    document->record(RowCommands::deleteView(detail));
    EXPECT_EQ(detail.viewSize(), 0);
    detail.setFiltered(false);
    EXPECT_EQ(detail.viewSize(), 5); // delete all under a filter leaves the other rows
    QList<int> numbers;
    for (int i = 0; i < detail.viewSize(); ++i)
        numbers.append(detail.rowNumber(detail.viewRow(i)));
    // The five remaining rows are numbered again from 1 with no gaps.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5}));
    // The remaining rows stay in mc order: column 3 of each pair of neighbours compares less or
    // equal under TextCollation.
    for (int i = 1; i < detail.viewSize(); ++i)
        EXPECT_LE(TextCollation::compare(detail.viewRow(i - 1).values[3].toString(),
                                         detail.viewRow(i).values[3].toString()),
                  0);
    document->history().undo();
    EXPECT_EQ(detail.viewSize(), 10);
    detail.setFiltered(true);
    // With the filter on again after undo, the row that was current before the delete can be found
    // by its key.
    EXPECT_TRUE(detail.gotoBookmark(current));
}

// Rows whose sort key changes and new rows out of order are merged into the
// order the table would have after sorting everything again.
TEST_F(Editing, ChangedKeysAndNewRowsFindTheirPlaces)
{
    addRows(12);
    Table& detail = project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    auto viewKeys = [&] {
        QList<qint64> out;
        for (int i = 0; i < detail.viewSize(); ++i)
            out.append(detail.viewRow(i).rowid);
        return out;
    };
    // Two one-field orders and one two-field order.
    for (const char* order : {"mc", "mc;gg", "master"}) {
        SCOPED_TRACE(order);
        detail.setSort(QString::fromLatin1(order));
        ChangeSet changes;
        // Renames the rows at view positions 0, 5 and 7, so each must move to a new place.
        changes.updates = {{detail.viewRow(0).rowid, {mc}, {QStringLiteral("庚")}},
                           {detail.viewRow(5).rowid, {mc}, {QStringLiteral("阿")}},
                           {detail.viewRow(7).rowid, {mc}, {QStringLiteral("甲")}}};
        QList<QVariant> row(detail.columnCount());
        for (const QString& name :
             {QStringLiteral("子"), QStringLiteral("八"), QStringLiteral("")}) {
            row[mc] = name;
            // Key 0 lets the table choose the key; the empty name is an edge case for the merge.
            changes.inserts.append({0, row});
        }
        // applyChanges returns the change set that reverses what it did.
        ChangeSet inverse = detail.applyChanges(changes);
        const QList<qint64> merged = viewKeys();
        // Setting the same sort again sorts every row from scratch, giving the order the merge
        // must match.
        detail.setSort(QString::fromLatin1(order)); // sorts everything again
        EXPECT_EQ(merged, viewKeys());
        // The inverse removes the three inserted rows and restores the old names, back to 12 rows.
        detail.applyChanges(inverse);
        EXPECT_EQ(detail.viewSize(), 12);
    }
}

// A few rows appended in order reach the views as inserted rows: a grid keeps
// its selection and scroll position instead of being reset.
TEST_F(Editing, AppendedRowsJoinTheViewWithoutAReset)
{
    addRows(4);
    Table& detail = project->detail();
    detail.setSort(QStringLiteral("master"));
    const int wz = detail.requireField(QStringLiteral("wz"));
    QList<QVariant> row(detail.columnCount());
    row[wz] = QStringLiteral("一层");
    QList<QVariant> other = row;
    other[wz] = QStringLiteral("二层");
    detail.setFilterExpression(QStringLiteral("wz='一层'"));
    detail.setFiltered(true);
    // Of 4 rows, the two with odd i pass the filter, so seen is 2.
    const int seen = detail.viewSize();
    int resets = 0;
    QList<int> insertedAt;
    // Declared after the counters so it is destroyed first, which drops the connections before the
    // lambdas' captured counters go away.
    QObject listening; // disconnects before the counters go
    QObject::connect(&detail, &Table::reset, &listening, [&] { ++resets; });
    QObject::connect(&detail, &Table::rowInserted, &listening,
                     [&](int at) { insertedAt.append(at); });
    // The command is not recorded; creating it applies the change, as the later assertions and
    // undo show.
    std::unique_ptr<RowChangeCommand> step = RowCommands::appendRows(detail, {row, other, row});
    EXPECT_EQ(resets, 0);
    // With seen at 2, the two visible rows arrive at view positions 2 and 3.
    EXPECT_EQ(insertedAt, (QList<int>{seen, seen + 1})); // the row of 二层 is not seen
    // The current row moves to the last visible appended row.
    EXPECT_EQ(detail.currentIndex(), seen + 1);
    // Position seen + 1 (3) has row number seen + 2 (4): the hidden 二层 row takes no number in the
    // view.
    EXPECT_EQ(detail.rowNumber(detail.viewRow(seen + 1)), seen + 2);
    // Undo removes all three appended rows, the hidden one included.
    step->undo();
    EXPECT_EQ(detail.viewSize(), seen);
}

// Only cells whose value changes are written and recorded: writing values
// over themselves is no step at all.
TEST_F(Editing, UnchangedCellsAreNeitherWrittenNorRecorded)
{
    addRows(4);
    Table& detail = project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    const int cs = detail.requireField(QStringLiteral("Cs"));
    const Row& first = detail.viewRow(0);
    // generation must stay the same when nothing is written.
    const quint64 generation = detail.generation();
    ChangeSet same;
    same.updates = {{first.rowid, {mc, cs}, {first.values[mc], first.values[cs]}}};
    // An empty inverse means nothing to undo and no step to record.
    EXPECT_TRUE(detail.applyChanges(same).isEmpty());
    EXPECT_EQ(detail.generation(), generation);

    ChangeSet some;
    // Mc keeps its value and Cs gets 3.0, so the inverse lists only Cs.
    some.updates = {{first.rowid, {mc, cs}, {first.values[mc], 3.0}}};
    const ChangeSet inverse = detail.applyChanges(some);
    ASSERT_EQ(inverse.updates.size(), 1);
    EXPECT_EQ(inverse.updates[0].columns, QList<int>{cs});
}

TEST_F(Editing, FailedChangeSetLeavesTableAndFileAsTheyWere)
{
    addRows(3);
    Table& detail = project->detail();
    const int mc = detail.requireField(QStringLiteral("Mc"));
    const int cs = detail.requireField(QStringLiteral("Cs"));
    const Snapshot before = snapshot(*project, detail);
    // Each case breaks the second inserted row: once with a key already held, once with text in
    // its multiplier column.
    const struct
    {
        const char* name;
        qint64 key;        // of the second new row
        QVariant multiple; // its multiplier
    } cases[] = {
        {"a key that is taken", detail.viewRow(1).rowid, 1.0},
        {"a value that does not fit its column", 0, QStringLiteral("三倍")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeSet changes;
        // A delete and a valid insert come before the bad row, so the table and file must roll
        // them back as well.
        changes.deletes = {detail.viewRow(0).rowid};
        QList<QVariant> row(detail.columnCount());
        row[mc] = QStringLiteral("新名称");
        changes.inserts.append({0, row});
        row[cs] = c.multiple;
        changes.inserts.append({c.key, row});
        EXPECT_THROW(detail.applyChanges(changes), Failure);
        // Full snapshot equality, bookmark included.
        EXPECT_EQ(snapshot(*project, detail), before);
    }
}

// New rows take keys past the largest the table has ever held, written in
// one go or posted one by one: a deleted row's key is never given again.
TEST_F(Editing, NewRowsNeverTakeAKeyOnceHeld)
{
    addRows(3);
    Table& detail = project->detail();
    detail.setSort(QStringLiteral("master"));
    // Under master sort, view position 2 holds the highest key of the three rows.
    const qint64 last = detail.viewRow(2).rowid;
    // Applied without recording; the deleted key is still counted as held.
    RowCommands::deleteRows(detail, {last});
    const QList<QVariant> row(detail.columnCount());
    RowCommands::appendRows(detail, {row, row});
    // Appending after deleting key last gives last + 1 and last + 2, not last again.
    EXPECT_EQ(detail.viewRow(2).rowid, last + 1);
    EXPECT_EQ(detail.viewRow(3).rowid, last + 2);
    // addRows posts through the fixture's addRow rather than a command, and still gets the next
    // key.
    addRows(1);
    EXPECT_EQ(detail.viewRow(4).rowid, last + 3);
    RowCommands::deleteRows(detail, {last + 3});
    RowCommands::appendRows(detail, {row});
    EXPECT_EQ(detail.viewRow(4).rowid, last + 4);
    // A new row beside rows that bring their own keys takes one past them all.
    ChangeSet mixed;
    // The explicit key last + 5 is kept and the key-0 row gets last + 6, as the two checks below
    // expect.
    mixed.inserts = {{0, row}, {last + 5, row}};
    detail.applyChanges(mixed);
    EXPECT_EQ(detail.viewRow(5).rowid, last + 5);
    EXPECT_EQ(detail.viewRow(6).rowid, last + 6);
}

TEST_F(Editing, ModifiedFollowsTheCleanState)
{
    addRows(2);
    // Marks the current history position as the saved state.
    project->markSaved();
    EXPECT_FALSE(project->isModified());
    Table& detail = project->detail();
    document->record(RowCommands::setColour(detail, keys({0}), 11));
    EXPECT_TRUE(project->isModified());
    document->history().undo();
    // Undoing back to the saved position clears the modified flag.
    EXPECT_FALSE(project->isModified());
    document->history().redo();
    project->markSaved(); // saving
    EXPECT_FALSE(project->isModified());
    document->history().undo();
    // Undo moves away from the position saved after redo, so the project is modified again.
    EXPECT_TRUE(project->isModified());
    // A new step after undoing past the save point makes the saved state unreachable.
    document->record(RowCommands::setColour(detail, keys({1}), 12));
    document->history().undo();
    EXPECT_TRUE(project->isModified());
    // Changes outside the history count until the next save.
    project->markSaved();
    // markModified sets the flag even though the history stands at the saved position.
    project->markModified();
    EXPECT_TRUE(project->isModified());
}

TEST_F(Editing, HistoryDropsOldestStepsOverItsBudget)
{
    addRows(20);
    Table& detail = project->detail();
    History& history = document->history();
    for (int i = 0; i < 5; ++i)
        document->record(RowCommands::setColour(detail, keys({0, 1, 2, 3}), 11 + i));
    // The five steps colour the same four rows, so each costs about a fifth of the total.
    const qint64 oneStep = history.cost() / 5;
    // A budget of three and a half steps keeps only the three newest.
    history.setBudget(oneStep * 3 + oneStep / 2);
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(history.index(), 3);
    EXPECT_EQ(history.undoText(), QStringLiteral("设置颜色"));
    history.undo();
    history.undo();
    history.undo();
    EXPECT_FALSE(history.canUndo());
    // The steps set colours 11 to 15; the dropped two set 11 and 12, so three undos leave 12 in
    // column 18.
    EXPECT_EQ(detail.viewRow(0).values[18].toInt(), 12); // the two oldest steps stay done
}

TEST_F(Editing, ClipboardCarriesOnlyCategoriesTheSourceHas)
{
    addCategory(QStringLiteral("A1"), QStringLiteral("[db]"));
    addItem({QStringLiteral("A1"), 0.5, 0, 320, QStringLiteral("7-1"), 30, 0.25});
    addItem({QStringLiteral("A1"), 0.75, 320, 2000, QStringLiteral("7-2"), 30, 0.25});
    addRows(3);
    Table& detail = project->detail();
    // Rows 0 and 2 get code A1, which the source has; row 1 gets B2, which has no category there.
    const QStringList codes = {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("A1")};
    for (int i = 0; i < 3; ++i) {
        detail.setCurrentIndex(i);
        detail.setValue(QStringLiteral("Isjs"), codes[i]);
        detail.post();
    }
    RowClipboard clipboard;
    clipboard.copy(*project, keys({2, 1, 0}));
    EXPECT_EQ(clipboard.rowCount(), 3);
    // A1 is listed once and B2 not at all, since only codes with a category in the source are
    // carried.
    EXPECT_EQ(clipboard.codes(), QStringList{QStringLiteral("A1")});
    EXPECT_EQ(clipboard.matchItems().size(), 2);
    // Row 1 of the clipboard is the second selected key, view position 1, whose code is B2.
    EXPECT_EQ(clipboard.value(1, 1).toString(), QStringLiteral("B2")); // selection order

    // Into a project without A1: A1 and its items come along, once.
    const QString otherPath = folder.file(QStringLiteral("other.tvp"));
    // A fresh project file in the fixture's folder, with empty categories and match items.
    Templates::createProjectDatabase(otherPath);
    Project other(otherPath);
    installQuantityEvaluator(other);
    Document target(other);
    // The first paste brings A1's category row and its two items along with the three rows.
    target.record(clipboard.paste(other));
    EXPECT_EQ(other.detail().viewSize(), 3);
    EXPECT_EQ(snapshot(other, other.categories()).fileRows.size(), 1);
    EXPECT_EQ(snapshot(other, other.matchItems()).fileRows.size(), 2);
    EXPECT_EQ(target.history().undoText(), QStringLiteral("粘贴 3 条记录"));
    target.record(clipboard.paste(other)); // A1 now present: rows only
    EXPECT_EQ(other.detail().viewSize(), 6);
    EXPECT_EQ(snapshot(other, other.matchItems()).fileRows.size(), 2);
    // The two undos remove both pastes, and with them the category and items the first paste
    // added.
    target.history().undo();
    target.history().undo();
    EXPECT_EQ(other.detail().viewSize(), 0);
    EXPECT_TRUE(snapshot(other, other.categories()).fileRows.isEmpty());
    EXPECT_TRUE(snapshot(other, other.matchItems()).fileRows.isEmpty());
}

TEST_F(Editing, EmptySelectionCopiesNothing)
{
    addRows(2);
    RowClipboard clipboard;
    clipboard.copy(*project, keys({0}));
    // Copying an empty selection clears what the first copy held.
    clipboard.copy(*project, {});
    EXPECT_TRUE(clipboard.isEmpty());
    // Pasting an empty clipboard gives no command at all.
    EXPECT_EQ(clipboard.paste(*project), nullptr);
}

} // namespace

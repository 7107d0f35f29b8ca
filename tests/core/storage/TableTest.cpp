/*
 * Tests the Table row cursor over a fresh project database. It covers defaults on append, the
 * quantity derived from a multiplier and an expression, sort keys and the numbering they define,
 * and expression and predicate filters. It also covers bookmarks and traversal, cancel and
 * implicit post, column lookup by name and position, GBK-width truncation, and change sets with
 * their inverses. Each fixture test starts from a database built by Templates and opened as a
 * Project. Edits follow the append or edit, setValue, then post or cancel sequence. The helpers
 * walk the cursor from first to eof, so they leave it at eof.
 */
#include "core/Failure.h"
#include "core/storage/GbkText.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// A fresh project database with every table, opened as a project.
class ProjectTables : public ::testing::Test
{
protected:
    // The database is built with every table before the Project opens it. gtest makes a new
    // fixture per test, so each test gets its own folder and its own empty database.
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
    }

    // Appends one detail row with Mc, Wz and Slmx and posts it at once. An omitted argument passes
    // a null QString for that field.
    void addDetail(const QString& name, const QString& location = QString(),
                   const QString& qty = QString())
    {
        Table& t = project->detail();
        t.append();
        t.setValue(QStringLiteral("Mc"), name);
        t.setValue(QStringLiteral("Wz"), location);
        t.setValue(QStringLiteral("Slmx"), qty);
        t.post();
    }

    // Collects one column for every visible row in the current order, so the result reflects sort
    // and filter. The loop leaves the cursor at eof.
    QStringList names(Table& t, const QString& column = QStringLiteral("Mc"))
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out.append(t.value(column).toString());
        return out;
    }

    // Collects xh, which the tests below show is the row's 1-based position in the current order
    // rather than a stored key.
    QList<int> numbers(Table& t)
    {
        QList<int> out;
        for (t.first(); !t.eof(); t.next())
            out.append(t.value(QStringLiteral("xh")).toInt());
        return out;
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
};

TEST_F(ProjectTables, NewDetailRowHasDefaultsAndShowsMinusOneUntilPosted)
{
    Table& t = project->detail();
    t.append();
    // An appended row starts with Cs and Dwbs at 1 and sl at 0 before any value is set.
    EXPECT_EQ(t.value(QStringLiteral("Cs")).toDouble(), 1.0);
    EXPECT_EQ(t.value(QStringLiteral("Dwbs")).toDouble(), 1.0);
    EXPECT_EQ(t.value(QStringLiteral("sl")).toDouble(), 0.0);
    // xh is -1 while the row is appended but not posted. Posting gives it its position (1 in this
    // empty table) and a positive Master.
    EXPECT_EQ(t.value(QStringLiteral("xh")).toInt(), -1);
    EXPECT_TRUE(t.value(QStringLiteral("Mc")).isNull());
    t.post();
    EXPECT_EQ(t.value(QStringLiteral("xh")).toInt(), 1);
    EXPECT_GT(t.value(QStringLiteral("Master")).toLongLong(), 0);
}

TEST_F(ProjectTables, QuantityIsMultiplierTimesExpressionValue)
{
    // Each case sets Cs, Dwbs and Slmx and expects sl. For example, Cs 0.5 with Slmx "6" gives 0.5
    // × 6 = 3.
    struct Case
    {
        QVariant cs, dwbs;
        QString qty;
        double sl;
    };
    // The third case shows Dwbs plays no part: 2 × 6 = 12 even with Dwbs 7. A null Cs or an empty
    // Slmx gives 0 instead of failing.
    const QList<Case> cases = {
        {2.0, 1.0, QStringLiteral("6"), 12},
        {0.5, 1.0, QStringLiteral("6"), 3},
        {2.0, 7.0, QStringLiteral("6"), 12},
        {QVariant(), 1.0, QStringLiteral("6"), 0},
        {3.0, 1.0, QString(), 0},
    };
    Table& t = project->detail();
    for (const Case& c : cases) {
        t.append();
        t.setValue(QStringLiteral("Cs"), c.cs);
        t.setValue(QStringLiteral("Dwbs"), c.dwbs);
        t.setValue(QStringLiteral("Slmx"), c.qty);
        t.post();
        // sl is read after post, so it reflects the stored Cs and Slmx. Streaming qty names the
        // failing case.
        EXPECT_EQ(t.value(QStringLiteral("sl")).toDouble(), c.sl) << c.qty.toStdString();
    }
}

TEST_F(ProjectTables, ExpressionThatDoesNotEvaluateFailsWithItsText)
{
    Table& t = project->detail();
    t.append();
    // post accepts the unfinished expression "2+". The failure appears only when sl is computed
    // from it.
    t.setValue(QStringLiteral("Slmx"), QStringLiteral("2+"));
    t.post();
    try {
        t.value(QStringLiteral("sl"));
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        // The Failure message ends with a space and the expression in curly quotes.
        EXPECT_TRUE(failure.message().endsWith(QStringLiteral(" “2+”")));
    }
    // The raw Slmx text stays readable after the failure.
    EXPECT_EQ(t.value(QStringLiteral("Slmx")).toString(), QStringLiteral("2+"));
}

TEST_F(ProjectTables, OrderIsSemicolonListAndDefinesNumbering)
{
    // Insertion order is b/2, a/2, b/1, empty/3. Unsorted, the rows come back in that order.
    addDetail(QStringLiteral("b"), QStringLiteral("2"));
    addDetail(QStringLiteral("a"), QStringLiteral("2"));
    addDetail(QStringLiteral("b"), QStringLiteral("1"));
    addDetail(QString(), QStringLiteral("3"));
    Table& t = project->detail();
    EXPECT_EQ(names(t), (QStringList{"b", "a", "b", ""}));
    // The sort string is a semicolon list of keys matched against Mc and Wz regardless of case. Mc
    // comes first, Wz breaks the tie between the two b rows, and the empty name sorts before a.
    t.setSort(QStringLiteral("mc;wz"));
    EXPECT_EQ(names(t, QStringLiteral("Wz")), (QStringList{"3", "2", "1", "2"}));
    // xh renumbers 1 to 4 in the new order, so it follows the sort rather than insertion.
    EXPECT_EQ(numbers(t), (QList<int>{1, 2, 3, 4}));
    // sort() returns the string exactly as it was given.
    EXPECT_EQ(t.sort(), QStringLiteral("mc;wz"));
}

TEST_F(ProjectTables, ExpressionFilterCountsPassedRowsPredicateCountsAll)
{
    for (const char* where : {"A", "B", "a", "B", "C"})
        addDetail(QStringLiteral("x"), QString::fromUtf8(where));
    Table& t = project->detail();

    // The expression filter compares without regard to case, so wz='a' passes both A and a.
    // recordCount then counts only those two rows.
    t.setFilterExpression(QStringLiteral("wz='a'"));
    t.setFiltered(true);
    EXPECT_EQ(names(t, QStringLiteral("Wz")), (QStringList{"A", "a"}));
    EXPECT_EQ(t.recordCount(), 2);
    // Under an expression filter, xh counts only the rows that passed.
    EXPECT_EQ(numbers(t), (QList<int>{1, 2}));

    // A predicate takes the place of the expression and receives the table and the raw row. Its
    // comparison here is exact, so only the two B rows pass.
    t.setFilterPredicate([](const Table& table, const Row& row) {
        return row.values[table.fieldIndex(QStringLiteral("Wz"))].toString() == QLatin1String("B");
    });
    EXPECT_EQ(names(t, QStringLiteral("Wz")), (QStringList{"B", "B"}));
    // Unlike the expression filter, recordCount under a predicate counts every row, five here.
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(numbers(t), (QList<int>{2, 4})); // gaps: positions among all rows

    // Turning filtering off shows all rows again, and the count stays 5.
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(ProjectTables, FilterExpressionValueWithQuoteIsTakenLiterally)
{
    addDetail(QStringLiteral("x"), QStringLiteral("O'Neil"));
    addDetail(QStringLiteral("y"), QStringLiteral("other"));
    Table& t = project->detail();
    // A doubled quote inside the quoted value stands for one quote rather than ending the literal,
    // so only O'Neil matches.
    t.setFilterExpression(QStringLiteral("wz='O''Neil'"));
    t.setFiltered(true);
    EXPECT_EQ(names(t), QStringList{"x"});
}

TEST_F(ProjectTables, BookmarksAndLocateFindRowsAcrossReordering)
{
    addDetail(QStringLiteral("c"));
    addDetail(QStringLiteral("a"));
    addDetail(QStringLiteral("b"));
    Table& t = project->detail();
    // locate makes current the first row whose Mc equals the value. The bookmark taken there
    // identifies that row, not its position.
    ASSERT_TRUE(t.locate(QStringLiteral("Mc"), QStringLiteral("a")));
    const auto mark = t.bookmark();
    EXPECT_FALSE(t.locate(QStringLiteral("Mc"), QStringLiteral("A"))); // exact match only
    // Sorting by mc moves "a" to the front, and last() moves the cursor away. gotoBookmark must
    // find the row by identity, and it lands on "a" at recNo 1.
    t.setSort(QStringLiteral("mc"));
    t.last();
    ASSERT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QStringLiteral("a"));
    EXPECT_EQ(t.recNo(), 1);
    // After remove, the cursor sits on the row that followed, "b". The removed row's bookmark then
    // fails without moving the cursor.
    t.remove();
    EXPECT_FALSE(t.gotoBookmark(mark));
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QStringLiteral("b"));
}

TEST_F(ProjectTables, TraversalAndMoveBy)
{
    for (const char* n : {"1", "2", "3", "4"})
        addDetail(QString::fromUtf8(n));
    Table& t = project->detail();
    t.first();
    // From row 1, moveBy(2) lands on row 3.
    t.moveBy(2);
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QStringLiteral("3"));
    // A move past the end sets eof but keeps the last row current, so value still reads "4".
    t.moveBy(5);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QStringLiteral("4"));
    // A move before the start sets bof and stops on row 1 rather than wrapping.
    t.moveBy(-10);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(ProjectTables, CancelDropsAppendAndEdit)
{
    addDetail(QStringLiteral("kept"));
    Table& t = project->detail();
    // cancel discards the pending append and its value, so nothing reaches the file.
    t.append();
    t.setValue(QStringLiteral("Mc"), QStringLiteral("dropped"));
    t.cancel();
    t.first();
    // setValue on a browsed row starts an edit implicitly, and cancel restores the old value.
    t.setValue(QStringLiteral("Mc"), QStringLiteral("changed"));
    t.cancel();
    EXPECT_EQ(names(t), QStringList{"kept"});
    // refresh re-reads the file, showing that neither the append nor the edit was written.
    t.refresh();
    EXPECT_EQ(names(t), QStringList{"kept"});
}

TEST_F(ProjectTables, AnotherAppendPostsThePendingOne)
{
    Table& t = project->detail();
    t.append();
    t.setValue(QStringLiteral("Mc"), QStringLiteral("first"));
    // A second append while the first is pending posts the first, so both rows reach the file in
    // order.
    t.append();
    t.setValue(QStringLiteral("Mc"), QStringLiteral("second"));
    t.post();
    t.refresh();
    EXPECT_EQ(names(t), (QStringList{"first", "second"}));
}

TEST_F(ProjectTables, ColumnsByNameAndPosition)
{
    Table& t = project->detail();
    // The detail table has 20 columns. column() gives each one's name and display label by
    // position.
    EXPECT_EQ(t.columnCount(), 20);
    EXPECT_EQ(t.column(0).name, QStringLiteral("xh"));
    EXPECT_EQ(t.column(7).label, QStringLiteral("数量"));
    EXPECT_EQ(t.column(13).label, QStringLiteral("结果1/结果2/结果3"));
    EXPECT_EQ(t.column(19).name, QStringLiteral("Master"));
    // fieldIndex ignores case: "slmx" finds Slmx at position 5.
    EXPECT_EQ(t.fieldIndex(QStringLiteral("slmx")), 5);
    // appendRecord fills columns by position, and the shorter list leaves the later columns out.
    // Index 1 is Isjs, index 3 is Mc, and xh at index 0 is given null.
    t.appendRecord({QVariant(), QStringLiteral("K1"), QVariant(), QStringLiteral("风管")});
    EXPECT_EQ(t.value(3).toString(), QStringLiteral("风管"));
    EXPECT_EQ(t.value(QStringLiteral("Isjs")).toString(), QStringLiteral("K1"));
}

TEST_F(ProjectTables, TextWidthsCountGbkBytesInDetailAndCharactersElsewhere)
{
    Table& t = project->detail();
    t.append();
    // Wz in the detail table is measured in GBK bytes. One ASCII byte plus twenty two-byte
    // characters is 41, too wide, and the cut keeps only whole characters, so one character goes.
    t.setValue(QStringLiteral("Wz"), QStringLiteral("a") + QString(20, QChar(0x533A))); // 41 bytes
    // Thirty two-byte characters are 60 bytes. The stored value keeps 25 of them, which is 50
    // bytes.
    t.setValue(QStringLiteral("Mc"), QString(30, QChar(0x98CE)));                       // 60 bytes
    t.post();
    EXPECT_EQ(t.value(QStringLiteral("Wz")).toString(),
              QStringLiteral("a") + QString(19, QChar(0x533A)));
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QString(25, QChar(0x98CE)));

    Table& categories = project->categories();
    categories.append();
    // In the categories table the width counts characters rather than bytes, so 25 characters
    // become 20.
    categories.setValue(QStringLiteral("Dh"), QString(25, QChar(0x98CE)));
    categories.post();
    EXPECT_EQ(categories.value(QStringLiteral("Dh")).toString(), QString(20, QChar(0x98CE)));
}

// A change set cuts texts to their column like any write unless it keeps
// them whole; an inverse gives back exactly what the table held.
TEST_F(ProjectTables, ChangeSetsCutTextsUnlessTheyKeepThemWhole)
{
    Table& t = project->detail();
    // requireField gives Isjs as an index, so the change sets below can name the column by
    // position.
    const int isjs = t.requireField(QStringLiteral("Isjs"));
    const QString full = QStringLiteral("风管风管风管风管风管风"); // 22 bytes, the width
    t.append();
    t.setValue(isjs, full);
    t.post();
    const qint64 row = t.bookmark();
    // Prefixing ×, itself two GBK bytes, makes the text two bytes too wide. The cut drops the
    // final character, leaving ×, five 风管 pairs and 22 bytes.
    const QString wider = QStringLiteral("×") + full;
    struct Case
    {
        const char* what;
        bool whole;
        QString stored;
    };
    for (const Case& c : {Case{"cut", false, QStringLiteral("×风管风管风管风管风管")},
                          Case{"whole", true, wider}}) {
        SCOPED_TRACE(c.what);
        ChangeSet changes;
        // One update holds the row's bookmark, the columns to write and their values in matching
        // order.
        changes.updates.append({row, {isjs}, {wider}});
        changes.wholeTexts = c.whole;
        // applyChanges returns the change set that undoes it, holding the value the row had
        // before, which is full.
        ChangeSet inverse = t.applyChanges(changes);
        EXPECT_EQ(t.value(isjs).toString(), c.stored);
        // Applying the inverse gives back full and returns its own inverse. Applying that again
        // restores this case's stored value.
        ChangeSet again = t.applyChanges(inverse);
        EXPECT_EQ(t.value(isjs).toString(), full);
        t.applyChanges(again);
        EXPECT_EQ(t.value(isjs).toString(), c.stored);
        // a post over the value is undone to it as it was
        ChangeSet undo;
        {
            // ChangeRecording collects the inverse of each change made through the table while it
            // lives. take() hands the collected set over before the scope ends.
            ChangeRecording recording(t);
            t.edit();
            t.setValue(isjs, QStringLiteral("A1"));
            t.post();
            undo = recording.take();
        }
        // The recorded undo restores the value from before the post, including the uncut wider
        // text in the whole case.
        t.applyChanges(undo);
        EXPECT_EQ(t.value(isjs).toString(), c.stored);
        t.applyChanges(inverse); // the code as it was before the case
        EXPECT_EQ(t.value(isjs).toString(), full);
    }
}

TEST(GbkText, CountsAndCutsAtCharacterBoundaries)
{
    struct Case
    {
        QString text;
        int bytes;
        int cutTo;
        QString cut;
    };
    // A character encoded in four UTF-8 bytes. The cases below count it as two GBK bytes and never
    // split it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each case gives a GBK byte count and a cut. "风管ab" is 6 bytes and cut to 3 keeps only 风,
    // because 管 would end at byte 4. € counts as one byte and ² as two.
    const QList<Case> cases = {
        {QStringLiteral("abc"), 3, 2, QStringLiteral("ab")},
        {QStringLiteral("风管ab"), 6, 3, QStringLiteral("风")},
        {QStringLiteral("€1"), 2, 1, QStringLiteral("€")},
        {QStringLiteral("m²"), 3, 2, QStringLiteral("m")},
        {QStringLiteral("a") + emoji, 3, 2, QStringLiteral("a")},
        {QStringLiteral("a") + emoji, 3, 3, QStringLiteral("a") + emoji},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gbkByteLength(c.text), c.bytes) << c.text.toStdString();
        // truncateToGbkBytes never splits a character: a limit falling inside one drops that
        // character whole.
        EXPECT_EQ(truncateToGbkBytes(c.text, c.cutTo), c.cut) << c.text.toStdString();
    }
}

TEST_F(ProjectTables, ProgressPercentageOnlyInProgressMode)
{
    Table& s = project->summary();
    // Summary rows are filled by position. The two rows differ only at position 10, with 3.0
    // against 0.0.
    s.appendRecord({QVariant(), QStringLiteral("1"), QVariant(), QStringLiteral("x"), QVariant(),
                    1.0, QVariant(), QVariant(), 1, QVariant(), 3.0, 1.0});
    s.appendRecord({QVariant(), QStringLiteral("2"), QVariant(), QStringLiteral("y"), QVariant(),
                    1.0, QVariant(), QVariant(), 1, QVariant(), 0.0, 1.0});
    s.first();
    // Without the isbfs option, bfs is null.
    EXPECT_TRUE(s.value(QStringLiteral("bfs")).isNull());
    // bfs is computed on read, so setting the option changes it without a refresh. The first row
    // then gives 33.33.
    project->setOption(QStringLiteral("isbfs"), true);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("bfs")).toDouble(), 33.33);
    s.next();
    // The second row, with 0.0 at position 10, gives 0 rather than failing.
    EXPECT_EQ(s.value(QStringLiteral("bfs")).toDouble(), 0.0);
}

TEST_F(ProjectTables, SuspendedViewsHearOneResetAfterNestedResumeEvenAfterFailure)
{
    Table& t = project->detail();
    int resets = 0, rowSignals = 0;
    QObject listener;
    // Counts reset and rowChanged signals. The listener object bounds the lifetime of the
    // connections to this test.
    QObject::connect(&t, &Table::reset, &listener, [&] { ++resets; });
    QObject::connect(&t, &Table::rowChanged, &listener, [&] { ++rowSignals; });
    try {
        // Suspensions nest: when the inner one ends nothing is emitted, and only the outer one's
        // end emits a reset.
        ViewSuspension outer(t);
        {
            ViewSuspension inner(t);
            // The posted row would emit rowChanged if views were not suspended.
            addDetail(QStringLiteral("x"));
        }
        EXPECT_EQ(resets, 0);
        // Throwing unwinds the outer suspension through its destructor, which still resumes views
        // and emits the single reset.
        throw Failure(QStringLiteral("stop"));
    } catch (const Failure&) {
    }
    EXPECT_FALSE(t.viewsSuspended());
    EXPECT_EQ(resets, 1);
    // No rowChanged reaches listeners; the one reset covers every change made while suspended.
    EXPECT_EQ(rowSignals, 0);
}

// Writes to every row keep memory, the file and the recorders together.
TEST_F(ProjectTables, ClearEmptiesMemoryAndFileWithOneResetAndCanBeUndone)
{
    for (const char* name : {"a", "b", "c"})
        addDetail(QString::fromUtf8(name));
    Table& t = project->detail();
    int resets = 0;
    QObject listener;
    QObject::connect(&t, &Table::reset, &listener, [&] { ++resets; });
    ChangeSet inverse;
    {
        ChangeRecording recording(t);
        // clear removes every row in memory and in the file and emits one reset, not one signal
        // per row.
        t.clear();
        inverse = recording.take();
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(t.orderSize(), 0);
    // With no rows there is no current row, so bookmark gives Table::NoBookmark.
    EXPECT_EQ(t.bookmark(), Table::NoBookmark);
    // refresh re-reads the file to show the delete was written, not only applied in memory.
    t.refresh();
    EXPECT_EQ(t.orderSize(), 0);
    // The recorded inverse puts the three rows back, and refresh confirms they are in the file in
    // their old order.
    t.applyChanges(inverse);
    t.refresh();
    EXPECT_EQ(names(t), (QStringList{"a", "b", "c"}));
}

TEST_F(ProjectTables, FillColumnWritesEveryRowReordersAndKeepsTheCurrentRow)
{
    addDetail(QStringLiteral("a"), QStringLiteral("2"));
    addDetail(QStringLiteral("b"), QStringLiteral("1"));
    addDetail(QStringLiteral("c"), QStringLiteral("3"));
    Table& t = project->detail();
    // Sorted by wz then mc the order is b(1), a(2), c(3), and locate makes b current at recNo 1.
    t.setSort(QStringLiteral("wz;mc"));
    ASSERT_TRUE(t.locate(QStringLiteral("Mc"), QStringLiteral("b")));
    ChangeSet inverse;
    {
        ChangeRecording recording(t);
        // Every Wz becomes x, so mc alone decides the order: a, b, c.
        t.fillColumn(t.fieldIndex(QStringLiteral("Wz")), QStringLiteral("x"));
        inverse = recording.take();
    }
    // The current row follows b to its new position 2 instead of staying at position 1.
    EXPECT_EQ(t.value(QStringLiteral("Mc")).toString(), QStringLiteral("b"));
    EXPECT_EQ(t.recNo(), 2);
    t.refresh();
    EXPECT_EQ(names(t, QStringLiteral("Wz")), (QStringList{"x", "x", "x"}));
    EXPECT_EQ(names(t), (QStringList{"a", "b", "c"}));
    // The inverse restores each row's own Wz, and the table re-sorts at once, without refresh, to
    // b, a, c.
    t.applyChanges(inverse);
    EXPECT_EQ(names(t), (QStringList{"b", "a", "c"}));
}

TEST_F(ProjectTables, DistributionListIsRecreatedWithExtraColumns)
{
    Database& db = project->database();
    Table& list = project->distribution();
    // The table is closed before its SQL table is dropped and recreated, then reopened so it reads
    // the new layout.
    list.close();
    db.exec(QStringLiteral("DROP TABLE gclylb"));
    db.exec(Schema::createDistributionListStatement());
    // The extra column name holds a space and a hyphen, so the SQL double-quotes it.
    db.exec(QStringLiteral("ALTER TABLE gclylb ADD COLUMN \"A-1 区\" double"));
    list.open(db, QStringLiteral("gclylb"));
    // The base statement gives 11 columns. The added one comes last at position 11 and is read and
    // written like the rest.
    EXPECT_EQ(list.columnCount(), 12);
    EXPECT_EQ(list.column(11).name, QStringLiteral("A-1 区"));
    list.append();
    list.setValue(QStringLiteral("A-1 区"), 2.5);
    list.post();
    list.refresh();
    list.first();
    EXPECT_EQ(list.value(11).toDouble(), 2.5);
}

} // namespace

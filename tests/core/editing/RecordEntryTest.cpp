/*
 * Exercises RecordEntry, the logic behind the row entry dialog, against a fresh project from the
 * CalcProject fixture. A test binds the entry to the project's Document, sets text field by field,
 * then calls add or settle, and reads the written row back through the detail Table's view. The
 * ScriptedPrompter keeps every message the entry shows, so refusals are checked by their exact
 * text and by count. Parameterised cases check which fields carry over to the next row under each
 * EntryOptions. Other tests cover Enter stops, typed-character substitution, editing an existing
 * row with undo, name categories in prjparam, and the value lists.
 */
#include "core/editing/RecordEntry.h"
#include "../calc/CalcProjectFixture.h"
#include "core/storage/Document.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

namespace {

class RecordEntryTest : public CalcProject
{
protected:
    void SetUp() override
    {
        // The base SetUp creates project, so it must run before documentOf can be asked for the
        // document that every entry binds to.
        CalcProject::SetUp();
        document = &documentOf(*project);
    }

    QString stored(int row, const char* column)
    {
        // Goes through viewRow, so row counts rows as the detail view presents them, and
        // requireField finds the column by its name.
        const Table& detail = project->detail();
        return detail.rowValue(detail.viewRow(row), detail.requireField(QLatin1String(column)))
            .toString();
    }
    void fill(RecordEntry& entry, const QString& size, const QString& expression)
    {
        // Only the two fields a row needs are set here; tests that want a name set it themselves
        // first.
        entry.setText(EntryField::Size, size);
        entry.setText(EntryField::Expression, expression);
    }

    // Stays null until SetUp; it belongs to the fixture's project, not to the test.
    Document* document = nullptr;
    // One prompter serves the whole test, so shown accumulates every message and tests can count
    // them.
    ScriptedPrompter prompter;
};

// Which values the next row takes from the one added, option by option; the
// quota number and the multiplier always go along.
struct CopyCase
{
    // Also becomes the suffix of the instance's test name, through the lambda passed to
    // INSTANTIATE_TEST_SUITE_P.
    const char* label;
    EntryOptions options;
    QStringList expected; // name, size, location, system, unit, code, remark, quota, multiplier
};

class RecordEntryCopies : public RecordEntryTest, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(RecordEntryCopies, nextRowTakesWhatTheOptionsCopy)
{
    // Every field is typed once and a single row is added, then the values the entry now holds for
    // the next row are compared with the case.
    RecordEntry entry(GetParam().options);
    entry.bind(document);
    const std::pair<EntryField, const char*> typed[] = {
        {EntryField::Name, "风管"},      {EntryField::Size, "500*320"},
        {EntryField::Location, "一层"},  {EntryField::System, "送风"},
        {EntryField::Unit, "米"},        {EntryField::Code, "K1"},
        {EntryField::Remark, "备注"},    {EntryField::Quota, "7-1"},
        {EntryField::Multiplier, " 2 "}, {EntryField::Expression, "3"}};
    for (const auto& [field, text] : typed)
        entry.setText(field, QString::fromUtf8(text));
    // ASSERT stops the test if add refuses, so the reads below never run against a row that was
    // not written.
    ASSERT_TRUE(entry.add(prompter));
    QStringList next;
    for (EntryField f : {EntryField::Name, EntryField::Size, EntryField::Location,
                         EntryField::System, EntryField::Unit, EntryField::Code, EntryField::Remark,
                         EntryField::Quota, EntryField::Multiplier})
        next.append(entry.text(f));
    // The multiplier was typed as " 2 " and is carried as "2", trimmed.
    EXPECT_EQ(next, GetParam().expected);
    // Whatever the options, the expression is cleared, the unit multiplier goes back to "1", and
    // the entry waits to append a new, unchanged row.
    EXPECT_EQ(entry.text(EntryField::Expression), QString());
    EXPECT_EQ(entry.text(EntryField::UnitMultiplier), QStringLiteral("1"));
    EXPECT_TRUE(entry.isAppending());
    EXPECT_FALSE(entry.isChanged());
    ASSERT_EQ(project->detail().viewSize(), 1);
    // Cs keeps the multiplier 2, and sl holds 6, the expression 3 times that multiplier.
    EXPECT_EQ(stored(0, "Cs"), QStringLiteral("2"));
    EXPECT_EQ(stored(0, "sl"), QStringLiteral("6"));
}

EntryOptions noCopies()
{
    // The defaults case shows that name, location, system, unit and code are copied by default, so
    // all five are switched off here; size and remark are off already.
    EntryOptions o;
    o.copyName = o.copyLocation = o.copySystem = o.copyUnit = o.copyCode = false;
    return o;
}

EntryOptions allCopies()
{
    // Only size and remark need switching on, because every other field is copied by default.
    EntryOptions o;
    o.copySize = o.copyRemark = true;
    return o;
}

// The lambda names each instance after its label, giving names such as
// Options/RecordEntryCopies.nextRowTakesWhatTheOptionsCopy/none.
INSTANTIATE_TEST_SUITE_P(
    Options, RecordEntryCopies,
    ::testing::Values(CopyCase{"defaults",
                               {},
                               {QStringLiteral("风管"), QString(), QStringLiteral("一层"),
                                QStringLiteral("送风"), QStringLiteral("米"), QStringLiteral("K1"),
                                QString(), QStringLiteral("7-1"), QStringLiteral("2")}},
                      CopyCase{"none",
                               noCopies(),
                               {QString(), QString(), QString(), QString(), QString(), QString(),
                                QString(), QStringLiteral("7-1"), QStringLiteral("2")}},
                      CopyCase{"all",
                               allCopies(),
                               {QStringLiteral("风管"), QStringLiteral("500*320"),
                                QStringLiteral("一层"), QStringLiteral("送风"),
                                QStringLiteral("米"), QStringLiteral("K1"), QStringLiteral("备注"),
                                QStringLiteral("7-1"), QStringLiteral("2")}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RecordEntryTest, anEmptyMultiplierIsCopiedAsZero)
{
    // An empty multiplier still lets the row be added: Cs is stored empty, while the entry carries
    // "0" to the next row.
    RecordEntry entry;
    entry.bind(document);
    entry.setText(EntryField::Name, QStringLiteral("风管"));
    entry.setText(EntryField::Multiplier, QString());
    fill(entry, QStringLiteral("500"), QStringLiteral("4"));
    ASSERT_TRUE(entry.add(prompter));
    EXPECT_EQ(entry.text(EntryField::Multiplier), QStringLiteral("0"));
    EXPECT_EQ(stored(0, "Cs"), QString());
}

TEST_F(RecordEntryTest, aMultiplierThatIsNoNumberIsRefused)
{
    // A multiplier that is not a number makes add return false with exactly one message, which
    // names the field and the text, and no row reaches the detail table.
    RecordEntry entry;
    entry.bind(document);
    entry.setText(EntryField::Name, QStringLiteral("风管"));
    entry.setText(EntryField::Multiplier, QStringLiteral("两"));
    fill(entry, QStringLiteral("500"), QStringLiteral("4"));
    EXPECT_FALSE(entry.add(prompter));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("“倍数”须是一个数,而不是“两”"));
    EXPECT_EQ(project->detail().viewSize(), 0);
}

// The stops go size, expression, "增加(&A)" and round; hidden fields
// never stop, even with their option on.
TEST_F(RecordEntryTest, enterGoesRoundTheStops)
{
    RecordEntry entry;
    // Enter from Name goes to Size, and from Add it goes back to Size, not to Name.
    EXPECT_EQ(entry.nextStop(EntryField::Name), EntryField::Size);
    EXPECT_EQ(entry.nextStop(EntryField::Size), EntryField::Expression);
    EXPECT_EQ(entry.nextStop(EntryField::Expression), EntryField::Add);
    EXPECT_EQ(entry.nextStop(EntryField::Add), EntryField::Size);
    // Location is not a stop by default, yet Enter from it still reaches the next stop, Add.
    EXPECT_EQ(entry.nextStop(EntryField::Location), EntryField::Add);
    // Toggling the hidden Unit changes nothing, so Enter from Expression still goes to Add.
    entry.toggleStop(EntryField::Unit); // hidden
    EXPECT_EQ(entry.nextStop(EntryField::Expression), EntryField::Add);
    entry.toggleStop(EntryField::System);
    EXPECT_EQ(entry.nextStop(EntryField::Expression), EntryField::System);
    // Name's stop starts on, so one toggle turns it off; a second toggle turns it back on, and
    // after that Enter from Add goes to Name.
    entry.toggleStop(EntryField::Name); // off, as its option was on
    EXPECT_FALSE(entry.stops(EntryField::Name));
    entry.toggleStop(EntryField::Name);
    EXPECT_EQ(entry.nextStop(EntryField::Add), EntryField::Name);

    // Text of only blanks in Size keeps the cursor there, while empty Unit and Quota move on and
    // an empty Code does not.
    EXPECT_FALSE(entry.movesOnEnter(EntryField::Size, QStringLiteral("  ")));
    EXPECT_TRUE(entry.movesOnEnter(EntryField::Unit, QString()));
    EXPECT_TRUE(entry.movesOnEnter(EntryField::Quota, QString()));
    EXPECT_FALSE(entry.movesOnEnter(EntryField::Code, QString()));
    // Backspace has no target from either Name or Code.
    EXPECT_EQ(entry.backspaceTarget(EntryField::Name), std::nullopt);
    EXPECT_EQ(entry.backspaceTarget(EntryField::Code), std::nullopt);
}

TEST_F(RecordEntryTest, typedTextIsUpperCasedAndFullWidthInLocationAndSystem)
{
    // In Location and System, brackets, slash and dot become their full-width forms, and true
    // upper-cases the letters. Size keeps ASCII punctuation but is still upper-cased, as 168
    // shows.
    const QString mixed = QStringLiteral("a(1)/b.c");
    EXPECT_EQ(RecordEntry::typedText(EntryField::Location, mixed, true),
              QStringLiteral("A（1）／B。C"));
    EXPECT_EQ(RecordEntry::typedText(EntryField::System, mixed, false),
              QStringLiteral("a（1）／b。c"));
    EXPECT_EQ(RecordEntry::typedText(EntryField::Size, mixed, true), QStringLiteral("A(1)/B.C"));
    // The table of substituted characters has 21 entries, and '*' maps to itself, so size
    // expressions such as 500*320 keep their star.
    EXPECT_EQ(RecordEntry::substitutedCharacters().size(), 21);
    EXPECT_EQ(RecordEntry::fullWidthOf(QLatin1Char('*')), QLatin1Char('*'));
}

// Leaving the dialog: a new row without an expression is dropped; an edited
// row writes only the columns that changed, as one step; unchanged, nothing.
TEST_F(RecordEntryTest, settlingStoresOnlyWhatWasTyped)
{
    RecordEntry entry;
    entry.bind(document);
    entry.setText(EntryField::Name, QStringLiteral("风管"));
    // A new row with a name but no expression is dropped and nothing is written.
    EXPECT_EQ(entry.settle(prompter, true), RecordEntry::Settled::Dropped);
    EXPECT_EQ(project->detail().viewSize(), 0);

    entry.setText(EntryField::Name, QStringLiteral("风管"));
    fill(entry, QStringLiteral("500"), QStringLiteral("2"));
    // With size and expression filled in, settling stores the row as a new record.
    EXPECT_EQ(entry.settle(prompter, true), RecordEntry::Settled::Stored);
    ASSERT_EQ(project->detail().viewSize(), 1);
    const qint64 rowid = project->detail().viewRow(0).rowid;

    // Someone else changes the location meanwhile; the entry changes the size.
    entry.startEdit(rowid);
    // Settling an edit in which nothing was typed reports Unchanged.
    EXPECT_EQ(entry.settle(prompter, true), RecordEntry::Settled::Unchanged);
    Table& detail = project->detail();
    // Writes Wz straight through the table, behind the entry's back, so the edit below has to keep
    // that value.
    detail.setCurrentIndex(0);
    detail.setValue(QStringLiteral("Wz"), QStringLiteral("二层"));
    detail.post();
    entry.setText(EntryField::Size, QStringLiteral("630"));
    // Only Gg is written, which is why the direct change to Wz survives.
    EXPECT_EQ(entry.settle(prompter, true), RecordEntry::Settled::Stored);
    EXPECT_EQ(stored(0, "Gg"), QStringLiteral("630"));
    EXPECT_EQ(stored(0, "Wz"), QStringLiteral("二层"));
    // The history holds two steps, and one undo brings Gg back to 500, so the size edit was a
    // single step.
    EXPECT_EQ(document->history().count(), 2);
    document->history().undo();
    EXPECT_EQ(stored(0, "Gg"), QStringLiteral("500"));

    // A bad expression is refused when checked, stored when the window goes.
    entry.startEdit(rowid);
    entry.setText(EntryField::Expression, QStringLiteral("2*"));
    // When checking (true), "2*" is refused and Slmx keeps "2"; settling with false stores it all
    // the same, and the refusal is the only message shown.
    EXPECT_EQ(entry.settle(prompter, true), RecordEntry::Settled::Refused);
    EXPECT_EQ(stored(0, "Slmx"), QStringLiteral("2"));
    EXPECT_EQ(entry.settle(prompter, false), RecordEntry::Settled::Stored);
    EXPECT_EQ(stored(0, "Slmx"), QStringLiteral("2*"));
    EXPECT_EQ(prompter.shown.size(), 1);
}

// The category choice: the association is one `prjparam` row per name.
TEST_F(RecordEntryTest, aChosenNameKeepsItsCategoryInOneParameterRow)
{
    RecordEntry entry;
    entry.bind(document);
    entry.list(EntryField::Name) = {QStringLiteral("空调风管"), QStringLiteral("其他...")};
    // A name of only blanks is refused, and " 消声器 " is trimmed before it is kept.
    EXPECT_FALSE(entry.chooseName(QStringLiteral("  "), QStringLiteral("静压箱")));
    EXPECT_TRUE(entry.chooseName(QStringLiteral(" 消声器 "), QStringLiteral("静压箱")));
    // Choosing 消声器 again with another category leaves one prjparam row for it, and the category 无
    // leaves no row for 风口, so the query below finds only 复合风管.
    EXPECT_TRUE(entry.chooseName(QStringLiteral("消声器"), QStringLiteral("复合风管")));
    EXPECT_TRUE(entry.chooseName(QStringLiteral("风口"), QStringLiteral("无")));
    EXPECT_EQ(entry.text(EntryField::Name), QStringLiteral("风口"));
    // Newly chosen names go to the top of the list, the latest first, ahead of the entries it
    // already held.
    EXPECT_EQ(entry.list(EntryField::Name),
              (QStringList{QStringLiteral("风口"), QStringLiteral("消声器"),
                           QStringLiteral("空调风管"), QStringLiteral("其他...")}));
    auto query = project->database().prepare(
        QStringLiteral("SELECT name FROM prjparam WHERE data=? OR data=?"));
    query->bind(1, QStringLiteral("消声器"));
    query->bind(2, QStringLiteral("风口"));
    QStringList categories;
    while (query->step())
        categories.append(query->column(0).toString());
    EXPECT_EQ(categories, QStringList{QStringLiteral("复合风管")});
    EXPECT_TRUE(project->isModified());
}

TEST_F(RecordEntryTest, listsTakeNewValuesAtTheTopIgnoringCase)
{
    RecordEntry entry;
    entry.list(EntryField::Location) = {QStringLiteral("一层"), QStringLiteral("B1")};
    // " b1 " matches B1 once trimmed and compared ignoring case, so it is not added; blank text is
    // not added either.
    EXPECT_FALSE(entry.noteValue(EntryField::Location, QStringLiteral(" b1 ")));
    EXPECT_FALSE(entry.noteValue(EntryField::Location, QStringLiteral("  ")));
    // A new value is trimmed and placed at the top of the list.
    EXPECT_TRUE(entry.noteValue(EntryField::Location, QStringLiteral(" 二层 ")));
    // noteValue returns false for Expression.
    EXPECT_FALSE(entry.noteValue(EntryField::Expression, QStringLiteral("5")));
    EXPECT_EQ(entry.list(EntryField::Location),
              (QStringList{QStringLiteral("二层"), QStringLiteral("一层"), QStringLiteral("B1")}));
}

} // namespace

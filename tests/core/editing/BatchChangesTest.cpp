// The batch changes (replacement, multiplier, clearing codes, deletion marks)
// and find and replace in the grid's cells: what they change, what they ask
// and say, and that each is one step that undoes and redoes exactly.
#include "core/editing/BatchChanges.h"
#include "../calc/CalcProjectFixture.h"
#include "core/Failure.h"
#include "core/editing/FindReplace.h"
#include "core/editing/ValueText.h"
#include "core/storage/Document.h"
#include "core/storage/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <QDir>

namespace {

using Shown = ScriptedPrompter::Shown;
using Icon = Prompter::Icon;

// One detail row to add. Only the name must be given; the rest default to no location, no code,
// multiplier 1 and size 500*320.
struct Line
{
    QString name;
    QString location = QString();
    QString code = QString();
    QVariant multiplier = 1.0;
    QString size = QStringLiteral("500*320");
};

// The fixture keeps a pointer to the project's document. It must be taken again whenever
// openFreshProject replaces the project, as the case loops do.
class BatchChangesTest : public CalcProject
{
protected:
    void SetUp() override
    {
        CalcProject::SetUp();
        document = &documentOf(*project);
    }

    Table& detail() { return project->detail(); }
    int field(const char* name) { return detail().requireField(QString::fromLatin1(name)); }

    // Every row gets quantity "2". The code is written afterwards through the cursor at the
    // bookmark that addRow returns, so Isjs holds exactly line.code.
    void addLines(const QList<Line>& lines)
    {
        for (const Line& line : lines) {
            DetailRow row{line.size, QStringLiteral("2")};
            row.name = line.name;
            row.location = line.location;
            row.multiplier = line.multiplier;
            const Table::Bookmark mark = addRow(row);
            detail().gotoBookmark(mark);
            detail().setValue(QStringLiteral("Isjs"), line.code);
            detail().post();
        }
    }

    // Turns 0-based view positions into row ids, which the batch functions take. An empty list
    // gives an empty selection.
    QList<qint64> keys(const QList<int>& viewPositions)
    {
        QList<qint64> out;
        for (int i : viewPositions)
            out.append(detail().viewRow(i).rowid);
        return out;
    }

    // A column of every row of the table, in input order, as text.
    QStringList column(const char* name)
    {
        // Reads the database directly rather than the view, so rows hidden by a filter still
        // appear. NULL shows as ∅, which keeps it apart from an empty string.
        QStringList out;
        auto query = project->database().prepare(
            QStringLiteral("SELECT %1 FROM tpgcl ORDER BY rowid").arg(QString::fromLatin1(name)));
        while (query->step()) {
            const QVariant v = query->column(0);
            out.append(v.isNull() ? QStringLiteral("∅") : v.toString());
        }
        return out;
    }

    // Every stored value of the table, for comparing states.
    QStringList everything()
    {
        // The rowid is part of each row, so deleted or re-added rows also make states differ.
        QStringList rows;
        auto query = project->database().prepare(
            QStringLiteral("SELECT rowid, * FROM tpgcl ORDER BY rowid"));
        while (query->step()) {
            QStringList cells;
            for (int c = 0; c < query->columnCount(); ++c)
                cells.append(query->column(c).toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }

    // The step just done is one step; undo restores `before`, redo the state after.
    void expectOneStepBack(const QStringList& before, const QString& text)
    {
        ASSERT_TRUE(document->history().canUndo());
        EXPECT_EQ(document->history().undoText(), text);
        const QStringList after = everything();
        // The step must have changed something; a step that leaves the table as it was fails here.
        EXPECT_NE(after, before);
        document->history().undo();
        EXPECT_EQ(everything(), before);
        document->history().redo();
        EXPECT_EQ(everything(), after);
    }

    Document* document = nullptr;
};

// The cases of the batch edit dialog's "修改(&E)", each answered Yes.
TEST_F(BatchChangesTest, ReplacementChangesTheRowsItShouldAndCountsThem)
{
    struct Case
    {
        const char* what;
        const char* field;
        QString target;
        std::optional<QString> condition;
        QList<int> selected; // not an initializer_list: its values would not outlive the table
        int count;
        QStringList after;
    };
    // "风管" occurs in rows 0, 2 and 3, and twice in row 2, so the cases can show which occurrence a
    // replacement takes.
    const QList<Line> lines = {{QStringLiteral("空调风管")},
                               {QStringLiteral("静压箱")},
                               {QStringLiteral("风管风管")},
                               {QStringLiteral("排烟风管")}};
    // In the condition case, only the first occurrence in a cell is replaced: 风管风管 becomes 管道风管,
    // and 3 rows count. A single selected row counts as no selection, so all 4 rows change. Two
    // selected rows change only those two, and the other two keep NULL in Wz. An empty quantity
    // expression is stored as NULL in every row.
    const QList<Case> cases = {
        {"condition",
         "Mc",
         QStringLiteral("管道"),
         QStringLiteral("风管"),
         {},
         3,
         {QStringLiteral("空调管道"), QStringLiteral("静压箱"), QStringLiteral("管道风管"),
          QStringLiteral("排烟管道")}},
        {"letter case counts",
         "Mc",
         QStringLiteral("X"),
         QStringLiteral("静压箱"),
         {1, 3},
         1,
         {QStringLiteral("空调风管"), QStringLiteral("X"), QStringLiteral("风管风管"),
          QStringLiteral("排烟风管")}},
        {"plain, all rows",
         "Mc",
         QStringLiteral("风管"),
         std::nullopt,
         {},
         4,
         {QStringLiteral("风管"), QStringLiteral("风管"), QStringLiteral("风管"),
          QStringLiteral("风管")}},
        {"plain, one selected row means all",
         "Bz",
         QStringLiteral("备"),
         std::nullopt,
         {2},
         4,
         {QStringLiteral("备"), QStringLiteral("备"), QStringLiteral("备"), QStringLiteral("备")}},
        {"plain, two selected rows",
         "Wz",
         QStringLiteral("三层"),
         std::nullopt,
         {0, 3},
         2,
         {QStringLiteral("三层"), QStringLiteral("∅"), QStringLiteral("∅"),
          QStringLiteral("三层")}},
        {"multiplier as a number",
         "Cs",
         QStringLiteral("2.5"),
         std::nullopt,
         {1, 2},
         2,
         {QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("2.5"), QStringLiteral("1")}},
        {"number condition",
         "Cs",
         QStringLiteral("3"),
         QStringLiteral("1"),
         {},
         4,
         {QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3")}},
        {"quantity expression that evaluates",
         "Slmx",
         QStringLiteral("(5+6)*8"),
         std::nullopt,
         {0, 2},
         2,
         {QStringLiteral("(5+6)*8"), QStringLiteral("2"), QStringLiteral("(5+6)*8"),
          QStringLiteral("2")}},
        {"empty quantity expression counts as 0",
         "Slmx",
         QString(),
         std::nullopt,
         {},
         4,
         {QStringLiteral("∅"), QStringLiteral("∅"), QStringLiteral("∅"), QStringLiteral("∅")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh project so that no earlier case's changes are seen, and
        // the document pointer is taken again because it belongs to the new project.
        openFreshProject();
        document = &documentOf(*project);
        addLines(lines);
        const QStringList before = everything();
        ScriptedPrompter prompter;
        // The one question is answered Yes. After that, shown holds that question and the count
        // message, in this order.
        prompter.answerNext(Prompter::Answer::Yes);
        const std::optional<int> count = BatchChanges::runBatchEdit(
            *document, prompter, keys(c.selected), field(c.field), c.target, c.condition);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(column(c.field), c.after);
        EXPECT_EQ(
            prompter.shown,
            (QList<Shown>{
                {Icon::Question, QStringLiteral("批量修改"), QStringLiteral("是否确认进行修改?")},
                {Icon::None, QString(), QStringLiteral("共进行了 %1 处更改!").arg(c.count)}}));
        // The undo text carries the same count as the message.
        expectOneStepBack(before, QStringLiteral("批量修改 %1 条记录").arg(c.count));
    }
}

TEST_F(BatchChangesTest, ReplacementThatChangesNothingAsksNothingOrRecordsNothing)
{
    addLines({{QStringLiteral("空调风管")}, {QStringLiteral("静压箱")}});
    const QStringList before = everything();
    const int mc = field("Mc");
    ScriptedPrompter prompter; // no answers: a question would fail the test
    // Replacing 风管 with 风管 changes nothing, so it returns no count and asks no question.
    EXPECT_EQ(BatchChanges::runBatchEdit(*document, prompter, {}, mc, QStringLiteral("风管"),
                                         QStringLiteral("风管")),
              std::nullopt);
    // An empty condition, unlike a missing one, also ends without a question.
    EXPECT_EQ(
        BatchChanges::runBatchEdit(*document, prompter, {}, mc, QStringLiteral("风管"), QString()),
        std::nullopt);
    // A declined question gives no count and no change.
    prompter.answerNext(Prompter::Answer::No);
    EXPECT_EQ(
        BatchChanges::runBatchEdit(*document, prompter, {}, mc, QStringLiteral("甲"), std::nullopt),
        std::nullopt);
    prompter.answerNext(Prompter::Answer::Yes);
    // The project is marked saved first, so the modified flag checked below comes from this call
    // alone.
    project->markSaved();
    // This condition matches no row, so the answer is 0 changes, not a missing count, and no undo
    // step is recorded.
    EXPECT_EQ(BatchChanges::runBatchEdit(*document, prompter, {}, mc, QStringLiteral("甲"),
                                         QStringLiteral("水管")),
              0);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("共进行了 0 处更改!"));
    EXPECT_TRUE(project->isModified()); // it found rows
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(document->history().canUndo());
}

TEST_F(BatchChangesTest, NumberColumnRefusesTextAndChangesNothing)
{
    addLines({{QStringLiteral("甲")}, {QStringLiteral("乙"), {}, {}, 2.0}});
    const QStringList before = everything();
    const int cs = field("Cs");
    // Text, an empty target, and text under a number condition are all refused by a number column.
    // An empty target is refused here, while the quantity expression column stores it as NULL.
    for (const auto& [target, condition] :
         QList<std::pair<QString, QString>>{{QStringLiteral("abc"), QString()},
                                            {QString(), QString()},
                                            {QStringLiteral("x"), QStringLiteral("2")}}) {
        try {
            // This calls replace directly rather than through runBatchEdit, so the refusal comes
            // out as a thrown Failure instead of a message.
            BatchChanges::replace(*project, BatchChanges::rowsToChange(detail(), {}, 1), cs, target,
                                  condition);
            ADD_FAILURE() << "no failure for " << target.toStdString();
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.message().contains(QStringLiteral("不是有效的数字")));
        }
        EXPECT_EQ(everything(), before);
    }
}

// A quantity expression the evaluator refuses is never stored: the first row
// that would get one is named with the evaluator's message, and nothing changes.
TEST_F(BatchChangesTest, QuantityExpressionThatDoesNotEvaluateChangesNothing)
{
    // 81 bytes that evaluate; the column keeps 80 of them, which do not
    const QString tooLong =
        QStringLiteral("(") + QStringLiteral("1+").repeated(39) + QStringLiteral("1)");
    // One "(", 39 times "1+" (78 characters) and "1)" make 1 + 78 + 2 = 81.
    ASSERT_EQ(tooLong.size(), 81);
    struct Case
    {
        const char* what;
        QString target;
        std::optional<QString> condition;
        QList<int> selected;
        QString message;
    };
    // The first failing row is named by its 1-based number. The selection {3, 1} is tried in its
    // own order, so row 4 is named before row 2. Under condition "-", row 2's 5-3 becomes 5*3,
    // which evaluates, but row 3's -3 becomes *3, which does not. The long expression fails only
    // after being cut to 80 characters, and its message shows the cut text.
    const QList<Case> cases = {
        {"plain, every row",
         QStringLiteral("abc"),
         std::nullopt,
         {},
         QStringLiteral("序号 1 的数量表达式不能计算，没有修改任何记录：\n表达式错误. “abc”")},
        {"plain, the selection in its order",
         QStringLiteral("1+"),
         std::nullopt,
         {3, 1},
         QStringLiteral("序号 4 的数量表达式不能计算，没有修改任何记录：\n表达式错误. “1+”")},
        {"condition, a later row",
         QStringLiteral("*"),
         QStringLiteral("-"),
         {},
         QStringLiteral("序号 3 的数量表达式不能计算，没有修改任何记录：\n表达式错误. “*3”")},
        {"cut to the column's width",
         tooLong,
         std::nullopt,
         {},
         QStringLiteral("序号 1 的数量表达式不能计算，没有修改任何记录：\n操作错误. “") +
             tooLong.left(80) + QStringLiteral("”")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openFreshProject();
        document = &documentOf(*project);
        addLines({{QStringLiteral("甲")},
                  {QStringLiteral("乙")},
                  {QStringLiteral("丙")},
                  {QStringLiteral("丁")}});
        // rows 2 and 3 carry the condition's "-"; only row 3's new text fails
        for (const auto& [position, expression] :
             {std::pair{1, QStringLiteral("5-3")}, std::pair{2, QStringLiteral("-3")}}) {
            detail().setCurrentIndex(position);
            detail().setValue(QStringLiteral("Slmx"), expression);
            detail().post();
        }
        // Marking saved here lets the check below prove that the refused change wrote nothing.
        project->markSaved();
        const QStringList before = everything();
        ScriptedPrompter prompter;
        prompter.answerNext(Prompter::Answer::Yes);
        EXPECT_EQ(BatchChanges::runBatchEdit(*document, prompter, keys(c.selected), field("Slmx"),
                                             c.target, c.condition),
                  std::nullopt);
        // A refusal shows the error instead of the count message, right after the confirmation.
        EXPECT_EQ(prompter.shown, (QList<Shown>{{Icon::Question, QStringLiteral("批量修改"),
                                                 QStringLiteral("是否确认进行修改?")},
                                                {Icon::Error, QString(), c.message}}));
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(document->history().canUndo());
        EXPECT_FALSE(project->isModified());
    }
}

// Rows that leave a filter with the change leave the view; an empty view shows all rows again.
TEST_F(BatchChangesTest, ReplacementUnderAFilterSwitchesAnEmptyViewOff)
{
    addLines({{QStringLiteral("甲"), QStringLiteral("一层")},
              {QStringLiteral("乙"), QStringLiteral("二层")},
              {QStringLiteral("丙"), QStringLiteral("一层")}});
    // Two of the three rows have 一层, so the filtered view holds 2 rows.
    detail().setFilterExpression(QStringLiteral("wz='一层'"));
    detail().setFiltered(true);
    ASSERT_EQ(detail().viewSize(), 2);
    const QStringList before = everything();
    ScriptedPrompter prompter;
    prompter.answerNext(Prompter::Answer::Yes);
    // Only the rows in the view are changed, so 乙's 二层 stays.
    EXPECT_EQ(BatchChanges::runBatchEdit(*document, prompter, {}, field("Wz"),
                                         QStringLiteral("三层"), std::nullopt),
              2);
    EXPECT_EQ(column("Wz"), (QStringList{QStringLiteral("三层"), QStringLiteral("二层"),
                                         QStringLiteral("三层")}));
    // Both changed rows no longer match the filter. The view would be empty, so the filter is
    // switched off and all 3 rows show.
    EXPECT_FALSE(detail().isFiltered());
    EXPECT_EQ(detail().viewSize(), 3);
    expectOneStepBack(before, QStringLiteral("批量修改 2 条记录"));
}

TEST_F(BatchChangesTest, MultiplierAsksWithTheCurrentValueAndSetsTheRows)
{
    addLines({{QStringLiteral("甲"), {}, {}, 1.5}, {QStringLiteral("乙")}, {QStringLiteral("丙")}});
    const QStringList before = everything();
    // The current row's multiplier, 1.5, is what the input is offered with, as inputTexts shows.
    detail().setCurrentIndex(0);
    ScriptedPrompter prompter;
    // The spaces around the answer are trimmed, and 2 is stored.
    prompter.inputNext(QStringLiteral(" 2 "));
    EXPECT_EQ(BatchChanges::runMultiplier(*document, prompter, keys({1, 2})),
              BatchChanges::Outcome::Done);
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::None, QStringLiteral("工程量倍数"),
                             QStringLiteral("当前表中选择的 2 条记录的工程量倍数更改为:")}}));
    EXPECT_EQ(prompter.inputTexts, QStringList{QStringLiteral("1.5")});
    EXPECT_EQ(column("Cs"),
              (QStringList{QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("2")}));
    expectOneStepBack(before, QStringLiteral("设置 2 条记录的工程量倍数"));

    // An empty selection sets every row, and the prompt says so.
    prompter.inputNext(QStringLiteral("0.5"));
    EXPECT_EQ(BatchChanges::runMultiplier(*document, prompter, {}), BatchChanges::Outcome::Done);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("当前表中所有记录的工程量倍数更改为:"));
    EXPECT_EQ(column("Cs"),
              (QStringList{QStringLiteral("0.5"), QStringLiteral("0.5"), QStringLiteral("0.5")}));
}

TEST_F(BatchChangesTest, MultiplierRefusesWhatIsNoNumberAndChangesNothing)
{
    addLines({{QStringLiteral("甲")}, {QStringLiteral("乙")}});
    const QStringList before = everything();
    ScriptedPrompter prompter;
    // The answers map in order to the outcomes below. "abc", "inf" and "1,5" are refused with an
    // error message. A cancelled input and a blank one cancel without a message.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("abc")), std::optional<QString>(),
          std::optional<QString>(QStringLiteral("  ")),
          std::optional<QString>(QStringLiteral("inf")),
          std::optional<QString>(QStringLiteral("1,5"))})
        prompter.inputNext(answer);
    using BatchChanges::Outcome;
    for (Outcome expected : {Outcome::Refused, Outcome::Cancelled, Outcome::Cancelled,
                             Outcome::Refused, Outcome::Refused})
        EXPECT_EQ(BatchChanges::runMultiplier(*document, prompter, {}), expected);
    const Shown refused{Icon::Error, QStringLiteral("错误"), QStringLiteral("错误的数字输入!")};
    // shown[0] is the first input prompt, so shown[1] is the refusal that follows it.
    EXPECT_EQ(prompter.shown[1], refused);
    EXPECT_EQ(prompter.shown.count(refused), 3);
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(document->history().canUndo());
}

TEST_F(BatchChangesTest, ClearingCodesTakesTheSelectedRowsOnlyAndKeepsTheCurrentRow)
{
    addLines({{QStringLiteral("甲"), {}, QStringLiteral("A1")},
              {QStringLiteral("乙"), {}, QStringLiteral("A2")},
              {QStringLiteral("丙"), {}, QStringLiteral("A3")}});
    // The current row is outside the selection, and it stays current after the change.
    detail().setCurrentIndex(1);
    const qint64 current = detail().bookmark();
    const QStringList before = everything();
    ScriptedPrompter prompter;
    BatchChanges::runClearColumn(*document, prompter, keys({0, 2}), field("Isjs"));
    EXPECT_EQ(column("Isjs"),
              (QStringList{QStringLiteral("∅"), QStringLiteral("A2"), QStringLiteral("∅")}));
    EXPECT_EQ(detail().bookmark(), current);
    EXPECT_TRUE(prompter.shown.isEmpty());
    expectOneStepBack(before, QStringLiteral("删除 2 条记录的代号"));

    // The row that is not selected keeps the OLD that the fixture's rows carry in Deh. The undo
    // text names the column, 定额号 here and 代号 for Isjs.
    BatchChanges::runClearColumn(*document, prompter, keys({1}), field("Deh"));
    EXPECT_EQ(column("Deh"),
              (QStringList{QStringLiteral("OLD"), QStringLiteral("∅"), QStringLiteral("OLD")}));
    EXPECT_EQ(document->history().undoText(), QStringLiteral("删除 1 条记录的定额号"));

    const QStringList cleared = everything();
    // Unlike replacement and the multiplier, clearing with no selection does not mean all rows: it
    // shows a message and changes nothing.
    BatchChanges::runClearColumn(*document, prompter, {}, field("Isjs"));
    EXPECT_EQ(prompter.shown,
              (QList<Shown>{{Icon::None, QString(), QStringLiteral("至少需要选择一条记录!")}}));
    EXPECT_EQ(everything(), cleared);
}

TEST_F(BatchChangesTest, DeletionMarksComeAndGoOnMarkedRowsOnly)
{
    addLines({{QStringLiteral("甲"), {}, QStringLiteral("A1")},
              {QStringLiteral("乙"), {}, QString()},
              {QStringLiteral("丙"), {}, QStringLiteral("A3")}});
    const QStringList before = everything();
    // addDeletionMarks only returns the step, and record puts it into the history. An empty code
    // becomes × alone.
    document->record(BatchChanges::addDeletionMarks(detail(), keys({0, 1})));
    EXPECT_EQ(column("Isjs"),
              (QStringList{QStringLiteral("×A1"), QStringLiteral("×"), QStringLiteral("A3")}));
    expectOneStepBack(before, QStringLiteral("为 2 条记录添加删除标记"));

    const QStringList marked = everything();
    // All three rows are given, but only the two marked ones count. Row 乙's lone × comes off as
    // NULL, not as an empty string.
    document->record(BatchChanges::removeDeletionMarks(detail(), keys({0, 1, 2})));
    EXPECT_EQ(column("Isjs"),
              (QStringList{QStringLiteral("A1"), QStringLiteral("∅"), QStringLiteral("A3")}));
    expectOneStepBack(marked, QStringLiteral("取消 2 条记录的删除标记"));
    // nothing to unmark: no step
    EXPECT_EQ(BatchChanges::removeDeletionMarks(detail(), keys({2})), nullptr);
}

// The mark goes in front of the whole code, even one that fills its column,
// and taking it off gives back exactly the code that was marked, also after
// the database is opened again.
TEST_F(BatchChangesTest, DeletionMarkKeepsTheWholeCode)
{
    const QStringList codes = {
        QString(),                                // nothing but the mark
        QStringLiteral("A1"),                     // short
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV"), // 22 bytes, the column's width
        QStringLiteral("风管风管风管风管风管风"), // 11 characters, 22 bytes
        QStringLiteral("A风管风管风管风管风管"),  // 21 bytes
    };
    QList<Line> lines;
    QStringList stored, marked;
    for (const QString& code : codes) {
        lines.append({QStringLiteral("甲"), {}, code});
        stored.append(code.isEmpty() ? QStringLiteral("∅") : code);
        marked.append(QStringLiteral("×") + code);
    }
    addLines(lines);
    ASSERT_EQ(column("Isjs"), stored); // every code fits as it is
    const QList<int> all = {0, 1, 2, 3, 4};
    const QStringList before = everything();
    document->record(BatchChanges::addDeletionMarks(detail(), keys(all)));
    EXPECT_EQ(column("Isjs"), marked);
    expectOneStepBack(before, QStringLiteral("为 5 条记录添加删除标记"));

    // what the file holds comes back the same
    project.reset();
    project = std::make_unique<Project>(path);
    installQuantityEvaluator(*project);
    document = &documentOf(*project);
    EXPECT_EQ(column("Isjs"), marked);
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(valueText(detail().rowValue(detail().viewRow(i), field("Isjs"))), marked[i]);

    const QStringList whole = everything();
    document->record(BatchChanges::removeDeletionMarks(detail(), keys(all)));
    EXPECT_EQ(column("Isjs"), stored);
    expectOneStepBack(whole, QStringLiteral("取消 5 条记录的删除标记"));
}

// Saving copies what the working copy holds: the marked code opens whole.
TEST(DeletionMarkSaving, FullCodeMarkedOpensWholeFromTheSavedFile)
{
    // This test has no fixture: a blank template in its own bin folder is what newProject starts
    // from.
    TestFolder folder;
    const QString bin = folder.file(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    Templates::writeBlankTemplate(QDir(bin).filePath(QStringLiteral("new.tvb")));
    ScriptedPrompter prompter;
    Workspace workspace(bin, folder.file(QStringLiteral("state/veltrano/tvtmp")), prompter);
    ASSERT_TRUE(workspace.prepareWorkFolder());
    Project* project = workspace.newProject();
    ASSERT_NE(project, nullptr);
    const QString code = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV");
    Table& detail = project->detail();
    detail.append();
    detail.setValue(QStringLiteral("Isjs"), code);
    detail.post();
    // The returned step is not recorded here; only the marked value, once saved, matters.
    ASSERT_NE(BatchChanges::addDeletionMarks(detail, {detail.bookmark()}), nullptr);
    const QString file = folder.file(QStringLiteral("marked.Vlt"));
    // The queued file name answers the save-as dialog.
    prompter.chooseNext(file);
    ASSERT_TRUE(workspace.saveProjectAs(*project));
    workspace.discardProject(*project);

    Project* again = workspace.openProjectFile(file);
    ASSERT_NE(again, nullptr);
    Table& reopened = again->detail();
    ASSERT_EQ(reopened.viewSize(), 1);
    EXPECT_EQ(reopened.value(QStringLiteral("Isjs")).toString(), QStringLiteral("×") + code);
    ASSERT_NE(BatchChanges::removeDeletionMarks(reopened, {reopened.bookmark()}), nullptr);
    EXPECT_EQ(reopened.value(QStringLiteral("Isjs")).toString(), code);
    workspace.discardProject(*again);
}

// "选定类别...": the row's name, its code unless "无" is chosen, and the
// name's category in `prjparam`; one step for the row, none when it is as chosen.
TEST_F(BatchChangesTest, ChosenCategoryNamesAndTagsOneRow)
{
    addLines(
        {{QStringLiteral("甲"), {}, QStringLiteral("A1")}, {QStringLiteral("乙"), {}, QString()}});
    Table& params = project->params();
    const QStringList before = everything();
    // The name is trimmed before it is stored. The row's code becomes the chosen category, and
    // prjparam gets a row whose data is the name and whose name is the category.
    EXPECT_TRUE(BatchChanges::chooseCategory(*document, keys({1})[0], QStringLiteral(" 消声器 "),
                                             QStringLiteral("静压箱")));
    EXPECT_EQ(column("Mc"), (QStringList{QStringLiteral("甲"), QStringLiteral("消声器")}));
    EXPECT_EQ(column("Isjs"), (QStringList{QStringLiteral("A1"), QStringLiteral("静压箱")}));
    ASSERT_TRUE(params.locate(QStringLiteral("data"), QStringLiteral("消声器")));
    EXPECT_EQ(params.value(QStringLiteral("name")).toString(), QStringLiteral("静压箱"));
    expectOneStepBack(before, QStringLiteral("选定类别"));

    // "无" keeps the code; a name chosen again takes its new category
    const QStringList tagged = everything();
    // With 无, row 0 takes the name but keeps its A1.
    EXPECT_TRUE(BatchChanges::chooseCategory(*document, keys({0})[0], QStringLiteral("消声器"),
                                             QStringLiteral("无")));
    EXPECT_EQ(column("Mc"), (QStringList{QStringLiteral("消声器"), QStringLiteral("消声器")}));
    EXPECT_EQ(column("Isjs"), (QStringList{QStringLiteral("A1"), QStringLiteral("静压箱")}));
    expectOneStepBack(tagged, QStringLiteral("选定类别"));
    const int steps = document->history().count();
    // A name chosen again with another category updates the same prjparam row and adds one step.
    EXPECT_TRUE(BatchChanges::chooseCategory(*document, keys({1})[0], QStringLiteral("消声器"),
                                             QStringLiteral("复合风管")));
    EXPECT_TRUE(params.locate(QStringLiteral("data"), QStringLiteral("消声器")));
    EXPECT_EQ(params.value(QStringLiteral("name")).toString(), QStringLiteral("复合风管"));
    EXPECT_EQ(document->history().count(), steps + 1);

    // the row as chosen already: no step; no name or no row: nothing at all
    const QStringList same = everything();
    // A row already as chosen returns true but records no step.
    EXPECT_TRUE(BatchChanges::chooseCategory(*document, keys({1})[0], QStringLiteral("消声器"),
                                             QStringLiteral("复合风管")));
    EXPECT_EQ(document->history().count(), steps + 1);
    // A blank name and an unknown row id both return false and leave the table and history as they
    // were.
    EXPECT_FALSE(BatchChanges::chooseCategory(*document, keys({1})[0], QStringLiteral("  "),
                                              QStringLiteral("静压箱")));
    EXPECT_FALSE(BatchChanges::chooseCategory(*document, 999999, QStringLiteral("丙"),
                                              QStringLiteral("静压箱")));
    EXPECT_EQ(everything(), same);
    EXPECT_EQ(document->history().count(), steps + 1);
}

TEST_F(BatchChangesTest, LocationKeysBecomeFullWidth)
{
    // fullWidthOf gives a null character for letters and digits, which the loop keeps as typed.
    // The full stop becomes 。.
    const QString typed = QStringLiteral("<>?+-=\\!%&()[]{};,:./a1");
    QString inserted;
    for (QChar c : typed) {
        const QChar wide = BatchChanges::fullWidthOf(c);
        inserted += wide.isNull() ? c : wide;
    }
    EXPECT_EQ(inserted, QStringLiteral("＜＞？＋－＝＼！％＆（）［］｛｝；，：。／a1"));
}

TEST_F(BatchChangesTest, FindWalksRowsAndFieldsBothWays)
{
    addLines({{QStringLiteral("风管甲"), QStringLiteral("一层")},
              {QStringLiteral("乙"), QStringLiteral("风管层")},
              {QStringLiteral("FG"), QStringLiteral("二层"), {}, 1.5}});
    const int mc = field("Mc"), wz = field("Wz"), cs = field("Cs");
    using FindReplace::Cell;
    // The options are given in the order text, letter case, whole cell, as the cases' names show.
    FindReplace::Options options{QStringLiteral("风管")};
    const QList<int> all = {mc, wz, cs};
    struct Case
    {
        const char* what;
        QList<int> fields;
        FindReplace::Options options;
        Cell from;
        bool backwards;
        std::optional<Cell> found;
    };
    // {-1, -1} starts before the first cell, or after the last one when going backwards. Cells are
    // walked row by row through the listed fields. After {0, Mc}, row 0's 一层 does not match, so
    // row 1's 风管层 is next. The current column only case finds nothing in rows 1 and 2 and does not
    // wrap to row 0. The multiplier 1.5 is found as the text shown. A start field outside the list
    // still searches the listed fields of that row.
    const QList<Case> cases = {
        {"from the start", all, options, {-1, -1}, false, Cell{0, mc}},
        {"after the current cell", all, options, {0, mc}, false, Cell{1, wz}},
        {"current column only", {mc}, options, {0, mc}, false, std::nullopt},
        {"backwards from the end", all, options, {-1, -1}, true, Cell{1, wz}},
        {"backwards before the current cell", all, options, {1, wz}, true, Cell{0, mc}},
        {"letter case ignored", all, {QStringLiteral("fg")}, {-1, -1}, false, Cell{2, mc}},
        {"letter case counts", all, {QStringLiteral("fg"), true}, {-1, -1}, false, std::nullopt},
        {"whole cell", all, {QStringLiteral("风管"), false, true}, {-1, -1}, false, std::nullopt},
        {"whole cell matches",
         all,
         {QStringLiteral("二层"), false, true},
         {-1, -1},
         false,
         Cell{2, wz}},
        {"numbers as shown",
         all,
         {QStringLiteral("1.5"), false, true},
         {0, mc},
         false,
         Cell{2, cs}},
        {"field outside the list starts its row", {wz}, options, {1, mc}, false, Cell{1, wz}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindReplace::find(detail(), c.fields, c.from, c.options, c.backwards), c.found);
    }
}

TEST_F(BatchChangesTest, ReplaceAllIsOneStepAndReplaceOneTakesOneCell)
{
    addLines({{QStringLiteral("风管风管"), QStringLiteral("风管")},
              {QStringLiteral("乙"), QStringLiteral("一层")},
              {QStringLiteral("风管"), QStringLiteral("二层"), {}, 1.5}});
    const int mc = field("Mc"), wz = field("Wz"), cs = field("Cs"), sl = field("sl");
    const QStringList before = everything();
    // Every occurrence in a cell is replaced, so 风管风管 becomes 管管. The count is of cells, not
    // occurrences: row 0's Mc and Wz and row 2's Mc give 3, although there are 4 occurrences. The
    // computed sl column is left alone.
    FindReplace::ReplaceAll all = FindReplace::replaceAll(
        detail(), {mc, wz, sl}, {QStringLiteral("风管")}, QStringLiteral("管"));
    EXPECT_EQ(all.count, 3);
    // replaceAll only returns the step, and record makes it undoable.
    document->record(std::move(all.step));
    EXPECT_EQ(column("Mc"),
              (QStringList{QStringLiteral("管管"), QStringLiteral("乙"), QStringLiteral("管")}));
    EXPECT_EQ(column("Wz"),
              (QStringList{QStringLiteral("管"), QStringLiteral("一层"), QStringLiteral("二层")}));
    expectOneStepBack(before, QStringLiteral("替换 3 处"));

    const QStringList replaced = everything();
    // a number cell takes a number and refuses text
    document->record(FindReplace::replaceCell(
        detail(), {2, cs}, {QStringLiteral("1.5"), false, true}, QStringLiteral("4")));
    EXPECT_EQ(column("Cs"),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("4")}));
    expectOneStepBack(replaced, QStringLiteral("替换 1 处"));
    const QStringList four = everything();
    // Text into the number column throws, and the table stays as it was.
    EXPECT_THROW(
        FindReplace::replaceAll(detail(), {cs}, {QStringLiteral("4")}, QStringLiteral("x")),
        Failure);
    EXPECT_EQ(everything(), four);
    // a cell that does not match, or a computed one, is left alone
    EXPECT_EQ(
        FindReplace::replaceCell(detail(), {1, mc}, {QStringLiteral("风管")}, QStringLiteral("x")),
        nullptr);
    // sl is computed, so even a matching cell there gives no step.
    EXPECT_EQ(
        FindReplace::replaceCell(detail(), {0, sl}, {QStringLiteral("2")}, QStringLiteral("3")),
        nullptr);
    EXPECT_EQ(everything(), four);
}

} // namespace

// Typed cell updates of rows, a history that keeps no steps and detail rows
// read on first use: the fast ways rows are written and opened must leave
// the same rows, the same file and the same undo as the ordinary ones.
#include "core/storage/Database.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

class CellChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        document = std::make_unique<Document>(*project);
        for (const char* name : {"甲", "乙", "丙"}) {
            detail().append();
            detail().setValue(QStringLiteral("Mc"), QString::fromUtf8(name));
            detail().setValue(QStringLiteral("Jslb"), QStringLiteral("旧"));
            detail().setValue(QStringLiteral("Jssl1"), 1.5);
            detail().post();
        }
    }
    void TearDown() override { document.reset(); }

    Table& detail() { return project->detail(); }
    int field(const char* name) { return detail().requireField(QLatin1String(name)); }
    qint64 key(int row) { return detail().orderRow(row).rowid; }
    QVariant cell(int row, const char* name)
    {
        return detail().rowValue(detail().orderRow(row), field(name));
    }
    // Each row's cells of these columns, as memory holds them.
    QList<QVariantList> rows(const QStringList& columns)
    {
        QList<QVariantList> out;
        for (int r = 0; r < detail().orderSize(); ++r) {
            QVariantList values;
            for (const QString& c : columns)
                values.append(detail().rowValue(detail().orderRow(r), detail().requireField(c)));
            out.append(values);
        }
        return out;
    }
    ChangeSet cells(const std::function<void(CellChanges&)>& fill)
    {
        ChangeSet changes;
        fill(changes.cells);
        return changes;
    }

    TestFolder folder;
    QString path;
    std::unique_ptr<Project> project;
    std::unique_ptr<Document> document;
};

const QStringList kColumns = {QStringLiteral("Mc"), QStringLiteral("Deh"), QStringLiteral("Jslb"),
                              QStringLiteral("Jssl1"), QStringLiteral("color")};

// Memory, the file and undo agree; only cells that change are kept to undo
// them, and undo gives back each cell with its type.
TEST_F(CellChangesTest, CellsAreWrittenKeptAndUndoneLikeUpdates)
{
    const QList<QVariantList> before = rows(kColumns);
    const ChangeSet changes = cells([&](CellChanges& c) {
        c.beginRow(key(0));
        c.add(field("Deh"), QStringLiteral("7-3"));
        c.add(field("Jslb"), QStringLiteral("旧")); // as it is: not a change
        c.add(field("Jssl1"), 0.75);
        c.add(field("color"), qint64(18));
        c.beginRow(key(2));
        c.add(field("Jslb"), QVariant());
        c.add(field("Jssl1"), 1.5); // as it is
        c.beginRow(key(1));         // no cells: nothing for this row
    });
    document->apply(detail(), changes, QStringLiteral("计算"));
    const QList<QVariantList> after = rows(kColumns);
    EXPECT_EQ(after[0], (QVariantList{QStringLiteral("甲"), QStringLiteral("7-3"),
                                      QStringLiteral("旧"), 0.75, qint64(18)}));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2],
              (QVariantList{QStringLiteral("丙"), QVariant(), QVariant(), 1.5, QVariant()}));

    detail().refresh(); // what the file holds
    EXPECT_EQ(rows(kColumns), after);

    ASSERT_TRUE(document->undo());
    EXPECT_EQ(rows(kColumns), before);
    EXPECT_EQ(cell(0, "Jssl1").typeId(), QMetaType::Double);
    detail().refresh();
    EXPECT_EQ(rows(kColumns), before);
    ASSERT_TRUE(document->redo());
    EXPECT_EQ(rows(kColumns), after);
}

// The inverse holds the cells that changed and nothing else; the same cells
// again change nothing and write nothing.
TEST_F(CellChangesTest, OnlyCellsThatChangeAreKeptToUndo)
{
    const ChangeSet changes = cells([&](CellChanges& c) {
        c.beginRow(key(0));
        c.add(field("Deh"), QStringLiteral("7-3"));
        c.add(field("Jslb"), QStringLiteral("旧"));
        c.add(field("Jssl1"), 0.75);
        c.beginRow(key(1));
        c.add(field("Jssl1"), 1.5);
        c.beginRow(key(2));
        c.add(field("Jssl1"), 2.0);
    });
    const ChangeSet inverse = detail().applyChanges(changes);
    ASSERT_EQ(inverse.cells.rowCount(), 2);
    EXPECT_EQ(inverse.cells.rowid(0), key(0));
    EXPECT_EQ(inverse.cells.end(0) - inverse.cells.first(0), 2);
    EXPECT_EQ(inverse.cells.value(inverse.cells.first(1)), QVariant(1.5));
    EXPECT_TRUE(inverse.updates.isEmpty());

    const quint64 generation = detail().generation();
    EXPECT_TRUE(detail().applyChanges(changes).isEmpty());
    EXPECT_EQ(detail().generation(), generation);
    EXPECT_TRUE(detail().applyChanges(changes, false).isEmpty());
}

// Cells that change nothing, inside a pass's transaction, let it commit
// what the pass writes after them.
TEST_F(CellChangesTest, UnchangedCellsLeaveAnEnclosingTransactionToCommit)
{
    {
        Transaction transaction(project->database());
        detail().applyChanges(cells([&](CellChanges& c) {
            c.beginRow(key(0));
            c.add(field("Jssl1"), 1.5);
        }));
        detail().applyChanges(cells([&](CellChanges& c) {
            c.beginRow(key(2));
            c.add(field("Jssl1"), 7.0);
        }));
        transaction.commit();
    }
    detail().refresh();
    EXPECT_EQ(cell(2, "Jssl1"), QVariant(7.0));
}

// A cell takes its column's form as an update would give it: texts cut to
// the column's bytes unless kept whole, numbers converted.
TEST_F(CellChangesTest, CellsTakeTheFormOfTheirColumnsAsUpdatesDo)
{
    const QString longLabel = QStringLiteral("δ/面积/(50)保温量保温量保温量");
    struct Case
    {
        const char* column;
        QVariant value;
        bool whole;
    };
    const Case cases[] = {
        {"Jslb", longLabel, false},
        {"Jslb", longLabel, true},
        {"color", 18, false},
        {"Jssl1", QStringLiteral(" 2.5 "), false},
        {"Deh", QStringLiteral(""), false},
    };
    for (const Case& c : cases) {
        ChangeSet byCells;
        byCells.wholeTexts = c.whole;
        byCells.cells.beginRow(key(0));
        byCells.cells.add(field(c.column), c.value);
        ChangeSet byUpdates;
        byUpdates.wholeTexts = c.whole;
        byUpdates.updates.append({key(1), {field(c.column)}, {c.value}});
        detail().applyChanges(byCells);
        detail().applyChanges(byUpdates);
        const QVariant celled = cell(0, c.column), updated = cell(1, c.column);
        EXPECT_EQ(celled, updated) << c.column;
        EXPECT_EQ(celled.typeId(), updated.typeId()) << c.column;
        detail().refresh();
        EXPECT_EQ(cell(0, c.column), updated) << c.column << " in the file";
    }
}

// A change of a sort key moves the row; the current row stays current.
TEST_F(CellChangesTest, ACellOfTheSortKeyMovesItsRow)
{
    const qint64 jia = key(0);
    detail().setSort(QStringLiteral("Deh;Mc")); // 丙 甲 乙 by pinyin
    ASSERT_TRUE(detail().locate(QStringLiteral("Mc"), QStringLiteral("乙")));
    document->apply(detail(), cells([&](CellChanges& c) {
                        c.beginRow(jia);
                        c.add(field("Deh"), QStringLiteral("9"));
                    }));
    EXPECT_EQ(rows({QStringLiteral("Mc")}),
              (QList<QVariantList>{
                  {QStringLiteral("丙")}, {QStringLiteral("乙")}, {QStringLiteral("甲")}}));
    EXPECT_EQ(detail().value(QStringLiteral("Mc")), QStringLiteral("乙"));
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(cell(1, "Mc"), QStringLiteral("甲"));
}

// Recorders other than the document's hear cell changes with the values before.
TEST_F(CellChangesTest, RecordersHearCellChanges)
{
    ChangeRecording recording(detail());
    detail().applyChanges(cells([&](CellChanges& c) {
        c.beginRow(key(2));
        c.add(field("Jssl1"), 3.0);
    }));
    const ChangeSet undo = recording.take();
    ASSERT_EQ(undo.updates.size(), 1);
    EXPECT_EQ(undo.updates[0].values, QVariantList{1.5});
}

// Where nothing can be undone a step is not kept, yet the project is
// modified and live results still hear of the rows whose inputs changed.
TEST_F(CellChangesTest, AHistoryThatKeepsNoStepsStillMarksChangesAndNamesChangedRows)
{
    project->markSaved();
    document->history().setKeepsSteps(false);
    QList<qint64> heard;
    document->setStepHook([&](Document&, const QList<qint64>& rows) { heard += rows; });
    ChangeSet inputs;
    inputs.updates.append({key(1), {field("Mc")}, {QStringLiteral("丁")}});
    inputs.inserts.append(ChangeSet::Insert{});
    document->apply(detail(), inputs, QStringLiteral("修改"));
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0], detail().orderRow(3).rowid);
    EXPECT_EQ(heard[1], key(1));
    EXPECT_FALSE(document->history().canUndo());
    EXPECT_TRUE(project->isModified());

    heard.clear();
    document->apply(detail(), cells([&](CellChanges& c) {
                        c.beginRow(key(0));
                        c.add(field("Jssl1"), 9.0); // a result: nothing to recompute
                        c.beginRow(key(2));
                        c.add(field("Cs"), 2.0);
                    }));
    EXPECT_EQ(heard, QList<qint64>{key(2)});
    EXPECT_EQ(cell(0, "Jssl1"), QVariant(9.0));
    project->markSaved();
    EXPECT_FALSE(project->isModified());
}

// A project opens without its detail rows; options and parameters are
// changed and saved without them, and the rows come in the stored order on
// first use.
TEST_F(CellChangesTest, DetailRowsAreReadOnFirstUse)
{
    detail().setSort(QStringLiteral("Mc"));
    project->savePendingEdits();
    document.reset();
    project.reset();

    project = std::make_unique<Project>(path);
    document = std::make_unique<Document>(*project);
    EXPECT_FALSE(project->detailRowsLoaded());
    document->setOption(QStringLiteral("fgde"), false);
    project->savePendingEdits();
    EXPECT_FALSE(project->detailRowsLoaded());

    EXPECT_EQ(rows({QStringLiteral("Mc")}),
              (QList<QVariantList>{
                  {QStringLiteral("丙")}, {QStringLiteral("甲")}, {QStringLiteral("乙")}}));
    EXPECT_TRUE(project->detailRowsLoaded());
    EXPECT_EQ(detail().sort(), QStringLiteral("Mc"));
}

// Rows first read inside a step are recorded from then on: undo takes back
// what the step wrote to them.
TEST_F(CellChangesTest, RowsReadInsideAStepAreUndoneWithIt)
{
    document.reset();
    project.reset();
    project = std::make_unique<Project>(path);
    document = std::make_unique<Document>(*project);
    document->edit(QStringLiteral("增加记录"), [&] {
        document->setParam(QStringLiteral("bianzhiren"), QStringLiteral("张"));
        detail().append();
        detail().setValue(QStringLiteral("Mc"), QStringLiteral("丁"));
        detail().post();
    });
    EXPECT_EQ(detail().orderSize(), 4);
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(detail().orderSize(), 3);
}

} // namespace

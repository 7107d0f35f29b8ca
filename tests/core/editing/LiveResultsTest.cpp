// Live results: whatever changes detail rows leaves their results as a full
// calculation pass gives them, in the same step, under a sort and a filter.
#include "core/calc/LiveResults.h"
#include "../calc/CalcProjectFixture.h"
#include "core/calc/CalculationPass.h"
#include "core/editing/BatchChanges.h"
#include "core/editing/RowClipboard.h"
#include "core/excel/TablePaste.h"
#include "core/storage/Document.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"

#include <functional>

namespace {

// Each case calls startProject, so every case starts from the same newly built project. document
// points into that project only after startProject has run.
class LiveResults : public CalcProject
{
public:
    void startProject()
    {
        openFreshProject();
        addCategory(QStringLiteral("空调风管"), QStringLiteral("[db]"));
        addItem({QStringLiteral("空调风管"), 0.5, 0, 320, QStringLiteral("7-1"), 30, 0.25});
        addItem({QStringLiteral("空调风管"), 0.75, 320, 2000, QStringLiteral("7-2"), 30, 0.25});
        // Odd i gets 一层, so rows 2, 4 and 6 are the ones the wz filter in startProject leaves
        // visible.
        const char* sizes[] = {"1000*630", "500*320", "320", "250*200", "1600*800", "630*400"};
        for (int i = 0; i < 6; ++i)
            addRow({QString::fromLatin1(sizes[i]), QString::number(i + 1), 1.0, 1.0, QVariant(),
                    i % 2 ? QStringLiteral("一层") : QStringLiteral("二层"), 9,
                    QStringLiteral("风管%1").arg(5 - i)});
        document = &documentOf(*project);
        // The full pass runs before installLiveResults, so the starting results come from a pass.
        // The sort and filter are set only afterwards, so every change under test happens under
        // both.
        fullPass();
        installLiveResults(*document);
        detail().setSort(QStringLiteral("mc"));
        detail().setFilterExpression(QStringLiteral("wz='一层'"));
        detail().setFiltered(true);
    }

    Table& detail() { return project->detail(); }
    Project& theProject() { return *project; }
    QList<qint64> visibleRows()
    {
        QList<qint64> rows;
        for (int i = 0; i < detail().viewSize(); ++i)
            rows.append(detail().viewRow(i).rowid);
        return rows;
    }
    // Every row's inputs and results, in input order.
    QStringList results()
    {
        QStringList lines;
        QList<const Row*> rows;
        // Reads rows through orderRow rather than viewRow and then sorts them by rowid. The list
        // is therefore in input order, whatever the mc sort puts first.
        for (int i = 0; i < detail().orderSize(); ++i)
            rows.append(&detail().orderRow(i));
        std::sort(rows.begin(), rows.end(),
                  [](const Row* a, const Row* b) { return a->rowid < b->rowid; });
        for (const Row* row : rows) {
            QStringList cells;
            for (const char* field :
                 {"Gg", "Slmx", "Cs", "Deh", "Jslb", "Jssl1", "Jssl2", "Jssl3", "Ext", "color"})
                cells.append(detail()
                                 .rowValue(*row, detail().requireField(QLatin1String(field)))
                                 .toString());
            lines.append(cells.join(QLatin1Char('|')));
        }
        return lines;
    }
    void fullPass()
    {
        // The pass runs with the filter off, because rows hidden by a filter are not calculated.
        // The previous filter state is restored afterwards.
        const bool filtered = detail().isFiltered();
        detail().setFiltered(false);
        ScriptedPrompter prompter;
        SilentProgress progress;
        ASSERT_EQ(RunCalculationPass(*document, QStringLiteral("空调风管"), prompter, progress),
                  CalculationResult::Completed);
        detail().setFiltered(filtered);
    }

    // Null until startProject sets it.
    Document* document = nullptr;
};

TEST_F(LiveResults, ChangedRowsGetTheResultsOfAFullPassInTheSameStep)
{
    struct Case
    {
        const char* what;
        std::function<void(LiveResults&)> change;
    };
    const QList<Case> cases = {
        {"cell edit",
         [](LiveResults& t) {
             t.document->edit(QStringLiteral("修改记录"), [&] {
                 t.detail().setCurrentIndex(0);
                 t.detail().setValue(QStringLiteral("Slmx"), QStringLiteral("0.6*40"));
                 t.detail().setValue(QStringLiteral("Gg"), QStringLiteral("200*120"));
                 t.detail().post();
             });
         }},
        {"appended row",
         [](LiveResults& t) {
             t.document->edit(QStringLiteral("增加记录"), [&] {
                 t.detail().append();
                 t.detail().setValue(QStringLiteral("Gg"), QStringLiteral("2000*1000"));
                 t.detail().setValue(QStringLiteral("Slmx"), QStringLiteral("(5+6)*8"));
                 t.detail().post();
             });
         }},
        {"paste",
         [](LiveResults& t) {
             // Copies the visible 一层 rows and pastes them back as new rows, recorded as one
             // history step.
             RowClipboard clipboard;
             clipboard.copy(t.theProject(), t.visibleRows());
             t.document->record(clipboard.paste(t.theProject()));
         }},
        {"batch replace",
         [](LiveResults& t) {
             // This is the column index of Gg. The sizes of all visible rows are replaced by 320.
             const int size = t.detail().requireField(QStringLiteral("Gg"));
             BatchChanges::replace(*t.document, t.visibleRows(), size, QStringLiteral("320"));
         }},
        {"import of pasted cells",
         [](LiveResults& t) {
             // The first row is the header that suggestedMapping reads to map columns. The three
             // data rows after it become three new rows.
             const TabularText::Rows rows = {
                 {QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("数量表达式")},
                 {QStringLiteral("风管9"), QStringLiteral("2000*1000"), QStringLiteral("(5+6)*8")},
                 {QStringLiteral("风管8"), QStringLiteral("250"), QStringLiteral("3")},
                 {QStringLiteral("风管7"), QStringLiteral("500*320"), QStringLiteral("0")}};
             EXPECT_EQ(TablePaste::pasteRows(*t.document, rows, TablePaste::suggestedMapping(rows)),
                       3);
         }},
        {"multiplier",
         [](LiveResults& t) {
             t.document->record(BatchChanges::setMultiplier(t.detail(), t.visibleRows(), 2.5));
         }},
    };
    // For each kind of change: exactly one history step is added and the results differ. A later
    // full pass changes nothing and adds no step, and one undo brings back the rows and their
    // results together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startProject();
        const QStringList before = results();
        const int steps = document->history().count();
        c.change(*this);
        EXPECT_EQ(document->history().count(), steps + 1);
        const QStringList live = results();
        EXPECT_NE(live, before);
        fullPass(); // finds nothing to change
        EXPECT_EQ(results(), live);
        EXPECT_EQ(document->history().count(), steps + 1);
        // Undo takes rows and results back together.
        ASSERT_TRUE(document->undo());
        EXPECT_EQ(results(), before);
    }
}

// A row that cannot be computed keeps empty results, one without a match
// item is marked; nothing is asked. With the option off nothing is computed.
TEST_F(LiveResults, RowsThatCannotBeComputedAreLeftEmptyOrMarkedWithoutAWord)
{
    startProject();
    // Edits the first row in view order inside one named edit, then returns every row's results.
    auto change = [&](const char* size, const char* quantity) {
        document->edit(QStringLiteral("修改记录"), [&] {
            detail().setCurrentIndex(0);
            detail().setValue(QStringLiteral("Gg"), QString::fromLatin1(size));
            detail().setValue(QStringLiteral("Slmx"), QString::fromLatin1(quantity));
            detail().post();
        });
        return results();
    };
    // A size that no item covers gives a marked row. The check searches all rows for the edited
    // line, and on failure the message prints every row.
    const QStringList unmatched = change("3000*2000", "1");
    EXPECT_TRUE(unmatched.contains(QStringLiteral("3000*2000|1|1|7-2|δ?|0|10|0|0|18")))
        << unmatched.join(QLatin1Char('\n')).toStdString();
    // An unbalanced expression leaves the row's results empty, with no prompt involved.
    const QStringList bad = change("500*320", "(5+6");
    EXPECT_TRUE(bad.contains(QStringLiteral("500*320|(5+6|1|7-2||0|0|0|0|")))
        << bad.join(QLatin1Char('\n')).toStdString();

    // With option zdjs off, a valid edit leaves the same empty results as the failed expression
    // above.
    document->setOption(QStringLiteral("zdjs"), false);
    const QStringList off = change("1000*630", "7");
    EXPECT_TRUE(off.contains(QStringLiteral("1000*630|7|1|7-2||0|0|0|0|")))
        << off.join(QLatin1Char('\n')).toStdString();
}

} // namespace

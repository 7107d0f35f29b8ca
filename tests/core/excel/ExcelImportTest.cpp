#include "core/excel/ExcelImport.h"
#include "core/Failure.h"
#include "core/calc/CalculationPass.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/Workbook.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "core/storage/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDocuments.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// A sheet given row by row; a QString cell is text, a double a number, a
// formula result of 0.1+0.2 is a number cell marked as formula.
using Cell = std::variant<std::monostate, QString, double>;
using Rows = QList<QList<Cell>>;

Workbook bookOf(const Rows& rows)
{
    WorkbookSheet sheet(QStringLiteral("清单"));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            WorkbookCell cell;
            if (const auto* text = std::get_if<QString>(&rows[r][c])) {
                cell.kind = CellKind::Text;
                cell.text = *text;
            } else if (const auto* number = std::get_if<double>(&rows[r][c])) {
                cell.kind = CellKind::Number;
                cell.number = *number;
                cell.isFormula = true;
            } else {
                continue;
            }
            sheet.setCell(r, c, cell);
        }
    }
    sheet.finish();
    Workbook book;
    book.addSheet(std::move(sheet));
    return book;
}

ColumnRoles roles(std::initializer_list<std::pair<int, ColumnRole>> set)
{
    ColumnRoles result{};
    for (const auto& [column, role] : set)
        result[column] = role;
    return result;
}

struct Imported
{
    QString name, spec, qty;
    int color;
    bool operator==(const Imported&) const = default;
    friend void PrintTo(const Imported& i, std::ostream* os)
    {
        *os << i.name.toStdString() << " | " << i.spec.toStdString() << " | " << i.qty.toStdString()
            << " | " << i.color;
    }
};

class ExcelImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
    }

    QList<Imported> detail()
    {
        QList<Imported> rows;
        Table& t = project->detail();
        for (t.first(); !t.eof(); t.next())
            rows.append({t.value(QStringLiteral("Mc")).toString(),
                         t.value(QStringLiteral("Gg")).toString(),
                         t.value(QStringLiteral("Slmx")).toString(),
                         t.value(QStringLiteral("color")).toInt()});
        return rows;
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
};

const QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TEST_F(ExcelImport, HeadingRowOutsideColumnAImportsAsZeroQuantityAndRowsFollow)
{
    const Rows rows = {
        {{}, S("名称"), S("规格"), {}, S("数量")},
        {{}, S("空调风管"), S("1000"), S("630"), S("(5+6)*8")},
        {{}, S("排风管"), S("800"), S("  "), S("=2*3")},
        {{}, S("风管"), S("1000"), S("630"), 0.30000000000000004},
        {{}, S(""), S("1"), S("1"), S("3")},     // no name: skipped
        {{}, S("弯头"), S("500"), S("400"), {}}, // no quantity: skipped
        {{}, S("三通"), S("1000"), S("630"), S("abc")},
    };
    const auto map = roles({{1, ColumnRole::Name},
                            {2, ColumnRole::Size},
                            {3, ColumnRole::Size},
                            {4, ColumnRole::Quantity}});
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 5);
    EXPECT_EQ(detail(), (QList<Imported>{{S("名称"), S("规格"), S("0"), 16},
                                         {S("空调风管"), S("1000*630"), S("(5+6)*8"), 0},
                                         {S("排风管"), S("800"), S("2*3"), 0},
                                         {S("风管"), S("1000*630"), S("0.3"), 0},
                                         {S("三通"), S("1000*630"), S("0"), 16}}));
}

// Quantities typed the Chinese way in the workbook arrive in ASCII.
TEST_F(ExcelImport, FullWidthQuantitiesArriveInAscii)
{
    const Rows rows = {
        {S("（5+6）*8"), S("风管"), S("1000"), {}},
        {S("5×6"), S("风管"), S("1000"), {}},
        {S("=１２÷4"), S("风管"), S("1000"), {}},
        {S("１２．５"), S("风管"), S("1000"), {}},
    };
    const auto map =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 4);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S("1000"), S("(5+6)*8"), 0},
                                         {S("风管"), S("1000"), S("5*6"), 0},
                                         {S("风管"), S("1000"), S("12/4"), 0},
                                         {S("风管"), S("1000"), S("12.5"), 0}}));
}

// Imported rows are a change like any other: closing then asks to save.
TEST_F(ExcelImport, ImportMarksTheProjectModified)
{
    const Rows rows = {{{}, S("名称"), S("规格"), S("数量")},
                       {{}, S("风管"), S("1000*630"), S("2")},
                       {{}, S("风管"), S("800"), S("3")},
                       {{}, S("弯头"), S("500"), S("4")}};
    const auto map =
        roles({{1, ColumnRole::Name}, {2, ColumnRole::Size}, {3, ColumnRole::Quantity}});
    ASSERT_FALSE(project->isModified());
    EXPECT_EQ(importSheet(documentOf(*project), bookOf(rows), 0, map).added, 4);
    EXPECT_TRUE(project->isModified());
}

TEST_F(ExcelImport, NamesConcatenateAndThreeSizesJoin)
{
    const Rows rows = {{S("风管"), S("A区"), S("1000"), S("630"), S("500"), S("2")}};
    const auto map = roles({{0, ColumnRole::Name},
                            {1, ColumnRole::Name},
                            {2, ColumnRole::Size},
                            {3, ColumnRole::Size},
                            {4, ColumnRole::Size},
                            {5, ColumnRole::Quantity}});
    importSheet(documentOf(*project), bookOf(rows), 0, map);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管A区"), S("1000*630*500"), S("2"), 0}}));
}

TEST_F(ExcelImport, ColumnAQuantityThatDoesNotEvaluateStopsBeforeAnyRow)
{
    const Rows rows = {{S("数量"), S("名称"), S("规格")}, {S("2"), S("风管"), S("1000")}};
    const auto map =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    try {
        importSheet(documentOf(*project), bookOf(rows), 0, map);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), S("导入过程中出现错误，请重新编辑后再导入！"));
    }
    EXPECT_TRUE(detail().isEmpty());
}

TEST_F(ExcelImport, ColumnAZeroOrEmptyQuantityIsMarked)
{
    const Rows rows = {{{}, S("风管")}, {S("0"), S("弯头")}, {S("4"), S("三通")}};
    const auto map = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    importSheet(documentOf(*project), bookOf(rows), 0, map);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S(""), S("0"), 16},
                                         {S("弯头"), S(""), S("0"), 16},
                                         {S("三通"), S(""), S("4"), 0}}));
}

TEST_F(ExcelImport, RowsPostedBeforeAFailureStay)
{
    const Rows rows = {{S("2"), S("风管")}, {S("x"), S("弯头")}};
    const auto map = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    EXPECT_THROW(importSheet(documentOf(*project), bookOf(rows), 0, map), Failure);
    EXPECT_EQ(detail(), (QList<Imported>{{S("风管"), S(""), S("2"), 0}}));
    project->detail().refresh();
    EXPECT_EQ(detail().size(), 1);
}

TEST_F(ExcelImport, LongTextsAreCutToTheirColumns)
{
    const Rows rows = {{S("1"), QString(30, QChar(0x98CE)), S("1000")}};
    importSheet(documentOf(*project), bookOf(rows), 0,
                roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}}));
    EXPECT_EQ(detail().first().name, QString(25, QChar(0x98CE)));
}

TEST(ImportEnabling, NeedsNameSpecQuantityAndAFourthRow)
{
    const auto full =
        roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}, {2, ColumnRole::Size}});
    const auto noSpec = roles({{0, ColumnRole::Quantity}, {1, ColumnRole::Name}});
    struct Case
    {
        ColumnRoles roles;
        int lastRow;
        bool enabled;
    };
    for (const Case& c : {Case{full, 3, true}, Case{full, 2, false}, Case{full, -1, false},
                          Case{noSpec, 100, false}, Case{full, 65535, true}})
        EXPECT_EQ(canImport(c.roles, c.lastRow), c.enabled) << c.lastRow;
}

TEST_F(ExcelImport, ExportWritesLabelsAndRowsInOrderAndFilter)
{
    Table& t = project->detail();
    t.appendRecord({QVariant(), S("010"), QVariant(), S("风管"), QVariant(), S("2*3")});
    t.appendRecord({QVariant(), QVariant(), QVariant(), S("弯头"), QVariant(), S("1")});
    t.setFilterExpression(S("mc='风管'"));
    t.setFiltered(true);
    const QList<int> columns = {t.fieldIndex(S("Isjs")), t.fieldIndex(S("Mc")),
                                t.fieldIndex(S("sl"))};
    for (const ExportStyle style : {ExportStyle::AsTyped, ExportStyle::AllText}) {
        WorkbookWriter writer;
        exportTable(t, columns, writer, style);
        const QString path = folder.file(S("out.xls"));
        ASSERT_TRUE(writer.save(path)) << writer.errorText().toStdString();
        WorkbookReader reader;
        ASSERT_TRUE(reader.open(path));
        const Workbook& book = reader.workbook();
        EXPECT_EQ(book.lastUsedRow(0), 1);
        EXPECT_EQ(book.plainText(0, 0, 0), S("代号"));
        EXPECT_EQ(book.plainText(0, 0, 2), S("数量"));
        EXPECT_EQ(book.plainText(0, 1, 0), style == ExportStyle::AllText ? S("'010") : S("010"));
        EXPECT_EQ(book.plainText(0, 1, 1), S("风管"));
        EXPECT_EQ(book.plainText(0, 1, 2), S("6"));
        EXPECT_EQ(book.cell(0, 1, 2).kind,
                  style == ExportStyle::AllText ? CellKind::Text : CellKind::Number);
    }
}

// The summary of progress mode heads its current quantity "当前量", the ordinary one "数量".
TEST_F(ExcelImport, ExportHeadsTheProgressSummarysQuantityAsTheCurrentOne)
{
    for (const auto& [name, heading] :
         {std::pair{S("gclhz"), S("数量")}, std::pair{S("gclhzbfs"), S("当前量")}}) {
        Table& summary = project->summary();
        summary.close();
        summary.open(project->database(), name);
        WorkbookWriter writer;
        exportTable(summary, {summary.fieldIndex(S("Zmm")), summary.fieldIndex(S("Sl"))}, writer,
                    ExportStyle::AsTyped);
        const QString path = folder.file(name + S(".xls"));
        ASSERT_TRUE(writer.save(path)) << writer.errorText().toStdString();
        WorkbookReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.workbook().plainText(0, 0, 1), heading) << name.toStdString();
    }
}

// An import and a calculation are one step each: undone, the project is as
// it was saved and closing it asks nothing (the prompter fails on a question).
TEST(ImportHistory, UndoneImportOrCalculationLeavesTheProjectUnmodified)
{
    TestFolder folder;
    ScriptedPrompter prompter;
    Workspace workspace(binaryFolder(), folder.file(QStringLiteral("tvtmp")), prompter);
    ASSERT_TRUE(workspace.prepareWorkFolder());
    installQuantityEvaluator(workspace);
    Project* project = workspace.newProject();
    ASSERT_TRUE(project);
    Document& document = *workspace.document(*project);
    const Rows rows = {{S("空调风管"), S("1000*630"), S("5")},
                       {S("空调风管"), S("500*320"), S("3")},
                       {S("风管"), S("320"), S("2")},
                       {S("风管"), S("630*400"), S("(5+6)*8")}};
    const auto map =
        roles({{0, ColumnRole::Name}, {1, ColumnRole::Size}, {2, ColumnRole::Quantity}});

    EXPECT_EQ(importSheet(document, bookOf(rows), 0, map).added, 4);
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(document.history().undoText(), S("导入 4 条记录"));
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(project->detail().recordCount(), 0);
    EXPECT_FALSE(project->isModified());

    ASSERT_TRUE(document.redo());
    prompter.chooseNext(folder.file(QStringLiteral("bill.Vlt")));
    ASSERT_TRUE(workspace.saveProjectAs(*project));
    SilentProgress progress;
    EXPECT_EQ(RunCalculationPass(document, S("空调风管"), prompter, progress),
              CalculationResult::Completed);
    EXPECT_TRUE(project->isModified());
    ASSERT_TRUE(document.undo());
    EXPECT_FALSE(project->isModified());
    EXPECT_TRUE(workspace.closeProject(*project));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

} // namespace

// Rows pasted from a spreadsheet as tab-separated text, and the text and
// HTML the copy hands to spreadsheets.
#include "core/excel/TablePaste.h"
#include "core/Failure.h"
#include "core/calc/LiveResults.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/TabularText.h"
#include "core/excel/WorkbookSheet.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestDocuments.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for UTF-8 literals, which hold most of the Chinese captions and cells below.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

using TabularText::Rows;

// One clipboard text and the rows of cells it must parse to; what labels the case in failure
// output.
struct ParseCase
{
    const char* what;
    const char* text;
    Rows rows;
};

class ParseText : public ::testing::TestWithParam<ParseCase>
{
};

// As LibreOffice and Excel put cells on the clipboard.
const ParseCase kParseCases[] = {
    {"plain lines", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
    {"windows line ends, no last line end", "a\tb\r\nc\td", {{"a", "b"}, {"c", "d"}}},
    {"old mac line ends", "a\rb\r", {{"a"}, {"b"}}},
    {"empty cells", "\ta\t\n\t\t\n", {{"", "a", ""}, {"", "", ""}}},
    {"quoted tab", "\"x\ty\"\tz\n", {{"x\ty", "z"}}},
    {"quoted line breaks", "\"one\ntwo\"\t\"3\r\n4\"\n", {{"one\ntwo", "3\n4"}}},
    {"doubled quotes", "\"say \"\"hi\"\"\"\tq\n", {{"say \"hi\"", "q"}}},
    {"quote inside an unquoted cell", "5\"\tx\n", {{"5\"", "x"}}},
    {"text after the closing quote", "\"a\"b\tc\n", {{"ab", "c"}}},
    {"unclosed quote takes the rest", "x\t\"a\tb\nc", {{"x", "a\tb\nc"}}},
    {"empty line between rows", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
    {"nothing", "", {}},
};

// Compares whole row lists, so a stray empty trailing row or a missing cell fails the case.
TEST_P(ParseText, ReadsCellsAsSpreadsheetsWriteThem)
{
    EXPECT_EQ(TabularText::parse(QString::fromUtf8(GetParam().text)), GetParam().rows)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseText, ::testing::ValuesIn(kParseCases));

TEST(TabularText, WrittenTextReadsBackCellForCell)
{
    const Rows rows = {{S("名称"), S("规格"), S("数量表达式")},
                       {S("风管\t甲"), S("1000*630"), S("(5+6)*8")},
                       {S("弯头\n二层"), S("\"500\""), S("")},
                       {S("a\"b"), S("x\r\ny"), S("12.50")}};
    Rows expected = rows;
    expected[3][1] = S("x\ny"); // a line break inside a cell reads as "\n"
    // toTsv quotes the cells that hold tabs, quotes or line breaks, so parse gives the same cells
    // back, with only the CR LF inside a cell turned into a single line break; the text also ends
    // with a line end.
    EXPECT_EQ(TabularText::parse(TabularText::toTsv(rows)), expected);
    EXPECT_TRUE(TabularText::toTsv(rows).endsWith(QLatin1Char('\n')));
}

TEST(TabularText, HtmlEscapesCellsAndHeadsTheFirstRow)
{
    // The first row becomes th cells and the rest td; markup characters are escaped, and a line
    // break inside a cell becomes a br that keeps the text in the same cell.
    const QString html = TabularText::toHtml({{S("名称"), S("<b>")}, {S("a&b"), S("1\n2")}});
    EXPECT_TRUE(html.contains(S("<th style=\"white-space:pre-wrap\">名称</th>")));
    EXPECT_TRUE(html.contains(S(">&lt;b&gt;</th>")));
    EXPECT_TRUE(html.contains(S(">a&amp;b</td>")));
    EXPECT_TRUE(html.contains(S(">1<br style=\"mso-data-placement:same-cell;\">2</td>")));
}

TEST(TablePasteMapping, HeadingsOfOurCaptionsMapThemselves)
{
    // Captions are matched after trimming spaces; 序号 and 工程量 have no role, so those columns are
    // dropped.
    const auto mapping = TablePaste::mappingFromHeadings(
        {{S("序号"), S("名称"), S(" 规格 "), S("数量表达式"), S("工程量"), S("单位")}});
    ASSERT_TRUE(mapping);
    EXPECT_TRUE(mapping->headingLine);
    EXPECT_EQ(mapping->roles,
              (QList<ColumnRole>{ColumnRole::None, ColumnRole::Name, ColumnRole::Size,
                                 ColumnRole::Quantity, ColumnRole::None, ColumnRole::Unit}));
    // Without a quantity caption the mapping is the user's to give.
    EXPECT_FALSE(TablePaste::mappingFromHeadings({{S("名称"), S("规格"), S("工程量")}}));
    // A line of data has no captions to match.
    EXPECT_FALSE(TablePaste::mappingFromHeadings({{S("风管"), S("1000*630"), S("5")}}));
    // The test expects this caption to map to Quantity, just as 数量表达式 does.
    EXPECT_EQ(TablePaste::roleOfHeading(S("数量或表达式")), ColumnRole::Quantity);
}

TEST(TablePasteMapping, SuggestionTakesWordsAboveNumbersForHeadings)
{
    struct Case
    {
        const char* what;
        Rows rows;
        bool headingLine;
        QList<ColumnRole> roles;
    };
    const QList<ColumnRole> none3(3, ColumnRole::None);
    // A first line counts as headings only when it holds words and the line below holds numbers: a
    // number in the first line, or no second line, makes it data. Foreign captions still mark a
    // heading line but map to None; the role list takes the width of the widest row, four here.
    const Case cases[] = {
        {"foreign headings",
         {{S("项目"), S("尺寸"), S("工程数量")}, {S("风管"), S("1000*630"), S("12")}},
         true,
         none3},
        {"data only",
         {{S("风管"), S("1000*630"), S("12")}, {S("弯头"), S("500"), S("3")}},
         false,
         none3},
        {"a number in the first line",
         {{S("风管"), S("800"), S("项目")}, {S("弯头"), S("500"), S("3")}},
         false,
         none3},
        {"one line", {{S("项目"), S("尺寸"), S("数量")}}, false, none3},
        {"some of our captions",
         {{S("名称"), S("尺寸"), S("个数")}, {S("风管"), S("1000*630"), S("12"), S("多余")}},
         true,
         {ColumnRole::Name, ColumnRole::None, ColumnRole::None, ColumnRole::None}},
    };
    for (const Case& c : cases) {
        const PasteMapping mapping = TablePaste::suggestedMapping(c.rows);
        EXPECT_EQ(mapping.headingLine, c.headingLine) << c.what;
        EXPECT_EQ(mapping.roles, c.roles) << c.what;
    }
}

// Worked count: 9 names, a size and a quantity make 11 mapped columns, which is refused; turning
// one name into None leaves 10 mapped columns, which passes, so columns mapped to None do not
// count against the ten.
TEST(TablePasteMapping, CompleteWithANameAndAQuantityWithinTenColumns)
{
    using R = ColumnRole;
    EXPECT_TRUE(TablePaste::isComplete({{R::Name, R::Quantity}}));
    EXPECT_FALSE(TablePaste::isComplete({{R::Name, R::Size}}));
    EXPECT_FALSE(TablePaste::isComplete({{R::Size, R::Quantity}}));
    QList<R> eleven(9, R::Name);
    eleven += {R::Size, R::Quantity};
    EXPECT_FALSE(TablePaste::isComplete({eleven}));
    eleven[0] = R::None;
    EXPECT_TRUE(TablePaste::isComplete({eleven}));
}

class TablePasteRows : public ::testing::Test
{
protected:
    // Each test starts with a new project in a temporary folder holding a single row, so undo can
    // be checked against exactly that row.
    void SetUp() override
    {
        const QString path = folder.file(QStringLiteral("p.tvp"));
        Templates::createProjectDatabase(path);
        project = std::make_unique<Project>(path);
        installQuantityEvaluator(*project);
        document = &documentOf(*project);
        installLiveResults(*document);
        add(S("原有"), S("320"), S("1"));
    }

    // Runs as one labelled edit, so the seed row is one history step of its own.
    void add(const QString& name, const QString& size, const QString& quantity)
    {
        document->edit(S("增加"), [&] {
            Table& t = project->detail();
            t.append();
            t.setValue(QStringLiteral("Mc"), name);
            t.setValue(QStringLiteral("Gg"), size);
            t.setValue(QStringLiteral("Slmx"), quantity);
            t.post();
        });
    }

    // Name | size | quantity | unit | colour of each row in input order.
    QStringList rows(bool withResults = false)
    {
        // Walks the detail table from first to eof; the colour is read as an int, so an empty one
        // shows as 0.
        QStringList lines;
        Table& t = project->detail();
        for (t.first(); !t.eof(); t.next()) {
            QStringList cells;
            for (const char* field : {"Mc", "Gg", "Slmx", "Dw"})
                cells.append(t.value(QLatin1String(field)).toString());
            cells.append(QString::number(t.value(QStringLiteral("color")).toInt()));
            // Only reports whether Jssl2 holds a value, not the value itself.
            if (withResults)
                cells.append(t.value(QStringLiteral("Jssl2")).isNull() ? S("no area") : S("area"));
            lines.append(cells.join(QStringLiteral(" | ")));
        }
        return lines;
    }

    TestFolder folder;
    std::unique_ptr<Project> project;
    Document* document = nullptr;
};

// Copied from a spreadsheet whose headings are our captions: a name holding a
// tab, a name and a size holding line breaks, a quoted quantity.
TEST_F(TablePasteRows, HeadedTextBecomesRowsInOneUndoableStepWithResults)
{
    // Four data lines give three rows: the line with no name is skipped. The leading = of "=2*3"
    // is dropped, the size keeps its trailing line break, and the quantity abc is stored as 0 with
    // colour 16. The 工程量 column maps to None and is ignored.
    const QString text = S("序号\t名称\t规格\t数量表达式\t工程量\r\n"
                           "1\t\"风管\t甲\"\t1000*630\t(5+6)*8\t88\r\n"
                           "2\t\"弯头\n二层\"\t\"500\n\"\t\"=2*3\"\t6\r\n"
                           "3\t\t800\t4\t4\r\n"
                           "4\t三通\t630*400\tabc\t\r\n");
    const Rows cells = TabularText::parse(text);
    const auto mapping = TablePaste::mappingFromHeadings(cells);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(TablePaste::pasteRows(*document, cells, *mapping), 3);
    EXPECT_EQ(rows(true), (QStringList{S("原有 | 320 | 1 |  | 0 | area"),
                                       S("风管\t甲 | 1000*630 | (5+6)*8 |  | 0 | area"),
                                       S("弯头\n二层 | 500\n | 2*3 |  | 0 | area"),
                                       S("三通 | 630*400 | 0 |  | 16 | area")}));
    // The undo label carries the count of pasted rows.
    EXPECT_EQ(document->history().undoText(), S("粘贴 3 条记录"));
    const int steps = document->history().count();
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(rows(), (QStringList{S("原有 | 320 | 1 |  | 0")}));
    ASSERT_TRUE(document->redo());
    EXPECT_EQ(rows().size(), 4);
    // Redo replays the paste without adding a new history step.
    EXPECT_EQ(document->history().count(), steps);
}

// Lines without headings take the mapping the user gave; two size columns
// join with "*", two name columns run together, a unit column fills 单位.
TEST_F(TablePasteRows, LinesWithoutHeadingsFollowTheGivenMapping)
{
    // The third line has no quantity and is skipped, so 2 rows are pasted; in the second line the
    // size cell holding only a space is left out, so 500 stands alone without a "*".
    const Rows cells = TabularText::parse(
        S("12\t风管\tA区\t1000\t630\t米\n3\t弯头\t\t500\t \t个\n\t没有数量\t\t1\t1\t\n"));
    EXPECT_FALSE(TablePaste::mappingFromHeadings(cells));
    EXPECT_FALSE(TablePaste::suggestedMapping(cells).headingLine);
    using R = ColumnRole;
    // The roles list comes first, then whether the first line is headings.
    const PasteMapping mapping{{R::Quantity, R::Name, R::Name, R::Size, R::Size, R::Unit}, false};
    EXPECT_EQ(TablePaste::pasteRows(*document, cells, mapping), 2);
    EXPECT_EQ(rows(),
              (QStringList{S("原有 | 320 | 1 |  | 0"), S("风管A区 | 1000*630 | 12 | 米 | 0"),
                           S("弯头 | 500 | 3 | 个 | 0")}));
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(rows().size(), 1);
}

// A quantity that does not evaluate marks its row, also in the first column;
// nothing to paste leaves no step behind.
TEST_F(TablePasteRows, BadQuantitiesMarkRowsAndEmptyPastesLeaveNoStep)
{
    using R = ColumnRole;
    const Rows cells = TabularText::parse(S("数量\t名称\nabc\t风管\n"));
    // The heading line is skipped; abc becomes quantity 0 and colour 16 even when the quantity is
    // the first column.
    EXPECT_EQ(TablePaste::pasteRows(*document, cells, {{R::Quantity, R::Name}, true}), 1);
    EXPECT_EQ(rows().last(), S("风管 |  | 0 |  | 16"));

    const int steps = document->history().count();
    // The only line has no name, so nothing is pasted and the count of history steps stays the
    // same.
    EXPECT_EQ(TablePaste::pasteRows(*document, TabularText::parse(S("\t1\n")),
                                    {{R::Name, R::Quantity}, false}),
              0);
    EXPECT_EQ(document->history().count(), steps);
    // This mapping has no quantity column, and pasting with it throws Failure.
    EXPECT_THROW(TablePaste::pasteRows(*document, cells, {{R::Size, R::Name}, false}), Failure);
}

// Pastes longer than an .xls sheet arrive whole, in one step.
TEST_F(TablePasteRows, LinesPastAnXlsSheetsLastRowArriveInTheSameStep)
{
    Rows cells;
    // 65538 lines is two past the 65536 rows of an .xls sheet.
    for (int r = 0; r < 65538; ++r)
        cells.append({QStringLiteral("r%1").arg(r), QStringLiteral("1")});
    using R = ColumnRole;
    EXPECT_EQ(TablePaste::pasteRows(*document, cells, {{R::Name, R::Quantity}, false}), 65538);
    EXPECT_EQ(rows().last(), S("r65537 |  | 1 |  | 0"));
    EXPECT_EQ(document->history().undoText(), S("粘贴 65538 条记录"));
    ASSERT_TRUE(document->undo());
    EXPECT_EQ(rows().size(), 1);
}

} // namespace

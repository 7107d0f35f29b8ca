/*
 * Tests PrintSettings and ReportLayout. PrintSettings cases cover the caption suffix, the compiler
 * line, and values read from and stored to a project, with defaults and range limits. ReportLayout
 * cases cover paging, placement on the paper, headings, bold rows and the distribution grid.
 * NumberedRows is a ReportSource whose cell texts read "r<row>c<column>" with a 1-based row, so a
 * test can find a cell on a page and know its row. layoutOf builds a layout from a kind, its
 * template columns, the settings and such rows, and textsOf and findText search a page's texts.
 * Other tests build layouts from a project database created from the templates.
 */
#include "core/reports/ReportLayout.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows numbered 1..n; every row whose number is in `bold` prints bold.
class NumberedRows : public ReportSource
{
public:
    // bold holds 1-based row numbers, the same numbers the texts show.
    NumberedRows(int rows, QList<int> bold = {}) : m_rows(rows), m_bold(std::move(bold)) {}
    int rowCount() const override { return m_rows; }
    QString text(int row, int column) const override
    {
        // row is zero-based, so text(0, 2) is "r1c2".
        return QStringLiteral("r%1c%2").arg(row + 1).arg(column);
    }
    // Adds 1 to the row before the lookup, matching the numbers given in bold.
    bool isBold(int row) const override { return m_bold.contains(row + 1); }

private:
    int m_rows;
    QList<int> m_bold;
};

ReportLayout layoutOf(ReportKind kind, int rows, QList<int> bold = {},
                      const PrintSettings& settings = PrintSettings())
{
    return ReportLayout(kind, settings, ReportLayout::templateColumns(kind),
                        std::make_shared<NumberedRows>(rows, std::move(bold)));
}

QStringList textsOf(const ReportPage& page)
{
    QStringList texts;
    for (const ReportText& text : page.texts)
        texts.append(text.text);
    return texts;
}

// Returns the first text equal to the one sought. The pointer refers into page.texts, so it is
// valid only while that page lives.
const ReportText* findText(const ReportPage& page, const QString& text)
{
    for (const ReportText& t : page.texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

} // namespace

TEST(PrintSettings, CaptionSuffixRunsFromTheFirstOpeningToTheFirstClosingBracket)
{
    // The suffix runs from the first "(" to the first ")" after it. Only the first of two groups
    // is taken. A ")" before the "(", or no ")" at all, gives none, and full-width brackets do not
    // count.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("工程量汇总表(一期)"), QStringLiteral("(一期)")},
        {QStringLiteral("工程量汇总表"), QString()},
        {QStringLiteral("工程量汇总表(位置=A区)(系统)"), QStringLiteral("(位置=A区)")},
        {QStringLiteral("表)不成对(的"), QString()},
        {QStringLiteral("表(没有闭合"), QString()},
        {QStringLiteral("工程量汇总表（全角）"), QString()},
    };
    for (const auto& [caption, suffix] : cases)
        EXPECT_EQ(PrintSettings::captionSuffix(caption), suffix) << caption.toStdString();
}

TEST(PrintSettings, CompilerLineKeepsItsBlanks)
{
    PrintSettings settings;
    settings.compileDate = QStringLiteral("2026年12月13日");
    // With no compiler, blanks hold the name's place. With a two-character name, blanks still
    // stand between it and the date.
    EXPECT_EQ(settings.compilerLine(),
              QStringLiteral("编制人:              编制日期:2026年12月13日"));
    settings.compiler = QStringLiteral("张三");
    EXPECT_EQ(settings.compilerLine(),
              QStringLiteral("编制人:张三        编制日期:2026年12月13日"));
}

TEST(PrintSettings, ComeFromTheProjectWithTheirDefaultsAndGoBack)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("p.tvp"));
    Templates::createProjectDatabase(path);
    Project project(path);
    // The project name is the caption without its ".Vlt" ending.
    project.setCaption(QStringLiteral("办公楼.Vlt"));

    PrintSettings settings = PrintSettings::fromProject(project);
    EXPECT_EQ(settings.projectName, QStringLiteral("办公楼"));
    // Defaults from a fresh project: font size 9, row height 28, organisation printed, and the
    // plain summary caption.
    EXPECT_EQ(settings.fontSize, 9);
    EXPECT_EQ(settings.rowHeight, 28);
    EXPECT_TRUE(settings.printOrganisation);
    EXPECT_EQ(settings.organisationLine(), settings.organisation);
    EXPECT_EQ(settings.summaryCaption, QStringLiteral("工程量汇总表"));

    settings.projectName = QStringLiteral("一号楼");
    settings.compiler = QStringLiteral("李四");
    settings.fontSize = 12;
    settings.rowHeight = 40;
    settings.printOrganisation = false;
    settings.storeIn(project);
    // The summary caption is read from this parameter, so the suffix of what is set here comes
    // back through fromProject.
    project.setParam(QStringLiteral("hzbcapstr"), QStringLiteral("工程量汇总表(二期)"));
    const PrintSettings back = PrintSettings::fromProject(project);
    EXPECT_EQ(back.projectName, QStringLiteral("一号楼"));
    EXPECT_EQ(back.compiler, QStringLiteral("李四"));
    EXPECT_EQ(back.fontSize, 12);
    EXPECT_EQ(back.rowHeight, 40);
    EXPECT_EQ(back.organisationLine(), QString());
    EXPECT_EQ(back.captionSuffix(), QStringLiteral("(二期)"));
    // Neither storeIn nor setParam leaves the project marked modified.
    EXPECT_FALSE(project.isModified());

    // Values a file may hold outside the dialog's ranges print within them.
    project.setParam(QStringLiteral("prntfontsize"), QStringLiteral("99"));
    project.setParam(QStringLiteral("prntrowsize"), QStringLiteral("abc"));
    // A stored 99 prints at 15, and a row height that is not a number falls back to the default
    // 28.
    EXPECT_EQ(PrintSettings::fromProject(project).fontSize, 15);
    EXPECT_EQ(PrintSettings::fromProject(project).rowHeight, 28);
}

TEST(ReportLayout, PagesHoldWholeRowsAndCountThemselves)
{
    const ReportLayout layout = layoutOf(ReportKind::Detail, 1000);
    // rowsPerPage comes from the settings. More than 20 rows per page keeps the later checks
    // spread over several pages.
    const int perPage = layout.rowsPerPage();
    ASSERT_GT(perPage, 20);
    // Rounds up: with 40 rows per page, 1000 rows need (1000 + 39) / 40 = 25 pages.
    EXPECT_EQ(layout.pageCount(), (1000 + perPage - 1) / perPage);
    // With no rows there is still one page for the headings.
    EXPECT_EQ(layoutOf(ReportKind::Detail, 0).pageCount(), 1);
    EXPECT_EQ(layoutOf(ReportKind::Detail, perPage).pageCount(), 1);
    EXPECT_EQ(layoutOf(ReportKind::Detail, perPage + 1).pageCount(), 2);

    // Every row lands on exactly one page, in order, after the headings.
    int expected = 1;
    // The column-0 texts "r<n>c0" across all pages must run 1..1000 in order; ending at 1001 means
    // none was lost or printed twice.
    for (int p = 0; p < layout.pageCount(); ++p) {
        const QStringList texts = textsOf(layout.page(p));
        EXPECT_TRUE(texts.contains(QStringLiteral("工程量明细表")));
        EXPECT_TRUE(texts.contains(QStringLiteral("名  称")));
        EXPECT_TRUE(texts.contains(
            QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(layout.pageCount())));
        for (const QString& text : texts) {
            if (text.startsWith(QLatin1Char('r')) && text.endsWith(QLatin1String("c0"))) {
                EXPECT_EQ(text, QStringLiteral("r%1c0").arg(expected++));
            }
        }
    }
    EXPECT_EQ(expected, 1001);
}

TEST(ReportLayout, TallerRowsMeanMorePages)
{
    PrintSettings tall;
    tall.rowHeight = 50;
    PrintSettings low;
    low.rowHeight = 10;
    const ReportLayout normal = layoutOf(ReportKind::Summary, 500);
    // With a 10-point row height the same 500 rows need fewer pages, and with 50 they need more.
    EXPECT_LT(layoutOf(ReportKind::Summary, 500, {}, low).pageCount(), normal.pageCount());
    EXPECT_GT(layoutOf(ReportKind::Summary, 500, {}, tall).pageCount(), normal.pageCount());
}

TEST(ReportLayout, EverythingStaysOnThePaper)
{
    // Every template at three row heights with font size 15, checking the first and last pages.
    for (ReportKind kind :
         {ReportKind::Detail, ReportKind::Summary, ReportKind::ProgressSummary, ReportKind::Bill}) {
        for (int rowHeight : {10, 28, 50}) {
            PrintSettings settings;
            settings.rowHeight = rowHeight;
            settings.fontSize = 15;
            const ReportLayout layout = layoutOf(kind, 300, {}, settings);
            const QRectF paper(QPointF(0, 0), layout.paperSize());
            for (int p : {0, layout.pageCount() - 1}) {
                const ReportPage page = layout.page(p);
                for (const ReportText& text : page.texts)
                    EXPECT_TRUE(paper.contains(text.rect)) << text.text.toStdString();
                // Rows never run into the page footer.
                const ReportText* footer = findText(
                    page, QStringLiteral("第 %1 页  共 %2 页").arg(p + 1).arg(layout.pageCount()));
                ASSERT_NE(footer, nullptr);
                for (const ReportText& text : page.texts) {
                    // Only the source's cell texts start with 'r', so this picks out the rows.
                    if (text.text.startsWith(QLatin1Char('r'))) {
                        EXPECT_LE(text.rect.bottom(), footer->rect.top());
                    }
                }
            }
        }
    }
}

TEST(ReportLayout, HeaderLinesAndFurnitureOfEachTemplate)
{
    PrintSettings settings;
    settings.projectName = QStringLiteral("办公楼");
    settings.summaryCaption = QStringLiteral("工程量汇总表(一期)");
    settings.compileDate = QStringLiteral("2026年1月2日");
    settings.organisation = QStringLiteral("某设计院");
    struct Case
    {
        ReportKind kind;
        QString title;
        QString header;
        bool compilerLine;
    };
    // Bill's header uses a full-width colon and prints no compiler line. The summary kinds add the
    // caption suffix "(一期)" to the project name, while Detail does not.
    const QList<Case> cases = {
        {ReportKind::Detail, QStringLiteral("工程量明细表"), QStringLiteral("工程名称: 办公楼"),
         true},
        {ReportKind::Summary, QStringLiteral("工程量汇总表"),
         QStringLiteral("工程名称: 办公楼(一期)"), true},
        {ReportKind::ProgressSummary, QStringLiteral("工程量汇总表"),
         QStringLiteral("工程名称: 办公楼(一期)"), true},
        {ReportKind::Bill, QStringLiteral("分部分项工程量清单"),
         QStringLiteral("工程名称：办公楼(一期)"), false},
    };
    for (const Case& c : cases) {
        const ReportLayout layout = layoutOf(c.kind, 3, {}, settings);
        const QStringList texts = textsOf(layout.page(0));
        EXPECT_TRUE(texts.contains(c.title));
        EXPECT_TRUE(texts.contains(c.header)) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.contains(settings.compilerLine()), c.compilerLine);
        // The organisation prints exactly where the compiler line does.
        EXPECT_EQ(texts.contains(QStringLiteral("某设计院")), c.compilerLine);
    }
    settings.printOrganisation = false;
    // With printOrganisation off, the organisation is left out even where the compiler line
    // prints.
    EXPECT_FALSE(textsOf(layoutOf(ReportKind::Detail, 3, {}, settings).page(0))
                     .contains(QStringLiteral("某设计院")));
}

TEST(ReportLayout, BoldRowsPrintEveryCellBoldAndOthersRegular)
{
    // Rows 2 and 5 (1-based) are bold, and every one of their five cells must print bold.
    const ReportLayout layout = layoutOf(ReportKind::Summary, 5, {2, 5});
    const ReportPage page = layout.page(0);
    for (int row = 1; row <= 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const ReportText* cell = findText(page, QStringLiteral("r%1c%2").arg(row).arg(column));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->bold, row == 2 || row == 5);
            // Bold or not, each cell keeps the default point size of 9.
            EXPECT_EQ(cell->pointSize, 9);
        }
    }
}

TEST(ReportLayout, SummaryRowsOfMultiplesOfAThousandAreBold)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("p.tvp"));
    Templates::createProjectDatabase(path);
    Project project(path);
    Table& summary = project.summary();
    // Of these codes, only 11000 and 20000 are multiples of 1000. The null code is checked with
    // isNull, because its toInt of 0 would otherwise count as a multiple.
    const QList<QVariant> codes = {1, 11000, 11001, 30001, 20000, QVariant()};
    for (const QVariant& px : codes) {
        summary.append();
        summary.setValue(QStringLiteral("Zmm"), QStringLiteral("行") + px.toString());
        summary.setValue(QStringLiteral("px"), px);
        summary.post();
    }
    summary.setSort(QString());
    const ReportLayout layout = ReportLayout::forProject(ReportKind::Bill, project);
    const ReportPage page = layout.page(0);
    for (const QVariant& px : codes) {
        const ReportText* cell = findText(page, QStringLiteral("行") + px.toString());
        ASSERT_NE(cell, nullptr);
        const bool total = !px.isNull() && px.toInt() % 1000 == 0;
        EXPECT_EQ(cell->bold, total) << px.toString().toStdString();
    }
}

TEST(ReportLayout, DistributionGridIsLandscapeWithItsValueColumns)
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("p.tvp"));
    Templates::createProjectDatabase(path);
    Project project(path);
    // Two value columns are added to the table, and the inserted row fills only the first of them.
    project.database().exec(QStringLiteral("ALTER TABLE gclylb ADD COLUMN A区 DOUBLE"));
    project.database().exec(QStringLiteral("ALTER TABLE gclylb ADD COLUMN 未知部位 DOUBLE"));
    project.database().exec(QStringLiteral(
        "INSERT INTO gclylb (xh, zmm, sl, px, A区) VALUES (1, '风管', 12.5, 1, 10)"));
    // The table is closed and reopened so that it sees the added columns.
    project.distribution().close();
    project.distribution().open(project.database(), QStringLiteral("gclylb"));

    const ReportLayout layout = ReportLayout::forProject(ReportKind::Distribution, project);
    EXPECT_TRUE(layout.landscape());
    QStringList headings;
    for (const ReportColumn& column : layout.columns())
        headings.append(column.heading);
    // The added columns follow the fixed ones in the order they were added, even one that holds no
    // value.
    EXPECT_EQ(headings,
              (QStringList{QStringLiteral("No"), QStringLiteral("序号"), QStringLiteral("项目编码"),
                           QStringLiteral("定额号"), QStringLiteral("名称"), QStringLiteral("规格"),
                           QStringLiteral("总数量"), QStringLiteral("单位"), QStringLiteral("A区"),
                           QStringLiteral("未知部位")}));
    const ReportPage page = layout.page(0);
    const QStringList texts = textsOf(page);
    // This grid's page footer has the "1/1 页" form rather than the "第 … 页" form of the other
    // reports.
    EXPECT_TRUE(texts.contains(QStringLiteral("1/1 页")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12.5")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10")));
    // Two frames make up the double frame around the grid.
    EXPECT_EQ(page.frames.size(), 2); // the double frame
    double right = 0;
    for (const ReportColumn& column : layout.columns())
        right += column.width;
    // The column widths together fit within the paper width less these two fixed amounts.
    EXPECT_LE(right, layout.paperSize().width() - 68 - 42);
}

// Every printed report at the corners of the allowed print settings: rows
// never overlap and every cell's text is set whole inside its box.
#include "core/reports/ReportLayout.h"
#include "print/ReportRenderer.h"
#include "support/LongTextReports.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Rows of texts as long as estimators write them: sizes, names, places and
// large numbers, in every column.
class LongRows : public ReportSource
{
public:
    explicit LongRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    QString text(int row, int column) const override
    {
        static const QStringList texts = {
            QStringLiteral("1250*400*300*2"),
            QStringLiteral("镀锌钢板矩形风管（咬口连接）δ=0.75mm以内"),
            QStringLiteral("12345678.25"),
            QStringLiteral("地下一层汽车库及设备用房A区"),
            QStringLiteral("㎡/米/个"),
            QStringLiteral("PF-B1-03排烟系统"),
            QStringLiteral("2000*2000*1000*1000*500"),
        };
        // Cycles through the seven texts, so each column sees every text as the row grows; row 3,
        // column 2 gives index 5, "PF-B1-03排烟系统".
        return texts[(row + column) % texts.size()];
    }
    // Rows 0, 5, 10 and so on are bold, so both weights appear on every page.
    bool isBold(int row) const override { return row % 5 == 0; }

private:
    int m_rows;
};

// Each call builds a fresh source with the given row count, so two calls with the same settings
// but different counts can be compared.
ReportLayout layoutOf(ReportKind kind, int fontSize, int rowHeight, int rows)
{
    return longTextLayout(kind, fontSize, rowHeight, std::make_shared<LongRows>(rows));
}

// Used only in failure messages, to name a text and its box.
QString describe(const ReportText& text)
{
    return QStringLiteral("“%1” at (%2, %3, %4×%5)")
        .arg(text.text)
        .arg(text.rect.x())
        .arg(text.rect.y())
        .arg(text.rect.width())
        .arg(text.rect.height());
}

// Boxes that share no more than an edge.
bool overlap(const QRectF& a, const QRectF& b)
{
    // A tolerance of 0.01 keeps boxes that only touch along an edge, or differ by rounding, from
    // counting as overlapping.
    const QRectF common = a.intersected(b);
    return common.width() > 0.01 && common.height() > 0.01;
}

bool inside(const QRectF& inner, const QRectF& outer)
{
    // The outer box grows by half a unit on each side, so the text may exceed its box by up to 0.5
    // before the check fails.
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

} // namespace

class TestReportFitting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reportsLayOutAtEverySetting_data();
    void reportsLayOutAtEverySetting();
    void longSizesWrapBeforeTheyShrink();
    void rowsAreAtLeastOneLineOfTheirFont();
    void numbersShrinkAsALaidOutLineDoes();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QPdfWriter> m_pdf;
};

// init runs before every test function, so each function gets a new writer whose file lives in the
// temporary directory.
void TestReportFitting::init()
{
    // Measured on the device the command line prints to.
    m_pdf = std::make_unique<QPdfWriter>(m_dir.filePath(QStringLiteral("measure.pdf")));
    // At 600 dpi, the widths that fit reports are measured at this resolution.
    m_pdf->setResolution(600);
}

void TestReportFitting::reportsLayOutAtEverySetting_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("rowHeight");
    // Five kinds times two font sizes times two row heights give 20 data rows, covering each
    // corner of the allowed settings.
    const QList<std::pair<const char*, ReportKind>> kinds = {
        {"detail", ReportKind::Detail},
        {"summary", ReportKind::Summary},
        {"progress summary", ReportKind::ProgressSummary},
        {"bill", ReportKind::Bill},
        {"distribution", ReportKind::Distribution}};
    for (const auto& [name, kind] : kinds) {
        for (int fontSize : {PrintSettings::kMinFontSize, PrintSettings::kMaxFontSize}) {
            for (int rowHeight : {PrintSettings::kMinRowHeight, PrintSettings::kMaxRowHeight})
                QTest::addRow("%s font %d row %d", name, fontSize, rowHeight)
                    << kind << fontSize << rowHeight;
        }
    }
}

void TestReportFitting::reportsLayOutAtEverySetting()
{
    QFETCH(ReportKind, kind);
    QFETCH(int, fontSize);
    QFETCH(int, rowHeight);
    // A one-row layout is used only to learn how many rows fit a page. Three more than that must
    // produce exactly two pages, so a page break is always exercised.
    const int rowsPerPage = layoutOf(kind, fontSize, rowHeight, 1).rowsPerPage();
    const ReportLayout layout = layoutOf(kind, fontSize, rowHeight, rowsPerPage + 3);
    QCOMPARE(layout.pageCount(), 2);
    ReportRenderer renderer(layout);
    // The renderer is pointed at the PDF device before fit is called, so measurements use that
    // device.
    renderer.measureOn(*m_pdf);
    for (int p = 0; p < layout.pageCount(); ++p) {
        const ReportPage page = layout.page(p);
        for (int i = 0; i < page.texts.size(); ++i) {
            const ReportText& text = page.texts[i];
            // Starting j at i + 1 checks each pair of texts once, and every text is compared,
            // including those skipped below.
            for (int j = i + 1; j < page.texts.size(); ++j)
                QVERIFY2(!overlap(text.rect, page.texts[j].rect),
                         qPrintable(describe(text) + QStringLiteral(" over ") +
                                    describe(page.texts[j])));
            // Texts without fit set are still checked for overlap above, but not for fitting.
            if (!text.fit)
                continue;
            const ReportRenderer::FittedText fitted = renderer.fit(text);
            QVERIFY2(inside(fitted.needed, text.rect),
                     qPrintable(describe(text) + QStringLiteral(" needs %1×%2 at %3 pt")
                                                     .arg(fitted.needed.width())
                                                     .arg(fitted.needed.height())
                                                     .arg(fitted.points)));
        }
    }
}

void TestReportFitting::longSizesWrapBeforeTheyShrink()
{
    // At the tallest rows a long size in the size column has room for two
    // lines of its font.
    const ReportLayout layout = layoutOf(ReportKind::Detail, 9, PrintSettings::kMaxRowHeight, 7);
    ReportRenderer renderer(layout);
    renderer.measureOn(*m_pdf);
    const ReportPage page = layout.page(0);
    // The heading's left edge picks out its column. Only a cell with that exact left edge is taken
    // as the size cell, since the same text also appears in other columns.
    const auto heading =
        std::find_if(page.texts.begin(), page.texts.end(),
                     [](const ReportText& t) { return t.text == QStringLiteral("规格"); });
    QVERIFY(heading != page.texts.end());
    const auto size = std::find_if(page.texts.begin(), page.texts.end(), [&](const ReportText& t) {
        return t.text == QStringLiteral("1250*400*300*2") && t.rect.left() == heading->rect.left();
    });
    QVERIFY(size != page.texts.end());
    const ReportRenderer::FittedText fitted = renderer.fit(*size);
    // The size must keep the full 9 points and rely on a wrap flag instead of shrinking.
    QCOMPARE(fitted.points, 9.0);
    QVERIFY(fitted.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere));
    QVERIFY(inside(fitted.needed, size->rect));
}

void TestReportFitting::rowsAreAtLeastOneLineOfTheirFont()
{
    // When the row setting is 10, both fonts expect the font's minimum height. The other two cases
    // expect the setting converted to tenths of a millimetre.
    const QList<std::tuple<int, int, double>> cases = {
        // font, row height setting, row height in tenths of a millimetre
        {9, 28, ReportLayout::pixelsToTenthMillimetres(28)},
        {6, 10, ReportLayout::minimumRowHeight(6)},
        {15, 10, ReportLayout::minimumRowHeight(15)},
        {15, 50, ReportLayout::pixelsToTenthMillimetres(50)},
    };
    for (const auto& [fontSize, rowHeight, expected] : cases) {
        const ReportLayout layout = layoutOf(ReportKind::Summary, fontSize, rowHeight, 3);
        const ReportPage page = layout.page(0);
        const auto cell =
            std::find_if(page.texts.begin(), page.texts.end(), [](const ReportText& t) {
                return t.text == QStringLiteral("1250*400*300*2");
            });
        QVERIFY(cell != page.texts.end());
        // The height is compared exactly, not with the overlap tolerance.
        QCOMPARE(cell->rect.height(), expected);
    }
}

// A number too wide for its box is measured from its figures' advances,
// not laid out: it shrinks to the size and box a laid out line gets.
void TestReportFitting::numbersShrinkAsALaidOutLineDoes()
{
    const QList<std::tuple<QString, double, Qt::Alignment, bool>> cases = {
        // text, box width in tenths of a millimetre, alignment, bold
        {QStringLiteral("12345"), 90, Qt::AlignHCenter, false},
        {QStringLiteral("100000"), 90, Qt::AlignHCenter, true},
        {QStringLiteral("12345678.25"), 130, Qt::AlignRight, false},
        {QStringLiteral("-0.0123%"), 50, Qt::AlignLeft, false},
        {QStringLiteral("+1,234,567"), 100, Qt::AlignRight, true},
        {QStringLiteral("１２３４５"), 90, Qt::AlignRight, false}, // full-width figures
        {QStringLiteral("1234"), 44, Qt::AlignRight, true},        // the 4's ink passes its advance
    };
    const ReportLayout layout = layoutOf(ReportKind::Detail, 9, 28, 1);
    ReportRenderer renderer(layout);
    renderer.measureOn(*m_pdf);
    // There are 254 tenths of a millimetre per inch, so this turns box units into device pixels.
    // At 600 dpi the scale is about 2.362, and a 90-wide box spans about 212.6 pixels.
    const double scale = m_pdf->logicalDpiX() / 254.0;
    for (const auto& [number, width, align, bold] : cases) {
        ReportText text;
        // Every case uses the same position and a height of 74; only the width varies.
        text.rect = QRectF(150, 400, width, 74);
        text.text = number;
        text.bold = bold;
        text.align = align | Qt::AlignVCenter;
        const ReportRenderer::FittedText fitted = renderer.fit(text);
        // Each case must come back with atPoint false.
        QVERIFY2(!fitted.atPoint, qPrintable(number));

        // The largest size, in half points down from 9, at which the laid out line fits.
        const QRectF box(text.rect.topLeft() * scale, text.rect.size() * scale);
        // The line is laid out 8 tenths of a millimetre in from each side. A 90-wide box leaves 74
        // for the text.
        const QRectF inner = box.adjusted(8 * scale, 0, -8 * scale, 0);
        const int flags = int(text.align) | Qt::TextSingleLine;
        double points = 9;
        QRectF laidOut;
        // The loop tries 9, 8.5, 8 and so on down to 1.5. If none of these sizes fits, it ends at
        // 1 and the check after the loop fails.
        for (; points > 1; points -= 0.5) {
            const QFontMetricsF metrics(ReportRenderer::reportFont(points, bold), m_pdf.get());
            laidOut = metrics.boundingRect(inner, flags, number);
            // Width gets half a pixel of slack, but height must fit exactly.
            if (laidOut.height() <= box.height() && laidOut.width() <= inner.width() + 0.5)
                break;
        }
        // Requiring a size below 9 makes each case one that actually has to shrink.
        QVERIFY2(points > 1 && points < 9, qPrintable(number));
        QCOMPARE(fitted.points, points);
        QCOMPARE(fitted.flags, flags);
        // The laid-out rectangle is scaled back into tenths of a millimetre before comparing it
        // with the renderer's result.
        QCOMPARE(fitted.needed, QRectF(laidOut.topLeft() / scale, laidOut.size() / scale));
    }
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestReportFitting)
#include "tst_ReportFitting.moc"

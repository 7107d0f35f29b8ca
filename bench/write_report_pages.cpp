// Writes every report kind to PDF files, and the first pages also to images
// drawn on a raster image and through a picture as the print preview does,
// into the folder given: output to compare before and after a change of the
// printing (scripts/compare-report-pages.py). Not a benchmark.
// usage: write_report_pages FOLDER [ROWS]   (ROWS: a project of that size too)
#include "BenchSupport.h"

#include "core/reports/ReportLayout.h"
#include "print/ReportRenderer.h"
#include "support/LongTextReports.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <cstdio>
#include <cstdlib>

namespace {

// Long and short texts, numbers, wrapped and bold rows in every column.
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
            QStringLiteral(""),
            QStringLiteral("1"),
            QStringLiteral("第一行\n第二行"),
            QStringLiteral("Abc def ghi jkl mno pqr stu vwx"),
            QString::number(row * 7.25),
        };
        // Each row shifts the pick by three entries: row 1, column 2 gives index 5,
        // "PF-B1-03排烟系统", and row 3, column 2 gives index 11, the row's own number, "21.75".
        return texts[(row * 3 + column) % texts.size()];
    }
    // Rows 0, 5, 10 and so on are bold.
    bool isBold(int row) const override { return row % 5 == 0; }

private:
    int m_rows;
};

ReportLayout layoutOf(ReportKind kind, int fontSize, int rowHeight, int rows)
{
    return longTextLayout(kind, fontSize, rowHeight, std::make_shared<LongRows>(rows));
}

// The first pages at 150 dots per inch.
void writeImages(const ReportLayout& layout, const QString& stem)
{
    ReportRenderer renderer(layout);
    // At most three pages are drawn, fewer if the layout has fewer.
    for (int p = 0; p < std::min(layout.pageCount(), 3); ++p) {
        const QSizeF paper = layout.paperSize();
        // The paper size is scaled by 150/254, so a width of 2100 becomes 1240 pixels.
        QImage image(int(paper.width() * 150 / 254), int(paper.height() * 150 / 254),
                     QImage::Format_RGB32);
        // 150 / 0.0254 is about 5905 dots per metre, so the image reports 150 dots per inch to the
        // painter.
        image.setDotsPerMeterX(150 / 0.0254);
        image.setDotsPerMeterY(150 / 0.0254);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.paintPage(painter, layout.page(p));
        painter.end();
        image.save(QStringLiteral("%1-raster-%2.png").arg(stem).arg(p + 1));
        // The print preview's path: a picture replayed onto an image.
        QPicture picture;
        picture.setBoundingRect(QRect(0, 0, image.width(), image.height()));
        QPainter recorder(&picture);
        renderer.paintPage(recorder, layout.page(p));
        recorder.end();
        // The same image is cleared before the replay, so nothing from the raster drawing shows
        // through.
        image.fill(Qt::white);
        QPainter replay(&image);
        picture.play(&replay);
        replay.end();
        image.save(QStringLiteral("%1-picture-%2.png").arg(stem).arg(p + 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_report_pages FOLDER [ROWS]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A ROWS argument that is not a number reads as 0, and no large project is then written.
    const int bigRows = argc > 2 ? std::atoi(argv[2]) : 0;
    const QList<std::pair<const char*, ReportKind>> kinds = {
        {"detail", ReportKind::Detail},
        {"summary", ReportKind::Summary},
        {"progress", ReportKind::ProgressSummary},
        {"bill", ReportKind::Bill},
        {"distribution", ReportKind::Distribution}};
    for (const auto& [name, kind] : kinds) {
        // Three font sizes times three row heights gives nine layouts per report kind, each
        // written as a PDF.
        for (int fontSize : {PrintSettings::kMinFontSize, 9, PrintSettings::kMaxFontSize}) {
            for (int rowHeight : {PrintSettings::kMinRowHeight, 28, PrintSettings::kMaxRowHeight}) {
                const ReportLayout layout = layoutOf(kind, fontSize, rowHeight, 150);
                const QString stem = QStringLiteral("%1/long-%2-f%3-r%4")
                                         .arg(out)
                                         .arg(QLatin1String(name))
                                         .arg(fontSize)
                                         .arg(rowHeight);
                ReportRenderer::writePdf(layout, stem + QStringLiteral(".pdf"));
                // Images are written only for the five combinations where the font size or the row
                // height is the middle value.
                if (rowHeight == 28 || fontSize == 9)
                    writeImages(layout, stem);
            }
        }
    }
    // The 3000-row project is always written. The ROWS project is written only when ROWS is
    // positive.
    for (int rows : {3000, bigRows}) {
        if (rows <= 0)
            continue;
        CalculatedProject fixture(rows);
        for (const auto& [name, kind] : kinds) {
            const ReportLayout layout = ReportLayout::forProject(kind, *fixture.project);
            const QString stem =
                QStringLiteral("%1/project%2-%3").arg(out).arg(rows).arg(QLatin1String(name));
            ReportRenderer::writePdf(layout, stem + QStringLiteral(".pdf"));
            // Only the 3000-row project gets images, so a large ROWS run produces PDFs alone.
            if (rows == 3000)
                writeImages(layout, stem);
        }
    }
    return 0;
}

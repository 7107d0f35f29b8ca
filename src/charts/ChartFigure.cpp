/*
 * Turns a ChartData into a Qt Charts bar chart and draws it on any painter, into PNG or SVG
 * images, or as an A4 landscape PDF report page. create builds the chart: seriesOf supplies the
 * bars (for progress charts, a stacked pair of done and remaining), and addAxes adds unique
 * category captions and a value axis with headroom. paint lays the chart out at a fixed logical
 * width in a throwaway scene and scales it into the target, and paintReportPage frames it with
 * title, project line and footer placed in tenths of a millimetre. Horizontal charts take their
 * bars in reverse, and barOfCategory maps a category index back to its bar.
 */
#include "charts/ChartFigure.h"

#include "core/reports/PrintSettings.h"
#include "core/storage/OutputFile.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>

namespace {

// The chart is laid out at this width in pixels, whatever it is drawn on.
constexpr double kLogicalWidth = 1200;
// Height added per bar in a horizontal image: 20 bars give 170 + 20 × 26 = 690 pixels, while 10
// bars give 430, which is raised to the 500 minimum.
constexpr int kBarPixels = 26;

// Paper, in tenths of a millimetre, as the reports place their furniture.
constexpr double kPaperWidth = 2970;
// 2970 × 2100 tenths is A4 (297 × 210 mm) lying on its side, matching preparePage.
constexpr double kPaperHeight = 2100;
constexpr double kLeft = 150, kTop = 120, kRight = 100, kBottom = 100;
// Row heights stacked down the page: title, project line, the gap before and after the chart, and
// two footer lines at the bottom.
constexpr double kTitleHeight = 110, kHeaderHeight = 60, kFooterLine = 55, kGap = 15;

// The families are tried in order, so the first one installed supplies the Chinese glyphs.
QFont chartFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("宋体"),
                      QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The bars in drawing order: a horizontal chart draws its first category at
// the bottom, so its bars go in backwards to put the first on top.
QList<ChartBar> drawn(const ChartData& data)
{
    QList<ChartBar> bars = data.bars;
    if (data.isHorizontal())
        std::reverse(bars.begin(), bars.end());
    return bars;
}

// Category captions must differ; a location called like the rest bar gets a blank.
QStringList distinctLabels(const QList<ChartBar>& bars)
{
    QStringList labels;
    for (const ChartBar& bar : bars) {
        QString label = bar.label.isEmpty() ? QStringLiteral(" ") : bar.label;
        // Blank and repeated captions are padded with spaces until unique: labels "", "", "A", "A"
        // become " ", "  ", "A", "A ".
        while (labels.contains(label))
            label += QLatin1Char(' ');
        labels.append(label);
    }
    return labels;
}

// Tallest bar including its remaining part; it starts at 0, so all-negative or empty data yields
// 0.
double largest(const ChartData& data)
{
    double top = 0;
    for (const ChartBar& bar : data.bars)
        top = std::max(top, bar.value + bar.remaining);
    return top;
}

// The set is handed to a series by the caller, which then owns it; the border is the fill darkened
// by the factor 120.
QBarSet* barSet(const QString& name, const QColor& colour)
{
    auto* set = new QBarSet(name);
    set->setColor(colour);
    set->setBorderColor(colour.darker(120));
    set->setLabelColor(Qt::black);
    set->setLabelFont(chartFont(9));
    return set;
}

// Both progress sets are filled in the same drawn order, so index i in "done" and in "left" stacks
// into the same bar. The returned series is unowned until the chart adds it.
QAbstractBarSeries* seriesOf(const ChartData& data)
{
    if (data.kind == ChartKind::Progress) {
        auto* series = new QHorizontalStackedBarSeries;
        QBarSet* done = barSet(QStringLiteral("完成"), QColor(0x4c, 0xa0, 0x5a));
        QBarSet* left = barSet(QStringLiteral("剩余"), QColor(0xd0, 0xd0, 0xd0));
        for (const ChartBar& bar : drawn(data)) {
            *done << bar.value;
            *left << bar.remaining;
        }
        series->append(done);
        series->append(left);
        series->setLabelsPosition(QAbstractBarSeries::LabelsCenter);
        return series;
    }
    // The cast gives both branches of the conditional one pointer type.
    QAbstractBarSeries* series = data.isHorizontal()
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                     : new QBarSeries;
    QBarSet* set = barSet(data.valueAxis, QColor(0x3d, 0x7e, 0xc9));
    for (const ChartBar& bar : drawn(data))
        *set << bar.value;
    series->append(set);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    return series;
}

// The chart takes ownership of both axes. attachAxis only works for a series already added to the
// chart, which create does first.
void addAxes(QChart& chart, QAbstractBarSeries& series, const ChartData& data)
{
    auto* categories = new QBarCategoryAxis;
    categories->append(distinctLabels(drawn(data)));
    categories->setLabelsFont(chartFont(data.isHorizontal() ? 9 : 10));
    auto* values = new QValueAxis;
    values->setTitleText(data.valueAxis);
    values->setTitleFont(chartFont(10));
    values->setLabelsFont(chartFont(9));
    // Up to 15 significant digits without trailing zeros, matching the bar labels' precision of
    // 15.
    values->setLabelFormat(QStringLiteral("%.15g"));
    // Room beyond the longest bar for its value.
    const double top =
        data.kind == ChartKind::Progress ? std::max(100.0, largest(data)) : largest(data) * 1.15;
    // Progress values are percentages, so the axis reaches at least 100; other charts get 15%
    // headroom, e.g. largest 80 gives 92 before applyNiceNumbers rounds it. A top of 0 becomes 1
    // so the range is never empty.
    values->setRange(0, top > 0 ? top : 1);
    values->applyNiceNumbers();
    if (data.isHorizontal()) {
        chart.addAxis(categories, Qt::AlignLeft);
        chart.addAxis(values, Qt::AlignBottom);
    } else {
        categories->setTitleText(QStringLiteral("厚度"));
        categories->setTitleFont(chartFont(10));
        chart.addAxis(categories, Qt::AlignBottom);
        chart.addAxis(values, Qt::AlignLeft);
    }
    series.attachAxis(categories);
    series.attachAxis(values);
}

void paintHint(QPainter& painter, const QRectF& target, const QString& hint)
{
    // save and restore keep the hint's font and pen from leaking into the caller's painter.
    painter.save();
    QFont font = chartFont(12);
    painter.setFont(font);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawText(target, Qt::AlignCenter | Qt::TextWordWrap, hint);
    painter.restore();
}

QRectF tenths(const QPaintDevice& device, double x, double y, double w, double h)
{
    // 254 tenths of a millimetre make an inch, so at 300 dpi a left margin of 150 tenths becomes
    // 150 × 300 / 254 ≈ 177 device pixels.
    const double sx = device.logicalDpiX() / 254.0;
    const double sy = device.logicalDpiY() / 254.0;
    return QRectF(x * sx, y * sy, w * sx, h * sy);
}

void drawLine(QPainter& painter, const QRectF& box, const QString& text, double points, bool bold,
              Qt::Alignment align)
{
    QFont font = chartFont(points, bold);
    painter.setFont(font);
    painter.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

// SVG output uses a view box equal to the pixel size, so drawing coordinates map 1:1; its success
// is the painter's end(). For PNG, the painter lives in its own block so painting ends before the
// image is saved.
bool writeImage(const ChartData& data, const QString& path, bool svg)
{
    const QSize size = ChartFigure::imageSize(data);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    if (svg) {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(size);
        generator.setViewBox(area);
        generator.setTitle(data.title);
        QPainter painter;
        if (!painter.begin(&generator))
            return false;
        painter.fillRect(area, Qt::white);
        ChartFigure::paint(painter, area, data);
        return painter.end();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        ChartFigure::paint(painter, area, data);
    }
    return image.save(path, "PNG");
}

// The writer sits in an inner block so that its destruction finishes the PDF into the file before
// the file is closed and checked for errors. At 300 dpi, tenths convert through 300/254.
bool writePdf(const ChartData& data, const PrintSettings& settings, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Veltrano"));
        writer.setTitle(data.title);
        ChartFigure::preparePage(writer);
        QPainter painter;
        if (painter.begin(&writer)) {
            ChartFigure::paintReportPage(painter, data, settings);
            painted = painter.end();
        }
    }
    file.close();
    return painted && file.error() == QFileDevice::NoError;
}

} // namespace

// Animation is off so a single render shows the bars at full length. The legend is shown only for
// progress charts, which have two sets to tell apart. Empty data gets a chart with no series or
// axes.
QChart* ChartFigure::create(const ChartData& data, bool withTitle)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    if (withTitle) {
        chart->setTitle(data.title);
        chart->setTitleFont(chartFont(14, true));
    }
    chart->legend()->setVisible(data.kind == ChartKind::Progress);
    chart->legend()->setFont(chartFont(9));
    chart->legend()->setAlignment(Qt::AlignTop);
    if (data.isEmpty())
        return chart;
    QAbstractBarSeries* series = seriesOf(data);
    series->setLabelsVisible(true);
    series->setLabelsPrecision(15);
    if (data.kind == ChartKind::Progress)
        series->setLabelsFormat(QStringLiteral("@value%"));
    chart->addSeries(series);
    addAxes(*chart, *series, data);
    return chart;
}

int ChartFigure::barOfCategory(const ChartData& data, int category)
{
    // Undoes the reversal of drawn: with 5 bars, category 0 of a horizontal chart is bar 4.
    return data.isHorizontal() ? int(data.bars.size()) - 1 - category : category;
}

QSize ChartFigure::imageSize(const ChartData& data)
{
    if (!data.isHorizontal())
        return QSize(int(kLogicalWidth), 700);
    return QSize(int(kLogicalWidth), std::max(500, 170 + kBarPixels * int(data.bars.size())));
}

// The logical height keeps the target's proportions: a 600 × 350 target is laid out at 1200 × 700,
// so KeepAspectRatio fills it exactly.
void ChartFigure::paint(QPainter& painter, const QRectF& target, const ChartData& data,
                        bool withTitle)
{
    if (data.isEmpty()) {
        paintHint(painter, target, data.hint);
        return;
    }
    QGraphicsScene scene;
    QChart* chart = create(data, withTitle);
    scene.addItem(chart); // the scene deletes it
    const QSizeF logical(kLogicalWidth, kLogicalWidth * target.height() / target.width());
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    // The chart lays itself out on a posted event; here it is laid out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(QRectF(QPointF(0, 0), logical));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
    painter.restore();
}

// Only the three suffixes, in any letter case, are accepted. Painting goes to OutputFile's
// temporary path and is committed only if it succeeded, so a failed write leaves any existing file
// untouched.
bool ChartFigure::write(const ChartData& data, const PrintSettings& settings, const QString& path,
                        QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") &&
        suffix != QLatin1String("pdf")) {
        if (error)
            *error = QStringLiteral("图表只能保存为 .png、.svg 或 .pdf 文件: ") + path;
        return false;
    }
    OutputFile output(path);
    const bool written =
        output.isOpen() &&
        (suffix == QLatin1String("pdf")
             ? writePdf(data, settings, output.temporaryPath())
             : writeImage(data, output.temporaryPath(), suffix == QLatin1String("svg"))) &&
        output.commit();
    if (!written && error)
        *error = output.errorText();
    return written;
}

void ChartFigure::preparePage(QPagedPaintDevice& device)
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
}

// Coordinates are in tenths on the landscape page: the title starts at 120, the project line at
// 230, and the chart at 305; footerTop is 2100 − 100 − 110 = 1890, so the chart area is 2720 wide
// and 1570 high. The transform saved beforehand is restored at the end, undoing any turn.
void ChartFigure::paintReportPage(QPainter& painter, const ChartData& data,
                                  const PrintSettings& settings, int pageNumber)
{
    const QPaintDevice& device = *painter.device();
    // Paper that stayed upright (the print preview cannot turn it between
    // pages) gets the landscape page turned onto it.
    const QTransform before = painter.transform();
    if (device.width() < device.height()) {
        painter.translate(0, device.height()); // the page's top along the paper's left edge
        painter.rotate(-90);
    }
    const double width = kPaperWidth - kLeft - kRight;
    painter.save();
    painter.setPen(Qt::black);
    double y = kTop;
    drawLine(painter, tenths(device, kLeft, y, width, kTitleHeight), data.title, 16, true,
             Qt::AlignHCenter);
    y += kTitleHeight;
    drawLine(painter, tenths(device, kLeft, y, width, kHeaderHeight),
             QStringLiteral("工程名称: ") + settings.printName() + settings.captionSuffix(), 10,
             false, Qt::AlignLeft);
    y += kHeaderHeight + kGap;
    const double footerTop = kPaperHeight - kBottom - 2 * kFooterLine;
    const QRectF chartArea = tenths(device, kLeft, y, width, footerTop - kGap - y);
    // Restored before paint, which saves and restores on its own; the turn made before the save
    // stays in force.
    painter.restore();
    paint(painter, chartArea, data, false);
    painter.save();
    painter.setPen(Qt::black);
    const double half = width / 2;
    // The left footer cell is 200 wider than half; the organisation cell starts where it ends and
    // takes the rest, so together they span the full width.
    drawLine(painter, tenths(device, kLeft, footerTop, half + 200, kFooterLine),
             settings.compilerLine(), 9, false, Qt::AlignLeft);
    const QString organisation = settings.organisationLine();
    if (!organisation.isEmpty())
        drawLine(painter, tenths(device, kLeft + half + 200, footerTop, half - 200, kFooterLine),
                 organisation, 9, false, Qt::AlignRight);
    drawLine(painter, tenths(device, kLeft, footerTop + kFooterLine, width, kFooterLine),
             QStringLiteral("第 %1 页  共 %1 页").arg(pageNumber), 9, false, Qt::AlignHCenter);
    painter.restore();
    painter.setTransform(before);
}

// The page callback captures its own copies of the data and settings, so it can paint after this
// function has returned.
ReportRenderer::TrailingPage ChartFigure::summaryChartPage(Project& project,
                                                           const QString& categoryCode)
{
    const PrintSettings settings = PrintSettings::fromProject(project);
    if (!settings.appendThicknessChart)
        return {};
    ChartData data = BuildChart(project, categoryCode, ChartKind::Thickness);
    if (data.isEmpty())
        return {};
    return {&ChartFigure::preparePage,
            [data = std::move(data), settings](QPainter& painter, int pageNumber) {
                paintReportPage(painter, data, settings, pageNumber);
            }};
}

#include "print/ReportRenderer.h"

#include "core/storage/OutputFile.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadding = 8;        // tenths of a millimetre inside a cell
constexpr double kSmallestPoints = 4; // text set no smaller than this
constexpr double kLinePoints = 0.1;   // grid lines, millimetres
constexpr double kFramePoints = 0.3;

} // namespace

QFont ReportRenderer::reportFont(double points, bool bold)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

void ReportRenderer::preparePage(QPagedPaintDevice& device) const
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4),
                    m_layout.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0)));
}

bool ReportRenderer::render(QPagedPaintDevice& device, int from, int to,
                            const std::function<void(int)>& pageDone)
{
    const int count = m_layout.pageCount();
    from = std::clamp(from, 1, count);
    to = to <= 0 ? count : std::clamp(to, from, count);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int number = from; number <= to; ++number) {
        if (number > from)
            device.newPage();
        paintPage(painter, m_layout.page(number - 1));
        if (pageDone)
            pageDone(number);
    }
    return painter.end();
}

void ReportRenderer::paintPage(QPainter& painter, const ReportPage& page)
{
    QPaintDevice* device = painter.device();
    if (device != m_device) {
        m_device = device;
        m_fonts.clear();
    }
    m_preview = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Picture;
    m_scaleX = device->logicalDpiX() / 254.0;
    m_scaleY = device->logicalDpiY() / 254.0;
    auto point = [this](const QPointF& p) { return QPointF(p.x() * m_scaleX, p.y() * m_scaleY); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen thin(Qt::black);
    thin.setWidthF(kLinePoints * 10 * m_scaleX);
    painter.setPen(thin);
    for (const QLineF& line : page.lines)
        painter.drawLine(point(line.p1()), point(line.p2()));
    QPen frame(Qt::black);
    frame.setWidthF(kFramePoints * 10 * m_scaleX);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& rect : page.frames)
        painter.drawRect(QRectF(point(rect.topLeft()), point(rect.bottomRight())));
    painter.setPen(Qt::black);
    for (const ReportText& text : page.texts)
        drawText(painter, text);
    painter.restore();
}

qreal ReportRenderer::SizedFont::width(const QString& text)
{
    // Names, places and units repeat from row to row; their widths are kept.
    if (const auto it = widths.constFind(text); it != widths.constEnd())
        return *it;
    if (widths.size() > 20000)
        widths.clear();
    const qreal advance = metrics.horizontalAdvance(text);
    widths.insert(text, advance);
    return advance;
}

ReportRenderer::SizedFont& ReportRenderer::font(double points, bool bold)
{
    const int key = int(points * 2 + 0.5) * 2 + (bold ? 1 : 0);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont f = reportFont(points, bold);
        it = m_fonts
                 .emplace(key,
                          std::make_unique<SizedFont>(SizedFont{f, QFontMetricsF(f, m_device), {}}))
                 .first;
    }
    return *it->second;
}

// A box shows no more characters than fit in it at the smallest size, each as narrow as a full
// stop: the rest is cut before the text is measured or shaped, so that a long text costs what
// the box shows, not what the text holds.
ReportText ReportRenderer::shownPart(const ReportText& text, const QRectF& inner,
                                     const QFontMetricsF& smallest)
{
    const qreal narrowest = std::max<qreal>(1, smallest.horizontalAdvance(QLatin1Char('.')));
    const qreal lines = std::ceil(inner.height() / std::max<qreal>(1, smallest.lineSpacing())) + 1;
    const qreal perLine = std::ceil(std::max<qreal>(0, inner.width()) / narrowest) + 1;
    const qsizetype shown = qsizetype(std::min<qreal>(lines * perLine, qreal(text.text.size())));
    if (shown >= text.text.size())
        return text;
    ReportText cut = text;
    cut.text = text.text.left(shown);
    return cut;
}

// A cell's text stays inside its box: one line when it fits, else wrapped,
// else set smaller until the wrapped lines fit.
void ReportRenderer::drawText(QPainter& painter, const ReportText& whole)
{
    const QRectF box(whole.rect.x() * m_scaleX, whole.rect.y() * m_scaleY,
                     whole.rect.width() * m_scaleX, whole.rect.height() * m_scaleY);
    const QRectF inner = box.adjusted(kPadding * m_scaleX, 0, -kPadding * m_scaleX, 0);
    const ReportText text = shownPart(whole, inner, font(kSmallestPoints, whole.bold).metrics);
    SizedFont* sized = &font(text.pointSize, text.bold);
    if (painter.font() != sized->font)
        painter.setFont(sized->font);
    const bool oneLine = !text.text.contains(QLatin1Char('\n'));
    if (oneLine) {
        // The common case, drawn at a point: no layout of a text block.
        const qreal width = sized->width(text.text);
        if (!text.fit || width <= inner.width()) {
            qreal x = inner.left();
            if (text.align & Qt::AlignRight)
                x = inner.right() - width;
            else if (text.align & Qt::AlignHCenter)
                x = inner.center().x() - width / 2;
            const qreal y =
                inner.center().y() + (sized->metrics.ascent() - sized->metrics.descent()) / 2;
            painter.drawText(QPointF(x, y), text.text);
            // The print preview draws glyphs without the synthetic bold of
            // fonts that have no bold face: a second stroke stands in for it.
            if (text.bold && m_preview)
                painter.drawText(QPointF(x + 0.15 * m_scaleX, y), text.text);
            return;
        }
    }
    // Numbers and codes stay on one line and are set smaller; words may wrap.
    const bool mayWrap = !oneLine || std::any_of(text.text.begin(), text.text.end(), [](QChar c) {
        return c.unicode() > 0x2e7f || c.isSpace();
    });
    const int wrap = int(text.align) | (mayWrap ? Qt::TextWrapAnywhere : Qt::TextSingleLine);
    for (double points = text.pointSize; points >= kSmallestPoints; points -= 0.5) {
        sized = &font(points, text.bold);
        const QRectF needed = sized->metrics.boundingRect(inner, wrap, text.text);
        if (needed.height() <= box.height() && needed.width() <= inner.width() + 0.5)
            break;
    }
    painter.setFont(sized->font);
    painter.save();
    painter.setClipRect(box);
    painter.drawText(inner, wrap, text.text);
    painter.restore();
}

namespace {

// QPdfWriter tells of no failed write; the file it writes through does.
bool writePdfFile(ReportRenderer& renderer, const QString& title, const QString& path,
                  const std::function<void(int)>& pageDone)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool rendered = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Veltrano"));
        writer.setTitle(title);
        renderer.preparePage(writer);
        rendered = renderer.render(writer, 1, 0, pageDone);
    }
    if (file.isOpen())
        file.close();
    return rendered && file.error() == QFileDevice::NoError;
}

} // namespace

bool ReportRenderer::writePdf(const ReportLayout& layout, const QString& path, QString* error,
                              const std::function<void(int)>& pageDone)
{
    ReportRenderer renderer(layout);
    OutputFile output(path);
    if (output.isOpen() &&
        writePdfFile(renderer, layout.title(), output.temporaryPath(), pageDone) && output.commit())
        return true;
    if (error)
        *error = output.errorText();
    return false;
}

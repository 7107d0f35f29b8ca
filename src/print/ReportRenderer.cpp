#include "print/ReportRenderer.h"

#include "core/storage/OutputFile.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr double kPadding = 8;        // tenths of a millimetre inside a cell
constexpr double kSmallestPoints = 1; // a text too long for its cell ends this small
constexpr double kLinePoints = 0.1;   // grid lines, millimetres
constexpr double kFramePoints = 0.3;

// Numbers are never broken across lines.
bool isNumber(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
               c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('%');
    });
}

// A character of the numbers measured without shaping: see measureFigures().
bool isFigure(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('%');
}

// QPdfEngine compresses every page through two buffers of 10 MB, taken and
// freed again per page. glibc handed memory that large back to the system on
// every free, and each page faulted it in afresh, which cost more than the
// compression itself; kept in the heap, it is reused.
void keepLargeBlocksInTheHeap()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

// The box QFontMetricsF::boundingRect gives one line of `width` × `height`
// set in `inner` with `flags`.
QRectF oneLineBox(const QRectF& inner, int flags, qreal width, qreal height)
{
    qreal x = inner.left();
    if (flags & Qt::AlignRight)
        x += inner.width() - width;
    else if (flags & Qt::AlignHCenter)
        x += (inner.width() - width) / 2;
    qreal y = inner.top();
    if (flags & Qt::AlignBottom)
        y += inner.height() - height;
    else if (flags & Qt::AlignVCenter)
        y += (inner.height() - height) / 2;
    return QRectF(x, y, width, height);
}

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
    if (painter.paintEngine()->type() == QPaintEngine::Pdf)
        keepLargeBlocksInTheHeap();
    for (int number = from; number <= to; ++number) {
        if (number > from)
            device.newPage();
        paintPage(painter, m_layout.page(number - 1));
        if (pageDone)
            pageDone(number);
    }
    if (m_trailing && to == count) {
        // Only PDF output (files and printers) can turn the paper between
        // pages; the print preview keeps it and the page is drawn turned.
        if (m_trailing.prepare && painter.paintEngine()->type() == QPaintEngine::Pdf)
            m_trailing.prepare(device);
        device.newPage();
        m_trailing.paint(painter, count + 1);
    }
    const bool ended = painter.end();
    if (m_trailing)
        preparePage(device); // the next rendering starts on the report's paper again
    return ended;
}

void ReportRenderer::measureOn(QPaintDevice& device)
{
    if (&device != m_device) {
        m_device = &device;
        m_fonts.clear();
        m_wraps.clear();
    }
    m_scaleX = device.logicalDpiX() / 254.0;
    m_scaleY = device.logicalDpiY() / 254.0;
}

void ReportRenderer::paintPage(QPainter& painter, const ReportPage& page)
{
    measureOn(*painter.device());
    m_preview = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Picture;
    m_pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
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

ReportRenderer::SizedFont::Text& ReportRenderer::SizedFont::measured(const QString& text)
{
    // A cell's text is measured and drawn in turn: the same text as last time
    // is known by where it lives, without hashing it again.
    if (last && text.constData() == lastText.constData() && text.size() == lastText.size())
        return *last;
    // Names, places and units repeat from row to row; their widths are kept.
    auto it = texts.find(text);
    if (it != texts.end()) {
        it->repeated = true;
    } else {
        if (texts.size() > 20000)
            texts.clear();
        it = texts.insert(text, {metrics.horizontalAdvance(text), false, false, {}});
    }
    lastText = text;
    last = &*it;
    return *it;
}

qreal ReportRenderer::SizedFont::width(const QString& text)
{
    qreal advance = 0;
    qreal inked = 0;
    if (measureFigures(text, advance, inked))
        return advance;
    return measured(text).width;
}

// Row numbers and quantities are unique texts, and those too long for their
// box are tried at every smaller size: shaping each of them cost more than
// the rest of the page. With kerning off and no ligature between figures, a
// text layout's advance is the sum of the figures' advances, and its inked
// width adds what the last figure's ink reaches past its advance.
bool ReportRenderer::SizedFont::measureFigures(const QString& text, qreal& advance, qreal& inked)
{
    if (text.isEmpty())
        return false;
    advance = 0;
    for (const QChar c : text) {
        if (!isFigure(c))
            return false;
        advance += figure(c).advance;
    }
    inked = advance + figure(text.back()).overhang;
    return true;
}

const ReportRenderer::SizedFont::Figure& ReportRenderer::SizedFont::figure(QChar c)
{
    Q_ASSERT(c.unicode() < figures.size());
    Figure& known = figures[c.unicode()];
    if (known.advance < 0)
        known = {metrics.horizontalAdvance(c), std::max<qreal>(0, -metrics.rightBearing(c))};
    return known;
}

const QList<QGlyphRun>& ReportRenderer::SizedFont::shape(Text& measuredText, const QString& text,
                                                         QPaintDevice* device,
                                                         Qt::LayoutDirection direction)
{
    if (measuredText.shaped)
        return measuredText.runs;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position.ry() -= line.ascent();
        run.setPositions(positions);
    }
    measuredText.runs = runs;
    measuredText.shaped = true;
    return measuredText.runs;
}

ReportRenderer::SizedFont& ReportRenderer::font(double points, bool bold)
{
    const int key = int(points * 2 + 0.5) * 2 + (bold ? 1 : 0);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        QFont f = reportFont(points, bold);
        it = m_fonts
                 .emplace(key, std::make_unique<SizedFont>(
                                   SizedFont{f, QFontMetricsF(f, m_device), {}, {}, nullptr, {}}))
                 .first;
    }
    return *it->second;
}

// A box shows no more characters than fit in it at the smallest size, each as narrow as a full
// stop: the rest is cut before the text is measured or shaped, so that a long text costs what
// the box shows, not what the text holds.
ReportText ReportRenderer::shownPart(const ReportText& text, const QRectF& inner,
                                     SizedFont& smallest)
{
    const qreal narrowest = std::max<qreal>(1, smallest.figure(QLatin1Char('.')).advance);
    const qreal lines =
        std::ceil(inner.height() / std::max<qreal>(1, smallest.metrics.lineSpacing())) + 1;
    const qreal perLine = std::ceil(std::max<qreal>(0, inner.width()) / narrowest) + 1;
    const qsizetype shown = qsizetype(std::min<qreal>(lines * perLine, qreal(text.text.size())));
    if (shown >= text.text.size())
        return text;
    ReportText cut = text;
    cut.text = text.text.left(shown);
    return cut;
}

QRectF ReportRenderer::deviceRect(const QRectF& rect) const
{
    return QRectF(rect.x() * m_scaleX, rect.y() * m_scaleY, rect.width() * m_scaleX,
                  rect.height() * m_scaleY);
}

QRectF ReportRenderer::tenthsRect(const QRectF& rect) const
{
    return QRectF(rect.x() / m_scaleX, rect.y() / m_scaleY, rect.width() / m_scaleX,
                  rect.height() / m_scaleY);
}

ReportRenderer::FittedText ReportRenderer::fit(const ReportText& text)
{
    const QRectF box = deviceRect(text.rect);
    const QRectF inner = box.adjusted(kPadding * m_scaleX, 0, -kPadding * m_scaleX, 0);
    SizedFont* sized = &font(text.pointSize, text.bold);
    const bool oneLine = !text.text.contains(QLatin1Char('\n'));
    if (oneLine) {
        const qreal width = sized->width(text.text);
        if (!text.fit || (width <= inner.width() && sized->metrics.height() <= box.height())) {
            qreal x = inner.left();
            if (text.align & Qt::AlignRight)
                x = inner.right() - width;
            else if (text.align & Qt::AlignHCenter)
                x = inner.center().x() - width / 2;
            const qreal height = sized->metrics.height();
            const QRectF needed(x, inner.center().y() - height / 2, width, height);
            return {text.pointSize, int(text.align) | Qt::TextSingleLine, tenthsRect(needed), true};
        }
    }
    // Numbers stay on one line and are set smaller; sizes, names and places
    // wrap first, between words where they have any, else anywhere.
    const bool number = oneLine && isNumber(text.text);
    QList<int> wraps = {Qt::TextSingleLine};
    if (!number)
        wraps = {Qt::TextWordWrap, Qt::TextWrapAnywhere};
    QRectF needed;
    int flags = 0;
    double points = text.pointSize;
    for (; points > kSmallestPoints; points -= 0.5) {
        sized = &font(points, text.bold);
        for (int wrap : wraps) {
            flags = int(text.align) | wrap;
            qreal advance = 0;
            qreal inked = 0;
            needed = number && sized->measureFigures(text.text, advance, inked)
                         ? oneLineBox(inner, flags, inked, sized->metrics.height())
                         : sized->metrics.boundingRect(inner, flags, text.text);
            if (needed.height() <= box.height() && needed.width() <= inner.width() + 0.5)
                return {points, flags, tenthsRect(needed), false};
        }
    }
    return {points, flags, tenthsRect(needed), false};
}

ReportRenderer::FittedText ReportRenderer::fitForDrawing(const ReportText& text)
{
    if (!text.fit)
        return fit(text);
    if (!text.text.contains(QLatin1Char('\n'))) {
        // One line that fits is placed from its width alone, which is kept.
        SizedFont& sized = font(text.pointSize, text.bold);
        const QRectF box = deviceRect(text.rect);
        const QRectF inner = box.adjusted(kPadding * m_scaleX, 0, -kPadding * m_scaleX, 0);
        if (sized.width(text.text) <= inner.width() && sized.metrics.height() <= box.height())
            return fit(text);
        // A number is fitted again from its figures, cheaper than kept.
        qreal advance = 0;
        qreal inked = 0;
        if (sized.measureFigures(text.text, advance, inked))
            return fit(text);
    }
    // Drawing a wrapped text needs its size and flags, not where it ended.
    const WrapKey key{text.text,       text.pointSize,    text.bold,
                      int(text.align), text.rect.width(), text.rect.height()};
    if (const auto known = m_wraps.constFind(key); known != m_wraps.constEnd())
        return {known->points, known->flags, QRectF(), false};
    if (m_wraps.size() > 20000)
        m_wraps.clear();
    const FittedText fitted = fit(text);
    if (!fitted.atPoint)
        m_wraps.insert(key, {fitted.points, fitted.flags});
    return fitted;
}

// One line of text from a point on its baseline. A PDF gets the glyphs of each
// text shaped once, placed where QPainter::drawText places them: at the point
// cut down to a 64th of a device pixel, plus the glyphs' own advances.
void ReportRenderer::drawLine(QPainter& painter, const QPointF& baselineStart, SizedFont& sized,
                              const QString& text)
{
    SizedFont::Text& measured = sized.measured(text);
    // A text met once is drawn as it is; shaping it for later rows would cost more.
    if (!m_pdf || !measured.repeated) {
        painter.drawText(baselineStart, text);
        return;
    }
    auto fixed = [](qreal value) { return std::trunc(value * 64) / 64; };
    const QPointF origin(fixed(baselineStart.x()), fixed(baselineStart.y()));
    for (const QGlyphRun& run : sized.shape(measured, text, m_device, painter.layoutDirection()))
        painter.drawGlyphRun(origin, run);
}

// A cell's text stays inside its box, whole: see fit().
void ReportRenderer::drawText(QPainter& painter, const ReportText& whole)
{
    const QRectF inner =
        deviceRect(whole.rect).adjusted(kPadding * m_scaleX, 0, -kPadding * m_scaleX, 0);
    const ReportText text = shownPart(whole, inner, font(kSmallestPoints, whole.bold));
    const FittedText fitted = fitForDrawing(text);
    SizedFont& sized = font(fitted.points, text.bold);
    if (painter.font() != sized.font)
        painter.setFont(sized.font);
    const QRectF needed = deviceRect(fitted.needed);
    if (fitted.atPoint) {
        // The common case, drawn at a point: no layout of a text block.
        const qreal y =
            needed.center().y() + (sized.metrics.ascent() - sized.metrics.descent()) / 2;
        drawLine(painter, QPointF(needed.left(), y), sized, text.text);
        // The print preview draws glyphs without the synthetic bold of
        // fonts that have no bold face: a second stroke stands in for it.
        if (text.bold && m_preview)
            painter.drawText(QPointF(needed.left() + 0.15 * m_scaleX, y), text.text);
        return;
    }
    const QRectF box = deviceRect(text.rect);
    painter.drawText(box.adjusted(kPadding * m_scaleX, 0, -kPadding * m_scaleX, 0), fitted.flags,
                     text.text);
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
                              const std::function<void(int)>& pageDone, TrailingPage trailing)
{
    ReportRenderer renderer(layout, std::move(trailing));
    OutputFile output(path);
    if (output.isOpen() &&
        writePdfFile(renderer, layout.title(), output.temporaryPath(), pageDone) && output.commit())
        return true;
    if (error)
        *error = output.errorText();
    return false;
}

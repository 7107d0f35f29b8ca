#pragma once

#include "core/reports/ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRectF>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

// Draws the pages of a report layout with QPainter, on a printer, a PDF
// writer or a print preview. Each page is laid out, drawn and dropped before
// the next, so the memory used does not grow with the page count.
class ReportRenderer
{
public:
    // A page drawn after the report's last one (a chart): `prepare` sets the
    // device up for it, orientation included; `paint` draws it as page
    // `pageNumber`, the last. The layout counts it (setPagesAfter).
    struct TrailingPage
    {
        std::function<void(QPagedPaintDevice&)> prepare;
        std::function<void(QPainter&, int pageNumber)> paint;
        explicit operator bool() const { return bool(paint); }
    };

    explicit ReportRenderer(const ReportLayout& layout, TrailingPage trailing = {})
        : m_layout(layout), m_trailing(std::move(trailing))
    {
    }

    // Sets the device to A4 in the report's orientation without margins, so
    // that the painter's origin is the paper's corner.
    void preparePage(QPagedPaintDevice& device) const;
    // Draws pages `from`..`to` (1-based, inclusive; 0 = to the last), a new
    // page between them, and the trailing page after the last; `pageDone`
    // hears of every finished report page. False when the device cannot be
    // painted on.
    bool render(QPagedPaintDevice& device, int from = 1, int to = 0,
                const std::function<void(int)>& pageDone = {});
    // Draws one page with the painter; its origin is the paper's corner.
    void paintPage(QPainter& painter, const ReportPage& page);

    // How a text is set in its box: the size and wrapping that keep it whole.
    struct FittedText
    {
        double points = 9;
        int flags = 0;        // Qt::AlignmentFlag | Qt::TextFlag
        QRectF needed;        // the box the set text covers, in tenths of a millimetre
        bool atPoint = false; // one line drawn at its baseline, without a text layout
    };
    // Measures texts on `device` from now on, as painting on it does.
    void measureOn(QPaintDevice& device);
    // One line at its size when it fits; else wrapped inside its box; only
    // then set smaller, until the wrapped lines fit.
    FittedText fit(const ReportText& text);

    // Writes the whole report to a PDF file; false with a message on failure.
    static bool writePdf(const ReportLayout& layout, const QString& path, QString* error = nullptr,
                         const std::function<void(int)>& pageDone = {}, TrailingPage trailing = {});

    // The font of the printed reports: 宋体 where it exists, else a CJK font
    // whose text extracts from a PDF as written.
    static QFont reportFont(double points, bool bold);

private:
    struct SizedFont
    {
        QFont font;
        QFontMetricsF metrics;
        struct Text
        {
            qreal width = 0;
            bool repeated = false; // met before: worth shaping once for all its rows
            bool shaped = false;
            QList<QGlyphRun> runs; // placed from the pen on the baseline
        };
        QHash<QString, Text> texts;
        QString lastText; // the text `last` belongs to, kept so that its place stays its own
        Text* last = nullptr;
        Text& measured(const QString& text);
        qreal width(const QString& text);
        // The advance of each ASCII figure and sign, and how far its ink
        // reaches past it; advance < 0: not measured yet.
        struct Figure
        {
            qreal advance = -1;
            qreal overhang = 0;
        };
        std::array<Figure, 128> figures;
        const Figure& figure(QChar c); // c: an ASCII figure or sign
        // The advance and inked width of a number written in ASCII figures, as
        // a text layout measures them; false for other texts.
        bool measureFigures(const QString& text, qreal& advance, qreal& inked);
        const QList<QGlyphRun>& shape(Text& measuredText, const QString& text, QPaintDevice* device,
                                      Qt::LayoutDirection direction);
    };
    void drawLine(QPainter& painter, const QPointF& baselineStart, SizedFont& sized,
                  const QString& text);
    void drawText(QPainter& painter, const ReportText& whole);
    // fit() for drawing: a text set smaller or wrapped is fitted once per
    // size of box, since rows repeat the same texts in the same columns.
    FittedText fitForDrawing(const ReportText& text);
    static ReportText shownPart(const ReportText& text, const QRectF& inner, SizedFont& smallest);
    SizedFont& font(double points, bool bold);
    QRectF deviceRect(const QRectF& rect) const;
    QRectF tenthsRect(const QRectF& rect) const;

    const ReportLayout& m_layout;
    TrailingPage m_trailing;
    double m_scaleX = 1; // device pixels per tenth of a millimetre
    double m_scaleY = 1;
    QPaintDevice* m_device = nullptr;
    bool m_preview = false;                            // painting into the print preview
    bool m_pdf = false;                                // painting into a PDF
    std::map<int, std::unique_ptr<SizedFont>> m_fonts; // by half points and weight
    struct WrapKey
    {
        QString text;
        double points;
        bool bold;
        int align;
        double width, height; // the box, in tenths of a millimetre
        bool operator==(const WrapKey&) const = default;
        friend size_t qHash(const WrapKey& key, size_t seed) noexcept
        {
            return qHashMulti(seed, key.text, key.points, key.bold, key.align, key.width,
                              key.height);
        }
    };
    struct Wrap
    {
        double points;
        int flags;
    };
    QHash<WrapKey, Wrap> m_wraps;
};

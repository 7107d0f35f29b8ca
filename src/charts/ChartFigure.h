#pragma once

#include "print/ReportRenderer.h"

#include "core/calc/ChartData.h"

#include <QRectF>
#include <QSize>
#include <QString>

class Project;
class QChart;
class QPagedPaintDevice;
class QPainter;
struct PrintSettings;

// Draws the numbers of a quantity chart with Qt Charts: on the chart page,
// on a printed page and into PNG, SVG and PDF files. Bars carry their values;
// a chart without bars is its hint, never an empty axis.
namespace ChartFigure {

// A new chart of the data (the caller owns it).
QChart* create(const ChartData& data, bool withTitle = true);
// The bar of `data.bars` that a category of its chart shows (the index a bar
// set's `clicked` signal carries): horizontal charts list them top down.
int barOfCategory(const ChartData& data, int category);

// The pixel size a chart is drawn at in an image: taller with more bars.
QSize imageSize(const ChartData& data);

// Paints the chart, or its hint, into `target`: the chart is laid out 1200
// pixels wide at the target's proportions and scaled to it, so its lettering
// keeps its size relative to the chart on any device.
void paint(QPainter& painter, const QRectF& target, const ChartData& data, bool withTitle = true);

// Writes the chart as a PNG or SVG image (by the suffix of `path`) or as a
// PDF report page, replacing the file whole or not at all. False, with the
// user's message in `error`, when it was not written.
bool write(const ChartData& data, const PrintSettings& settings, const QString& path,
           QString* error);

// A4 landscape without margins, the painter's origin at the paper's corner.
void preparePage(QPagedPaintDevice& device);

// The chart as a report page: the chart's title, the project line, the chart,
// the compiler line with the date and the page footer, as the summary report
// places them. The page is the last of `pageNumber` pages.
void paintReportPage(QPainter& painter, const ChartData& data, const PrintSettings& settings,
                     int pageNumber = 1);

// The summary report's last page when the project's print settings ask for
// the thickness chart and it has bars; no page otherwise.
ReportRenderer::TrailingPage summaryChartPage(Project& project, const QString& categoryCode);

} // namespace ChartFigure

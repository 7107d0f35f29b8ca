/*
 * Lays out the printed reports of a project page by page, in tenths of a millimetre on A4. A
 * ReportLayout takes a report kind, the print settings, a column list and a ReportSource that
 * gives each row's cell texts and boldness. Its constructor fixes the row height, scales the
 * column widths to the page and works out how many rows fit. page() then turns one page index into
 * positioned texts, rules and frames. forProject picks the project's table and columns for a kind,
 * and TableReportSource reads the cells of that table in view order.
 */
#include "core/reports/ReportLayout.h"

#include "core/calc/NumberText.h"
#include "core/storage/Columns.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

#include <algorithm>
#include <cmath>

namespace {

// A4 in tenths of a millimetre.
constexpr double kPaperWidth = 2100;
constexpr double kPaperHeight = 2970;

// Heights of the header and footer bands and the point sizes printed in them; heights are in
// tenths of a millimetre.
constexpr double kTitleHeight = 110;
constexpr double kTitlePoints = 16;
constexpr double kHeaderLineHeight = 60;
constexpr double kHeaderPoints = 10;
constexpr double kFooterLineHeight = 55;
constexpr double kFooterPoints = 9;
constexpr double kGap = 15;
// The grid report of the distribution list: 宋体 9 pt, rows of 20 pixels.
constexpr double kGridPoints = 9;
constexpr double kGridRowPixels = 20;
constexpr double kGridTitlePoints = 12;
constexpr double kGridTitleHeight = 80;
constexpr double kGridPageLineHeight = 50;
// One character of the list's display widths, in screen pixels.
constexpr double kGridCharPixels = 8;
// A list column without a width of its own is 12 characters, that is 96 pixels.
constexpr double kGridValueColumnChars = 12;

const Qt::Alignment kLeft = Qt::AlignLeft;
const Qt::Alignment kRight = Qt::AlignRight;
const Qt::Alignment kCentre = Qt::AlignHCenter;

// A point size as a line height in tenths of a millimetre, with leading.
double lineHeight(double points)
{
    // There are 254/72 tenths of a millimetre per point, times 1.35 for leading. A 9-point line is
    // therefore about 42.9, and with kRowPadding a 9-point row is at least about 48.9.
    return points * 254.0 / 72.0 * 1.35;
}

// A row's padding around one line of its font.
constexpr double kRowPadding = 6;

QString cellText(const QVariant& value)
{
    // Null and invalid values print empty. Floating values go through formatNumber, integers print
    // as plain digits, and anything else prints as its own string.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

} // namespace

// ---- sources -------------------------------------------------------------------------

TableReportSource::TableReportSource(const Table& table, const QList<ReportColumn>& columns,
                                     bool boldTotals)
    : m_table(table)
{
    // One entry per report column, in the same order, so that text() can index it by column. -1
    // marks a column with no field, which prints empty; -2 marks "#", which prints the row number;
    // any other entry is the table's index for the field name.
    for (const ReportColumn& column : columns) {
        if (column.field.isEmpty())
            m_fields.append(-1);
        else if (column.field == QLatin1String("#"))
            m_fields.append(-2);
        else
            m_fields.append(table.fieldIndex(column.field));
    }
    if (boldTotals)
        m_px = table.fieldIndex(columnName(SummaryColumn::Group));
}

int TableReportSource::rowCount() const
{
    return m_table.isOpen() ? m_table.viewSize() : 0;
}

QString TableReportSource::text(int row, int column) const
{
    const int field = m_fields[column];
    // Numbered by position in the view, from 1, not by table row.
    if (field == -2)
        return QString::number(row + 1);
    if (field < 0)
        return QString();
    // row is a view position that viewRow maps to a table row, so the print follows the view's
    // order.
    return cellText(m_table.rowValue(m_table.viewRow(row), field));
}

bool TableReportSource::isBold(int row) const
{
    // Without a group field to look at, no row is bold.
    if (m_px < 0)
        return false;
    const QVariant px = m_table.rowValue(m_table.viewRow(row), m_px);
    // A row is bold when its group value is a whole multiple of 1000: 3000 prints bold and 3001
    // does not. A null value never does.
    return !px.isNull() && px.toInt() % 1000 == 0;
}

// ---- templates -----------------------------------------------------------------------

QList<ReportColumn> ReportLayout::templateColumns(ReportKind kind)
{
    // The widths are relative, since placeColumns scales them to fill the printable width. The
    // distribution report has no template and takes its columns from its list.
    switch (kind) {
    case ReportKind::Detail:
        return {{QStringLiteral("序号"), columnName(DetailColumn::RowNumber), 90, kCentre},
                {QStringLiteral("名  称"), columnName(DetailColumn::Name), 300, kLeft},
                {QStringLiteral("规格"), columnName(DetailColumn::Size), 180, kLeft},
                {QStringLiteral("数量"), columnName(DetailColumn::Quantity), 140, kRight},
                {QStringLiteral("结果1/结果2/结果3"), columnName(DetailColumn::Label), 300, kLeft},
                {QStringLiteral("结果1"), columnName(DetailColumn::Thickness), 130, kRight},
                {QStringLiteral("结果2"), columnName(DetailColumn::Area), 150, kRight},
                {QStringLiteral("结果3"), columnName(DetailColumn::Insulation), 140, kRight},
                {QStringLiteral("所在位置"), columnName(DetailColumn::Location), 210, kLeft},
                {QStringLiteral("所在系统"), columnName(DetailColumn::System), 210, kLeft}};
    case ReportKind::Summary:
        // The remark column has no field, so its cells stay empty; the bill's item code column
        // below works the same way.
        return {{QStringLiteral("序号"), columnName(SummaryColumn::RowNumber), 100, kCentre},
                {QStringLiteral("名   称"), columnName(SummaryColumn::Name), 620, kLeft},
                {QStringLiteral("规格"), columnName(SummaryColumn::Size), 380, kLeft},
                {QStringLiteral("数量"), columnName(SummaryColumn::Quantity), 300, kRight},
                {QStringLiteral("单位"), columnName(SummaryColumn::Unit), 150, kCentre},
                {QStringLiteral("备注"), QString(), 300, kLeft}};
    case ReportKind::ProgressSummary:
        return {{QStringLiteral("序号"), columnName(SummaryColumn::RowNumber), 100, kCentre},
                {QStringLiteral("名    称"), columnName(SummaryColumn::Name), 480, kLeft},
                {QStringLiteral("规格"), columnName(SummaryColumn::Size), 320, kLeft},
                {QStringLiteral("总数量"), columnName(SummaryColumn::Total), 220, kRight},
                {QStringLiteral("当前量"), columnName(SummaryColumn::Quantity), 220, kRight},
                {QStringLiteral("已完量"), columnName(SummaryColumn::Done), 220, kRight},
                {QStringLiteral("百分数\n(%)"), columnName(SummaryColumn::Percent), 140, kRight},
                {QStringLiteral("单位"), columnName(SummaryColumn::Unit), 150, kCentre}};
    case ReportKind::Bill:
        return {{QStringLiteral("序号"), columnName(SummaryColumn::RowNumber), 100, kCentre},
                {QStringLiteral("项目编码"), QString(), 300, kLeft},
                {QStringLiteral("项目名称"), columnName(SummaryColumn::Name), 800, kLeft},
                {QStringLiteral("计量单位"), columnName(SummaryColumn::Unit), 250, kCentre},
                {QStringLiteral("工程数量"), columnName(SummaryColumn::Quantity), 400, kRight}};
    case ReportKind::Distribution:
        break;
    }
    return {};
}

QList<ReportColumn> ReportLayout::distributionColumns(const Table& list)
{
    struct Base
    {
        DistributionColumn field;
        QString heading;
        int chars;
        Qt::Alignment align;
    };
    using C = DistributionColumn;
    // Known list columns with their headings and widths in characters; names are matched without
    // regard to case.
    static const QList<Base> shown = {{C::RowNumber, QStringLiteral("序号"), 4, kCentre},
                                      {C::ItemCode, QStringLiteral("项目编码"), 12, kLeft},
                                      {C::QuotaCode, QStringLiteral("定额号"), 10, kLeft},
                                      {C::Name, QStringLiteral("名称"), 20, kLeft},
                                      {C::Size, QStringLiteral("规格"), 16, kLeft},
                                      {C::Quantity, QStringLiteral("总数量"), 10, kRight},
                                      {C::Unit, QStringLiteral("单位"), 10, kCentre}};
    // List columns that never print.
    static const QStringList hidden = {columnName(C::Extension), columnName(C::Group),
                                       columnName(C::SizeOrder), columnName(C::Key)};
    // A character is 8 screen pixels, so the name column's 20 characters are 160 pixels before
    // conversion.
    auto width = [](double chars) { return pixelsToTenthMillimetres(chars * kGridCharPixels); };
    QList<ReportColumn> columns;
    // Columns keep the list's own order. An unknown column is headed by its own name, 12
    // characters wide and aligned right.
    for (int i = 0; i < list.columnCount(); ++i) {
        const QString name = list.column(i).name;
        if (hidden.contains(name, Qt::CaseInsensitive))
            continue;
        const auto base = std::find_if(shown.begin(), shown.end(), [&](const Base& b) {
            return name.compare(columnName(b.field), Qt::CaseInsensitive) == 0;
        });
        if (base != shown.end())
            columns.append({base->heading, name, width(base->chars), base->align});
        else
            columns.append({name, name, width(kGridValueColumnChars), kRight});
    }
    return columns;
}

ReportKind summaryReportKind(const Project& project)
{
    return project.option(QStringLiteral("isbfs")) ? ReportKind::ProgressSummary
                                                   : ReportKind::Summary;
}

// ---- the layout ----------------------------------------------------------------------

ReportLayout::ReportLayout(ReportKind kind, const PrintSettings& settings,
                           QList<ReportColumn> columns, std::shared_ptr<const ReportSource> source)
    : m_kind(kind), m_settings(settings), m_columns(std::move(columns)), m_source(std::move(source))
{
    // The row height setting is a minimum: a row never gets lower than one
    // line of its font, so large type at a small row height cannot overlap.
    const double points = kind == ReportKind::Distribution ? kGridPoints : settings.fontSize;
    const double pixels = kind == ReportKind::Distribution ? kGridRowPixels : settings.rowHeight;
    // With the defaults, 9 points need at least about 48.9, so the 28-pixel row height applies
    // only when it converts to more than that.
    m_rowHeight = std::max(pixelsToTenthMillimetres(pixels), minimumRowHeight(points));
    placeColumns();
    const Margins m = margins();
    // The body lies between the bottom of the headings and the footer band. rowsPerPage is at
    // least 1 even when a huge row leaves no room, so pageCount never divides by zero.
    const double body =
        paperSize().height() - m.bottom - footerHeight() - tableTop() - headingHeight();
    m_rowsPerPage = std::max(1, int(std::floor(body / m_rowHeight)));
}

double ReportLayout::minimumRowHeight(double points)
{
    return lineHeight(points) + kRowPadding;
}

ReportLayout ReportLayout::forProject(ReportKind kind, const Project& project,
                                      QList<ReportColumn> columns)
{
    auto& p = const_cast<Project&>(project);
    const Table& table = kind == ReportKind::Detail         ? p.detail()
                         : kind == ReportKind::Distribution ? p.distribution()
                                                            : p.summary();
    // For the grid, columns passed in are kept as given, or otherwise taken from the list. Either
    // way a 4-character "No" column bound to "#" goes in front. Other kinds ignore the columns
    // passed in and use their template.
    if (kind == ReportKind::Distribution) {
        if (columns.isEmpty())
            columns = distributionColumns(table);
        columns.prepend({QStringLiteral("No"), QStringLiteral("#"),
                         pixelsToTenthMillimetres(4 * kGridCharPixels), kCentre});
    } else {
        columns = templateColumns(kind);
    }
    // The detail report and the grid never print bold rows.
    const bool boldTotals = kind == ReportKind::Summary || kind == ReportKind::ProgressSummary ||
                            kind == ReportKind::Bill;
    auto source = std::make_shared<TableReportSource>(table, columns, boldTotals);
    return ReportLayout(kind, PrintSettings::fromProject(project), columns, source);
}

QString ReportLayout::title() const
{
    switch (m_kind) {
    case ReportKind::Detail:
        return QStringLiteral("工程量明细表");
    case ReportKind::Summary:
    case ReportKind::ProgressSummary:
        return QStringLiteral("工程量汇总表");
    case ReportKind::Bill:
        return QStringLiteral("分部分项工程量清单");
    case ReportKind::Distribution:
        break;
    }
    return QStringLiteral("工程量分布一览表－－打印时列的先后顺序和打印宽度可直接在一览表中用鼠标"
                          "托拽和调整来实现");
}

QString ReportLayout::headerLine() const
{
    switch (m_kind) {
    case ReportKind::Detail:
        return QStringLiteral("工程名称: ") + m_settings.printName();
    case ReportKind::Summary:
    case ReportKind::ProgressSummary:
        return QStringLiteral("工程名称: ") + m_settings.printName() + m_settings.captionSuffix();
    case ReportKind::Bill:
        return QStringLiteral("工程名称：") + m_settings.printName() + m_settings.captionSuffix();
    case ReportKind::Distribution:
        break;
    }
    return QString();
}

QString ReportLayout::footerText(int pageNumber) const
{
    // The total adds m_pagesAfter to this report's own page count.
    if (m_kind == ReportKind::Distribution)
        return QStringLiteral("%1/%2 页").arg(pageNumber).arg(pageCount() + m_pagesAfter);
    return QStringLiteral("第 %1 页  共 %2 页").arg(pageNumber).arg(pageCount() + m_pagesAfter);
}

QSizeF ReportLayout::paperSize() const
{
    // Landscape swaps the sides, giving 2970 wide by 2100 high.
    return landscape() ? QSizeF(kPaperHeight, kPaperWidth) : QSizeF(kPaperWidth, kPaperHeight);
}

ReportLayout::Margins ReportLayout::margins() const
{
    if (m_kind == ReportKind::Distribution)
        return {68, 94, 42, 94};
    return {150, 120, 100, 100};
}

double ReportLayout::usableWidth() const
{
    const Margins m = margins();
    return paperSize().width() - m.left - m.right;
}

// The template's widths fill the printable width; the grid's widths print as
// they are unless the page is too narrow for them.
void ReportLayout::placeColumns()
{
    double total = 0;
    for (const ReportColumn& column : m_columns)
        total += column.width;
    const double width = usableWidth();
    // An empty column list leaves the factor at 1. The grid's factor is capped at 1, so its widths
    // can shrink but never stretch.
    double factor = total > 0 ? width / total : 1;
    if (m_kind == ReportKind::Distribution)
        factor = std::min(factor, 1.0);
    // Each left edge is the running sum of the scaled widths before it, starting at the left
    // margin, so m_left lines up index for index with m_columns in page().
    double x = margins().left;
    m_left.clear();
    for (ReportColumn& column : m_columns) {
        column.width *= factor;
        m_left.append(x);
        x += column.width;
    }
}

double ReportLayout::headingHeight() const
{
    // A heading with a line break, such as the progress summary's percent column, needs two lines;
    // the heading band is never lower than a data row.
    const bool twoLines =
        std::any_of(m_columns.begin(), m_columns.end(),
                    [](const ReportColumn& c) { return c.heading.contains(QLatin1Char('\n')); });
    const double points = m_kind == ReportKind::Distribution ? kGridPoints : m_settings.fontSize;
    return std::max(m_rowHeight, lineHeight(points) * (twoLines ? 2 : 1) + 10);
}

double ReportLayout::tableTop() const
{
    const double top = margins().top;
    // The grid has a page-number line above its title and no project line.
    if (m_kind == ReportKind::Distribution)
        return top + kGridPageLineHeight + kGridTitleHeight + kGap;
    return top + kTitleHeight + kHeaderLineHeight + kGap;
}

double ReportLayout::footerHeight() const
{
    // These bands match what page() prints at the foot. The bill prints only its page number, and
    // the other template reports also print the compiler line above it. The grid prints nothing
    // there, since its page number is at the top.
    switch (m_kind) {
    case ReportKind::Distribution:
        return 0;
    case ReportKind::Bill:
        return kGap + kFooterLineHeight;
    default:
        return kGap + 2 * kFooterLineHeight;
    }
}

int ReportLayout::pageCount() const
{
    const int rows = m_source ? m_source->rowCount() : 0;
    // Rounded up, and at least 1 even with no rows: 95 rows at 40 per page give 3 pages.
    return std::max(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage);
}

ReportPage ReportLayout::page(int index) const
{
    ReportPage page;
    page.number = index + 1;
    const Margins m = margins();
    const QSizeF paper = paperSize();
    const double left = m.left;
    const double right = paper.width() - m.right;
    // Without columns the table reaches the right margin. Otherwise it ends at the last column's
    // right edge, which falls short of the margin for a grid narrower than the page.
    const double tableRight = m_left.isEmpty() ? right : m_left.last() + m_columns.last().width;
    const bool grid = m_kind == ReportKind::Distribution;
    const double dataPoints = grid ? kGridPoints : m_settings.fontSize;

    // Page header: the page number of the grid report, the title, the project line.
    double y = m.top;
    if (grid) {
        page.texts.append({QRectF(left, y, right - left, kGridPageLineHeight),
                           footerText(page.number), kGridPoints, false,
                           Qt::AlignRight | Qt::AlignVCenter, false});
        y += kGridPageLineHeight;
        page.texts.append({QRectF(left, y, right - left, kGridTitleHeight), title(),
                           kGridTitlePoints, true, Qt::AlignHCenter | Qt::AlignVCenter, true});
        y += kGridTitleHeight;
    } else {
        page.texts.append({QRectF(left, y, right - left, kTitleHeight), title(), kTitlePoints, true,
                           Qt::AlignHCenter | Qt::AlignVCenter, true});
        y += kTitleHeight;
        page.texts.append({QRectF(left, y, right - left, kHeaderLineHeight), headerLine(),
                           kHeaderPoints, false, Qt::AlignLeft | Qt::AlignVCenter, true});
        y += kHeaderLineHeight;
    }
    // y is reset to tableTop so the table starts exactly where the constructor's page arithmetic
    // assumed, whatever the header bands added.
    y = tableTop();

    // Column headings, repeated on every page.
    const double headTop = y;
    const double headHeight = headingHeight();
    for (int c = 0; c < m_columns.size(); ++c)
        page.texts.append({QRectF(m_left[c], y, m_columns[c].width, headHeight),
                           m_columns[c].heading, dataPoints, true,
                           Qt::AlignHCenter | Qt::AlignVCenter, true});
    y += headHeight;
    page.lines.append(QLineF(left, headTop, tableRight, headTop));
    page.lines.append(QLineF(left, y, tableRight, y));

    // The rows of this page.
    const int first = index * m_rowsPerPage;
    const int last = std::min(first + m_rowsPerPage, m_source ? m_source->rowCount() : 0);
    for (int row = first; row < last; ++row) {
        const bool bold = m_source->isBold(row);
        for (int c = 0; c < m_columns.size(); ++c) {
            const QString text = m_source->text(row, c);
            // An empty cell adds no text, but its row's height and rule still count.
            if (text.isEmpty())
                continue;
            page.texts.append({QRectF(m_left[c], y, m_columns[c].width, m_rowHeight), text,
                               dataPoints, bold, m_columns[c].align | Qt::AlignVCenter, true});
        }
        y += m_rowHeight;
        page.lines.append(QLineF(left, y, tableRight, y));
    }
    const double tableBottom = y;
    // One vertical rule at each column's left edge plus one at the table's right edge, so n
    // columns give n + 1 rules from the heading top to the last row.
    for (int c = 0; c <= m_columns.size(); ++c) {
        const double x = c < m_columns.size() ? m_left[c] : tableRight;
        page.lines.append(QLineF(x, headTop, x, tableBottom));
    }
    if (grid) {
        // The double frame of the grid report.
        page.frames.append(QRectF(QPointF(left, headTop), QPointF(tableRight, tableBottom)));
        // The outer frame lies 8 tenths of a millimetre outside the inner one on every side.
        page.frames.append(
            QRectF(QPointF(left - 8, headTop - 8), QPointF(tableRight + 8, tableBottom + 8)));
        return page;
    }

    // Page footer: the compiler line and the organisation, then the page number.
    double footer = paper.height() - m.bottom - kFooterLineHeight;
    page.texts.append({QRectF(left, footer, right - left, kFooterLineHeight),
                       footerText(page.number), kFooterPoints, false,
                       Qt::AlignHCenter | Qt::AlignVCenter, false});
    // The bill prints only the page number, which matches its one-line footerHeight.
    if (m_kind != ReportKind::Bill) {
        footer -= kFooterLineHeight;
        const double half = (right - left) / 2;
        // The compiler line takes the left half plus 200. The organisation, aligned right, takes
        // the rest and is left out when it is empty or switched off.
        page.texts.append({QRectF(left, footer, half + 200, kFooterLineHeight),
                           m_settings.compilerLine(), kFooterPoints, false,
                           Qt::AlignLeft | Qt::AlignVCenter, true});
        const QString organisation = m_settings.organisationLine();
        if (!organisation.isEmpty())
            page.texts.append({QRectF(left + half + 200, footer, half - 200, kFooterLineHeight),
                               organisation, kFooterPoints, false,
                               Qt::AlignRight | Qt::AlignVCenter, true});
    }
    return page;
}

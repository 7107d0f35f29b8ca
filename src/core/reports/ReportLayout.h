#pragma once

#include "core/reports/PrintSettings.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class Project;
class Table;

// The printed reports: the detail list, the two summary layouts, the bill of
// quantities and the grid report of the distribution list.
enum class ReportKind
{
    Detail,          // RMmxb over tpgcl
    Summary,         // RMhzb1 over the summary table
    ProgressSummary, // RMhzb2 over the summary table in progress mode
    Bill,            // RMhzqd over the summary table
    Distribution,    // grid report of gclylb
};

// One column of a report: its heading ("\n" breaks it), the table field it
// prints, its width in tenths of a millimetre and how its cells align.
struct ReportColumn
{
    QString heading;
    QString field;
    double width = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

// The rows a report prints, as texts.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual int rowCount() const = 0;
    virtual QString text(int row, int column) const = 0;
    virtual bool isBold(int row) const = 0;
};

// A table object's rows in their current order and filter, read in place;
// rows whose `px` is a multiple of 1000 are bold when `boldTotals` is set.
class TableReportSource : public ReportSource
{
public:
    TableReportSource(const Table& table, const QList<ReportColumn>& columns, bool boldTotals);
    int rowCount() const override;
    QString text(int row, int column) const override;
    bool isBold(int row) const override;

private:
    const Table& m_table;
    QList<int> m_fields; // -1: a column the table does not hold (printed empty), -2: row number
    int m_px = -1;
};

// A text placed on a page. Texts with `fit` are kept inside their box: wrapped,
// then set smaller, as a printed bill would.
struct ReportText
{
    QRectF rect; // tenths of a millimetre from the paper's top left corner
    QString text;
    double pointSize = 9;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool fit = true;
};

// Everything drawn on one page.
struct ReportPage
{
    int number = 1; // 1-based
    QList<ReportText> texts;
    QList<QLineF> lines;  // thin grid lines
    QList<QRectF> frames; // frames around the table
};

// Where everything of a report goes on its pages. Pages are laid out one at a
// time on request, so a report of any length costs the memory of one page.
class ReportLayout
{
public:
    ReportLayout(ReportKind kind, const PrintSettings& settings, QList<ReportColumn> columns,
                 std::shared_ptr<const ReportSource> source);

    // The report of `kind` over the project's table, with its print settings;
    // the distribution list prints `columns` (the grid's), or its default ones.
    static ReportLayout forProject(ReportKind kind, const Project& project,
                                   QList<ReportColumn> columns = {});
    // The columns a template prints.
    static QList<ReportColumn> templateColumns(ReportKind kind);
    // The distribution list's default columns: the shown base columns, then one
    // per location or system; widths from the list's character widths.
    static QList<ReportColumn> distributionColumns(const Table& list);
    // The lowest row, in tenths of a millimetre, that holds a line of text
    // set at `points`.
    static double minimumRowHeight(double points);
    // Screen pixels (96 per inch) in tenths of a millimetre.
    static double pixelsToTenthMillimetres(double pixels) { return pixels * 254.0 / 96.0; }

    ReportKind kind() const { return m_kind; }
    QString title() const;
    bool landscape() const { return m_kind == ReportKind::Distribution; }
    QSizeF paperSize() const; // tenths of a millimetre, as oriented
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageCount() const;
    // Pages printed after the report's own (a chart), counted in the totals
    // of the page footers.
    void setPagesAfter(int pages) { m_pagesAfter = pages; }
    ReportPage page(int index) const; // 0-based
    const QList<ReportColumn>& columns() const { return m_columns; }

    // Texts of the page furniture, for the report's variables.
    QString headerLine() const;
    QString footerText(int pageNumber) const;

private:
    struct Margins
    {
        double left, top, right, bottom;
    };
    Margins margins() const;
    double usableWidth() const;
    void placeColumns();
    double headingHeight() const;
    double tableTop() const;
    double footerHeight() const;

    ReportKind m_kind;
    int m_pagesAfter = 0;
    PrintSettings m_settings;
    QList<ReportColumn> m_columns;
    QList<double> m_left; // left edge of each column
    std::shared_ptr<const ReportSource> m_source;
    double m_rowHeight = 0;
    int m_rowsPerPage = 1;
};

// The report a summary print command uses: RMhzb2 in progress mode, else RMhzb1.
ReportKind summaryReportKind(const Project& project);

/*
 * Writes a project table onto the first sheet of a SheetWriter, either as a plain grid or as a
 * form. exportOptionsOf and exportFormOf derive the options from the project and the table's kind.
 * TableExport then writes, in order, the form lines, the headings, each posted row and a total
 * line, summing columns and measuring widths as it goes, and sets every column's width last.
 * Number formats come per column from describe, or per line from the row's group code when a
 * column's decimals follow the line.
 */
#include "core/excel/ExcelExport.h"

#include "core/calc/NumberText.h"
#include "core/excel/SheetWriter.h"
#include "core/storage/Columns.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum class TableKind
{
    Detail,
    Summary,
    Distribution,
    Other,
};

// Table names are matched without case; any other name is Other and gets no decimals, sums or
// report lines.
TableKind kindOf(const Table& table)
{
    const QString& name = table.tableName();
    auto is = [&name](const char* other) {
        return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
    };
    if (is("tpgcl"))
        return TableKind::Detail;
    if (is("gclhz") || is("gclhzbfs"))
        return TableKind::Summary;
    if (is("gclylb"))
        return TableKind::Distribution;
    return TableKind::Other;
}

bool isField(const QString& name, std::initializer_list<QLatin1String> fields)
{
    return std::any_of(fields.begin(), fields.end(), [&name](QLatin1String field) {
        return name.compare(field, Qt::CaseInsensitive) == 0;
    });
}

// Title, project and date above the headings.
constexpr int kFormLines = 3;
// Decimals that follow the line: statistics of areas and weights two, of volumes four.
constexpr int kByLine = -2;
// Widest column an export fits, in digits.
constexpr int kWidestColumn = 60;

struct ExportColumn
{
    int field = -1;
    bool code = false; // Isjs, Xmbm: written with an apostrophe among all-text cells
    bool text = false; // a text column: never a number cell
    int decimals = CellFormat::General;
    bool summed = false;   // in the total line
    bool unit = false;     // a report line's unit
    bool lineName = false; // a report line's name
};

// Text and memo columns return early, so they never get decimals or a sum; a unit or line-name
// role applies only outside detail tables.
ExportColumn describe(const Table& table, TableKind kind, int field)
{
    const ColumnDef& def = table.column(field);
    using D = DetailColumn;
    using S = SummaryColumn;
    ExportColumn column;
    column.field = field;
    column.code = isField(def.name, {columnName(D::Code), columnName(S::ItemCode)});
    column.text = def.type == ColumnType::Text || def.type == ColumnType::Memo;
    if (column.text) {
        column.unit = kind != TableKind::Detail && isField(def.name, {columnName(S::Unit)});
        column.lineName = kind != TableKind::Detail && isField(def.name, {columnName(S::Name)});
        return column;
    }
    switch (kind) {
    case TableKind::Detail:
        if (isField(def.name, {columnName(D::Area), columnName(D::Extension)}))
            column.decimals = 2;
        else if (isField(def.name, {columnName(D::Insulation)}))
            column.decimals = 4;
        column.summed = isField(def.name, {columnName(D::Quantity), columnName(D::Area),
                                           columnName(D::Insulation), columnName(D::Extension)});
        break;
    case TableKind::Summary:
        if (isField(def.name, {columnName(S::Quantity), columnName(S::Total), columnName(S::Done)}))
            column.decimals = kByLine;
        else if (isField(def.name, {columnName(S::Extension), columnName(S::Percent)}))
            column.decimals = 2;
        break;
    case TableKind::Distribution:
        // the total and every location's or system's column
        if (isField(def.name, {columnName(DistributionColumn::Extension)}))
            column.decimals = 2;
        else if (def.type == ColumnType::Double &&
                 !isField(def.name, {columnName(DistributionColumn::SizeOrder)}))
            column.decimals = kByLine;
        break;
    case TableKind::Other:
        break;
    }
    return column;
}

// What a text needs on screen, in digits: a wide (Chinese) character takes two.
int digitsOf(const QString& text)
{
    // "合计" needs 4 digits, "m2" needs 2.
    int digits = 0;
    for (const QChar c : text)
        digits += c.unicode() < 0x80 ? 1 : 2;
    return digits;
}

int pixelsOf(int digits)
{
    // Seven pixels a digit plus 12 of margin: 4 digits give 40 px, and anything from 60 digits up
    // gives 432.
    return std::min(digits, kWidestColumn) * 7 + 12;
}

// A statistic's unit closes its name: "风管类总面积(㎡)".
QString unitInName(const QString& name)
{
    // Only the last bracketed group at the very end of the name counts, in ASCII or full-width
    // brackets and with no brackets inside; no match gives an empty unit.
    static const QRegularExpression closing(QStringLiteral("[(（]([^()（）]+)[)）]\\s*$"));
    const QRegularExpressionMatch match = closing.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

class TableExport
{
public:
    TableExport(Table& table, const QList<int>& fields, SheetWriter& writer,
                const ExportOptions& options)
        : m_table(table), m_writer(writer), m_options(options), m_kind(kindOf(table)),
          m_form(options.form.has_value()), m_reportLines(m_form && options.form->reportLines),
          m_px(table.fieldIndex(columnName(SummaryColumn::Group))),
          m_spec(table.fieldIndex(columnName(SummaryColumn::Size))),
          m_name(table.fieldIndex(columnName(SummaryColumn::Name)))
    {
        // m_columns, m_totals, m_counted and m_digits run parallel, one entry per exported column;
        // the group, size and name field indices are used only when not negative.
        for (const int field : fields)
            m_columns.push_back(describe(table, m_kind, field));
        m_totals.assign(m_columns.size(), 0.0L);
        m_counted.assign(m_columns.size(), 0);
        m_digits.assign(m_columns.size(), 0);
    }

    void run()
    {
        // Everything goes to sheet 0, which is created unnamed when the writer has no sheet.
        if (m_writer.sheetCount() == 0)
            m_writer.insertSheet(0, QString());
        int row = 0;
        // With a form, rows 0 to 2 hold its lines and the headings fall on row 3; without one they
        // sit on row 0, and each posted line takes the next row.
        if (m_form)
            row = writeForm();
        writeHeadings(row);
        for (int r = 0; r < m_table.viewSize(); ++r) {
            const Row& line = m_table.viewRow(r);
            if (line.rowid == 0)
                continue; // an unposted append is not part of the table yet
            writeLine(line, ++row);
        }
        if (m_form && m_options.form->totalLine)
            writeTotal(++row);
        // Widths are set last because they depend on every measured cell.
        setWidths();
    }

private:
    bool allText() const { return m_options.style == ExportStyle::AllText; }

    int writeForm()
    {
        const ExportForm& form = *m_options.form;
        m_writer.writeText(0, 0, 0, form.title, {CellFormat::General, true, true});
        m_writer.setText(0, 1, 0, QStringLiteral("工程名称: ") + form.projectName);
        m_writer.setText(0, 2, 0,
                         QStringLiteral("日期: ") +
                             form.date.toString(QStringLiteral("yyyy'年'M'月'd'日'")));
        return kFormLines;
    }

    void writeHeadings(int row)
    {
        const CellFormat bold{CellFormat::General, true};
        for (int j = 0; j < int(m_columns.size()); ++j) {
            // A caller's heading is taken by the column's position; columns beyond the list fall
            // back to the column's label.
            const QString heading = j < m_options.headings.size()
                                        ? m_options.headings[j]
                                        : m_table.column(m_columns[size_t(j)].field).label;
            m_writer.writeText(0, row, j, heading, bold);
            // The heading's width seeds the column's measure, which fit only widens.
            m_digits[size_t(j)] = digitsOf(heading);
        }
        m_writer.setHeadingRow(0, row);
    }

    void writeLine(const Row& line, int row)
    {
        const QVariant px = m_px >= 0 ? m_table.rowValue(line, m_px) : QVariant();
        // Report lines whose group code is a multiple of 1000, such as 13000, are bold; 13001 is
        // not, and a line without a code never is.
        const bool bold = m_reportLines && !px.isNull() && px.toInt() % 1000 == 0;
        for (int j = 0; j < int(m_columns.size()); ++j) {
            const ExportColumn& column = m_columns[size_t(j)];
            QVariant value = m_table.rowValue(line, column.field);
            if (m_reportLines && column.unit)
                value = lineUnit(line, value.toString(), px);
            else if (m_reportLines && column.lineName)
                value = shownUnits(value.toString());
            CellFormat format{decimalsOf(column, px), bold};
            writeCell(j, row, value, format);
        }
    }

    int decimalsOf(const ExportColumn& column, const QVariant& px) const
    {
        // Fixed decimals win. Per-line decimals come from the group code: 13000 or 13001 get four,
        // code 1 gets General when row quantities are listed, a line without a code gets General,
        // and any other code gets two.
        if (column.decimals != kByLine)
            return column.decimals;
        const int code = px.toInt();
        if (code == 13000 || code == 13001) // insulation volumes
            return 4;
        if (code == 1 && m_options.rowQuantityLines)
            return CellFormat::General;
        return px.isNull() ? CellFormat::General : 2;
    }

    // Every line with its unit: a statistic's from its name, an area line's "㎡".
    QString lineUnit(const Row& line, const QString& unit, const QVariant& px) const
    {
        // A unit the line already has wins; otherwise it comes from the closing brackets of the
        // name, then from the ㎡ rule below.
        if (!unit.trimmed().isEmpty())
            return shownUnits(unit);
        const QString name = m_name >= 0 ? m_table.rowValue(line, m_name).toString() : QString();
        QString found = unitInName(name);
        if (found.isEmpty() && px.toInt() == 1 && m_spec >= 0 &&
            m_table.rowValue(line, m_spec).toString().startsWith(QChar(0x03B4)))
            found = QStringLiteral("㎡"); // default mode: by thickness "δ0.75", the area
        return shownUnits(found);
    }

    void writeCell(int j, int row, const QVariant& value, const CellFormat& format)
    {
        // An invalid or null value writes no cell and leaves widths and totals unchanged.
        if (!value.isValid() || value.isNull())
            return;
        const ExportColumn& column = m_columns[size_t(j)];
        const bool isText =
            value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool;
        // All-text style writes every value as text, numbers through formatNumber, with an
        // apostrophe before code columns; these cells are neither measured nor summed.
        if (allText()) {
            const QString text = isText ? value.toString() : formatNumber(value.toDouble());
            m_writer.setText(0, row, j, column.code ? QLatin1Char('\'') + text : text);
            return;
        }
        if (column.text) {
            writeText(j, row, isText ? value.toString() : formatNumber(value.toDouble()), format);
            return;
        }
        // Outside text columns, a string that reads as a number becomes a number cell: "12.5" is
        // written as 12.5, while "abc" stays text. Booleans stay text.
        bool number = !isText;
        const double figure = number ? value.toDouble() : value.toString().toDouble(&number);
        if (number)
            writeNumber(j, row, figure, format);
        else
            writeText(j, row, value.toString(), format);
    }

    void writeText(int j, int row, const QString& text, const CellFormat& format)
    {
        m_writer.writeText(0, row, j, text, format);
        measure(j, text);
    }

    void writeNumber(int j, int row, double value, const CellFormat& format)
    {
        m_writer.writeNumber(0, row, j, value, format);
        // Only summed columns are totalled; m_counted lets writeTotal skip a column that never got
        // a number.
        if (m_columns[size_t(j)].summed) {
            m_totals[size_t(j)] += value;
            ++m_counted[size_t(j)];
        }
        // Widths are measured only in form mode; a plain export is sized from its headings and the
        // given widths.
        if (m_form)
            fit(j, numberDigits(value, format.decimals));
    }

    void measure(int j, const QString& shown)
    {
        if (m_form)
            fit(j, digitsOf(shown));
    }

    void fit(int j, int digits) { m_digits[size_t(j)] = std::max(m_digits[size_t(j)], digits); }

    // About the digits a number shows, without writing it out: its whole digits, its sign,
    // its decimals (up to five for a General one with a fraction).
    static int numberDigits(double value, int decimals)
    {
        // Example: -1234.5 with two decimals gives 4 whole digits, 1 for the sign and 3 for the
        // point and decimals, so 8.
        const double magnitude = std::fabs(value);
        const int whole = magnitude < 10 ? 1 : int(std::log10(magnitude)) + 1;
        if (decimals == CellFormat::General)
            decimals = magnitude == std::floor(magnitude) ? 0 : 5;
        return whole + (value < 0 ? 1 : 0) + (decimals > 0 ? decimals + 1 : 0);
    }

    void writeTotal(int row)
    {
        const auto summed = [](const ExportColumn& c) { return c.summed; };
        // The label goes into the first column that is not summed; no total line is written when
        // every column or no column is summed.
        const auto label = std::find_if_not(m_columns.begin(), m_columns.end(), summed);
        if (label == m_columns.end() || std::none_of(m_columns.begin(), m_columns.end(), summed))
            return;
        const CellFormat bold{CellFormat::General, true};
        writeText(int(label - m_columns.begin()), row, QStringLiteral("合计"), bold);
        for (int j = 0; j < int(m_columns.size()); ++j) {
            const ExportColumn& column = m_columns[size_t(j)];
            // A summed column without numbers stays empty rather than showing 0.
            if (column.summed && m_counted[size_t(j)] > 0)
                writeNumber(j, row, roundK(m_totals[size_t(j)], column.decimals),
                            {column.decimals, true});
        }
    }

    // Sums of rounded figures are read at the figures' own precision, without binary noise.
    static double roundK(long double sum, int decimals)
    {
        // General sums keep ten decimals. Printing and reading back drops the binary noise, so a
        // sum of 0.1 and 0.2 with two decimals reads as 0.3.
        const int kept = decimals == CellFormat::General ? 10 : decimals;
        return QString::number(double(sum), 'f', kept).toDouble();
    }

    void setWidths()
    {
        for (int j = 0; j < int(m_columns.size()); ++j) {
            // Form columns take their measured width. A plain export takes a caller's width by
            // position, else the measured width with at least 64 pixels, where only the heading
            // has been measured.
            if (m_form)
                m_writer.setColumnWidth(0, j, pixelsOf(m_digits[size_t(j)]));
            else if (j < m_options.widths.size())
                m_writer.setColumnWidth(0, j, m_options.widths[j]);
            else
                m_writer.setColumnWidth(0, j, std::max(64, pixelsOf(m_digits[size_t(j)])));
        }
    }

    Table& m_table;
    SheetWriter& m_writer;
    const ExportOptions& m_options;
    TableKind m_kind;
    bool m_form;
    bool m_reportLines;
    int m_px, m_spec, m_name;
    std::vector<ExportColumn> m_columns;
    std::vector<long double> m_totals;
    std::vector<int> m_counted; // numbers summed in each column
    std::vector<int> m_digits;
};

} // namespace

QString shownUnits(QString text)
{
    return text.replace(QChar(0x338F), QStringLiteral("kg"));
}

ExportForm exportFormOf(const Project& project, const Table& table, const QDate& date)
{
    ExportForm form;
    form.date = date;
    form.projectName = project.param(QStringLiteral("prngcname"));
    // Without a project name parameter, the container's document name is used.
    if (form.projectName.isEmpty())
        form.projectName = project.container().docName;
    // Only detail tables get a total line, and only summary and distribution tables get
    // report-line formatting; the summary title comes from one of two parameters, chosen by the
    // isbfs option.
    switch (kindOf(table)) {
    case TableKind::Detail:
        form.title = QStringLiteral("工程量明细表");
        form.totalLine = true;
        break;
    case TableKind::Summary:
        form.title = project.param(project.option(Option::isbfs) ? QStringLiteral("hzbbfscapstr")
                                                                 : QStringLiteral("hzbcapstr"));
        form.reportLines = true;
        break;
    case TableKind::Distribution:
        form.title = project.param(QStringLiteral("ylbcapstr"));
        form.reportLines = true;
        break;
    case TableKind::Other:
        form.title = table.tableName();
        break;
    }
    return form;
}

ExportOptions exportOptionsOf(const Project& project, const Table& table, bool plain,
                              const QDate& date)
{
    ExportOptions options;
    // A plain export has no form, so it gets no title lines, no total and no per-line bolding.
    if (!plain)
        options.form = exportFormOf(project, table, date);
    options.rowQuantityLines = project.option(Option::mcgghzall);
    return options;
}

void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer,
                 const ExportOptions& options)
{
    // A closed table exports nothing, not even the headings.
    if (table.isOpen())
        TableExport(table, columns, writer, options).run();
}

void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer, ExportStyle style,
                 const QStringList& headings)
{
    ExportOptions options;
    options.style = style;
    options.headings = headings;
    exportTable(table, columns, writer, options);
}

int exportRowCount(const Table& table, const ExportOptions& options)
{
    // Counts the rows run writes: the heading row, each posted row (rowid not 0) and, with a form,
    // its three lines plus one for the total line when the form asks for it.
    int rows = 1; // the headings
    for (int r = 0; r < table.viewSize(); ++r) {
        if (table.viewRow(r).rowid != 0)
            ++rows;
    }
    if (options.form)
        rows += kFormLines + (options.form->totalLine ? 1 : 0);
    return rows;
}

QList<int> labelledColumns(const Table& table)
{
    // Columns without a label are left out; the rest keep table order.
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (!table.column(c).label.isEmpty())
            columns.append(c);
    }
    return columns;
}

QString outputWorkbookPath(const QString& exeFolder)
{
    return QDir(exeFolder).filePath(QStringLiteral("Output.xls"));
}

QString excelUnavailableText(const QString& exeFolder)
{
    return QStringLiteral("由于Excel版本问题，程序无法创建 Microsoft Excel 程序，将输出到 ") +
           QDir::toNativeSeparators(outputWorkbookPath(exeFolder)) +
           QStringLiteral("，请自行打开和另存。");
}

QString outputWorkbookMissingText()
{
    return QStringLiteral("没有在程序运行文件中找到Output.xls!文件，请创建");
}

/*
 * Reads an OpenDocument spreadsheet into a Workbook. openData resets the state, registers the cell
 * formats typed cells point at, opens the zip package and streams content.xml through readContent,
 * which makes each table element it meets into a sheet through readTable. readTable reads each
 * cell's value type and text and passes the cells, with their column and row repeats, to a
 * SheetBuilder. The builder stores only columns below columnCount and counts cells against the
 * per-sheet limit. Every failure goes through fail, which empties the workbook and records a
 * problem that errorText turns into a message.
 */
#include "core/excel/OdsReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

using Problem = OdsReader::Problem;

// Cell formats the preview shows typed cells with: the built-in formats of these ids.
enum CellFormat : quint16
{
    // These are indexes into the workbook's cell formats, so they must keep the order in which
    // openData adds formats 0, 14, 9 and 21.
    General = 0,
    Date = 1,
    Percent = 2,
    Time = 3,
};

QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    // Returns the first attribute whose name() matches. An absent attribute gives a null view,
    // which readTable uses to tell a missing string-value from an empty one.
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

// A repeat count: at least 1, at most the sheet's size in that direction.
qint64 repeatCount(QStringView text, qint64 most)
{
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    // An absent or unreadable count gives 1, and a readable one is clamped, so '0' gives 1 and a
    // count past the sheet gives most.
    return ok ? std::clamp<qint64>(count, 1, most) : 1;
}

// "2023-03-15" or "2023-03-15T18:00:00" as a serial day number counted from 1899-12-30.
bool dateSerial(QStringView text, double& serial)
{
    // A date-time with optional milliseconds is tried first, then a bare date at midnight. The
    // serial is whole days from 1899-12-30 plus the time as a fraction of a day, so 18:00 adds
    // 0.75.
    QDateTime when = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QDate date = QDate::fromString(text.toString(), Qt::ISODate);
        if (!date.isValid())
            return false;
        when = QDateTime(date, QTime(0, 0));
    }
    serial = double(QDate(1899, 12, 30).daysTo(when.date())) +
             when.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// "PT12H30M15S" as a fraction of a day.
bool timeSerial(QStringView text, double& serial)
{
    if (!text.startsWith(QLatin1String("PT")))
        return false;
    // Digits and points gather into a number until a unit letter arrives: H counts hours, M
    // minutes and S seconds. 'PT12H30M15S' is 45015 seconds, about 0.521 of a day, and 'PT30H'
    // gives 1.25. Any other letter, a unit with no number before it, or a trailing number without
    // a unit fails.
    double seconds = 0;
    QString number;
    for (const QChar ch : text.mid(2)) {
        if (ch.isDigit() || ch == QLatin1Char('.')) {
            number += ch;
            continue;
        }
        bool ok = false;
        const double value = number.toDouble(&ok);
        const int unit = ch == QLatin1Char('H') ? 3600 : ch == QLatin1Char('M') ? 60 : 1;
        if (!ok || (ch != QLatin1Char('H') && ch != QLatin1Char('M') && ch != QLatin1Char('S')))
            return false;
        seconds += value * unit;
        number.clear();
    }
    serial = seconds / 86400;
    return number.isEmpty();
}

// The value a cell's attributes give; false for a value that does not read.
bool typedValue(const QXmlStreamAttributes& a, WorkbookCell& cell)
{
    const QStringView type = attribute(a, QLatin1String("value-type"));
    // Only a number, date or time that does not parse returns false. Booleans, strings and unknown
    // types always succeed, and an unknown type leaves the cell untouched.
    bool ok = true;
    if (type == QLatin1String("float") || type == QLatin1String("currency") ||
        type == QLatin1String("percentage")) {
        cell.number = attribute(a, QLatin1String("value")).trimmed().toDouble(&ok);
        cell.kind = CellKind::Number;
        // A percentage keeps its stored fraction, such as 0.25, and shows through the Percent
        // format.
        cell.xf = type == QLatin1String("percentage") ? Percent : General;
    } else if (type == QLatin1String("date")) {
        ok = dateSerial(attribute(a, QLatin1String("date-value")).trimmed(), cell.number);
        cell.kind = CellKind::Number;
        cell.xf = Date;
    } else if (type == QLatin1String("time")) {
        ok = timeSerial(attribute(a, QLatin1String("time-value")).trimmed(), cell.number);
        cell.kind = CellKind::Number;
        cell.xf = Time;
    } else if (type == QLatin1String("boolean")) {
        cell.kind = CellKind::Boolean;
        cell.boolean = attribute(a, QLatin1String("boolean-value")) == QLatin1String("true");
    } else if (type == QLatin1String("string")) {
        cell.kind = CellKind::Text; // the text follows in paragraphs, or in string-value
    }
    return ok;
}

// A cell of the row being read and the columns it stands in.
struct RowCell
{
    // The column in the sheet, always below the reader's columnCount.
    int column;
    WorkbookCell cell;
};

} // namespace

// The cells of one table as they are read: each row's cells are gathered, then laid out as
// often as the row repeats.
class OdsReader::SheetBuilder
{
public:
    // columnCount bounds the stored columns; cells at or past it are still counted toward the
    // limit.
    SheetBuilder(WorkbookSheet& sheet, XmlPartReader& reader, const ReadLimits& limits,
                 int columnCount)
        : m_sheet(sheet), m_reader(reader), m_limits(limits), m_columnCount(columnCount)
    {
    }

    // Must run at each row's start, because endRow lays out m_cells but leaves them in place.
    void startRow() { m_cells.clear(), m_column = 0; }

    // False when a cell holding something stands outside the sheet.
    bool addCell(const WorkbookCell& cell, qint64 repeat)
    {
        // Empty non-formula cells only advance the column, so long blank repeats never meet the
        // limits or the MaxColumns check.
        const bool holdsSomething = cell.kind != CellKind::Empty || cell.isFormula;
        if (holdsSomething) {
            if (m_column + repeat > WorkbookSheet::MaxColumns)
                return false;
            // When the limit is passed, count has already refused on the reader, so nothing is
            // stored and true is returned, leaving the error with the reader.
            if (!count(repeat))
                return true;
            // Every repeat is counted, but only columns below m_columnCount are stored. With
            // columnCount 5, a cell at column 3 repeated 4 times stores columns 3 and 4 and counts
            // 4.
            for (qint64 k = 0; k < repeat && m_column + k < m_columnCount; ++k)
                m_cells.push_back({int(m_column + k), cell});
        }
        // Capping at one past MaxColumns keeps long empty repeats from growing the column without
        // bound.
        m_column = std::min<qint64>(m_column + repeat, WorkbookSheet::MaxColumns + 1);
        return true;
    }

    // Lays the row out repeat times; false when it holds something past the sheet's end.
    bool endRow(qint64 repeat)
    {
        // Empty rows only advance the row, so large repeats of empty rows at the end of a table
        // pass the MaxRows check.
        const bool holdsSomething = m_held > 0;
        if (holdsSomething && m_row + repeat > WorkbookSheet::MaxRows)
            return false;
        // The first laying out was counted as the cells came; the repeats count now.
        if (holdsSomething && !count(m_held * (repeat - 1)))
            return true;
        for (qint64 r = 0; holdsSomething && r < repeat; ++r) {
            m_sheet.useRow(int(m_row + r));
            for (const RowCell& c : m_cells)
                m_sheet.setCell(int(m_row + r), c.column, c.cell);
        }
        m_row = std::min<qint64>(m_row + repeat, WorkbookSheet::MaxRows + 1);
        m_held = 0;
        return true;
    }

private:
    // Adds to both the row's count and the table's count. Past cellsPerSheet it refuses on the
    // reader with the Cells limit and returns false.
    bool count(qint64 cells)
    {
        m_held += cells;
        m_total += cells;
        if (m_total <= m_limits.cellsPerSheet)
            return true;
        m_reader.refuse(ReadLimit::Cells);
        return false;
    }

    WorkbookSheet& m_sheet;
    XmlPartReader& m_reader;
    const ReadLimits& m_limits;
    int m_columnCount;
    std::vector<RowCell> m_cells;
    qint64 m_column = 0;
    qint64 m_row = 0;
    qint64 m_held = 0;  // cells of the current row holding something, repeats included
    qint64 m_total = 0; // cells of the table holding something
};

OdsReader::OdsReader(int columnCount, const ReadLimits& limits)
    : m_columnCount(columnCount), m_limits(limits)
{
}

QString OdsReader::errorText() const
{
    // Every problem shows the same refusal; only an exceeded limit adds the text naming that
    // limit.
    if (m_problem == Problem::None)
        return {};
    const QString refused =
        QStringLiteral("打开表格文件错误，请去除文件的任何保护，重新另存后再试!");
    if (m_problem != Problem::OverLimit)
        return refused;
    return refused + QLatin1Char('\n') +
           readLimitText(m_exceeded, m_limits, QStringLiteral("ODS文件"));
}

bool OdsReader::fail(Problem problem)
{
    // If any limit was exceeded along the way, the problem becomes OverLimit whatever failed, and
    // the partly read workbook is dropped.
    m_problem = m_exceeded == ReadLimit::None ? problem : Problem::OverLimit;
    m_workbook = Workbook();
    return false;
}

bool OdsReader::isOds(const QByteArray& bytes)
{
    ReadLimit exceeded = ReadLimit::None;
    const ReadLimits limits;
    // Uses its own default limits and discards the exceeded flag. Bytes count as ODS only when the
    // mimetype part, read up to 64 bytes, is exactly the spreadsheet type.
    ZipXmlPackage package(bytes, limits, exceeded);
    return package.smallPart(QStringLiteral("mimetype"), 64) ==
           QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");
}

bool OdsReader::open(const QString& path)
{
    QFile file(path);
    // A path that is not a file fails as Unreadable before any bytes are read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(Problem::Unreadable);
    return openData(file.readAll());
}

bool OdsReader::openData(const QByteArray& bytes)
{
    m_workbook = Workbook();
    m_problem = Problem::None;
    m_exceeded = ReadLimit::None;
    // The formats go in before any sheet, so the CellFormat indexes stored by typedValue stay
    // valid.
    for (const quint16 format : {0, 14, 9, 21}) // General, Date, Percent, Time
        m_workbook.addCellFormat(format);
    ZipXmlPackage package(bytes, m_limits, m_exceeded);
    if (!package.isOpen() || !package.contains(QStringLiteral("content.xml")))
        return fail(Problem::NotWorkbook);
    // A false from readContent, or from the package reading content.xml, counts as Damaged, or as
    // OverLimit when a limit was passed.
    if (!package.readPart(QStringLiteral("content.xml"), true,
                          [this](XmlPartReader& reader) { return readContent(reader); }))
        return fail(Problem::Damaged);
    // A content.xml with no table also counts as damaged.
    if (m_workbook.sheetCount() == 0)
        return fail(Problem::Damaged);
    return true;
}

bool OdsReader::readContent(XmlPartReader& reader)
{
    QXmlStreamReader& xml = reader.xml();
    while (!reader.atEnd()) {
        // Each table start element becomes one sheet, in document order, named by its name
        // attribute.
        if (reader.next() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("table"))
            continue;
        if (!readTable(reader, attribute(xml.attributes(), QLatin1String("name")).toString()))
            return false;
    }
    return true;
}

namespace {

// The text of the cell just started, its paragraphs on lines of their own; false when it
// grows past the limit.
bool cellText(XmlPartReader& reader, QString& text)
{
    QXmlStreamReader& xml = reader.xml();
    const int depth = reader.depth();
    int paragraphs = 0;
    // Reads until the depth falls below the cell's own, so text in nested spans and paragraphs is
    // gathered as well.
    while (!reader.atEnd() && reader.depth() >= depth) {
        const QXmlStreamReader::TokenType token = reader.next();
        if (token == QXmlStreamReader::Characters) {
            if (!reader.append(text, xml.text()))
                return false;
        } else if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            QString more;
            // Each paragraph or heading after the first starts a new line, so paragraphs a and b
            // give a, a line break, then b.
            if (name == QLatin1String("p") || name == QLatin1String("h"))
                more = paragraphs++ > 0 ? QStringLiteral("\n") : QString();
            else if (name == QLatin1String("s"))
                more = QString(
                    repeatCount(attribute(xml.attributes(), QLatin1String("c")), qint64(1) << 16),
                    QLatin1Char(' ')); // more than a text holds is refused

            else if (name == QLatin1String("tab"))
                more = QStringLiteral("\t");
            else if (name == QLatin1String("line-break"))
                more = QStringLiteral("\n");
            else if (name == QLatin1String("annotation") || name == QLatin1String("table"))
                reader.skipElement(); // notes and tables inside the cell are not its text
            if (!more.isEmpty() && !reader.append(text, more))
                return false;
        }
    }
    return true;
}

} // namespace

bool OdsReader::readTable(XmlPartReader& reader, const QString& name)
{
    QXmlStreamReader& xml = reader.xml();
    // The sheet is built locally and added to the workbook only after the table has been read
    // through.
    WorkbookSheet sheet(name);
    SheetBuilder builder(sheet, reader, m_limits, m_columnCount);
    const int depth = reader.depth();
    // Set at each row's start and used when that row's end element arrives.
    qint64 rowRepeat = 1;
    while (!reader.atEnd() && reader.depth() >= depth) {
        const QXmlStreamReader::TokenType token = reader.next();
        const QStringView element = xml.name();
        // endRow runs on the end element, so every cell of the row has been gathered first.
        if (token == QXmlStreamReader::EndElement && element == QLatin1String("table-row")) {
            if (!builder.endRow(rowRepeat))
                return false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (element == QLatin1String("table-row")) {
            rowRepeat = repeatCount(attribute(a, QLatin1String("number-rows-repeated")),
                                    WorkbookSheet::MaxRows);
            builder.startRow();
        } else if (element == QLatin1String("table-cell") ||
                   element == QLatin1String("covered-table-cell")) {
            // Covered cells, hidden under a merge, are read like ordinary ones, so the cells after
            // them keep their columns.
            WorkbookCell cell;
            // A number, date or time that does not parse fails the table, and with it the whole
            // read.
            if (!typedValue(a, cell))
                return false;
            cell.isFormula = !attribute(a, QLatin1String("formula")).isEmpty();
            // A formula with no typed value is marked as having no result.
            cell.noResult = cell.isFormula && cell.kind == CellKind::Empty;
            // For string cells, a string-value attribute, when present even if empty, takes
            // precedence over the paragraph text.
            const QStringView stringValue = attribute(a, QLatin1String("string-value"));
            QString text;
            if (!cellText(reader, text))
                return true; // refused: the reader has the error
            if (cell.kind == CellKind::Text)
                cell.text = stringValue.isNull() ? text : stringValue.toString();
            else if (cell.kind == CellKind::Empty && !text.isEmpty() && !cell.isFormula) {
                cell.kind = CellKind::Text; // text without a type, as hand-written files have
                cell.text = text;
            }
            // An empty text counts as an empty cell, so it holds nothing for the builder.
            if (cell.kind == CellKind::Text && cell.text.isEmpty())
                cell.kind = CellKind::Empty;
            const qint64 repeat = repeatCount(
                attribute(a, QLatin1String("number-columns-repeated")), WorkbookSheet::MaxColumns);
            if (!builder.addCell(cell, repeat))
                return false;
        } else if (element == QLatin1String("shapes") ||
                   element == QLatin1String("named-expressions")) {
            // Drawings and named expressions inside the table are skipped whole.
            reader.skipElement();
        }
    }
    sheet.finish();
    m_workbook.addSheet(std::move(sheet));
    return true;
}

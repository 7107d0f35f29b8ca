/*
 * Reads an .xlsx workbook into a Workbook. openData resets all state, opens the bytes as a
 * ZipXmlPackage, and parse finds the workbook part through the package's own relationships.
 * readWorkbookPart then lists the worksheets, sets the 1904 date flag and reads the shared strings
 * and styles, so both are in place before readSheet streams each sheet's cells into a
 * WorkbookSheet. Any failure goes through fail, which empties the workbook so that no partial
 * result stays visible. m_sheetEntries and m_sharedStrings live only for one openData call.
 */
#include "core/excel/XlsxReader.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <zip.h>

namespace {

using Problem = XlsxReader::Problem;

using Limit = XlsxReader::Limit;

// The last segment of a relationship type URI; transitional and strict workbooks name the
// same kinds under different namespaces.
QString typeName(QStringView type)
{
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole text; a type ending in
    // "/worksheet" gives "worksheet".
    const qsizetype slash = type.lastIndexOf(QLatin1Char('/'));
    return type.mid(slash + 1).toString();
}

// A relationship's target as the full part name: relative to the folder of the source part,
// or absolute from the archive's root.
QString resolveTarget(const QString& sourcePart, QStringView target)
{
    // Example: source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml". For the package's own relationships the source is "", so the
    // target stays as written.
    QString path = target.toString();
    if (path.startsWith(QLatin1Char('/')))
        path = path.mid(1);
    else {
        const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        path = sourcePart.left(slash + 1) + path;
    }
    // cleanPath resolves "../" segments, so "xl/worksheets/../styles.xml" becomes "xl/styles.xml";
    // a leading slash it leaves is stripped, because part names carry none.
    path = QDir::cleanPath(path);
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

// The relationships part of a part: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels"; those
// of the package itself ("") are "_rels/.rels".
QString relationshipsPart(const QString& part)
{
    // A part without a folder gives slash -1, so left(0) is empty and the rels file sits in a root
    // "_rels/" folder.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// An attribute by its local name, whatever its namespace (r:id of the sheets).
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    // The first attribute with that local name wins. When none matches, the result is an empty
    // view, which equals no value the callers test for.
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

bool isTrue(QStringView value)
{
    // Any other text, an empty or absent value included, counts as false.
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Characters that XML cannot hold are written as _xHHHH_.
QString unescapeText(QString text)
{
    // A quick check lets most texts return without being copied.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The escape takes seven characters, "_x" + four hex digits + "_". The i + 6 test keeps
        // the closing underscore inside the text, and i += 6 plus the loop's ++i steps past it.
        // Example: "_x0041_" becomes "A".
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            // When the four characters are not hex, ok stays false, so the underscore is copied as
            // it is and the scan goes on from the next character.
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                i += 6;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// "AB12" → column 27, row 11 (0-based); false for anything else. Places far outside any
// sheet are kept as large numbers, so that the sheet refuses them.
bool parseReference(QStringView ref, int& row, int& column)
{
    // Letters read as base 26 with A=1: "AB" gives 1*26+2 = 28, so column 27. The clamp at 2^30
    // stops a long run of letters or digits from overflowing and still fits an int.
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z')) {
        col = std::min<qint64>(col * 26 + (ref[i].unicode() - 'A' + 1), 1 << 30);
        ++i;
    }
    qint64 r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i] >= QLatin1Char('0') && ref[i] <= QLatin1Char('9')) {
        r = std::min<qint64>(r * 10 + (ref[i].unicode() - '0'), 1 << 30);
        ++i;
    }
    // Refused: no letters, no digits, trailing characters such as lowercase or "$", and row 0.
    if (col == 0 || i == digits || i != ref.size() || r == 0)
        return false;
    row = int(r - 1);
    column = int(col - 1);
    return true;
}

quint8 errorCode(QStringView text)
{
    static const std::pair<const char*, quint8> codes[] = {
        {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F},       {"#REF!", 0x17},
        {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#GETTING_DATA", 0x2B},
    };
    // Error text not in the table falls through to the #N/A code.
    for (const auto& [name, code] : codes) {
        if (text == QLatin1String(name))
            return code;
    }
    return 0x2A; // #N/A
}

// A date written as ISO 8601 text (t="d") as the serial number the sheet would store.
bool dateSerial(QStringView text, bool dates1904, double& serial)
{
    // A full date or date-time comes first. A time alone gives only the fraction of a day, so
    // "12:00:00" becomes 0.5.
    QDateTime when = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QTime time = QTime::fromString(text.toString(), Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
        serial = time.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    // Switching the spec keeps the date and time fields as written, so no offset or local daylight
    // rule shifts the day counted below.
    when.setTimeSpec(Qt::UTC);
    const QDate date = when.date();
    qint64 days;
    // Example: 1900-02-28 is 59 days from 1899-12-31 and 1900-03-01 is 61 days from 1899-12-30.
    // Serial 60, the 29 February the 1900 system counts, is never produced. In the 1904 system,
    // 1904-01-01 is 0.
    if (dates1904)
        days = QDate(1904, 1, 1).daysTo(date);
    else if (date < QDate(1900, 3, 1)) // before the leap day 1900 never had
        days = QDate(1899, 12, 31).daysTo(date);
    else
        days = QDate(1899, 12, 30).daysTo(date);
    serial = double(days) + when.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// What a <c> element gathered before its end.
struct PendingCell
{
    // hasValue means a non-empty <v>, sawValue means any <v>, even an empty one, and hasInline
    // means an <is> was seen.
    int row = 0;
    int column = 0;
    quint16 xf = 0;
    QString typeText;
    QString value;
    QString inlineText;
    bool hasValue = false;
    bool sawValue = false;
    bool hasInline = false;
    bool isFormula = false;
};

} // namespace

// Uses the default limits.
XlsxReader::XlsxReader(int columnCount) : XlsxReader(columnCount, Limits()) {}

XlsxReader::XlsxReader(int columnCount, const Limits& limits)
    : m_columnCount(columnCount), m_limits(limits)
{
}

XlsxReader::~XlsxReader() = default;

QString XlsxReader::errorText() const
{
    if (m_problem == Problem::None)
        return {};
    // Every problem shows the same message. An over-limit refusal adds a second line that names
    // the limit.
    const QString refused =
        QStringLiteral("打开EXCEL文件错误，请去除文件的任何保护，重新另存后再试!");
    return m_problem == Problem::OverLimit ? refused + QLatin1Char('\n') + limitText() : refused;
}

QString XlsxReader::limitText() const
{
    return readLimitText(m_exceeded, m_limits, QStringLiteral("EXCEL文件"));
}

bool XlsxReader::fail(Problem problem)
{
    // Once a limit was exceeded, the result is OverLimit whatever problem the caller passes, so
    // the refused limit is what gets reported.
    m_problem = m_exceeded == Limit::None ? problem : Problem::OverLimit;
    m_workbook = Workbook();
    return false;
}

bool XlsxReader::open(const QString& path)
{
    QFile file(path);
    // isFile rejects directories and missing paths before open. The whole file is read into
    // memory.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(Problem::Unreadable);
    return openData(file.readAll());
}

bool XlsxReader::openData(const QByteArray& bytes)
{
    // Clearing all state lets one reader open several workbooks in turn.
    m_workbook = Workbook();
    m_problem = Problem::None;
    m_exceeded = Limit::None;
    bool ok = false;
    {
        // The package holds m_limits and m_exceeded while it reads, and the block ends its life
        // before the per-open lists are cleared.
        ZipXmlPackage package(bytes, m_limits, m_exceeded);
        ok = package.isOpen() ? parse(package) : fail(Problem::NotWorkbook);
    }
    // The sheet list and shared strings are only needed while reading, so they are cleared on
    // success and on failure alike.
    m_sheetEntries.clear();
    m_sharedStrings.clear();
    return ok;
}

bool XlsxReader::parse(ZipXmlPackage& package)
{
    QString workbookPart;
    Relationships root;
    if (readRelationships(package, QString(), root)) { // the package's own relationships
        // When several officeDocument relationships exist, the last one read wins.
        for (const Relationship& r : std::as_const(root)) {
            if (r.type == QLatin1String("officeDocument"))
                workbookPart = r.target;
        }
    }
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (!package.contains(workbookPart))
        return fail(Problem::NotWorkbook);
    if (!readWorkbookPart(package, workbookPart))
        return false;
    // A workbook whose sheets are all chart, dialog or macro sheets has no entries and counts as
    // damaged.
    if (m_sheetEntries.empty())
        return fail(Problem::Damaged);
    // Sheets are added in the order the workbook part lists them. One unreadable sheet fails the
    // whole workbook.
    for (const SheetEntry& entry : m_sheetEntries) {
        WorkbookSheet sheet(entry.name);
        if (!package.readPart(entry.part, true,
                              [&](PartReader& reader) { return readSheet(reader, sheet); }))
            return fail(Problem::Damaged);
        sheet.finish();
        m_workbook.addSheet(std::move(sheet));
    }
    return true;
}

bool XlsxReader::readRelationships(ZipXmlPackage& package, const QString& part,
                                   Relationships& relationships)
{
    return package.readPart(relationshipsPart(part), true, [&](PartReader& reader) {
        QXmlStreamReader& xml = reader.xml();
        while (!reader.atEnd()) {
            if (reader.next() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // External targets, such as hyperlinks, name nothing inside the archive. Ids are keys
            // of the hash, so a repeated Id keeps the last one inserted.
            if (attribute(a, QLatin1String("TargetMode")) != QLatin1String("External"))
                relationships.insert(attribute(a, QLatin1String("Id")).toString(),
                                     {typeName(attribute(a, QLatin1String("Type"))),
                                      resolveTarget(part, attribute(a, QLatin1String("Target")))});
            reader.skipElement();
        }
        return true;
    });
}

bool XlsxReader::readWorkbookPart(ZipXmlPackage& package, const QString& part)
{
    Relationships relationships;
    // The relationships come first because sheet ids are resolved against them below.
    if (!readRelationships(package, part, relationships))
        return fail(Problem::Damaged);
    std::vector<std::pair<QString, QString>> sheets; // name, relationship id
    const bool read = package.readPart(part, true, [&](PartReader& reader) {
        QXmlStreamReader& xml = reader.xml();
        while (!reader.atEnd()) {
            if (reader.next() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (name == QLatin1String("workbookPr")) {
                // The flag is set before any sheet is read, and dateSerial depends on it for t="d"
                // cells.
                m_workbook.setDates1904(isTrue(xml.attributes().value(QLatin1String("date1904"))));
            } else if (name == QLatin1String("sheet")) {
                const QXmlStreamAttributes a = xml.attributes();
                // Searching "id" by its local name finds the r:id attribute without resolving its
                // namespace.
                sheets.emplace_back(attribute(a, QLatin1String("name")).toString(),
                                    attribute(a, QLatin1String("id")).toString());
            }
        }
        return true;
    });
    if (!read)
        return fail(Problem::Damaged);
    for (const auto& [name, id] : sheets) {
        const auto r = relationships.constFind(id);
        // A sheet whose id has no relationship counts as damaged.
        if (r == relationships.constEnd())
            return fail(Problem::Damaged);
        // Chart sheets, dialog and macro sheets hold no cells.
        if (r->type == QLatin1String("worksheet"))
            m_sheetEntries.push_back({name, r->target});
    }
    // The hash gives no order, but parse reads the sheets only after this loop, so every "s" index
    // and style is known by then.
    for (const Relationship& r : std::as_const(relationships)) {
        bool ok = true;
        if (r.type == QLatin1String("sharedStrings"))
            ok = package.readPart(r.target, false,
                                  [this](PartReader& reader) { return readSharedStrings(reader); });
        else if (r.type == QLatin1String("styles"))
            ok = package.readPart(r.target, false,
                                  [this](PartReader& reader) { return readStyles(reader); });
        if (!ok)
            return fail(Problem::Damaged);
    }
    return true;
}

// <si> holds its text in <t>, or in the <t> of rich text runs <r>; the phonetic guide
// <rPh> is not part of it.
bool XlsxReader::readSharedStrings(PartReader& reader)
{
    QXmlStreamReader& xml = reader.xml();
    QString text;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            // Each <t> inside an <si>, the runs of rich text included, is appended to the same
            // text.
            if (name == QLatin1String("si"))
                text.clear();
            else if (name == QLatin1String("t"))
                reader.appendText(text);
            else if (name == QLatin1String("rPh"))
                reader.skipElement();
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("si")) {
            // Past the limit, further strings are refused and not kept; the loop still runs to the
            // part's end.
            if (m_sharedStrings.size() >= size_t(m_limits.sharedStrings))
                reader.refuse(Limit::SharedStrings);
            else
                m_sharedStrings.push_back(unescapeText(text));
        }
    }
    return true;
}

bool XlsxReader::readStyles(PartReader& reader)
{
    QXmlStreamReader& xml = reader.xml();
    bool inCellFormats = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("numFmt")) {
                const QXmlStreamAttributes a = xml.attributes();
                // Custom number formats are keyed by id, and ids above 16 bits are dropped.
                const uint id = a.value(QLatin1String("numFmtId")).toUInt();
                if (id <= 0xFFFF)
                    m_workbook.setFormatCode(quint16(id),
                                             a.value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                // The xf elements of cellStyleXfs also exist, so only those inside cellXfs are
                // counted. Their position is the s index that cells use.
                inCellFormats = true;
            } else if (name == QLatin1String("xf") && inCellFormats) {
                const uint id = xml.attributes().value(QLatin1String("numFmtId")).toUInt();
                // A missing numFmtId reads as 0, and larger ids are clamped so every xf still
                // takes its place in the list.
                m_workbook.addCellFormat(quint16(std::min<uint>(id, 0xFFFF)));
            }
        } else if (token == QXmlStreamReader::EndElement &&
                   xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    return true;
}

bool XlsxReader::readSheet(PartReader& reader, WorkbookSheet& sheet)
{
    QXmlStreamReader& xml = reader.xml();
    qint64 cells = 0;
    static const QString Type = QStringLiteral("t");
    static const QString Reference = QStringLiteral("r");
    static const QString Style = QStringLiteral("s");
    // -1 means no <row> has been seen yet, so a cell without a reference lands on row 0.
    int row = -1;
    int column = -1;
    bool inCell = false;
    PendingCell cell;
    const auto store = [&]() {
        const QString& type = cell.typeText;
        const bool inlineText = type == QLatin1String("inlineStr");
        // inlineStr with empty text also counts as blank, whether or not an <is> was present.
        if (!cell.isFormula && !cell.hasValue && (!inlineText || cell.inlineText.isEmpty()))
            return true; // a blank cell, maybe with a format: no part of the sheet's extent
        // Only cells that hold something count toward the limit. Past it the cell is dropped and
        // reading goes on.
        if (++cells > m_limits.cellsPerSheet) {
            reader.refuse(Limit::Cells);
            return true;
        }
        // The row is marked used before the column check, so cells beyond columnCount still extend
        // the sheet's rows.
        sheet.useRow(cell.row);
        WorkbookCell value;
        value.xf = cell.xf;
        value.isFormula = cell.isFormula;
        // Without a <v>, or with an empty one that is no empty text result, the program that
        // saved the workbook did not compute the formula (openpyxl writes <v/> for each).
        value.noResult =
            cell.isFormula && !cell.hasValue && (!cell.sawValue || type != QLatin1String("str"));
        if (inlineText) {
            value.kind = cell.inlineText.isEmpty() ? CellKind::Empty : CellKind::Text;
            value.text = unescapeText(cell.inlineText);
        } else if (!cell.hasValue) {
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            value.number = QStringView(cell.value).trimmed().toDouble(&ok);
            // A value that does not parse fails the sheet, and parse turns that into Damaged.
            if (!ok)
                return false;
            value.kind = CellKind::Number;
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const uint index = QStringView(cell.value).trimmed().toUInt(&ok);
            // An index past the kept strings fails the sheet. This includes strings refused over
            // the limit.
            if (!ok || index >= m_sharedStrings.size())
                return false;
            value.kind = CellKind::Text;
            value.text = m_sharedStrings[index];
        } else if (type == QLatin1String("str")) {
            value.text = unescapeText(cell.value);
            value.kind = value.text.isEmpty() ? CellKind::Empty : CellKind::Text;
        } else if (type == QLatin1String("b")) {
            value.kind = CellKind::Boolean;
            value.boolean = isTrue(QStringView(cell.value).trimmed());
        } else if (type == QLatin1String("e")) {
            value.kind = CellKind::Error;
            value.errorCode = errorCode(QStringView(cell.value).trimmed());
        } else if (type == QLatin1String("d")) {
            if (!dateSerial(QStringView(cell.value).trimmed(), m_workbook.usesDates1904(),
                            value.number))
                return false;
            value.kind = CellKind::Number;
        } else {
            // An unknown t value fails the sheet.
            return false;
        }
        if (cell.column < m_columnCount)
            sheet.setCell(cell.row, cell.column, value);
        return true;
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.next();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml.attributes();
                cell = PendingCell();
                const QStringView ref = a.value(Reference);
                // Example: after <row r="5">, two <c> elements without r become (4,0) and (4,1).
                if (ref.isEmpty()) {
                    cell.row = std::max(row, 0);
                    cell.column = column + 1;
                } else if (!parseReference(ref, cell.row, cell.column)) {
                    return false;
                }
                // The next cell without a reference follows this one.
                column = cell.column;
                const uint xf = a.value(Style).toUInt();
                // A style above 16 bits falls back to format 0.
                cell.xf = quint16(xf <= 0xFFFF ? xf : 0);
                cell.typeText = a.value(Type).toString();
                inCell = true;
            } else if (name == QLatin1String("row")) {
                bool ok = false;
                const int number = xml.attributes().value(Reference).toInt(&ok);
                // Rows past the sheet's end are not kept; counting on from them must not
                // overflow.
                row = ok && number > 0 ? number - 1 : std::min(row, WorkbookSheet::MaxRows) + 1;
                column = -1;
            } else if (!inCell) {
                // <dimension> is what the saving program declared, often wrong: the sheet
                // reaches as far as its cells do.
                continue;
            } else if (name == QLatin1String("v")) {
                // An empty <v/> leaves hasValue false but still sets sawValue, which decides
                // noResult.
                cell.value = reader.text();
                // An empty <v/> is no value: openpyxl writes one for every formula.
                cell.hasValue = !cell.value.isEmpty();
                cell.sawValue = true;
            } else if (name == QLatin1String("f")) {
                cell.isFormula = true;
                // Formula text is skipped; only the cached result in <v> is kept.
                reader.skipElement();
            } else if (name == QLatin1String("is")) {
                cell.hasInline = true;
            } else if (name == QLatin1String("t") && cell.hasInline) {
                reader.appendText(cell.inlineText);
            } else if (name == QLatin1String("rPh")) {
                reader.skipElement();
            }
        } else if (token == QXmlStreamReader::EndElement && inCell &&
                   xml.name() == QLatin1String("c")) {
            inCell = false;
            // Each cell is stored at its </c>, once its <v>, <f> and <is> are all known.
            if (!store())
                return false;
        }
    }
    return true;
}

/*
 * Reads an Excel 97-2003 workbook. libgsf opens the compound file, and the BIFF8 "Workbook" stream
 * is copied into memory for BiffRecordReader to walk. The globals part, up to its first EOF,
 * supplies the date system, number formats, cell formats, shared strings and the sheet directory.
 * Each worksheet is then read from its BOF offset up to the next sheet's start, skipping nested
 * BOF/EOF pairs. fail records the problem and empties the workbook, so a failure never leaves a
 * partial result; the shared strings and sheet lists last only for one parse. A FORMULA with a
 * string result waits for the STRING record after it to supply the text.
 */
#include "core/excel/WorkbookReader.h"

#include "core/excel/BiffRecordReader.h"
#include "core/excel/BiffRecordType.h"
#include "core/excel/GObjectPtr.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <sys/stat.h>

namespace {

using Problem = WorkbookReader::Problem;

// The largest sheet of an Excel 97-2003 workbook.
constexpr int XlsMaxRows = 65536;
constexpr int XlsMaxColumns = 256;

bool isStream(GsfInput* child)
{
    // A child counts as a stream when it is not an infile, or when it is an infile reporting a
    // negative child count.
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

// Stream names in a compound file compare without regard to letter case.
GObjectPtr<GsfInput> childStream(GsfInfile* root, const char* name)
{
    const int count = gsf_infile_num_children(root);
    // The first child with a matching name that is a stream is taken; a storage of the same name
    // is passed over, and nullptr means none was found.
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(root, i);
        if (!childName || g_ascii_strcasecmp(childName, name) != 0)
            continue;
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(root, i));
        if (child && isStream(child.get()))
            return child;
    }
    return nullptr;
}

// Reads in chunks, so that a size claimed by a damaged directory costs nothing until the
// data is really there.
bool readAll(GsfInput* input, gsf_off_t containerSize, QByteArray& bytes)
{
    // Reads 64 KiB at a time.
    constexpr gsf_off_t Chunk = 1 << 16;
    // A stream is never larger than the file holding it.
    bytes.reserve(qsizetype(std::min(gsf_input_size(input), containerSize)));
    while (gsf_input_remaining(input) > 0) {
        const gsf_off_t count = std::min(gsf_input_remaining(input), Chunk);
        // A failed read, such as of data cut short, fails the whole copy.
        const guint8* data = gsf_input_read(input, size_t(count), nullptr);
        if (!data)
            return false;
        bytes.append(reinterpret_cast<const char*>(data), qsizetype(count));
    }
    return true;
}

// Takes the BIFF8 "Workbook" stream out of the compound file. Excel 5.0/95 named it "Book".
Problem workbookStream(GsfInput* file, QByteArray& stream)
{
    GError* error = nullptr;
    GObjectPtr<GsfInfile> root(gsf_infile_msole_new(file, &error));
    // The error detail is dropped; only whether a root came back decides the result.
    if (error)
        g_error_free(error);
    if (!root)
        return Problem::NotWorkbook;
    if (GObjectPtr<GsfInput> book = childStream(root.get(), "Workbook"))
        return readAll(book.get(), gsf_input_size(file), stream) ? Problem::None : Problem::Damaged;
    // A file holding only a "Book" stream is reported as an old format; anything else is not a
    // workbook.
    return childStream(root.get(), "Book") ? Problem::OldFormat : Problem::NotWorkbook;
}

double doubleFromBits(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK value: a 30-bit integer or the high 30 bits of a double, maybe divided by 100.
double rkValue(quint32 rk)
{
    // With bit 1 set, the upper 30 bits are a signed integer, shifted arithmetically; with it
    // clear, they are the top of a double whose low 34 bits are zero. Bit 0 divides by 100. For
    // example, 125 stored as (125 << 2) | 3 = 503 gives 125, then 1.25.
    const double value =
        (rk & 0x02) ? double(qint32(rk) >> 2) : doubleFromBits(quint64(rk & 0xFFFFFFFC) << 32);
    return (rk & 0x01) ? value / 100 : value;
}

WorkbookCell numberCell(quint16 xf, double value)
{
    WorkbookCell cell;
    cell.kind = CellKind::Number;
    cell.xf = xf;
    cell.number = value;
    return cell;
}

WorkbookCell textCell(quint16 xf, const QString& text)
{
    WorkbookCell cell;
    cell.kind = CellKind::Text;
    cell.xf = xf;
    cell.text = text;
    return cell;
}

WorkbookCell boolErrCell(quint16 xf, quint8 value, bool isError)
{
    WorkbookCell cell;
    cell.kind = isError ? CellKind::Error : CellKind::Boolean;
    cell.xf = xf;
    // Both fields come from the same byte: boolean is its being nonzero, errorCode is the byte
    // itself. kind says which one to read.
    cell.boolean = value != 0;
    cell.errorCode = value;
    return cell;
}

// The result a FORMULA record keeps: a double, or with 0xFFFF in its last two bytes a
// string (in the STRING record that follows), a boolean, an error or an empty string.
WorkbookCell formulaResult(quint16 xf, const quint8 (&result)[8])
{
    // Unless bytes 6 and 7 are both 0xFF, the eight bytes are a little-endian double, assembled
    // from the last byte down.
    if (result[6] != 0xFF || result[7] != 0xFF) {
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | result[i];
        return numberCell(xf, doubleFromBits(bits));
    }
    WorkbookCell cell;
    cell.xf = xf;
    switch (result[0]) {
    case 0:
        // A string result: the text stays empty until the following STRING record supplies it.
        cell.kind = CellKind::Text;
        break;
    case 1:
        // Type 1 is a boolean and type 2 an error, both taken from byte 2.
        cell = boolErrCell(xf, result[2], false);
        break;
    case 2:
        cell = boolErrCell(xf, result[2], true);
        break;
    // Any other type byte leaves the cell Empty, as for an empty-string result.
    default:
        break;
    }
    return cell;
}

bool storeCell(WorkbookSheet& sheet, int columnCount, int row, int column, const WorkbookCell& cell)
{
    // The row counts as used even when the column is at or past columnCount and the cell is
    // dropped. The result is true only when the column is within columnCount and setCell accepts
    // the cell.
    sheet.useRow(row);
    return column < columnCount && sheet.setCell(row, column, cell);
}

} // namespace

WorkbookReader::WorkbookReader(int columnCount) : m_columnCount(columnCount) {}

QString WorkbookReader::errorText() const
{
    if (m_problem == Problem::None)
        return {};
    const QString refused =
        QStringLiteral("打开EXCEL文件错误，请去除文件的任何保护，重新另存后再试!");
    // Every problem but OverLimit gets the same message; OverLimit also states the format's row
    // and column limits.
    if (m_problem != Problem::OverLimit)
        return refused;
    return refused + QStringLiteral("\nEXCEL文件的工作表超出了.xls格式的%1行、%2列!")
                         .arg(XlsMaxRows)
                         .arg(XlsMaxColumns);
}

bool WorkbookReader::fail(Problem problem)
{
    // Always returns false, so callers can return fail(...) directly; the workbook is emptied so
    // no partial result remains.
    m_problem = problem;
    m_workbook = Workbook();
    return false;
}

bool WorkbookReader::open(const QString& path)
{
    // A device or a pipe is no workbook, and reading one may never end.
    struct stat st;
    // stat follows links, so a link to a regular file is read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(Problem::Unreadable);
    GError* error = nullptr;
    GObjectPtr<GsfInput> file(gsf_input_stdio_new(QFile::encodeName(path).constData(), &error));
    if (error)
        g_error_free(error);
    if (!file)
        return fail(Problem::Unreadable);
    return openInput(file.get());
}

bool WorkbookReader::openData(const QByteArray& bytes)
{
    // The memory input is told not to free the data, so bytes must outlive the read, which
    // openInput completes before returning.
    GObjectPtr<GsfInput> file(gsf_input_memory_new(
        reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), false));
    return openInput(file.get());
}

bool WorkbookReader::openInput(GsfInput* file)
{
    QByteArray stream;
    const Problem problem = workbookStream(file, stream);
    if (problem != Problem::None)
        return fail(problem);
    return openStream(stream);
}

bool WorkbookReader::openStream(const QByteArray& stream)
{
    // State is reset here too, so openStream after a failed read starts clean.
    m_workbook = Workbook();
    m_problem = Problem::None;
    const bool ok = parse(stream);
    // The parse-only lists are cleared after success and failure alike; only the workbook is kept.
    m_sharedStrings.clear();
    m_sheetEntries.clear();
    m_sheetStarts.clear();
    return ok;
}

bool WorkbookReader::parse(const QByteArray& stream)
{
    BiffRecordReader records(stream);
    if (!readGlobals(records))
        return false;
    // A stream with no worksheet entry is taken as damaged.
    if (m_sheetEntries.empty() || sheetsShareAnOffset())
        return fail(Problem::Damaged);
    // These are the starts of all sheets, including charts and macro sheets, sorted so that a
    // worksheet's end is the next start above its own.
    std::sort(m_sheetStarts.begin(), m_sheetStarts.end());
    for (const SheetEntry& entry : m_sheetEntries) {
        WorkbookSheet sheet(entry.name);
        // A sheet's records end before the next sheet begins, so that every
        // part of the stream is read once, however the entries nest.
        const auto next =
            std::upper_bound(m_sheetStarts.begin(), m_sheetStarts.end(), entry.offset);
        // Starts {100, 900, 400} sort to {100, 400, 900}: the sheet at 400 ends at 900, and the
        // sheet at 900 runs to the stream's end.
        const qsizetype end = next == m_sheetStarts.end() ? stream.size() : qsizetype(*next);
        // Sheets are read in directory order, not stream order; any failing sheet fails the whole
        // workbook.
        if (!readSheet(records, entry.offset, end, stream.size(), sheet))
            return false;
        m_workbook.addSheet(std::move(sheet));
    }
    return true;
}

// Two sheets cannot start at the same place; reading it twice over would only cost time.
bool WorkbookReader::sheetsShareAnOffset() const
{
    std::vector<quint32> offsets;
    for (const SheetEntry& entry : m_sheetEntries)
        offsets.push_back(entry.offset);
    std::sort(offsets.begin(), offsets.end());
    return std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
}

bool WorkbookReader::readGlobals(BiffRecordReader& records)
{
    // The type is checked before completeness. A stream whose first record is not BOF is not a
    // workbook even when cut short, while a truncated BOF makes it damaged.
    const bool complete = records.next();
    if (records.type() != BiffRecordType::Bof)
        return fail(Problem::NotWorkbook);
    if (!complete)
        return fail(Problem::Damaged);
    const quint16 version = records.u16();
    const quint16 kind = records.u16();
    if (records.failed())
        return fail(Problem::Damaged);
    // Versions up to BIFF5 are reported as old; any other version that is not BIFF8 is not a
    // workbook.
    if (version != BiffBof::Biff8)
        return fail(version <= BiffBof::Biff5 ? Problem::OldFormat : Problem::NotWorkbook);
    if (kind != BiffBof::Globals)
        return fail(Problem::NotWorkbook);
    while (records.next()) {
        if (records.type() == BiffRecordType::Eof)
            return true;
        if (!readGlobalRecord(records))
            return false;
    }
    // The records ran out before the globals' EOF.
    return fail(Problem::Damaged);
}

bool WorkbookReader::readGlobalRecord(BiffRecordReader& records)
{
    switch (records.type()) {
    case BiffRecordType::FilePass:
        return fail(Problem::Encrypted);
    case BiffRecordType::DateMode:
        // Any nonzero flag selects the 1904 date system.
        m_workbook.setDates1904(records.u16() != 0);
        break;
    case BiffRecordType::Format: {
        const quint16 id = records.u16();
        m_workbook.setFormatCode(id, records.string());
        break;
    }
    case BiffRecordType::Xf:
        records.skip(2); // font
        // XF records are indexed by their order, so each one adds the next index; the u16 after
        // the font is the number format id.
        m_workbook.addCellFormat(records.u16());
        break;
    case BiffRecordType::BoundSheet: {
        const quint32 offset = records.u32();
        records.skip(1); // visibility
        const quint8 kind = records.u8();
        const QString name = records.shortString();
        // Every entry's offset bounds the sheet before it, even for entries that are not read.
        m_sheetStarts.push_back(offset);
        if (kind == 0) // a worksheet; charts, macro sheets and modules hold no cells
            m_sheetEntries.push_back({name, offset});
        break;
    }
    case BiffRecordType::Sst: {
        records.skip(4); // references in the workbook
        const quint32 count = records.u32();
        // Stops at the announced count, at a read failure, or when the record has no bytes left,
        // whichever comes first.
        for (quint32 i = 0; i < count && !records.failed() && records.remaining() > 0; ++i)
            m_sharedStrings.push_back(records.richString());
        break;
    }
    default:
        break;
    }
    // Any read past a record's end above turns into Damaged.
    return checked(records);
}

bool WorkbookReader::readSheet(BiffRecordReader& records, qsizetype offset, qsizetype end,
                               qsizetype streamSize, WorkbookSheet& sheet)
{
    // The first record at the offset must be the sheet's own BOF.
    if (!records.seek(offset) || !records.next() || records.type() != BiffRecordType::Bof)
        return fail(Problem::Damaged);
    // A STRING record is never taken for a formula of the previous sheet.
    m_stringResultPending = false;
    int depth = 1; // charts embedded in the sheet bring their own BOF ... EOF
    // streamSize minus streamRemaining is the reader's position. Reaching end without the sheet's
    // closing EOF ends in Damaged.
    while (streamSize - records.streamRemaining() < end && records.next()) {
        if (records.type() == BiffRecordType::Bof) {
            ++depth;
        } else if (records.type() == BiffRecordType::Eof) {
            if (--depth == 0) {
                sheet.finish();
                return true;
            }
        } else if (depth == 1 && !readCell(records, sheet)) {
            return false;
        }
    }
    return fail(Problem::Damaged);
}

bool WorkbookReader::checked(const BiffRecordReader& records)
{
    // True when the record was read cleanly; otherwise it records Damaged and returns false.
    return !records.failed() || fail(Problem::Damaged);
}

bool WorkbookReader::readCell(BiffRecordReader& records, WorkbookSheet& sheet)
{
    switch (records.type()) {
    case BiffRecordType::Dimensions:
        return readDimensions(records, sheet);
    case BiffRecordType::String:
        return readStringResult(records, sheet);
    case BiffRecordType::Formula:
        return readFormula(records, sheet);
    case BiffRecordType::MulRk:
    case BiffRecordType::MulBlank:
        // Any other cell record between a FORMULA and its STRING cancels the pending string
        // result.
        m_stringResultPending = false;
        return readRowOfCells(records, sheet);
    case BiffRecordType::Number:
    case BiffRecordType::Rk:
    case BiffRecordType::Label:
    case BiffRecordType::RichLabel:
    case BiffRecordType::LabelSst:
    case BiffRecordType::BoolErr:
    case BiffRecordType::Blank:
        m_stringResultPending = false;
        return readSingleCell(records, sheet);
    default:
        // Records of no interest are passed over without a check.
        return true;
    }
}

bool WorkbookReader::readDimensions(BiffRecordReader& records, WorkbookSheet& sheet)
{
    const quint32 firstRow = records.u32();
    const quint32 rowsEnd = records.u32();
    const quint16 firstColumn = records.u16();
    const quint16 columnsEnd = records.u16();
    if (!checked(records))
        return false;
    // A sheet larger than the format holds was not written by Excel; it is refused by name
    // rather than read in part.
    if (rowsEnd > quint32(XlsMaxRows) || columnsEnd > XlsMaxColumns)
        return fail(Problem::OverLimit);
    // rowsEnd is one past the last row: rows 0 to 9 give 10, marking row 9 as used.
    if (rowsEnd > 0)
        sheet.useRow(int(rowsEnd) - 1);
    // Room for the cells the range announces, but never more than the stream can hold.
    constexpr qsizetype SmallestCellRecord = 10;
    const qint64 rows = qint64(rowsEnd) - firstRow;
    // Columns past columnCount are never stored, so no room is reserved for them.
    const qint64 columns = qint64(std::min<int>(columnsEnd, m_columnCount)) - firstColumn;
    if (rows > 0 && columns > 0)
        sheet.reserve(
            size_t(std::min(rows * columns, records.streamRemaining() / SmallestCellRecord)));
    return true;
}

bool WorkbookReader::readStringResult(BiffRecordReader& records, WorkbookSheet& sheet)
{
    // Fills the text of the cell the last FORMULA stored, only when that result was a string and
    // was kept; a stray STRING is read and dropped.
    if (m_stringResultPending)
        sheet.setLastCellText(records.string());
    m_stringResultPending = false;
    return checked(records);
}

// MULRK and MULBLANK: cells of one row from a first column on, the last column at the end.
bool WorkbookReader::readRowOfCells(BiffRecordReader& records, WorkbookSheet& sheet)
{
    const quint16 row = records.u16();
    const int first = records.u16();
    // At least the 2-byte last-column field must remain.
    if (records.failed() || records.remaining() < 2)
        return fail(Problem::Damaged);
    // MULBLANK holds only formats, so it marks the row and stores nothing.
    sheet.useRow(row);
    if (records.type() == BiffRecordType::MulBlank)
        return true;
    // Each RK entry takes 6 bytes (xf and value) before the 2-byte last column, so 20 bytes left
    // give 3 cells.
    const qsizetype count = (records.remaining() - 2) / 6;
    for (qsizetype i = 0; i < count; ++i) {
        const quint16 xf = records.u16();
        const double value = rkValue(records.u32());
        // Cells beyond columnCount are dropped one by one, while the row is still marked used.
        storeCell(sheet, m_columnCount, row, first + int(i), numberCell(xf, value));
    }
    return checked(records);
}

bool WorkbookReader::readSingleCell(BiffRecordReader& records, WorkbookSheet& sheet)
{
    const quint16 row = records.u16();
    const quint16 column = records.u16();
    const quint16 xf = records.u16();
    WorkbookCell cell;
    switch (records.type()) {
    case BiffRecordType::Number:
        cell = numberCell(xf, records.f64());
        break;
    case BiffRecordType::Rk:
        cell = numberCell(xf, rkValue(records.u32()));
        break;
    case BiffRecordType::Label:
    case BiffRecordType::RichLabel: // formatting runs after the text are of no interest
        cell = textCell(xf, records.string());
        break;
    case BiffRecordType::LabelSst: {
        const quint32 index = records.u32();
        // An index past the shared strings read so far is Damaged.
        if (records.failed() || index >= m_sharedStrings.size())
            return fail(Problem::Damaged);
        cell = textCell(xf, m_sharedStrings[index]);
        break;
    }
    case BiffRecordType::BoolErr: {
        const quint8 value = records.u8();
        // The first byte is the value; the second says whether it is an error code.
        cell = boolErrCell(xf, value, records.u8() != 0);
        break;
    }
    default: // BLANK
        // BLANK carries only a format, so it marks the row used and stores no cell.
        sheet.useRow(row);
        return checked(records);
    }
    if (!checked(records))
        return false;
    // Whether the cell was kept does not matter here; a cell outside the kept columns is dropped.
    storeCell(sheet, m_columnCount, row, column, cell);
    return true;
}

bool WorkbookReader::readFormula(BiffRecordReader& records, WorkbookSheet& sheet)
{
    const quint16 row = records.u16();
    const quint16 column = records.u16();
    const quint16 xf = records.u16();
    quint8 result[8];
    // The eight result bytes are read in file order, as formulaResult expects them.
    for (quint8& byte : result)
        byte = records.u8();
    if (!checked(records))
        return false;
    WorkbookCell cell = formulaResult(xf, result);
    cell.isFormula = true;
    const bool stored = storeCell(sheet, m_columnCount, row, column, cell);
    // Only a kept FORMULA with a string result makes the next STRING record count; a dropped
    // cell's string is discarded.
    m_stringResultPending = stored && cell.kind == CellKind::Text;
    return true;
}

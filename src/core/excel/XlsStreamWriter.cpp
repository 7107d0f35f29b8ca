/*
 * Streams a BIFF8 workbook to disk without holding the cells in memory. Each sheet's cell records
 * build up in its pending writer and move to the sheet's own temporary file once they reach
 * SpoolChunk bytes; only the shared strings, extents and widths stay in memory. Within a sheet
 * rows must not go backwards, since place() refuses a row below the last one written. save()
 * flushes what is pending, then writeFile() writes the globals, works out each sheet's offset from
 * the sizes of the globals, heads, spool files and tails, and copies everything into the compound
 * file's "Workbook" stream. A failed spool open or write sets m_spoolFailed, and save() then
 * fails.
 */
#include "core/excel/XlsStreamWriter.h"

#include "core/excel/GObjectPtr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

using namespace BiffWorkbookParts;

namespace {

// Spreadsheet programs keep the workbook stream out of the compound file's mini stream.
constexpr qsizetype MinimumStreamSize = 4096;
// Cell records gathered before they go to the sheet's file.
constexpr qsizetype SpoolChunk = 1 << 16;

} // namespace

struct XlsStreamWriter::Sheet
{
    QString name;
    QTemporaryFile spool;
    BiffRecordWriter pending; // cell records not yet in the file
    Extent extent;
    int lastRow = -1;
    int headingRow = -1;
    QList<int> widths; // pixels by column, 0 for the default
};

XlsStreamWriter::XlsStreamWriter(const QString& path) : m_path(path) {}

XlsStreamWriter::~XlsStreamWriter() = default;

// The position is ignored: sheets are always appended, and the name is made from the index the new
// sheet gets.
void XlsStreamWriter::insertSheet(int, const QString& name)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->name = sheetName(name, sheetCount());
    sheet->spool.setFileTemplate(
        QDir(QDir::tempPath()).filePath(QStringLiteral("veltrano-XXXXXX.biff")));
    // A spool that cannot be opened does not stop the call; it makes save() fail later.
    if (!sheet->spool.open())
        m_spoolFailed = true;
    m_sheets.push_back(std::move(sheet));
}

XlsStreamWriter::Sheet* XlsStreamWriter::place(int sheet, int row, int column)
{
    // Rows may repeat but not decrease: after a cell in row 5, row 4 is refused and row 5 is still
    // accepted.
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= MaxRows || column < 0 ||
        column >= MaxColumns || row < m_sheets[size_t(sheet)]->lastRow)
        return nullptr;
    return m_sheets[size_t(sheet)].get();
}

bool XlsStreamWriter::setText(int sheet, int row, int column, const QString& text)
{
    return writeText(sheet, row, column, text, {});
}

bool XlsStreamWriter::setNumber(int sheet, int row, int column, double value)
{
    return writeNumber(sheet, row, column, value, {});
}

void XlsStreamWriter::startCell(Sheet& sheet, quint16 type, int row, int column,
                                const CellFormat& format)
{
    sheet.pending.begin(type);
    sheet.pending.u16(quint16(row));
    sheet.pending.u16(quint16(column));
    sheet.pending.u16(cellXf(format));
    sheet.extent.include(row, column);
    sheet.lastRow = row;
}

void XlsStreamWriter::endCell(Sheet& sheet)
{
    sheet.pending.end();
    // Records are kept in memory until the pending writer reaches SpoolChunk bytes (65536), then
    // go to the spool together.
    if (sheet.pending.position() < SpoolChunk)
        return;
    const QByteArray& bytes = sheet.pending.stream();
    // A short write is only recorded in m_spoolFailed; the pending records are discarded either
    // way.
    if (sheet.spool.write(bytes) != bytes.size())
        m_spoolFailed = true;
    sheet.pending = BiffRecordWriter();
}

bool XlsStreamWriter::writeText(int sheet, int row, int column, const QString& text,
                                const CellFormat& format)
{
    Sheet* target = place(sheet, row, column);
    if (!target)
        return false;
    const quint32 index = sharedIndex(leftWhole(text, MaxTextLength));
    startCell(*target, BiffRecordType::LabelSst, row, column, format);
    target->pending.u32(index);
    endCell(*target);
    return true;
}

bool XlsStreamWriter::writeNumber(int sheet, int row, int column, double value,
                                  const CellFormat& format)
{
    Sheet* target = place(sheet, row, column);
    if (!target)
        return false;
    startCell(*target, BiffRecordType::Number, row, column, format);
    target->pending.f64(value);
    endCell(*target);
    return true;
}

void XlsStreamWriter::setHeadingRow(int sheet, int row)
{
    // The row must leave room for the row after it, because writeFile() passes headingRow + 1 to
    // the sheet tail.
    if (sheet >= 0 && sheet < sheetCount() && row >= 0 && row + 1 < MaxRows)
        m_sheets[size_t(sheet)]->headingRow = row;
}

void XlsStreamWriter::setColumnWidth(int sheet, int column, int pixels)
{
    if (sheet < 0 || sheet >= sheetCount() || column < 0 || column >= MaxColumns)
        return;
    QList<int>& widths = m_sheets[size_t(sheet)]->widths;
    // Columns between the old and new size get 0, the default width.
    if (widths.size() <= column)
        widths.resize(column + 1);
    widths[column] = pixels;
}

quint32 XlsStreamWriter::sharedIndex(const QString& text)
{
    // Each text cell counts as a reference; equal texts share the index of their first use.
    ++m_references;
    const auto found = m_stringIndex.constFind(text);
    if (found != m_stringIndex.constEnd())
        return *found;
    m_strings.push_back(text);
    return *m_stringIndex.insert(text, quint32(m_strings.size() - 1));
}

bool XlsStreamWriter::save()
{
    m_errorText.clear();
    // A workbook needs a sheet, so an empty writer gets one, named from an empty name.
    if (m_sheets.empty())
        insertSheet(0, QString());
    for (const auto& sheet : m_sheets) {
        const QByteArray& rest = sheet->pending.stream();
        // The flush makes the spool's size and its later reads cover every record written.
        if (sheet->spool.write(rest) != rest.size() || !sheet->spool.flush())
            m_spoolFailed = true;
        // The pending writer is emptied so a second save() does not write the same records twice.
        sheet->pending = BiffRecordWriter();
    }
    // m_spoolFailed is never cleared, so after any spool failure every save() fails.
    if (!m_spoolFailed && writeFile())
        return true;
    // libgsf's texts are English; the user is told in the program's words.
    m_errorText =
        QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(m_path) + QStringLiteral("！");
    return false;
}

// The globals, then each sheet: its head, its cells from its file, its tail.
bool XlsStreamWriter::writeFile()
{
    BiffRecordWriter globals;
    writeGlobalsHead(globals);
    QList<SheetEntry> entries;
    for (const auto& sheet : m_sheets)
        entries.append({sheet->name, sheet->headingRow});
    const QList<qsizetype> offsetFields = writeSheetEntries(globals, entries);
    writePrintTitles(globals, entries);
    globals.begin(BiffRecordType::Sst);
    globals.u32(m_references);
    globals.u32(quint32(m_strings.size()));
    for (const QString& text : m_strings)
        globals.sharedString(text);
    globals.end();
    globals.begin(BiffRecordType::Eof);
    globals.end();

    std::vector<BiffRecordWriter> heads(m_sheets.size()), tails(m_sheets.size());
    // Sheet offsets follow from the sizes of the earlier parts: globals of 1000 bytes and a first
    // sheet of head 200, spool 5000 and tail 100 put the second sheet at 6300.
    qsizetype offset = globals.position();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const Sheet& sheet = *m_sheets[i];
        writeSheetHead(heads[i], sheet.extent, sheet.widths);
        // With no heading row, headingRow is -1, so the tail gets 0.
        writeSheetTail(tails[i], i == 0, sheet.headingRow + 1);
        tails[i].begin(BiffRecordType::Eof);
        tails[i].end();
        globals.patchU32(offsetFields[qsizetype(i)], quint32(offset));
        // After the loop, offset is the whole stream's length, which the padding below uses.
        offset += heads[i].position() + sheet.spool.size() + tails[i].position();
    }

    GError* error = nullptr;
    GObjectPtr<GsfOutput> sink(gsf_output_stdio_new(QFile::encodeName(m_path).constData(), &error));
    if (!sink) {
        if (error)
            g_error_free(error);
        return false;
    }
    GObjectPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    // The class of an Excel 97-2003 workbook.
    const guint8 excelClass[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), excelClass);
    GObjectPtr<GsfOutput> book(gsf_outfile_new_child(ole.get(), "Workbook", false));
    auto put = [&book](const QByteArray& bytes) {
        return gsf_output_write(book.get(), size_t(bytes.size()),
                                reinterpret_cast<const guint8*>(bytes.constData()));
    };
    bool ok = put(globals.stream());
    for (size_t i = 0; ok && i < m_sheets.size(); ++i) {
        QTemporaryFile& spool = m_sheets[i]->spool;
        // Each spool was read to its end by size() and written to, so it is rewound before
        // copying.
        ok = put(heads[i].stream()) && spool.seek(0);
        while (ok && !spool.atEnd()) {
            // Copies in chunks of SpoolChunk * 16 bytes; an empty read before the end counts as a
            // failure, so the loop cannot spin.
            const QByteArray chunk = spool.read(SpoolChunk * 16);
            ok = !chunk.isEmpty() && put(chunk);
        }
        ok = ok && put(tails[i].stream());
    }
    // Pads the stream with zero bytes up to MinimumStreamSize.
    if (ok && offset < MinimumStreamSize)
        ok = put(QByteArray(MinimumStreamSize - offset, '\0'));
    // Both closes run even after a failed write; the second one closes the file too.
    ok = gsf_output_close(book.get()) && ok;
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok; // closes the file as well
    // Errors on the underlying file output also fail the save.
    return ok && !gsf_output_error(sink.get());
}

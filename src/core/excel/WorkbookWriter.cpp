/*
 * Builds a whole BIFF8 workbook in memory and wraps it in a compound file. Sheets hold rows of
 * variants, where the monostate alternative means an empty cell. workbookStream() collects every
 * text into the shared string table first, because that table sits in the globals ahead of the
 * sheets. It writes the globals with their sheet offset fields left to be filled, then fills each
 * field with the stream position just before that sheet's records. collectTexts() and writeSheet()
 * walk the cells in the same sheet, row and column order, so writeSheet() can take the text
 * indexes from cellIndexes one after another through nextText.
 */
#include "core/excel/WorkbookWriter.h"

#include "core/excel/BiffRecordType.h"
#include "core/excel/BiffRecordWriter.h"
#include "core/excel/BiffWorkbookParts.h"
#include "core/excel/GObjectPtr.h"

#include <QDir>
#include <QFile>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

using namespace BiffWorkbookParts;

namespace {

// Spreadsheet programs keep the workbook stream out of the compound file's mini stream.
constexpr qsizetype MinimumStreamSize = 4096;

// Variant index 0 is std::monostate, an unset cell, so only cells that were set widen the extent.
template <class Rows> Extent extentOf(const Rows& rows)
{
    Extent extent;
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < int(rows[r].size()); ++c) {
            if (rows[r][c].index() != 0)
                extent.include(r, c);
        }
    }
    return extent;
}

} // namespace

void WorkbookWriter::insertSheet(int position, const QString& name)
{
    // A position past the end appends: with 3 sheets, position 10 becomes 3.
    position = std::clamp(position, 0, sheetCount());
    m_sheets.insert(m_sheets.begin() + position, Sheet{sheetName(name, position), {}});
}

int WorkbookWriter::appendSheet(const QString& name)
{
    insertSheet(sheetCount(), name);
    return sheetCount() - 1;
}

bool WorkbookWriter::setValue(int sheet, int row, int column, Value value)
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= MaxRows || column < 0 ||
        column >= MaxColumns)
        return false;
    auto& rows = m_sheets[sheet].rows;
    // Growing a row or the row list fills the new places with monostate, so setting (2,5) on an
    // empty sheet gives 3 rows, of which row 2 holds 6 values.
    if (int(rows.size()) <= row)
        rows.resize(row + 1);
    if (int(rows[row].size()) <= column)
        rows[row].resize(column + 1);
    rows[row][column] = std::move(value);
    return true;
}

bool WorkbookWriter::setText(int sheet, int row, int column, const QString& text)
{
    return setValue(sheet, row, column, leftWhole(text, MaxTextLength));
}

bool WorkbookWriter::setNumber(int sheet, int row, int column, double value)
{
    return setValue(sheet, row, column, value);
}

WorkbookWriter::SharedStrings WorkbookWriter::collectTexts(const std::vector<Sheet>& sheets)
{
    SharedStrings shared;
    for (const Sheet& sheet : sheets) {
        for (const auto& row : sheet.rows) {
            for (const Value& value : row) {
                // Each text cell adds one reference; equal texts share one table index.
                if (const QString* text = std::get_if<QString>(&value))
                    shared.cellIndexes.push_back(shared.add(*text));
            }
        }
    }
    return shared;
}

// Returns the stream positions of the sheets' offset fields, to be filled in later.
QList<qsizetype> WorkbookWriter::writeGlobals(BiffRecordWriter& out,
                                              const std::vector<Sheet>& sheets,
                                              const SharedStrings& shared)
{
    writeGlobalsHead(out);
    QList<SheetEntry> entries;
    for (const Sheet& sheet : sheets)
        entries.append({sheet.name});
    const QList<qsizetype> offsetFields = writeSheetEntries(out, entries);
    out.begin(BiffRecordType::Sst);
    // The first count is all text cells, the second the distinct texts; "a", "b", "a" give 3 and
    // 2.
    out.u32(shared.references);
    out.u32(quint32(shared.strings.size()));
    for (const QString& text : shared.strings)
        out.sharedString(text);
    out.end();
    out.begin(BiffRecordType::Eof);
    out.end();
    return offsetFields;
}

void WorkbookWriter::writeSheet(BiffRecordWriter& out, const Sheet& sheet, bool first,
                                const SharedStrings& shared, size_t& nextText)
{
    writeSheetHead(out, extentOf(sheet.rows), {});
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const Value& value = sheet.rows[r][c];
            if (value.index() == 0)
                continue;
            const bool isText = std::holds_alternative<QString>(value);
            out.begin(isText ? BiffRecordType::LabelSst : BiffRecordType::Number);
            // setValue() keeps rows below 65536 and columns below 256, so both fit in 16 bits.
            out.u16(quint16(r));
            out.u16(quint16(c));
            out.u16(PlainXf);
            // nextText runs on across sheets, as the indexes were collected over all sheets in
            // this same order.
            if (isText)
                out.u32(shared.cellIndexes[nextText++]);
            else
                out.f64(std::get<double>(value));
            out.end();
        }
    }
    writeSheetTail(out, first, 0);
    out.begin(BiffRecordType::Eof);
    out.end();
}

QByteArray WorkbookWriter::workbookStream() const
{
    // The default sheet is local, so m_sheets stays empty and sheetCount() still reports 0.
    const std::vector<Sheet> defaultSheets{Sheet{QStringLiteral("Sheet1"), {}}};
    const std::vector<Sheet>& sheets = m_sheets.empty() ? defaultSheets : m_sheets;
    // The shared string table comes before the sheets, so the texts are collected first.
    const SharedStrings shared = collectTexts(sheets);
    BiffRecordWriter out;
    const QList<qsizetype> offsetFields = writeGlobals(out, sheets, shared);
    size_t nextText = 0;
    for (size_t s = 0; s < sheets.size(); ++s) {
        // The field is patched before the sheet is written, so it holds the position where that
        // sheet's first record starts.
        out.patchU32(offsetFields[s], quint32(out.position()));
        writeSheet(out, sheets[s], s == 0, shared, nextText);
    }
    // Pads the stream to at least MinimumStreamSize bytes.
    out.padTo(MinimumStreamSize);
    return out.stream();
}

bool WorkbookWriter::save(const QString& path)
{
    m_errorText.clear();
    const QByteArray stream = workbookStream();
    GError* error = nullptr;
    GObjectPtr<GsfOutput> sink(gsf_output_stdio_new(QFile::encodeName(path).constData(), &error));
    // libgsf's texts are English; the user is told in the program's words.
    const QString failedText =
        QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path) + QStringLiteral("！");
    // A sink that cannot be created writes nothing, and the GError is freed here because no
    // GObjectPtr owns it.
    if (!sink) {
        m_errorText = failedText;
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
    bool ok = gsf_output_write(book.get(), size_t(stream.size()),
                               reinterpret_cast<const guint8*>(stream.constData()));
    // Each close is called before the && test, so the streams are closed even after a failed
    // write.
    ok = gsf_output_close(book.get()) && ok;
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok; // closes the file as well
    // Errors are also read from the underlying file output, which may report a failure the close
    // results did not show.
    const GError* failure = gsf_output_error(sink.get());
    if (ok && !failure)
        return true;
    m_errorText = failedText;
    return false;
}

quint32 WorkbookWriter::SharedStrings::add(const QString& text)
{
    // Every call counts as a reference, whether or not the text is new.
    ++references;
    const auto found = index.constFind(text);
    if (found != index.constEnd())
        return *found;
    strings.push_back(text);
    // A new text's index is its position in strings: "a", "b", "a" give 0, 1, 0.
    return *index.insert(text, quint32(strings.size() - 1));
}

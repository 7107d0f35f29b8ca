#include "core/excel/WorkbookWriter.h"

#include "core/excel/BiffRecordType.h"
#include "core/excel/BiffRecordWriter.h"
#include "core/excel/GObjectPtr.h"

#include <QDir>
#include <QFile>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

namespace {

constexpr int MaxSheetNameLength = 31;
constexpr int StyleXfCount = 16;
constexpr quint16 CellXf = StyleXfCount; // the one cell format, right after the styles
constexpr int FontCount = 5;
// Spreadsheet programs keep the workbook stream out of the compound file's mini stream.
constexpr qsizetype MinimumStreamSize = 4096;

void writeBof(BiffRecordWriter& out, quint16 kind)
{
    out.begin(BiffRecordType::Bof);
    out.u16(BiffBof::Biff8);
    out.u16(kind);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0);      // file history
    out.u32(0x06);   // lowest version that can read the file: Excel 97
    out.end();
}

void writeU16Record(BiffRecordWriter& out, quint16 type, quint16 value)
{
    out.begin(type);
    out.u16(value);
    out.end();
}

void writeWindow1(BiffRecordWriter& out)
{
    out.begin(BiffRecordType::Window1);
    out.u16(0);      // left
    out.u16(0);      // top
    out.u16(0x4000); // width
    out.u16(0x2000); // height
    out.u16(0x0038); // scroll bars and sheet tabs shown
    out.u16(0);      // active sheet
    out.u16(0);      // first tab shown
    out.u16(1);      // selected sheets
    out.u16(600);    // width of the tab bar, per mille
    out.end();
}

void writeFont(BiffRecordWriter& out)
{
    out.begin(BiffRecordType::Font);
    out.u16(200);    // height in twips: 10 points
    out.u16(0);      // not italic, not struck out
    out.u16(0x7FFF); // automatic colour
    out.u16(400);    // normal weight
    out.u16(0);      // no super- or subscript
    out.u8(0);       // not underlined
    out.u8(0);       // family
    out.u8(134);     // character set GB2312
    out.u8(0);
    out.shortString(QStringLiteral("宋体"));
    out.end();
}

void writeXf(BiffRecordWriter& out, int index)
{
    const bool style = index < StyleXfCount;
    out.begin(BiffRecordType::Xf);
    out.u16(0);                            // font
    out.u16(0);                            // number format: General
    out.u16(style ? 0xFFF5 : 0x0001);      // locked; style records have no parent
    out.u8(0x20);                          // aligned to the bottom
    out.u8(0);                             // no rotation
    out.u8(0);                             // no indent
    out.u8(style && index > 0 ? 0xF4 : 0); // attributes this record leaves to others
    out.u32(0);                            // no borders
    out.u32(0);
    out.u16(0x20C0); // automatic pattern colours
    out.end();
}

void writeNormalStyle(BiffRecordWriter& out)
{
    out.begin(BiffRecordType::Style);
    out.u16(0x8000); // built-in style on format record 0
    out.u8(0);       // Normal
    out.u8(0xFF);
    out.end();
}

QString sheetName(const QString& name, int position)
{
    QString cleaned = leftWhole(name, MaxSheetNameLength);
    for (QChar& c : cleaned) {
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char('_');
    }
    return cleaned.isEmpty() ? QStringLiteral("Sheet%1").arg(position + 1) : cleaned;
}

struct Extent
{
    int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
};

template <class Rows> Extent extentOf(const Rows& rows)
{
    Extent extent;
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < int(rows[r].size()); ++c) {
            if (rows[r][c].index() == 0)
                continue;
            if (extent.firstRow < 0)
                extent.firstRow = r;
            extent.lastRow = r;
            extent.firstColumn = extent.firstColumn < 0 ? c : std::min(extent.firstColumn, c);
            extent.lastColumn = std::max(extent.lastColumn, c);
        }
    }
    return extent;
}

void writeDimensions(BiffRecordWriter& out, const Extent& extent)
{
    const bool empty = extent.firstRow < 0;
    out.begin(BiffRecordType::Dimensions);
    out.u32(empty ? 0 : extent.firstRow);
    out.u32(empty ? 0 : extent.lastRow + 1);
    out.u16(empty ? 0 : extent.firstColumn);
    out.u16(empty ? 0 : extent.lastColumn + 1);
    out.u16(0);
    out.end();
}

void writeWindow2(BiffRecordWriter& out, bool firstSheet)
{
    out.begin(BiffRecordType::Window2);
    // Grid lines, headings, zeros, outline symbols; the first sheet selected and shown.
    out.u16(firstSheet ? 0x06B6 : 0x00B6);
    out.u16(0);    // top row
    out.u16(0);    // left column
    out.u16(0x40); // automatic grid line colour
    for (int i = 0; i < 5; ++i)
        out.u16(0);
    out.end();
}

} // namespace

void WorkbookWriter::insertSheet(int position, const QString& name)
{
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
                if (const QString* text = std::get_if<QString>(&value))
                    shared.cellIndexes.push_back(shared.add(*text));
            }
        }
    }
    return shared;
}

// Returns the stream positions of the sheets' offset fields, to be filled in later.
std::vector<qsizetype> WorkbookWriter::writeGlobals(BiffRecordWriter& out,
                                                    const std::vector<Sheet>& sheets,
                                                    const SharedStrings& shared)
{
    writeBof(out, BiffBof::Globals);
    writeU16Record(out, BiffRecordType::CodePage, 1200); // UTF-16
    writeWindow1(out);
    writeU16Record(out, BiffRecordType::DateMode, 0);
    for (int i = 0; i < FontCount; ++i)
        writeFont(out);
    for (int i = 0; i <= CellXf; ++i)
        writeXf(out, i);
    writeNormalStyle(out);
    std::vector<qsizetype> offsetFields;
    for (const Sheet& sheet : sheets) {
        out.begin(BiffRecordType::BoundSheet);
        offsetFields.push_back(out.position());
        out.u32(0); // stream offset of the sheet's BOF
        out.u8(0);  // visible
        out.u8(0);  // worksheet
        out.shortString(sheet.name);
        out.end();
    }
    out.begin(BiffRecordType::Sst);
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
    writeBof(out, BiffBof::Worksheet);
    writeDimensions(out, extentOf(sheet.rows));
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const Value& value = sheet.rows[r][c];
            if (value.index() == 0)
                continue;
            const bool isText = std::holds_alternative<QString>(value);
            out.begin(isText ? BiffRecordType::LabelSst : BiffRecordType::Number);
            out.u16(quint16(r));
            out.u16(quint16(c));
            out.u16(CellXf);
            if (isText)
                out.u32(shared.cellIndexes[nextText++]);
            else
                out.f64(std::get<double>(value));
            out.end();
        }
    }
    writeWindow2(out, first);
    out.begin(BiffRecordType::Eof);
    out.end();
}

QByteArray WorkbookWriter::workbookStream() const
{
    const std::vector<Sheet> defaultSheets{Sheet{QStringLiteral("Sheet1"), {}}};
    const std::vector<Sheet>& sheets = m_sheets.empty() ? defaultSheets : m_sheets;
    // The shared string table comes before the sheets, so the texts are collected first.
    const SharedStrings shared = collectTexts(sheets);
    BiffRecordWriter out;
    const std::vector<qsizetype> offsetFields = writeGlobals(out, sheets, shared);
    size_t nextText = 0;
    for (size_t s = 0; s < sheets.size(); ++s) {
        out.patchU32(offsetFields[s], quint32(out.position()));
        writeSheet(out, sheets[s], s == 0, shared, nextText);
    }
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
    ok = gsf_output_close(book.get()) && ok;
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok; // closes the file as well
    const GError* failure = gsf_output_error(sink.get());
    if (ok && !failure)
        return true;
    m_errorText = failedText;
    return false;
}

quint32 WorkbookWriter::SharedStrings::add(const QString& text)
{
    ++references;
    const auto found = index.constFind(text);
    if (found != index.constEnd())
        return *found;
    strings.push_back(text);
    return *index.insert(text, quint32(strings.size() - 1));
}

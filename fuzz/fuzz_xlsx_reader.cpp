// Feeds arbitrary bytes to the .xlsx reader: no input may crash, hang or read out of bounds.
// Inputs that start like a zip archive go to the reader as they are, so that the container
// is fuzzed; all others are split at the byte 0x01 into the parts of a workbook, which the
// harness stores in a zip archive of its own, so that most mutations reach the XML parsers.
// Whatever is read is rendered as the import and its preview would render it.
#include "core/excel/XlsxReader.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// A zip archive of stored (uncompressed) entries.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        put32(directory, 0); // extra and comment lengths
        put32(directory, 0); // disk, internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

QByteArray workbookOfParts(const QByteArray& input)
{
    static const char* const names[] = {
        "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",       "xl/styles.xml",
        "xl/workbook.xml",          "xl/_rels/workbook.xml.rels", "_rels/.rels",
        "xl/worksheets/sheet2.xml",
    };
    static const QByteArray defaults[] = {
        {},
        {},
        {},
        "<workbook><sheets><sheet name=\"S1\" r:id=\"rId1\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
        "<sheet name=\"S2\" r:id=\"rId4\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
        "</sheets></workbook>",
        "<Relationships>"
        "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"x/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
        "</Relationships>",
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>",
        "<worksheet/>",
    };
    const QList<QByteArray> parts = input.split('\x01');
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (size_t i = 0; i < std::size(names); ++i)
        entries.append({names[i], qsizetype(i) < parts.size() ? parts[i] : defaults[i]});
    return storedZip(entries);
}

void renderCells(const Workbook& book)
{
    constexpr int PreviewRows = 64;
    constexpr int ImportColumns = 11;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const int last = book.lastUsedRow(s);
        require(last >= -1 && last < WorkbookSheet::MaxRows);
        for (int r = 0; r <= std::min(last, PreviewRows); ++r) {
            for (int c = 0; c < ImportColumns; ++c) {
                book.plainText(s, r, c);
                book.formattedText(s, r, c);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    XlsxReader reader(11);
    const bool read =
        reader.openData(XlsxReader::looksLikeZip(bytes) ? bytes : workbookOfParts(bytes));
    require(read == reader.errorText().isEmpty());
    require(read || reader.workbook().sheetCount() == 0);
    if (read)
        renderCells(reader.workbook());
    return 0;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <zlib.h>

// Small .xlsx files that unpack to far more than they weigh, nest elements millions deep or
// hold millions of strings: the shapes a hostile workbook takes. Built in memory with zlib,
// a repeated piece deflated once and its compressed bytes repeated, so that a gigabyte of
// content costs milliseconds to make. Shared by the tests and the benchmarks.
namespace HostileWorkbooks {

// The content of one part: head, then body repeated, then tail.
struct Part
{
    QByteArray name;
    QByteArray head;
    QByteArray body;
    qint64 times = 0;
    QByteArray tail;
    // The unpacked size the archive declares, as a hostile file may lie about it; -1: the truth.
    qint64 declaredSize = -1;

    qint64 size() const { return head.size() + body.size() * times + tail.size(); }
};

namespace detail {

inline void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate of one piece from a fresh stream; a full flush ends it on a byte boundary
// without a final block, so pieces may be joined, and the last one finishes the stream.
inline QByteArray deflated(const QByteArray& data, bool last)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size())) + 64), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline uLong crcOf(const QByteArray& data)
{
    return crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
}

inline QByteArray compressedPart(const Part& part, uLong& crc)
{
    QByteArray out = deflated(part.head, false);
    crc = crcOf(part.head);
    const QByteArray body = deflated(part.body, false);
    const uLong bodyCrc = crcOf(part.body);
    for (qint64 i = 0; i < part.times; ++i) {
        out += body;
        crc = crc32_combine(crc, bodyCrc, z_off_t(part.body.size()));
    }
    out += deflated(part.tail, true);
    crc = crc32_combine(crc, crcOf(part.tail), z_off_t(part.tail.size()));
    return out;
}

} // namespace detail

// A zip archive of deflated parts.
inline QByteArray zip(const QList<Part>& parts)
{
    using namespace detail;
    QByteArray out;
    QByteArray directory;
    for (const Part& part : parts) {
        uLong crc = 0;
        const QByteArray data = compressedPart(part, crc);
        const quint32 size = quint32(part.declaredSize >= 0 ? part.declaredSize : part.size());
        const auto header = [&](QByteArray& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, 20); // made by
            put16(to, 20);     // needed
            put16(to, 0);      // flags
            put16(to, 8);      // deflated
            put32(to, 0);      // time and date
            put32(to, quint32(crc));
            put32(to, quint32(data.size()));
            put32(to, size);
            put16(to, quint32(part.name.size()));
            put16(to, 0); // extra
        };
        header(directory, true);
        put16(directory, 0); // comment
        put32(directory, 0); // disk, internal attributes
        put32(directory, 0); // external attributes
        put32(directory, quint32(out.size()));
        directory += part.name;
        header(out, false);
        out += part.name;
        out += data;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, quint32(parts.size()));
    put16(out, quint32(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// A workbook of one sheet whose sheet and shared strings parts are given; the others are the
// smallest that a reader accepts.
inline QByteArray workbook(const Part& sheet, const Part& sharedStrings = {})
{
    const auto plain = [](const char* name, const char* content) {
        Part part;
        part.name = name;
        part.head = content;
        return part;
    };
    QList<Part> parts = {
        plain("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" "
                             "Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
                             "</Relationships>"),
        plain("xl/workbook.xml",
              "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"),
        plain("xl/_rels/workbook.xml.rels",
              "<Relationships>"
              "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "</Relationships>"),
    };
    Part sheetPart = sheet;
    sheetPart.name = "xl/worksheets/sheet1.xml";
    parts.append(sheetPart);
    if (!sharedStrings.head.isEmpty()) {
        Part strings = sharedStrings;
        strings.name = "xl/sharedStrings.xml";
        parts.append(strings);
    }
    return zip(parts);
}

// A sheet whose rows are the given markup.
inline Part sheet(const QByteArray& head, const QByteArray& body = {}, qint64 times = 0,
                  const QByteArray& tail = {}, qint64 declaredSize = -1)
{
    return {{},    "<worksheet><sheetData>" + head,   body,
            times, tail + "</sheetData></worksheet>", declaredSize};
}

inline Part sharedStrings(const QByteArray& head, const QByteArray& body, qint64 times,
                          const QByteArray& tail, qint64 declaredSize = -1)
{
    return {{}, "<sst>" + head, body, times, tail + "</sst>", declaredSize};
}

// A cell whose <v> holds 100,000 nested elements (9 KB of zip).
inline QByteArray nestedValue()
{
    return workbook(sheet("<row r=\"1\"><c r=\"A1\"><v>",
                          QByteArray("<a>").repeated(1000) + QByteArray("</a>").repeated(1000), 100,
                          "</v></c></row>"));
}

// 1 GB of whitespace in about 1 MB of zip; the archive says the part is small.
inline QByteArray gigabyteOfWhitespace()
{
    return workbook(sheet({}, QByteArray(1 << 20, ' '), 1024, {}, 1000));
}

// One shared string of 300 million characters.
inline QByteArray hugeSharedString()
{
    return workbook(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                    sharedStrings("<si><t>", QByteArray(1 << 20, 'a'), 300, "</t></si>", 1000));
}

// One shared string of 300 million characters in rich text runs of a thousand each.
inline QByteArray hugeRichSharedString()
{
    return workbook(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
                    sharedStrings("<si>",
                                  ("<r><t>" + QByteArray(1000, 'a') + "</t></r>").repeated(1000),
                                  300, "</si>", 1000));
}

// A million shared strings in a small file.
inline QByteArray millionSharedStrings()
{
    return workbook(
        sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"),
        sharedStrings({}, QByteArray("<si><t>a</t></si>").repeated(1000), 1000, {}, 1000));
}

// Two million elements opened and never closed.
inline QByteArray unclosedTags()
{
    return workbook(sheet({}, QByteArray("<a>").repeated(1000), 2000, {}, 1000));
}

} // namespace HostileWorkbooks

/*
 * Appends BIFF8 records to an in-memory byte array. begin() remembers where a record starts and
 * writes its type with a zero size. end() patches that size, so every write between the two
 * belongs to that record, and begin and end must alternate. Strings use one byte per character
 * unless a character lies above U+00FF. sharedString() uses room() and continueRecord() to close
 * the current record and go on in a CONTINUE record once the data limit is reached.
 */
#include "core/excel/BiffRecordWriter.h"

#include "core/excel/BiffRecordType.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr qsizetype HeaderSize = 4;
constexpr quint8 WideCharacters = 0x01;

// Characters up to U+00FF are stored one byte each.
bool needsWideCharacters(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

} // namespace

void BiffRecordWriter::begin(quint16 type)
{
    m_recordStart = m_stream.size();
    u16(type);
    u16(0);
}

void BiffRecordWriter::end()
{
    // E.g. a record started at offset 100, with the stream now 110 bytes long, holds 6 data bytes.
    const quint16 size = quint16(m_stream.size() - m_recordStart - HeaderSize);
    qToLittleEndian<quint16>(size, m_stream.data() + m_recordStart + 2);
    // A value of -1 marks that no record is open.
    m_recordStart = -1;
}

void BiffRecordWriter::u8(quint8 value)
{
    m_stream.append(char(value));
}

void BiffRecordWriter::u16(quint16 value)
{
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    m_stream.append(bytes, 2);
}

void BiffRecordWriter::u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    m_stream.append(bytes, 4);
}

void BiffRecordWriter::f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(quint32(bits));
    u32(quint32(bits >> 32));
}

void BiffRecordWriter::characters(const QString& text, bool wide)
{
    for (QChar c : text) {
        // Narrow output keeps only the low byte, and callers choose narrow only when every
        // character fits in it.
        if (wide)
            u16(c.unicode());
        else
            u8(quint8(c.unicode()));
    }
}

void BiffRecordWriter::shortString(const QString& text)
{
    const bool wide = needsWideCharacters(text);
    u8(quint8(text.size()));
    u8(wide ? WideCharacters : 0);
    characters(text, wide);
}

void BiffRecordWriter::string(const QString& text)
{
    const bool wide = needsWideCharacters(text);
    u16(quint16(text.size()));
    u8(wide ? WideCharacters : 0);
    characters(text, wide);
}

qsizetype BiffRecordWriter::room() const
{
    // E.g. with 8000 data bytes written, the record has room for 224 more.
    return MaxRecordData - (m_stream.size() - m_recordStart - HeaderSize);
}

void BiffRecordWriter::continueRecord()
{
    end();
    begin(BiffRecordType::Continue);
}

void BiffRecordWriter::sharedString(const QString& text)
{
    const bool wide = needsWideCharacters(text);
    const qsizetype width = wide ? 2 : 1;
    // The count and flags stay together with at least one character.
    if (room() < 3 + width)
        continueRecord();
    u16(quint16(text.size()));
    u8(wide ? WideCharacters : 0);
    qsizetype done = 0;
    while (done < text.size()) {
        qsizetype fits = std::min(room() / width, text.size() - done);
        // Keep both halves of a surrogate pair in the same record.
        if (fits > 0 && done + fits < text.size() && text[done + fits - 1].isHighSurrogate())
            --fits;
        if (fits < 1) {
            // The characters go on in a CONTINUE record that tells their width again.
            continueRecord();
            // The flags byte takes one byte of the new record's room before the characters.
            u8(wide ? WideCharacters : 0);
            continue;
        }
        characters(text.mid(done, fits), wide);
        done += fits;
    }
}

void BiffRecordWriter::patchU32(qsizetype at, quint32 value)
{
    // at must point at four bytes already written, such as an offset field reserved with u32(0).
    qToLittleEndian<quint32>(value, m_stream.data() + at);
}

void BiffRecordWriter::padTo(qsizetype size)
{
    if (m_stream.size() < size)
        m_stream.append(size - m_stream.size(), '\0');
}

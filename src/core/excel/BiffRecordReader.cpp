/*
 * Reads BIFF8 records from a byte view. next() reads the header at m_next, collects the record's
 * data and any CONTINUE records right behind it as slices in m_parts, and moves m_next past them
 * all. The field readers walk m_part and m_pos across those slices, so a value or string split at
 * a CONTINUE boundary reads as one. Running out sets m_failed and yields 0, and m_failed stays set
 * until the next call to next(). seek() only moves m_next, so it takes effect on the following
 * next().
 */
#include "core/excel/BiffRecordReader.h"

#include "core/excel/BiffRecordType.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr qsizetype HeaderSize = 4;

// Reads a little-endian 16-bit header field; callers check that two bytes remain at at.
quint16 headerField(QByteArrayView stream, qsizetype at)
{
    return qFromLittleEndian<quint16>(stream.data() + at);
}

// String flag bits.
constexpr quint8 WideCharacters = 0x01;
constexpr quint8 HasPhonetic = 0x04;
constexpr quint8 HasRuns = 0x08;

} // namespace

BiffRecordReader::BiffRecordReader(QByteArrayView stream) : m_stream(stream) {}

bool BiffRecordReader::seek(qsizetype offset)
{
    // An offset equal to the stream size is refused, since no record can start there. The current
    // record's parts stay readable until next().
    if (offset < 0 || offset >= m_stream.size())
        return false;
    m_next = offset;
    m_truncated = false;
    return true;
}

bool BiffRecordReader::next()
{
    // Per-record state is reset first, so after a false return the reads find no parts and set
    // failed().
    m_parts.clear();
    m_part = 0;
    m_pos = 0;
    m_failed = false;
    m_type = 0;
    if (m_next >= m_stream.size())
        return false;
    // Fewer than 4 remaining bytes cannot hold a header, so the stream counts as truncated and
    // type() stays 0.
    if (m_stream.size() - m_next < HeaderSize) {
        m_truncated = true;
        return false;
    }
    // The type is taken before any size check, so a record that is cut short still reports it.
    m_type = headerField(m_stream, m_next);
    bool first = true;
    // Gather the record and every CONTINUE record right behind it.
    while (m_stream.size() - m_next >= HeaderSize) {
        const quint16 type = headerField(m_stream, m_next);
        if (!first && type != BiffRecordType::Continue)
            break;
        const qsizetype size = headerField(m_stream, m_next + 2);
        // E.g. a 100-byte stream with m_next at 90 leaves 6 data bytes, so a size of 10 does not
        // fit and marks truncation.
        if (m_stream.size() - m_next - HeaderSize < size) {
            m_truncated = true;
            return false;
        }
        m_parts.push_back(m_stream.sliced(m_next + HeaderSize, size));
        // On success m_next ends at the next record that is not a CONTINUE, or at the stream end.
        m_next += HeaderSize + size;
        first = false;
    }
    return true;
}

qsizetype BiffRecordReader::remaining() const
{
    qsizetype count = 0;
    for (size_t i = m_part; i < m_parts.size(); ++i)
        count += m_parts[i].size();
    // E.g. parts of 10 and 6 bytes, reading part 0 at position 4, give 16 - 4 = 12.
    return count - m_pos;
}

bool BiffRecordReader::advancePart()
{
    // On the last part it returns false and leaves m_pos where it is.
    if (m_part + 1 >= m_parts.size())
        return false;
    ++m_part;
    m_pos = 0;
    return true;
}

quint8 BiffRecordReader::u8()
{
    // The loop also passes over empty CONTINUE parts.
    while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
        if (!advancePart()) {
            m_failed = true;
            return 0;
        }
    }
    // This case covers a record with no parts at all.
    if (m_part >= m_parts.size()) {
        m_failed = true;
        return 0;
    }
    return quint8(m_parts[m_part][m_pos++]);
}

quint16 BiffRecordReader::u16()
{
    // Fast path when both bytes are in the current part. Otherwise two u8 reads join a value split
    // across parts, with the low byte read first in its own statement so the byte order is fixed.
    if (m_part < m_parts.size() && m_parts[m_part].size() - m_pos >= 2) {
        const quint16 value = qFromLittleEndian<quint16>(m_parts[m_part].data() + m_pos);
        m_pos += 2;
        return value;
    }
    const quint16 low = u8();
    return quint16(low | (u8() << 8));
}

quint32 BiffRecordReader::u32()
{
    const quint32 low = u16();
    return low | (quint32(u16()) << 16);
}

double BiffRecordReader::f64()
{
    const quint64 bits = u32() | (quint64(u32()) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void BiffRecordReader::skip(qsizetype count)
{
    while (count > 0 && !m_failed) {
        // E.g. skip(10) with 3 bytes left in this part and 20 in the next moves 3, advances, then
        // moves 7. With no further part it sets failed and stops.
        const qsizetype available = m_part < m_parts.size() ? m_parts[m_part].size() - m_pos : 0;
        if (available == 0) {
            if (!advancePart())
                m_failed = true;
            continue;
        }
        const qsizetype step = std::min(available, count);
        m_pos += step;
        count -= step;
    }
}

// Reads count characters. Where the characters go on in a CONTINUE record, that record
// starts with a fresh flags byte that tells their width again.
QString BiffRecordReader::characters(qsizetype count, bool wide)
{
    QString text;
    text.reserve(count);
    while (count > 0 && !m_failed) {
        const QByteArrayView part = m_part < m_parts.size() ? m_parts[m_part] : QByteArrayView();
        qsizetype available = part.size() - m_pos;
        if (available <= 0) {
            if (!advancePart()) {
                m_failed = true;
                break;
            }
            // After advancing, the new part's first byte is a flags byte, and its wide bit may
            // differ from the one before.
            wide = (u8() & WideCharacters) != 0;
            continue;
        }
        const qsizetype width = wide ? 2 : 1;
        // E.g. with wide characters, 5 bytes left and a count of 10, 2 characters are taken. The
        // lone byte left then gives 0 and the read fails.
        const qsizetype taken = std::min(count, available / width);
        if (taken == 0) { // half a character left in this record
            m_failed = true;
            break;
        }
        const char* bytes = part.data() + m_pos;
        if (wide) {
            const qsizetype start = text.size();
            text.resize(start + taken);
            for (qsizetype i = 0; i < taken; ++i)
                text[start + i] = QChar(qFromLittleEndian<quint16>(bytes + 2 * i));
        } else {
            // One-byte characters map to U+0000–U+00FF as Latin-1.
            text.append(QLatin1StringView(bytes, taken));
        }
        m_pos += taken * width;
        count -= taken;
    }
    return text;
}

QString BiffRecordReader::stringBody(qsizetype count)
{
    const quint8 flags = u8();
    return characters(count, flags & WideCharacters);
}

QString BiffRecordReader::shortString()
{
    return stringBody(u8());
}

QString BiffRecordReader::string()
{
    return stringBody(u16());
}

QString BiffRecordReader::richString()
{
    const qsizetype count = u16();
    const quint8 flags = u8();
    // The field order is: count, flags, run count if flagged, phonetic size if flagged,
    // characters, then 4 bytes per run and the phonetic bytes. The runs and phonetic bytes are
    // skipped.
    const qsizetype runs = (flags & HasRuns) ? u16() : 0;
    const qsizetype phonetic = (flags & HasPhonetic) ? u32() : 0;
    QString text = characters(count, flags & WideCharacters);
    skip(4 * runs);
    skip(phonetic);
    return text;
}

QString BiffRecordReader::stringWithRuns()
{
    QString text = string();
    // The run count follows the characters, and each run takes 4 bytes.
    skip(4 * qsizetype(u16()));
    return text;
}

#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

// Walks the records of a BIFF8 stream held in memory. A record is read together with the
// CONTINUE records that follow it, so that strings split over several records read as one.
// Every field read is bounds-checked: reading past the record sets failed() and yields 0.
class BiffRecordReader
{
public:
    explicit BiffRecordReader(QByteArrayView stream);

    // Places the reader before the record that starts at offset; false when outside the stream.
    bool seek(qsizetype offset);
    // Reads the next record; false at the end of the stream or when the record runs past it.
    bool next();
    // The stream ended inside a record header or a record.
    bool truncated() const { return m_truncated; }

    // The type of the current record; also set when next() found the record cut short.
    quint16 type() const { return m_type; }
    // Bytes of the record and its CONTINUE records not read yet.
    qsizetype remaining() const;
    // Bytes of the stream after the current record.
    qsizetype streamRemaining() const { return m_stream.size() - m_next; }
    // A field ran past the end of the record or a string was malformed.
    bool failed() const { return m_failed; }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(qsizetype count);

    // ShortXLUnicodeString: 8-bit character count, flags, characters.
    QString shortString();
    // XLUnicodeString: 16-bit character count, flags, characters.
    QString string();
    // XLUnicodeRichExtendedString of the shared string table: formatting runs and
    // phonetic data are skipped.
    QString richString();
    // Like string() followed by the formatting runs of an RSTRING record.
    QString stringWithRuns();

private:
    bool advancePart();
    QString characters(qsizetype count, bool wide);
    QString stringBody(qsizetype count);

    QByteArrayView m_stream;
    qsizetype m_next = 0;
    quint16 m_type = 0;
    std::vector<QByteArrayView> m_parts;
    size_t m_part = 0;
    qsizetype m_pos = 0;
    bool m_failed = false;
    bool m_truncated = false;
};

#pragma once

#include <QByteArray>
#include <QString>

// Builds a BIFF8 stream record by record. Record sizes are filled in when a record ends.
// Strings of the shared string table may run over into CONTINUE records.
class BiffRecordWriter
{
public:
    // Most data bytes a BIFF8 record may hold.
    static constexpr qsizetype MaxRecordData = 8224;

    void begin(quint16 type);
    void end();

    void u8(quint8 value);
    void u16(quint16 value);
    void u32(quint32 value);
    void f64(double value);
    // ShortXLUnicodeString (8-bit count) and XLUnicodeString (16-bit count).
    void shortString(const QString& text);
    void string(const QString& text);
    // A string of the shared string table; where it does not fit into the current record
    // it goes on in CONTINUE records.
    void sharedString(const QString& text);

    qsizetype position() const { return m_stream.size(); }
    void patchU32(qsizetype at, quint32 value);
    // Appends zero bytes up to the given stream size.
    void padTo(qsizetype size);
    const QByteArray& stream() const { return m_stream; }

private:
    qsizetype room() const;
    void continueRecord();
    void characters(const QString& text, bool wide);

    QByteArray m_stream;
    qsizetype m_recordStart = -1;
};

/*
 * Opens a zip archive held in memory and streams its XML parts to handlers through two guards.
 * ZipPartDevice unpacks one part as it is read and charges every byte to a budget owned by
 * ZipXmlPackage and shared by all the parts it reads. XmlPartReader counts open elements and the
 * length of gathered text. A guard that trips records its limit in the caller's ReadLimit and
 * makes reading fail, either as a device error or as an error raised on the QXmlStreamReader.
 * readLimitText turns that record into a message for the user, and a handler must read only
 * through the XmlPartReader it is given so that depth and text stay counted.
 */
#include "core/excel/ZipXmlPackage.h"

#include <QByteArrayView>
#include <QIODevice>
#include <algorithm>
#include <zip.h>

namespace {

// Bytes of markup or text between two tags: a text of the longest kind, written with the
// longest character references, takes a third of it. Longer runs are refused as they come,
// since the XML reader would gather them into one token.
constexpr qint64 MaxBytesBetweenTags = qint64(1) << 20;

// One part of the archive as a sequential device, decompressed as the XML reader asks, that
// stops when the archive's budget of unpacked bytes is spent or a run without tags grows
// too long.
class ZipPartDevice : public QIODevice
{
public:
    // budget and exceeded are references owned by the package, so what one part unpacks is gone
    // for the next, and a tripped limit is seen by the caller.
    ZipPartDevice(zip_file_t* file, qint64& budget, ReadLimit& exceeded)
        : m_file(file), m_budget(budget), m_exceeded(exceeded)
    {
        open(QIODevice::ReadOnly);
    }
    ~ZipPartDevice() override
    {
        close();
        // The device owns the zip file handle and closes it, also when readPart returns early
        // after the size check.
        zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // After a stop every later read reports an error again, so the XML reader cannot carry on
        // past it.
        if (m_failed || maxSize <= 0)
            return m_failed ? -1 : 0;
        const zip_int64_t count = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (count < 0)
            return stop(ReadLimit::None); // bad compressed data or a wrong checksum
        // A chunk larger than what is left of the budget is refused whole: with 1,000 bytes left,
        // a read of 4,096 stops even though part of it would have fitted.
        if (count > m_budget)
            return stop(ReadLimit::UnpackedSize);
        m_budget -= count;
        const qsizetype tag = QByteArrayView(data, count).lastIndexOf('<');
        // Only bytes after the chunk's last '<' count as a run without tags. With 100 bytes and
        // the last '<' at offset 90, the run is 9. A chunk with no '<' adds its 100 bytes to the
        // run carried over from before.
        m_sinceTag = tag < 0 ? m_sinceTag + count : count - tag - 1;
        if (m_sinceTag > MaxBytesBetweenTags)
            return stop(ReadLimit::TextLength);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 stop(ReadLimit limit)
    {
        // ReadLimit::None marks bad data rather than a limit, so any limit already recorded is
        // kept.
        m_failed = true;
        if (limit != ReadLimit::None)
            m_exceeded = limit;
        return -1;
    }

    zip_file_t* m_file;
    qint64& m_budget;
    ReadLimit& m_exceeded;
    qint64 m_sinceTag = 0;
    bool m_failed = false;
};

} // namespace

QString readLimitText(ReadLimit limit, const ReadLimits& limits, const QString& fileKind)
{
    switch (limit) {
    case ReadLimit::UnpackedSize:
        // unpackedCeiling >> 20 shows the ceiling in whole mebibytes: the default 2 << 30 reads as
        // 2048.
        return QStringLiteral("%1解压后的内容超过限度(文件大小的%2倍，最多%3MB)!")
            .arg(fileKind)
            .arg(limits.unpackedRatio)
            .arg(limits.unpackedCeiling >> 20);
    case ReadLimit::TextLength:
        return QStringLiteral("%1中有超过%2个字符的文字!").arg(fileKind).arg(limits.textLength);
    case ReadLimit::Depth:
        return QStringLiteral("%1中的XML元素嵌套超过%2层!").arg(fileKind).arg(limits.depth);
    case ReadLimit::SharedStrings:
        return QStringLiteral("%1中的共享字符串超过%2个!").arg(fileKind).arg(limits.sharedStrings);
    case ReadLimit::Cells:
        return QStringLiteral("%1的一张工作表中单元格超过%2个!")
            .arg(fileKind)
            .arg(limits.cellsPerSheet);
    case ReadLimit::None:
        break;
    }
    return {};
}

// ---- XmlPartReader ----------------------------------------------------------------

QXmlStreamReader::TokenType XmlPartReader::next()
{
    const QXmlStreamReader::TokenType token = m_xml.readNext();
    // The depth still rises on the refused element. Refusing raises an error, after which atEnd is
    // true, so loops such as skipElement and appendText stop.
    if (token == QXmlStreamReader::StartElement && ++m_depth > m_limits.depth)
        refuse(ReadLimit::Depth);
    else if (token == QXmlStreamReader::EndElement)
        --m_depth;
    return token;
}

void XmlPartReader::skipElement()
{
    // Called right after a StartElement, so m_depth already counts it. The loop ends when the
    // matching EndElement drops the depth below that value, or at the end, or on an error.
    const int depth = m_depth;
    while (!m_xml.atEnd() && m_depth >= depth)
        next();
}

void XmlPartReader::appendText(QString& text)
{
    const int depth = m_depth;
    while (!m_xml.atEnd() && m_depth >= depth) {
        // Character tokens of nested elements are gathered too. The first token that would pass
        // the limit stops reading and leaves text as it was before that token.
        if (next() == QXmlStreamReader::Characters && !append(text, m_xml.text()))
            return;
    }
}

QString XmlPartReader::text()
{
    QString text;
    appendText(text);
    return text;
}

bool XmlPartReader::append(QString& text, QStringView more)
{
    // The limit applies to all the text gathered so far: with 32,700 characters held, 68 more are
    // refused while 67 fit.
    if (text.size() + more.size() > m_limits.textLength) {
        refuse(ReadLimit::TextLength);
        return false;
    }
    text += more;
    return true;
}

void XmlPartReader::refuse(ReadLimit limit)
{
    // Because the XML reader now has an error, readPart returns false whatever the handler
    // returns.
    m_exceeded = limit;
    m_xml.raiseError(QStringLiteral("over a limit"));
}

// ---- ZipXmlPackage ----------------------------------------------------------------

ZipXmlPackage::ZipXmlPackage(const QByteArray& bytes, const ReadLimits& limits, ReadLimit& exceeded)
    : m_limits(limits), m_exceeded(exceeded),
      m_unpackedBudget(std::clamp(qint64(bytes.size()) * limits.unpackedRatio, limits.unpackedFloor,
                                  limits.unpackedCeiling))
{
    // The budget above is the file size times the ratio, clamped. With the defaults, a 10 KB file
    // gets the 4 MiB floor and a 100 MB file gets the 2 GiB ceiling. If the bytes are no archive,
    // m_zip stays null.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        // On failure the source still belongs to this code and is freed here; on success the
        // archive owns it.
        if (!m_zip)
            zip_source_free(source);
    }
    zip_error_fini(&error);
}

ZipXmlPackage::~ZipXmlPackage()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipXmlPackage::looksLikeZip(const QByteArray& firstBytes)
{
    return firstBytes.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
           firstBytes.startsWith(QByteArrayLiteral("PK\x05\x06")); // an empty archive
}

bool ZipXmlPackage::contains(const QString& part) const
{
    return m_zip && zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool ZipXmlPackage::readPart(const QString& part, bool required, const Handler& handle)
{
    const zip_int64_t index =
        m_zip ? zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
    zip_file_t* file = index >= 0 ? zip_fopen_index(m_zip, zip_uint64_t(index), 0) : nullptr;
    // A part that is missing or cannot be opened counts as success unless it is required.
    if (!file)
        return !required;
    ZipPartDevice device(file, m_unpackedBudget, m_exceeded);
    zip_stat_t stat;
    // The size in the archive's directory is checked against the remaining budget before anything
    // is unpacked. When the directory gives no size, the per-chunk check in ZipPartDevice still
    // applies.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > zip_uint64_t(m_unpackedBudget)) {
        m_exceeded = ReadLimit::UnpackedSize; // known before a byte is unpacked
        return false;
    }
    QXmlStreamReader xml(&device);
    XmlPartReader reader(xml, m_limits, m_exceeded);
    const bool handled = handle(reader);
    // All three must hold: a handler that returns true still fails on bad XML, a raised limit or a
    // device stop.
    return handled && !xml.hasError() && !device.failed();
}

QByteArray ZipXmlPackage::smallPart(const QString& part, qint64 maxSize)
{
    const zip_int64_t index =
        m_zip ? zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
    zip_file_t* file = index >= 0 ? zip_fopen_index(m_zip, zip_uint64_t(index), 0) : nullptr;
    if (!file)
        return {};
    // One read of at most maxSize bytes: a longer part is cut there, a read error gives an empty
    // result, and these bytes are not charged to the unpacked budget.
    QByteArray bytes(qsizetype(maxSize), '\0');
    const zip_int64_t count = zip_fread(file, bytes.data(), zip_uint64_t(maxSize));
    zip_fclose(file);
    bytes.resize(count < 0 ? 0 : qsizetype(count));
    return bytes;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <functional>

typedef struct zip zip_t;

// What one zipped spreadsheet (.xlsx, .ods) may cost. A few kilobytes of zip can unpack to
// gigabytes, nest elements millions deep, hold millions of strings or repeat one cell a
// billion times; such files are refused while they are read, before they exhaust the stack,
// the memory or the user's patience. The defaults admit a full sheet of the .xlsx format
// (1,048,576 rows × 16,384 columns) as long as what it holds fits in memory.
struct ReadLimits
{
    // The parts together unpack to at most this many times the file's size, but never less
    // than the floor nor more than the ceiling.
    qint64 unpackedRatio = 100;
    qint64 unpackedFloor = qint64(4) << 20;
    qint64 unpackedCeiling = qint64(2) << 30;
    // Characters of one text: the format's own limit for a cell.
    int textLength = 32767;
    // Elements open at once in one part; a worksheet needs seven.
    int depth = 64;
    int sharedStrings = 1 << 23;
    // Cells holding a value in one sheet: 16 full columns of the tallest sheet. Blank cells
    // cost no memory and are not counted; the unpacked size bounds the time they take.
    qint64 cellsPerSheet = qint64(1) << 24;
};

enum class ReadLimit
{
    None,
    UnpackedSize,
    TextLength,
    Depth,
    SharedStrings,
    Cells,
};

// The user's words for the limit a file went over; fileKind names the file ("EXCEL文件").
QString readLimitText(ReadLimit limit, const ReadLimits& limits, const QString& fileKind);

// The tokens of one XML part, with the elements open at once counted: every read of a part
// goes through it, so that no markup makes a reader recurse or pile up open elements, and no
// text grows past its limit.
class XmlPartReader
{
public:
    XmlPartReader(QXmlStreamReader& xml, const ReadLimits& limits, ReadLimit& exceeded)
        : m_xml(xml), m_limits(limits), m_exceeded(exceeded)
    {
    }
    QXmlStreamReader& xml() { return m_xml; }
    bool atEnd() const { return m_xml.atEnd(); }
    int depth() const { return m_depth; }

    QXmlStreamReader::TokenType next();
    // Reads to the end of the element just started.
    void skipElement();
    // Appends the text of the element just started, that of its child elements included.
    void appendText(QString& text);
    QString text();
    // Adds to text, refusing it when it grows past the limit; false when refused.
    bool append(QString& text, QStringView more);
    void refuse(ReadLimit limit);

private:
    QXmlStreamReader& m_xml;
    const ReadLimits& m_limits;
    ReadLimit& m_exceeded;
    int m_depth = 0;
};

// A zip archive held in memory whose parts are streamed through a bounded XML reader; the
// budget of unpacked bytes is shared by every part read.
class ZipXmlPackage
{
public:
    using Handler = std::function<bool(XmlPartReader&)>;

    // The archive keeps a reference to bytes, which must outlive it.
    ZipXmlPackage(const QByteArray& bytes, const ReadLimits& limits, ReadLimit& exceeded);
    ~ZipXmlPackage();
    ZipXmlPackage(const ZipXmlPackage&) = delete;
    ZipXmlPackage& operator=(const ZipXmlPackage&) = delete;

    // False when the bytes are no zip archive.
    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString& part) const;
    // Streams one part through handle; false when the part is missing (and required), its
    // XML is bad, handle says so or a limit is exceeded.
    bool readPart(const QString& part, bool required, const Handler& handle);
    // The bytes of a small part stored as it is (such as an OpenDocument's "mimetype").
    QByteArray smallPart(const QString& part, qint64 maxSize);

    // True when the bytes start like a zip archive.
    static bool looksLikeZip(const QByteArray& firstBytes);

private:
    const ReadLimits& m_limits;
    ReadLimit& m_exceeded;
    qint64 m_unpackedBudget = 0; // bytes the parts still read may unpack to
    zip_t* m_zip = nullptr;
};

#pragma once

#include "core/excel/Workbook.h"
#include "core/excel/WorkbookReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

typedef struct zip zip_t;

// Reads an Office Open XML workbook (.xlsx): the zip container through libzip, the workbook,
// relationship, shared string, style and worksheet parts streamed through QXmlStreamReader.
// Formula cells hold the results the saving program cached. Damaged containers or parts are
// refused with the same message as an unreadable .xls; so are workbooks over one of the
// limits, with the limit named.
class XlsxReader
{
public:
    using Problem = WorkbookReader::Problem;

    // What one workbook may cost. A few kilobytes of zip can unpack to gigabytes, nest
    // elements millions deep or hold millions of strings; such files are refused while they
    // are read, before they exhaust the stack, the memory or the user's patience.
    struct Limits
    {
        // The parts together unpack to at most this many times the file's size, but never
        // less than the floor nor more than the ceiling.
        qint64 unpackedRatio = 100;
        qint64 unpackedFloor = qint64(4) << 20;
        qint64 unpackedCeiling = qint64(2) << 30;
        // Characters of one text: the format's own limit for a cell.
        int textLength = 32767;
        // Elements open at once in one part; a worksheet needs seven.
        int depth = 64;
        int sharedStrings = 1 << 21;
        // Cells of one sheet, counted as read: every place of a sheet once.
        qint64 cellsPerSheet = qint64(WorkbookSheet::MaxRows) * WorkbookSheet::MaxColumns;
    };
    enum class Limit
    {
        None,
        UnpackedSize,
        TextLength,
        Depth,
        SharedStrings,
        Cells,
    };

    // Only the first columnCount columns of each sheet are kept; the used range of rows
    // still counts every column.
    explicit XlsxReader(int columnCount = WorkbookSheet::MaxColumns);
    XlsxReader(int columnCount, const Limits& limits);
    ~XlsxReader();

    bool open(const QString& path);
    bool openData(const QByteArray& bytes);

    Problem problem() const { return m_problem; }
    QString errorText() const;
    // The limit a refused workbook went over.
    Limit exceededLimit() const { return m_exceeded; }
    const Workbook& workbook() const { return m_workbook; }

    // True when the bytes start like a zip archive, the container of .xlsx workbooks.
    static bool looksLikeZip(const QByteArray& firstBytes);

private:
    struct SheetEntry
    {
        QString name;
        QString part;
    };
    struct Relationship
    {
        QString type;   // the last segment of the type URI: "worksheet", "styles", ...
        QString target; // the part's full name inside the archive
    };
    using Relationships = QHash<QString, Relationship>;
    class PartReader;

    bool fail(Problem problem);
    bool parse();
    // Streams one part of the archive through the reader; false when the part is missing
    // (and required) or its XML is bad.
    template <class Handler> bool readPart(const QString& part, bool required, Handler&& handle);
    // The relationships of a part, with their targets resolved; "" for the package's own.
    bool readRelationships(const QString& part, Relationships& relationships);
    bool readWorkbookPart(const QString& part);
    bool readSharedStrings(PartReader& part);
    bool readStyles(PartReader& part);
    bool readSheet(PartReader& part, WorkbookSheet& sheet);
    QString limitText() const;

    int m_columnCount;
    Limits m_limits;
    Limit m_exceeded = Limit::None;
    qint64 m_unpackedBudget = 0; // bytes the parts still read may unpack to
    Workbook m_workbook;
    Problem m_problem = Problem::None;
    QByteArray m_data;
    zip_t* m_zip = nullptr;
    std::vector<SheetEntry> m_sheetEntries;
    std::vector<QString> m_sharedStrings;
};

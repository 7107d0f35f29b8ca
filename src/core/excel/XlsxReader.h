#pragma once

#include "core/excel/Workbook.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/ZipXmlPackage.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

// Reads an Office Open XML workbook (.xlsx): the zip container through libzip, the workbook,
// relationship, shared string, style and worksheet parts streamed through QXmlStreamReader.
// Formula cells hold the results the saving program cached. Damaged containers or parts are
// refused with the same message as an unreadable .xls; so are workbooks over one of the
// limits (ReadLimits), with the limit named. Sheets are read to their last cell, up to the
// format's 1,048,576 rows, whatever the sheet declares as its dimension.
class XlsxReader
{
public:
    using Problem = WorkbookReader::Problem;

    using Limits = ReadLimits;
    using Limit = ReadLimit;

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
    static bool looksLikeZip(const QByteArray& firstBytes)
    {
        return ZipXmlPackage::looksLikeZip(firstBytes);
    }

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
    using PartReader = XmlPartReader;

    bool fail(Problem problem);
    bool parse(ZipXmlPackage& package);
    // The relationships of a part, with their targets resolved; "" for the package's own.
    bool readRelationships(ZipXmlPackage& package, const QString& part,
                           Relationships& relationships);
    bool readWorkbookPart(ZipXmlPackage& package, const QString& part);
    bool readSharedStrings(PartReader& part);
    bool readStyles(PartReader& part);
    bool readSheet(PartReader& part, WorkbookSheet& sheet);
    QString limitText() const;

    int m_columnCount;
    Limits m_limits;
    Limit m_exceeded = Limit::None;
    Workbook m_workbook;
    Problem m_problem = Problem::None;
    std::vector<SheetEntry> m_sheetEntries;
    std::vector<QString> m_sharedStrings;
};

#pragma once

#include "core/excel/Workbook.h"
#include "core/excel/WorkbookReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QXmlStreamReader;
typedef struct zip zip_t;

// Reads an Office Open XML workbook (.xlsx): the zip container through libzip, the workbook,
// relationship, shared string, style and worksheet parts streamed through QXmlStreamReader.
// Formula cells hold the results the saving program cached. Damaged containers or parts are
// refused with the same message as an unreadable .xls.
class XlsxReader
{
public:
    using Problem = WorkbookReader::Problem;

    // Only the first columnCount columns of each sheet are kept; the used range of rows
    // still counts every column.
    explicit XlsxReader(int columnCount = WorkbookSheet::MaxColumns);
    ~XlsxReader();

    bool open(const QString& path);
    bool openData(const QByteArray& bytes);

    Problem problem() const { return m_problem; }
    QString errorText() const;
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

    bool fail(Problem problem);
    bool parse();
    // Streams one part of the archive through the reader; false when the part is missing
    // (and required) or its XML is bad.
    template <class Handler> bool readPart(const QString& part, bool required, Handler&& handle);
    // The relationships of a part, with their targets resolved; "" for the package's own.
    bool readRelationships(const QString& part, Relationships& relationships);
    bool readWorkbookPart(const QString& part);
    bool readSharedStrings(QXmlStreamReader& xml);
    bool readStyles(QXmlStreamReader& xml);
    bool readSheet(QXmlStreamReader& xml, WorkbookSheet& sheet);

    int m_columnCount;
    Workbook m_workbook;
    Problem m_problem = Problem::None;
    QByteArray m_data;
    zip_t* m_zip = nullptr;
    std::vector<SheetEntry> m_sheetEntries;
    std::vector<QString> m_sharedStrings;
};

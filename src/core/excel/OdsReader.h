#pragma once

#include "core/excel/Workbook.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/ZipXmlPackage.h"

#include <QByteArray>
#include <QString>

// Reads an OpenDocument spreadsheet (.ods): the zip container through libzip, content.xml
// streamed through the same bounded XML reader as .xlsx. Repeated rows and cells
// (table:number-rows-repeated, table:number-columns-repeated) are laid out only where they
// hold something, and count against the cell limit as they are laid out; blank repeats, such
// as the million formatted rows some programs write after the last one, cost nothing and
// are no part of the sheet. Formula cells hold the results the saving program stored.
class OdsReader
{
public:
    using Problem = WorkbookReader::Problem;

    explicit OdsReader(int columnCount = WorkbookSheet::MaxColumns, const ReadLimits& limits = {});

    bool open(const QString& path);
    bool openData(const QByteArray& bytes);

    Problem problem() const { return m_problem; }
    QString errorText() const;
    ReadLimit exceededLimit() const { return m_exceeded; }
    const Workbook& workbook() const { return m_workbook; }

    // True for a zip archive whose "mimetype" names an OpenDocument spreadsheet.
    static bool isOds(const QByteArray& bytes);

private:
    class SheetBuilder;
    bool fail(Problem problem);
    bool readContent(XmlPartReader& reader);
    bool readTable(XmlPartReader& reader, const QString& name);

    int m_columnCount;
    ReadLimits m_limits;
    ReadLimit m_exceeded = ReadLimit::None;
    Workbook m_workbook;
    Problem m_problem = Problem::None;
};

#pragma once

#include "core/excel/Workbook.h"

#include <QByteArray>
#include <QString>
#include <memory>

class CsvReader;
class OdsReader;
class WorkbookReader;
class XlsxReader;

// Reads a workbook of any kind the import takes. Zip archives are told apart by their
// content: an OpenDocument spreadsheet (.ods) names itself in its "mimetype", anything else
// is taken for Office Open XML (.xlsx); other files are Excel 97-2003 (.xls), except those
// named .csv, .tsv or .txt, which are read as separated text.
class WorkbookFileReader
{
public:
    explicit WorkbookFileReader(int columnCount = WorkbookSheet::MaxColumns);
    ~WorkbookFileReader();

    bool open(const QString& path);
    // name: the file's name, for its suffix and the sheet name of a text file.
    bool openData(const QByteArray& bytes, const QString& name = {});

    // The user's message when reading failed, else empty.
    QString errorText() const;
    // The workbook read; empty before a successful read.
    const Workbook& workbook() const;

    // The suffixes read as separated text.
    static bool isTextFileName(const QString& name);

private:
    void reset();
    bool openZip(const QByteArray& bytes);

    int m_columnCount;
    std::unique_ptr<WorkbookReader> m_biff;
    std::unique_ptr<XlsxReader> m_xlsx;
    std::unique_ptr<OdsReader> m_ods;
    std::unique_ptr<CsvReader> m_csv;
};

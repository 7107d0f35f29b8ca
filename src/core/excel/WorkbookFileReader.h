#pragma once

#include "core/excel/Workbook.h"

#include <QByteArray>
#include <QString>
#include <memory>

class WorkbookReader;
class XlsxReader;

// Reads a workbook of either kind the import takes, told apart by the file's first bytes
// rather than its name: Office Open XML (.xlsx, a zip archive) or Excel 97-2003 (.xls).
class WorkbookFileReader
{
public:
    explicit WorkbookFileReader(int columnCount = WorkbookSheet::MaxColumns);
    ~WorkbookFileReader();

    bool open(const QString& path);
    bool openData(const QByteArray& bytes);

    // The user's message when reading failed, else empty.
    QString errorText() const;
    // The workbook read; empty before a successful read.
    const Workbook& workbook() const;

private:
    int m_columnCount;
    std::unique_ptr<WorkbookReader> m_biff;
    std::unique_ptr<XlsxReader> m_xlsx;
};

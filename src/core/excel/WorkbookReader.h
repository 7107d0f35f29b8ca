#pragma once

#include "core/excel/Workbook.h"

#include <QByteArray>
#include <QString>

class BiffRecordReader;
typedef struct _GsfInput GsfInput;

// Reads an Excel 97-2003 (BIFF8) workbook: the worksheets in workbook order with the cells of
// their first columns. Anything else - other formats, protected or damaged files - is refused
// with the message the user sees.
class WorkbookReader
{
public:
    enum class Problem
    {
        None,
        Unreadable,  // the file cannot be read
        NotWorkbook, // not a compound file holding a workbook stream
        OldFormat,   // Excel 5.0/95 or older
        Encrypted,   // saved with a password to open
        Damaged,     // truncated or malformed records
        OverLimit,   // would cost more time or memory than any real workbook does
    };

    // Only the first columnCount columns of each sheet are kept; the used range of rows
    // still counts every column.
    explicit WorkbookReader(int columnCount = WorkbookSheet::MaxColumns);

    bool open(const QString& path);
    // Reads a whole file's bytes.
    bool openData(const QByteArray& bytes);
    // Reads a BIFF8 workbook stream already taken out of its compound file.
    bool openStream(const QByteArray& stream);

    Problem problem() const { return m_problem; }
    // The user's message when open() failed, else empty.
    QString errorText() const;
    const Workbook& workbook() const { return m_workbook; }

private:
    bool fail(Problem problem);
    bool openInput(GsfInput* file);
    bool parse(const QByteArray& stream);
    bool readGlobals(BiffRecordReader& records);
    bool sheetsShareAnOffset() const;
    bool readGlobalRecord(BiffRecordReader& records);
    bool readSheet(BiffRecordReader& records, qsizetype offset, qsizetype end, qsizetype streamSize,
                   WorkbookSheet& sheet);
    bool readCell(BiffRecordReader& records, WorkbookSheet& sheet);
    bool readDimensions(BiffRecordReader& records, WorkbookSheet& sheet);
    bool readStringResult(BiffRecordReader& records, WorkbookSheet& sheet);
    bool readRowOfCells(BiffRecordReader& records, WorkbookSheet& sheet);
    bool readSingleCell(BiffRecordReader& records, WorkbookSheet& sheet);
    bool readFormula(BiffRecordReader& records, WorkbookSheet& sheet);
    bool checked(const BiffRecordReader& records);

    struct SheetEntry
    {
        QString name;
        quint32 offset;
    };

    int m_columnCount;
    Workbook m_workbook;
    Problem m_problem = Problem::None;
    std::vector<QString> m_sharedStrings;
    std::vector<SheetEntry> m_sheetEntries;
    std::vector<quint32> m_sheetStarts; // offsets of every sheet, charts included
    bool m_stringResultPending = false;
};

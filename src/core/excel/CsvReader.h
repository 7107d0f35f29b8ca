#pragma once

#include "core/excel/Workbook.h"

#include <QByteArray>
#include <QString>

// Reads comma-, semicolon- or tab-separated text (.csv, .tsv, .txt) as a workbook of one
// sheet of text cells. The encoding is told from the bytes: UTF-8 with or without its byte
// order mark, UTF-16 with its mark, else GB18030 (which GBK is part of); the delimiter from
// the first lines. Fields follow RFC 4180: quoted with "", a quote in them doubled, line
// breaks inside quotes kept. Files over a limit are refused with the limit named.
class CsvReader
{
public:
    struct Limits
    {
        qint64 fileSize = qint64(512) << 20;
        int textLength = 32767; // characters of one field: a spreadsheet cell's limit
        int rows = WorkbookSheet::MaxRows;
        int columns = WorkbookSheet::MaxColumns;
        qint64 cells = qint64(1) << 24; // fields holding something
    };
    enum class Problem
    {
        None,
        Unreadable,
        NotText, // binary, or neither UTF-8 nor GB18030
        OverLimit,
    };

    explicit CsvReader(int columnCount = WorkbookSheet::MaxColumns);
    CsvReader(int columnCount, const Limits& limits);

    bool open(const QString& path);
    // The sheet is named sheetName.
    bool openData(const QByteArray& bytes, const QString& sheetName);

    Problem problem() const { return m_problem; }
    QString errorText() const;
    const Workbook& workbook() const { return m_workbook; }

    // The text of the bytes in the encoding they were found to be in; false for binary data
    // or bytes that no encoding taken reads.
    static bool decode(const QByteArray& bytes, QString& text);
    // The field delimiter of the text: tab, comma or semicolon, the one that divides the
    // first lines most evenly; comma when none does.
    static QChar delimiter(QStringView text);

private:
    class Parser;
    bool fail(Problem problem, const QString& detail = {});

    int m_columnCount;
    Limits m_limits;
    Workbook m_workbook;
    Problem m_problem = Problem::None;
    QString m_detail;
};

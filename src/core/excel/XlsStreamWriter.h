#pragma once

#include "core/excel/BiffRecordWriter.h"
#include "core/excel/BiffWorkbookParts.h"
#include "core/excel/SheetWriter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QTemporaryFile;

// Writes an Excel 97-2003 (BIFF8) workbook as its rows come: each sheet's cell records go
// straight to a temporary file of their own, so memory holds no more than the distinct texts
// (the shared string table leads the workbook and is known only at the end). The cells of a
// sheet come in row order, as an exported table writes them: a cell above the last row
// written is refused.
class XlsStreamWriter : public SheetWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    explicit XlsStreamWriter(const QString& path);
    ~XlsStreamWriter() override;
    XlsStreamWriter(const XlsStreamWriter&) = delete;
    XlsStreamWriter& operator=(const XlsStreamWriter&) = delete;

    int sheetCount() const override { return int(m_sheets.size()); }
    // Sheets are appended whatever the position; names as WorkbookWriter makes them.
    void insertSheet(int position, const QString& name) override;
    bool setText(int sheet, int row, int column, const QString& text) override;
    bool setNumber(int sheet, int row, int column, double value) override;
    bool writeText(int sheet, int row, int column, const QString& text,
                   const CellFormat& format) override;
    bool writeNumber(int sheet, int row, int column, double value,
                     const CellFormat& format) override;
    void setHeadingRow(int sheet, int row) override;
    void setColumnWidth(int sheet, int column, int pixels) override;

    // Writes the compound file, replacing the file at the path; a workbook without sheets
    // gets one empty "Sheet1".
    bool save();
    QString errorText() const { return m_errorText; }

private:
    struct Sheet;
    Sheet* place(int sheet, int row, int column);
    void startCell(Sheet& sheet, quint16 type, int row, int column, const CellFormat& format);
    void endCell(Sheet& sheet);
    quint32 sharedIndex(const QString& text);
    bool writeFile();

    QString m_path;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<QString> m_strings;
    QHash<QString, quint32> m_stringIndex;
    quint32 m_references = 0;
    bool m_spoolFailed = false;
    QString m_errorText;
};

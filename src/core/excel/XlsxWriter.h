#pragma once

#include "core/excel/SheetWriter.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <tuple>
#include <vector>

typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;
typedef struct lxw_format lxw_format;

// Writes an Office Open XML workbook (.xlsx) through libxlsxwriter, row by row with constant
// memory: the cells of a sheet must come in row order (a cell above the last row written is
// refused), as an exported table writes them.
class XlsxWriter : public SheetWriter
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

    explicit XlsxWriter(const QString& path);
    ~XlsxWriter() override;
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    int sheetCount() const override { return int(m_sheets.size()); }
    // Sheets are appended whatever the position. The name is made acceptable as in
    // WorkbookWriter; an empty name becomes "Sheet" + its position from 1.
    void insertSheet(int position, const QString& name) override;
    bool setText(int sheet, int row, int column, const QString& text) override;
    bool setNumber(int sheet, int row, int column, double value) override;
    bool writeText(int sheet, int row, int column, const QString& text,
                   const CellFormat& format) override;
    bool writeNumber(int sheet, int row, int column, double value,
                     const CellFormat& format) override;
    void setHeadingRow(int sheet, int row) override;
    void setColumnWidth(int sheet, int column, int pixels) override;

    // Writes the file; a workbook without sheets gets one empty "Sheet1".
    bool save();
    QString errorText() const { return m_errorText; }

private:
    struct Sheet
    {
        lxw_worksheet* worksheet;
        int lastRow = -1; // the last row a cell was written to
    };
    lxw_worksheet* worksheet(int sheet, int row, int column) const;
    bool written(int sheet, int row, bool ok);
    bool sheetsAreWhole() const;
    lxw_format* format(const CellFormat& look);

    QString m_path;
    QByteArray m_tmpdir;
    lxw_workbook* m_workbook = nullptr;
    std::map<std::tuple<int, bool, bool>, lxw_format*> m_formats;
    std::vector<Sheet> m_sheets;
    QString m_errorText;
};

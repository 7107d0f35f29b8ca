#pragma once

#include "core/excel/WorkbookSheet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The worksheets of a workbook with the formats needed to show their cells.
class Workbook
{
public:
    int sheetCount() const { return int(m_sheets.size()); }
    QStringList sheetNames() const;
    // The sheet at index; an empty sheet for an index out of range.
    const WorkbookSheet& sheet(int index) const;
    // 0-based last used row of the sheet; -1 for a sheet without cells.
    int lastUsedRow(int sheet) const { return this->sheet(sheet).lastUsedRow(); }
    WorkbookCell cell(int sheet, int row, int column) const;

    // The cell's value as the import takes it (see CellText::plain).
    QString plainText(int sheet, int row, int column) const;
    // The cell as the sheet shows it, with its number format: dates, percentages, ...
    QString formattedText(int sheet, int row, int column) const;

    // The number format code of a cell format record.
    QString formatCode(quint16 xf) const;
    bool usesDates1904() const { return m_dates1904; }

    // Building.
    void addSheet(WorkbookSheet sheet) { m_sheets.push_back(std::move(sheet)); }
    void setDates1904(bool on) { m_dates1904 = on; }
    void addCellFormat(quint16 formatId) { m_formatOfXf.push_back(formatId); }
    void setFormatCode(quint16 formatId, const QString& code)
    {
        m_formatCodes.insert(formatId, code);
    }

private:
    std::vector<WorkbookSheet> m_sheets;
    std::vector<quint16> m_formatOfXf;
    QHash<quint16, QString> m_formatCodes;
    bool m_dates1904 = false;
};

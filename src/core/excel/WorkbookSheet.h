#pragma once

#include "core/excel/WorkbookCell.h"

#include <QString>
#include <vector>

// The cells of one worksheet, kept in row order, with its used range of rows. A sheet may be
// as large as the .xlsx format allows; only the cells holding something take memory.
class WorkbookSheet
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    explicit WorkbookSheet(const QString& name = {});

    const QString& name() const { return m_name; }
    // 0-based index of the last row in use; -1 for a sheet without cells.
    int lastUsedRow() const { return m_lastUsedRow; }
    // 1 + the highest column of a stored cell; 0 for a sheet without cells.
    int columnsUsed() const { return m_columnsUsed; }
    // The cell at (row, column); an empty cell where nothing is stored or outside the sheet.
    WorkbookCell cell(int row, int column) const;

    // Building: cells may come in any order; a later cell replaces an earlier one at the
    // same place. finish() must be called before cells are looked up. False for a place
    // outside the sheet.
    bool setCell(int row, int column, const WorkbookCell& cell);
    // The row is part of the used range even though no cell of it is stored.
    void useRow(int row);
    // Makes room for the given number of cells.
    void reserve(size_t cells) { m_cells.reserve(cells); }
    // Sets the text of the cell most recently set; for results whose text comes later.
    void setLastCellText(const QString& text);
    void finish();

private:
    struct StoredCell
    {
        double number; // the number, 0/1 for a boolean, the error code
        quint32 text;  // index into m_texts for a text cell
        quint32 row;
        quint16 column;
        quint16 xf;
        CellKind kind;
        bool isFormula;
        bool noResult;
    };

    const StoredCell* find(int row, int column) const;

    QString m_name;
    int m_lastUsedRow = -1;
    int m_columnsUsed = 0;
    std::vector<StoredCell> m_cells;
    std::vector<QString> m_texts;
    std::vector<quint32> m_rowStart; // m_cells[m_rowStart[r] .. m_rowStart[r+1]) are row r
};

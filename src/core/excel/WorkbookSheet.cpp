/*
 * Cells are appended in any order to a flat vector, with texts kept apart in m_texts and referred
 * to by index. finish() sorts the cells by row and then column, drops all but the last-read cell
 * at each place, and builds m_rowStart as prefix offsets so a row's cells form one contiguous
 * slice. find() and cell() rely on that index, so lookups only work after finish().
 */
#include "core/excel/WorkbookSheet.h"

#include <algorithm>

namespace {

bool inSheet(int row, int column)
{
    return row >= 0 && row < WorkbookSheet::MaxRows && column >= 0 &&
           column < WorkbookSheet::MaxColumns;
}

} // namespace

WorkbookSheet::WorkbookSheet(const QString& name) : m_name(name) {}

void WorkbookSheet::useRow(int row)
{
    if (row >= 0 && row < MaxRows)
        m_lastUsedRow = std::max(m_lastUsedRow, row);
}

bool WorkbookSheet::setCell(int row, int column, const WorkbookCell& cell)
{
    if (!inSheet(row, column))
        return false;
    useRow(row);
    // The text index starts at 0 and is only meaningful for a text cell; the number field also
    // carries boolean and error values, as the branches below set.
    StoredCell stored{cell.number, 0,         quint32(row),   quint16(column),
                      cell.xf,     cell.kind, cell.isFormula, cell.noResult};
    // Only stored cells widen the column count; useRow() extends the used rows without touching
    // it.
    m_columnsUsed = std::max(m_columnsUsed, column + 1);
    if (cell.kind == CellKind::Boolean)
        stored.number = cell.boolean ? 1 : 0;
    else if (cell.kind == CellKind::Error)
        stored.number = cell.errorCode;
    else if (cell.kind == CellKind::Text) {
        stored.text = quint32(m_texts.size());
        m_texts.push_back(cell.text);
    }
    m_cells.push_back(stored);
    return true;
}

void WorkbookSheet::setLastCellText(const QString& text)
{
    // Only a text cell can take the later text, and only the cell appended last; any other last
    // cell leaves everything unchanged.
    if (m_cells.empty() || m_cells.back().kind != CellKind::Text)
        return;
    m_texts[m_cells.back().text] = text;
}

void WorkbookSheet::finish()
{
    const auto before = [](const StoredCell& a, const StoredCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // A stable sort keeps cells at the same place in reading order, which the duplicate pass below
    // depends on to keep the latest one.
    if (!std::is_sorted(m_cells.begin(), m_cells.end(), before))
        std::stable_sort(m_cells.begin(), m_cells.end(), before);
    // Of cells at the same place keep the last one read.
    size_t kept = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        // A cell is dropped when the next one has the same place: cells read as (0,1) A and then
        // (0,1) B stay A, B after sorting, so A is dropped and B kept.
        const bool replaced = i + 1 < m_cells.size() && m_cells[i + 1].row == m_cells[i].row &&
                              m_cells[i + 1].column == m_cells[i].column;
        if (!replaced)
            m_cells[kept++] = m_cells[i];
    }
    m_cells.resize(kept);

    // Rows after the last stored cell get no slice; find() treats them as empty.
    const int rows = m_cells.empty() ? 0 : m_cells.back().row + 1;
    // Count each row's cells one slot to the right, then take running sums: cells in rows 0, 0, 2
    // give counts [0,2,0,1] and starts [0,2,2,3].
    m_rowStart.assign(rows + 1, 0);
    for (const StoredCell& cell : m_cells)
        ++m_rowStart[cell.row + 1];
    for (int r = 0; r < rows; ++r)
        m_rowStart[r + 1] += m_rowStart[r];
}

const WorkbookSheet::StoredCell* WorkbookSheet::find(int row, int column) const
{
    // Also covers a sheet where finish() has not run, because m_rowStart is then empty.
    if (!inSheet(row, column) || row + 1 >= int(m_rowStart.size()))
        return nullptr;
    const auto first = m_cells.begin() + m_rowStart[row];
    const auto last = m_cells.begin() + m_rowStart[row + 1];
    // Within a row the cells are sorted by column, so a binary search over the row's slice is
    // enough.
    const auto it = std::lower_bound(first, last, column,
                                     [](const StoredCell& cell, int c) { return cell.column < c; });
    return it != last && it->column == column ? &*it : nullptr;
}

WorkbookCell WorkbookSheet::cell(int row, int column) const
{
    WorkbookCell cell;
    const StoredCell* stored = find(row, column);
    if (!stored)
        return cell;
    cell.kind = stored->kind;
    cell.isFormula = stored->isFormula;
    cell.noResult = stored->noResult;
    cell.xf = stored->xf;
    switch (stored->kind) {
    case CellKind::Text:
        cell.text = m_texts[stored->text];
        break;
    case CellKind::Number:
        cell.number = stored->number;
        break;
    case CellKind::Boolean:
        cell.boolean = stored->number != 0;
        break;
    case CellKind::Error:
        cell.errorCode = quint8(stored->number);
        break;
    case CellKind::Empty:
        break;
    }
    return cell;
}

/*
 * Answers questions about the cells of the sheets read into a workbook. An index out of range
 * gives a shared empty sheet, and a number cell's shown text goes from its format record to a
 * stored or built-in format code, then through the workbook's date system.
 */
#include "core/excel/Workbook.h"

#include "core/excel/CellText.h"
#include "core/excel/NumberFormat.h"

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const WorkbookSheet& sheet : m_sheets)
        names << sheet.name();
    return names;
}

const WorkbookSheet& Workbook::sheet(int index) const
{
    // One static empty sheet serves every bad index, so cells of any index can be read without
    // checks.
    static const WorkbookSheet none;
    return index >= 0 && index < sheetCount() ? m_sheets[index] : none;
}

WorkbookCell Workbook::cell(int sheet, int row, int column) const
{
    return this->sheet(sheet).cell(row, column);
}

QString Workbook::plainText(int sheet, int row, int column) const
{
    return CellText::plain(cell(sheet, row, column));
}

QString Workbook::formatCode(quint16 xf) const
{
    // An xf beyond the format records falls back to format 0, and an id with no stored code takes
    // its built-in code.
    const quint16 id = xf < m_formatOfXf.size() ? m_formatOfXf[xf] : 0;
    const auto stored = m_formatCodes.constFind(id);
    return stored != m_formatCodes.constEnd() ? *stored : NumberFormat::builtinCode(id);
}

QString Workbook::formattedText(int sheet, int row, int column) const
{
    const WorkbookCell cell = this->cell(sheet, row, column);
    if (cell.kind != CellKind::Number)
        return CellText::plain(cell);
    return NumberFormat(formatCode(cell.xf)).format(cell.number, m_dates1904);
}

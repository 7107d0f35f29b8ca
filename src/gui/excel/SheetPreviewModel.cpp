/*
 * Serves one worksheet to a table view. setSheet swaps the workbook and the sheet inside a model
 * reset, and rowCount comes from the sheet's last used row. data asks the workbook for the
 * formatted text of each cell only when a view requests it. Column 0 holds 1-based row numbers and
 * the other columns are sheet columns shifted by one, which headerData labels with letters.
 */
#include "gui/excel/SheetPreviewModel.h"

#include "core/excel/Workbook.h"

SheetPreviewModel::SheetPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void SheetPreviewModel::setSheet(const Workbook* workbook, int sheet)
{
    // The reset brackets all three member changes, so attached views drop every cached row and
    // column before the new sheet is read.
    beginResetModel();
    m_workbook = workbook;
    m_sheet = sheet;
    // Every row up to the last used one.
    m_rows = workbook ? workbook->lastUsedRow(sheet) + 1 : 0;
    endResetModel();
}

QString SheetPreviewModel::columnLetters(int column)
{
    // Example: column 27 gives 27 % 26 = 1, the letter B, and 27 / 26 = 1 gives the prefix A, so
    // AB; column 25 has no prefix and stays Z.
    const QChar letter(QLatin1Char('A').unicode() + column % 26);
    if (column / 26 == 0)
        return QString(letter);
    return QString(QChar(QLatin1Char('A').unicode() + column / 26 - 1)) + letter;
}

int SheetPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DataColumns + 1;
}

QVariant SheetPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_workbook)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    if (role != Qt::DisplayRole)
        return {};
    // Column 0 shows the row number, so row index 4 reads 5; any other column maps to sheet column
    // index - 1.
    if (index.column() == 0)
        return QString::number(index.row() + 1);
    return m_workbook->formattedText(m_sheet, index.row(), index.column() - 1);
}

QVariant SheetPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    // Section 0 sits above the row numbers and has no caption; section 1 is sheet column 0,
    // labelled A.
    return section == 0 ? QString() : columnLetters(section - 1);
}

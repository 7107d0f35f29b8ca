/*
 * Colours each detail row from two of its fields, the colour code and the code text, whose indices
 * are looked up once by column name when the model is built. Text that starts with the deletion
 * mark wins over the code. Codes 11 to 17 each have their own colour. Code 18 is coloured only
 * when the code text is not empty.
 */
#include "gui/project/DetailModel.h"

#include "core/storage/Columns.h"
#include "core/storage/Table.h"

DetailModel::DetailModel(Table& detail, QObject* parent)
    : TableModel(detail, detailColumns(), parent),
      m_colorField(detail.fieldIndex(columnName(DetailColumn::Color))),
      m_isjsField(detail.fieldIndex(columnName(DetailColumn::Code)))
{
}

QColor DetailModel::colourOf(const QVariant& code, const QString& isjs)
{
    // Rows marked for deletion are grey whatever their colour.
    if (isjs.startsWith(QStringLiteral("×")))
        return QColor(0x80, 0x80, 0x80);
    // A null code is read as 0, which falls to the default branch and gives an invalid QColor.
    switch (code.isNull() ? 0 : code.toInt()) {
    case 11:
        return QColor(0xFF, 0x00, 0xFF);
    case 12:
        return QColor(0x80, 0x00, 0x00);
    case 13:
        return QColor(0xFF, 0xFF, 0x00);
    case 14:
        return QColor(0x00, 0xFF, 0x00);
    case 15:
        return QColor(0x00, 0x80, 0x80);
    case 16:
        return QColor(0x00, 0x00, 0xFF);
    case 17:
        return QColor(0x80, 0x00, 0x80);
    case 18:
        return isjs.isEmpty() ? QColor() : QColor(0xFF, 0x00, 0x00);
    default:
        return QColor();
    }
}

QColor DetailModel::rowForeground(const Row& row) const
{
    // A negative index means the table has no such column, so no row gets a colour.
    if (m_colorField < 0 || m_isjsField < 0)
        return QColor();
    const Table& detail = *table();
    return colourOf(detail.rowValue(row, m_colorField),
                    detail.rowValue(row, m_isjsField).toString());
}

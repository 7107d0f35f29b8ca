/*
 * Paints a preview cell in two steps. The style first draws the item's background and selection
 * with the text removed. The text is then drawn by hand on one line, left and top aligned, inset 2
 * pixels from the top-left, clipped to the cell, and coloured according to whether the cell is
 * selected.
 */
#include "gui/excel/PreviewCellDelegate.h"

#include <QApplication>
#include <QPainter>

void PreviewCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const bool selected = cell.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(cell.rect);
    painter->drawText(cell.rect.adjusted(2, 2, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

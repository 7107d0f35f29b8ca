#pragma once

#include <QStyledItemDelegate>

// Draws a preview cell's text 2 pixels from the cell's left and top edges,
// cut at the cell's border rather than shortened with an ellipsis, the way
// a spreadsheet shows a narrow column.
class PreviewCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

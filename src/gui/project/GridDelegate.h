#pragma once

#include <QStyledItemDelegate>

// The in-place editor of a grid: Enter posts the cell and moves on. A number
// too wide for its column is cut on the left, never its leading digits.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

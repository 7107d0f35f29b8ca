#pragma once

#include <QStyledItemDelegate>

// The in-place editor of a grid: Enter posts the cell and moves on.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

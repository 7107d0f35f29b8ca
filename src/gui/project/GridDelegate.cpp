/*
 * Changes how grid cells draw and how the in-place editor handles Enter. enterPressed is emitted
 * only after the value is committed and the editor is closed.
 */
#include "gui/project/GridDelegate.h"

#include <QKeyEvent>
#include <QWidget>

// Numbers stand right (TableModel); their full text is the cell's tooltip.
void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Right-aligned cells have their text cut from the left, so a value too wide for its column
    // keeps its leading characters.
    if (option->displayAlignment & Qt::AlignRight)
        option->textElideMode = Qt::ElideLeft;
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The commit comes before the close so the typed value reaches the model. Returning true
        // consumes the key, so the base filter does not handle Enter a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

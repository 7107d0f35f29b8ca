/*
 * A table view over a TableModel that keeps the underlying table's current row in step with its
 * own current cell, and puts the cell back after model resets. Selection is by row, and helpers
 * translate between selected view rows and table rowids ("bookmarks") both ways. Enter moves down,
 * appending a row at the end, while Escape or moving up from a blank appended row drops it through
 * a callback set on the grid. Failures thrown by the table are caught and reported through the
 * failed signal.
 */
#include "gui/project/DetailGrid.h"

#include "core/Failure.h"
#include "core/storage/Table.h"
#include "gui/project/GridDelegate.h"
#include "gui/project/TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <algorithm>

namespace {

// Width for columns whose stored width is zero or less.
const int kDefaultWidth = 64;

} // namespace

DetailGrid::DetailGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    // Any key starts editing, so typing on a cell replaces its text.
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    auto* delegate = new GridDelegate(this);
    setItemDelegate(delegate);
    // Queued, so the move runs after the delegate has finished closing its editor.
    connect(delegate, &GridDelegate::enterPressed, this, &DetailGrid::moveDownOrAppend,
            Qt::QueuedConnection);
}

void DetailGrid::setTableModel(TableModel* model)
{
    m_model = model;
    setModel(model);
    applyColumns();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { followCurrentRow(current); });
    // After a reset (a pass, an order, a filter) the cursor stands on the
    // table's current row again, in the column it was in.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_resetColumn = std::max(currentIndex().column(), 0); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        Table* table = m_model ? m_model->table() : nullptr;
        // Nothing is restored for a closed table, no current row, or a current row past the
        // model's rows.
        if (!table || !table->isOpen() || table->currentIndex() < 0 ||
            table->currentIndex() >= m_model->rowCount())
            return;
        // NoUpdate moves the cell without changing the selection.
        selectionModel()->setCurrentIndex(m_model->index(table->currentIndex(), m_resetColumn),
                                          QItemSelectionModel::NoUpdate);
    });
}

void DetailGrid::applyColumns()
{
    const auto& columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns[i].width > 0 ? columns[i].width : kDefaultWidth);
        setColumnHidden(i, !columns[i].shown);
    }
}

void DetailGrid::setReadOnly(bool readOnly)
{
    if (m_model)
        m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? NoEditTriggers : DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

// The table's current row follows the grid's, which posts a pending edit.
void DetailGrid::followCurrentRow(const QModelIndex& current)
{
    Table* table = m_model ? m_model->table() : nullptr;
    // Skips when the table is already on that row, so putting the cursor back on the table's own
    // row does nothing further.
    if (!table || !current.isValid() || table->currentIndex() == current.row())
        return;
    // Moving away from an appended row with nothing typed drops it again.
    if (table->state() == Table::State::Insert && current.row() < table->currentIndex())
        dropBlankAppend();
    try {
        table->setCurrentIndex(current.row());
    } catch (const Failure& failure) {
        // A failure is reported through the signal instead of escaping into Qt's signal handling.
        emit failed(failure.message());
    }
}

QList<qint64> DetailGrid::selectedBookmarks() const
{
    QList<qint64> marks;
    Table* table = m_model ? m_model->table() : nullptr;
    if (!table || !selectionModel())
        return marks;
    QList<int> rows;
    // Ranges can overlap and come in click order; sorting and removing duplicates gives each row
    // once in view order, e.g. ranges 5–6 and 2–3 give 2, 3, 5, 6.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // An appended row not yet posted has no bookmark.
        if (row < table->viewSize() && table->viewRow(row).rowid != 0)
            marks.append(table->viewRow(row).rowid);
    }
    return marks;
}

void DetailGrid::selectBookmarks(const QList<qint64>& marks)
{
    Table* table = m_model ? m_model->table() : nullptr;
    if (!table || !selectionModel())
        return;
    // Selects each run of adjacent wanted rows as one range: wanted rows 1, 2, 3 and 7 in a view
    // of 9 rows give ranges 1–3 and 7–7; rowids not in the view are ignored.
    const QSet<qint64> wanted(marks.cbegin(), marks.cend());
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    int start = -1;
    auto close = [&](int end) {
        if (start >= 0)
            selection.select(m_model->index(start, 0), m_model->index(end, lastColumn));
        start = -1;
    };
    for (int row = 0; row < table->viewSize(); ++row) {
        if (wanted.contains(table->viewRow(row).rowid)) {
            if (start < 0)
                start = row;
        } else {
            // A row that is not wanted ends any open run at the row before it; close does nothing
            // when no run is open.
            close(row - 1);
        }
    }
    // Closes a run that reaches the last view row.
    close(table->viewSize() - 1);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool DetailGrid::hasSelectedRows() const
{
    return selectionModel() && selectionModel()->hasSelection();
}

void DetailGrid::selectAllRows()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void DetailGrid::invertSelection()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    const QItemSelection all(m_model->index(0, 0),
                             m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    // The Rows flag toggles whole rows, so selected rows become unselected and the rest selected.
    selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void DetailGrid::moveDownOrAppend()
{
    if (!m_model || !m_model->table())
        return;
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : 0;
    if (isColumnHidden(column))
        column = horizontalHeader()->logicalIndexAt(0);
    const int next = current.isValid() ? current.row() + 1 : 0;
    if (next >= m_model->rowCount()) {
        // A row being appended holds nothing yet (what is typed into it posts
        // it): Enter on it stays there rather than storing it blank.
        if (m_model->isReadOnly() || m_model->table()->state() == Table::State::Insert)
            return;
        try {
            m_model->table()->append();
        } catch (const Failure& failure) {
            emit failed(failure.message());
            return;
        }
        emit appended();
    }
    // Clamped to the last row in case the append added no model row; Clear empties the selection
    // as the cursor moves.
    const QModelIndex target = m_model->index(std::min(next, m_model->rowCount() - 1), column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::Clear);
    scrollTo(target);
}

void DetailGrid::commitPendingEdit()
{
    // Only while an editor is open; its data is written to the model before it closes.
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DetailGrid::dropBlankAppend()
{
    // Returns false when no callback is set; true only when the callback reports a dropped row.
    if (!m_dropBlankAppend)
        return false;
    try {
        return m_dropBlankAppend();
    } catch (const Failure& failure) {
        emit failed(failure.message());
        return false;
    }
}

// Escape in a cell of an appended row that holds nothing drops the row.
void DetailGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // RevertModelCache is the hint an editor ends with on Escape.
    if (hint == QAbstractItemDelegate::RevertModelCache)
        dropBlankAppend();
}

void DetailGrid::keyPressEvent(QKeyEvent* event)
{
    // An Escape that drops nothing falls through to the view's normal handling.
    if (event->key() == Qt::Key_Escape && state() != EditingState && dropBlankAppend())
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        moveDownOrAppend();
        return;
    }
    // Copy goes to the row clipboard only when row keys are on and rows are selected; otherwise
    // the key reaches the view's own handling.
    if (m_rowClipboardKeys && event->matches(QKeySequence::Copy) && hasSelectedRows()) {
        emit copyRowsRequested();
        return;
    }
    // Paste is taken only outside editing, so an open editor still pastes text into the cell.
    if (m_rowClipboardKeys && event->matches(QKeySequence::Paste) && state() != EditingState) {
        emit pasteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Rows join the selection with Ctrl (toggle) and Shift (range) only; a plain
// click or cursor move makes a cell current and clears the selection, and a
// move by the program leaves the selection alone.
QItemSelectionModel::SelectionFlags DetailGrid::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const
{
    if (!event)
        return QItemSelectionModel::NoUpdate; // the program moved the current cell
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool userMove = false;
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            modifiers = static_cast<const QInputEvent*>(event)->modifiers();
            userMove = true;
            break;
        default:
            break;
        }
    }
    // A plain click or arrow key returns Clear; Ctrl-click and Shift-click use the view's own
    // toggle and range rules, as do other events such as a drag.
    if (userMove && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return QItemSelectionModel::Clear;
    return QTableView::selectionCommand(index, event);
}

#pragma once

#include <QTableView>
#include <functional>

class TableModel;

// A grid over a table object: rows are selected several at a time (a plain
// click only moves the current cell), Enter moves down and appends a row
// past the last one, and the selection is read as a list of bookmarks.
class DetailGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DetailGrid(QWidget* parent = nullptr);

    void setTableModel(TableModel* model);
    TableModel* tableModel() const { return m_model; }
    void setReadOnly(bool readOnly);

    QList<qint64> selectedBookmarks() const;
    // Selects the visible rows among these, and no others.
    void selectBookmarks(const QList<qint64>& marks);
    bool hasSelectedRows() const;
    void selectAllRows();
    void invertSelection();
    // Moves the current cell one row down; past the last row a row is
    // appended, unless the last row is an appended row nothing was typed into.
    void moveDownOrAppend();
    // Commits the value in an open cell editor, as leaving the cell would.
    void commitPendingEdit();
    // Drops an appended row that is left with nothing typed; true when it did.
    using BlankAppendDropper = std::function<bool()>;
    void setBlankAppendDropper(BlankAppendDropper dropper)
    {
        m_dropBlankAppend = std::move(dropper);
    }
    bool dropBlankAppend();
    // Ctrl+C with rows selected and Ctrl+V ask for the row commands instead
    // of copying the current cell; only the detail grid has them.
    void setRowClipboardKeys(bool on) { m_rowClipboardKeys = on; }

signals:
    void appended();
    // Ctrl+C with whole rows selected (a single cell copies itself), Ctrl+V.
    void copyRowsRequested();
    void pasteRequested();
    void failed(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void applyColumns();
    void followCurrentRow(const QModelIndex& current);

    TableModel* m_model = nullptr;
    int m_resetColumn = 0;
    BlankAppendDropper m_dropBlankAppend;
    bool m_rowClipboardKeys = false;
};

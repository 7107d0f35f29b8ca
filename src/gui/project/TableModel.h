#pragma once

#include "gui/project/GridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <optional>

class Document;
class Table;
struct Row;

// A grid's view of a table object. Rows are read straight from the table's
// view by position, so painting never walks the table; the table's change
// notifications become the model's signals. Edits post through the table.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Without columns the model shows every column of the table that has a label.
    TableModel(Table& table, QList<GridColumn> columns = {}, QObject* parent = nullptr);

    // The table is going away: show nothing from now on.
    void detach();
    Table* table() const { return m_table; }
    const QList<GridColumn>& columns() const { return m_columns; }
    int fieldOf(int column) const { return m_fields.value(column, -1); }
    int columnOfField(const QString& field) const;

    // Edits of a project's rows go through its document, each one undoable
    // step; a table outside the history (the summary) has none.
    void setDocument(Document* document) { m_document = document; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // What a cell shows when its value cannot be computed (a stored quantity
    // expression that does not evaluate); its tooltip gives the reason.
    static QString failedValueText();

signals:
    // An edit was refused by the table; the row keeps its old values.
    void editFailed(const QString& message);
    // An edit was posted.
    void edited();

protected:
    // Text colour of a whole row; invalid for the grid's normal colour.
    virtual QColor rowForeground(const Row& row) const;

private:
    void connectTable();
    void refreshFrom(int row);
    // A cell's value, or the failure's message when it cannot be computed.
    struct CellValue
    {
        QVariant value;
        std::optional<QString> failure;
    };
    CellValue cellValue(const Row& row, int field) const;

    Table* m_table;
    Document* m_document = nullptr;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
    bool m_readOnly = false;
};

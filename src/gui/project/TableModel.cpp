/*
 * Adapts a table to a Qt table model. Each grid column is mapped once, at construction, to a field
 * index of the table, and cells are read from the table's view by row position. The table's reset,
 * row-change, insert and remove notifications are relayed as the matching begin/end model calls.
 * Rows after an insert or removal are repainted. Values that fail are caught per cell and shown
 * rather than thrown. Edits post through the table, inside a document step when a document is set,
 * and report the outcome by signal.
 */
#include "gui/project/TableModel.h"

#include "core/Failure.h"
#include "core/calc/ExpressionText.h"
#include "core/calc/NumberText.h"
#include "core/storage/Document.h"
#include "core/storage/Table.h"

namespace {

// The default columns are every table column with a non-empty label, titled by that label.
QList<GridColumn> labelledColumns(const Table& table)
{
    QList<GridColumn> columns;
    for (int i = 0; i < table.columnCount(); ++i) {
        const ColumnDef& def = table.column(i);
        if (!def.label.isEmpty())
            columns.append({def.name, def.label, 0, true});
    }
    return columns;
}

} // namespace

TableModel::TableModel(Table& table, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(&table),
      m_columns(columns.isEmpty() ? labelledColumns(table) : std::move(columns))
{
    // A field the table lacks may give a negative index here; data and flags then treat that
    // column as empty and read-only.
    for (const GridColumn& column : m_columns)
        m_fields.append(table.fieldIndex(column.field));
    connectTable();
}

void TableModel::connectTable()
{
    Table* t = m_table;
    connect(t, &Table::aboutToReset, this, [this] { beginResetModel(); });
    connect(t, &Table::reset, this, [this] { endResetModel(); });
    connect(t, &Table::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(t, &Table::aboutToInsertRow, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(t, &Table::rowInserted, this, [this](int row) {
        endInsertRows();
        // The inserted row is already announced, so only the rows below it, now shifted down, are
        // repainted.
        refreshFrom(row + 1);
    });
    connect(t, &Table::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(t, &Table::rowRemoved, this, [this](int row) {
        endRemoveRows();
        // After a removal, the row that took the removed one's place is at row, so repainting
        // starts there.
        refreshFrom(row);
    });
}

// Rows after an inserted or removed one show new row numbers.
void TableModel::refreshFrom(int row)
{
    const int last = rowCount() - 1;
    // A change at the end emits nothing; for example, a row appended as the fifth of five calls
    // refreshFrom(5) with last 4.
    if (row <= last)
        emit dataChanged(index(row, 0), index(last, columnCount() - 1));
}

void TableModel::detach()
{
    // The reset brackets the drop so views query again and find zero rows, since rowCount and data
    // return nothing without a table.
    beginResetModel();
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = nullptr;
    endResetModel();
}

int TableModel::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Field names match without regard to case; the first match wins, and -1 means none.
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // A closed table shows no rows, as does a detached model.
    if (parent.isValid() || !m_table || !m_table->isOpen())
        return 0;
    return m_table->viewSize();
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TableModel::failedValueText()
{
    return QStringLiteral("表达式错误");
}

// Painting asks for values: a value that fails is shown in its cell, never
// raised, so that a bad row cannot stop the grid from drawing.
TableModel::CellValue TableModel::cellValue(const Row& row, int field) const
{
    try {
        return {m_table->rowValue(row, field), std::nullopt};
    } catch (const Failure& failure) {
        return {QVariant(), failure.message()};
    }
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !m_table || !m_table->isOpen())
        return QVariant();
    // checkIndex has proved the column in range, so m_fields has an entry for it.
    const int field = m_fields[index.column()];
    if (field < 0)
        return QVariant();
    const Row& row = m_table->viewRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const CellValue cell = cellValue(row, field);
        if (cell.failure)
            return role == Qt::DisplayRole ? QVariant(failedValueText()) : QVariant();
        if (cell.value.typeId() == QMetaType::Double)
            return formatNumber(cell.value.toDouble());
        return cell.value;
    }
    case Qt::ToolTipRole: {
        // the whole number, for a column too narrow to show it; why a value failed
        const CellValue cell = cellValue(row, field);
        if (cell.failure)
            return *cell.failure;
        // Non-numeric values that did not fail get no tooltip.
        return cell.value.typeId() == QMetaType::Double
                   ? QVariant(formatNumber(cell.value.toDouble()))
                   : QVariant();
    }
    case Qt::TextAlignmentRole: {
        // Numbers stand right, as estimators read columns of figures.
        const ColumnType type = m_table->column(field).type;
        // Every type other than text, memo and boolean counts as a number, computed columns
        // included.
        const bool number =
            type != ColumnType::Text && type != ColumnType::Memo && type != ColumnType::Boolean;
        return number ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))
                      : QVariant();
    }
    case Qt::ForegroundRole: {
        // Only computed values can fail; stored ones are not read again for the colour.
        if (m_table->column(field).type == ColumnType::Computed && cellValue(row, field).failure)
            return QColor(0xFF, 0x00, 0x00);
        const QColor colour = rowForeground(row);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_table || m_readOnly)
        return flags;
    const int field = m_fields[index.column()];
    if (field < 0)
        return flags;
    const ColumnType type = m_table->column(field).type;
    // Computed and auto-increment columns are never editable; a read-only model, a detached table
    // or a column without a field gets no editable flag either.
    if (type != ColumnType::Computed && type != ColumnType::AutoIncrement)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Going through flags also refuses a read-only model, a detached table and a column without a
    // field, so m_table and field are valid below.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int field = m_fields[index.column()];
    Table& table = *m_table;
    auto write = [&] {
        // The table writes to its current row, so the edited row is made current first.
        if (table.currentIndex() != index.row())
            table.setCurrentIndex(index.row());
        table.setValue(field, enteredValue(table.column(field).name, value));
        table.post();
    };
    try {
        if (m_document) {
            // A view row with rowid 0 is taken as one not yet stored, so the undo step is named as
            // an addition.
            const bool appended = table.viewRow(index.row()).rowid == 0;
            m_document->edit(appended ? QStringLiteral("增加记录") : QStringLiteral("修改记录"),
                             write);
        } else {
            write();
        }
    } catch (const Failure& failure) {
        // If the failure leaves the table editing, cancelling drops the pending values, so the row
        // keeps its old ones.
        if (table.state() == Table::State::Edit)
            table.cancel();
        emit editFailed(failure.message());
        return false;
    }
    emit edited();
    return true;
}

QColor TableModel::rowForeground(const Row&) const
{
    return QColor();
}

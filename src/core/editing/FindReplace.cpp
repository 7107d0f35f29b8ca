/*
 * Searches and replaces text in the cells of a table's view, reading each cell through cellText so
 * that a search sees the same text the grid shows. matches and replaced apply the Options to one
 * piece of text. find walks the view row by row from a starting cell. replaceCell and replaceAll
 * turn the new text back into a stored value and write it through Table::applyChanges. Each write
 * returns its inverse ChangeSet, which becomes the RowChangeCommand the caller records for undo;
 * when nothing changes, no command is made.
 */
#include "core/editing/FindReplace.h"

#include "core/Failure.h"
#include "core/editing/BatchChanges.h"
#include "core/editing/ValueText.h"
#include "core/storage/Table.h"

namespace FindReplace {

namespace {

Qt::CaseSensitivity caseOf(const Options& options)
{
    return options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Labels the undo step with the number of cells replaced; for example, a count of 3 gives "替换 3
// 处".
QString placesText(int places)
{
    return QStringLiteral("替换 ") + QString::number(places) + QStringLiteral(" 处");
}

// What a replaced text stores: a number in a number field, else the text.
QVariant storedValue(const Table& table, int field, const QString& text)
{
    // Text and memo columns keep the text as it is, with empty text becoming null. Every other
    // column type is treated as numeric: a blank gives null, and a non-number throws before
    // anything is written.
    const ColumnType type = table.column(field).type;
    if (type == ColumnType::Text || type == ColumnType::Memo)
        return text.isEmpty() ? QVariant() : QVariant(text);
    if (text.trimmed().isEmpty())
        return QVariant();
    const std::optional<double> number = BatchChanges::parseNumber(text);
    if (!number)
        throw Failure(QStringLiteral("“%1”不是有效的数字，没有修改任何记录").arg(text));
    return *number;
}

} // namespace

bool matches(const QString& cellText, const Options& options)
{
    // An empty search text matches nothing, which also stops find and both replace functions from
    // treating every cell as a hit.
    if (options.text.isEmpty())
        return false;
    if (options.wholeCell)
        return cellText.compare(options.text, caseOf(options)) == 0;
    return cellText.contains(options.text, caseOf(options));
}

QString replaced(const QString& cellText, const Options& options, const QString& replacement)
{
    if (options.wholeCell)
        return replacement;
    // Every occurrence is replaced under the chosen case rule. For example, "ab AB" with text
    // "ab", case ignored and replacement "x" gives "x x".
    return QString(cellText).replace(options.text, replacement, caseOf(options));
}

QString cellText(const Table& table, int row, int field)
{
    try {
        // The view row is mapped to its stored row first. A Failure raised while reading the value
        // is swallowed here, so one bad cell never aborts a search.
        return valueText(table.rowValue(table.viewRow(row), field));
    } catch (const Failure&) {
        return QString(); // the grid shows such a cell empty too
    }
}

bool isReplaceable(const Table& table, int field)
{
    const ColumnDef& column = table.column(field);
    // Computed columns and auto-increment keys are excluded, so replaceAll skips such fields and
    // replaceCell refuses them.
    return column.isStored() && column.type != ColumnType::AutoIncrement;
}

std::optional<Cell> find(const Table& table, const QList<int>& fields, Cell from,
                         const Options& options, bool backwards)
{
    const int rows = table.viewSize();
    const int n = int(fields.size());
    if (rows == 0 || n == 0 || options.text.isEmpty())
        return std::nullopt;
    // The start position is a row and an index into fields. With fields [3,5,7] and from {2,5}, a
    // forward search starts at row 2, index 2 (field 7), and a backward one at row 2, index 0
    // (field 3). A field not in the list gives index 0 forwards or 2 backwards, so the whole row
    // is searched.
    int row = 0;
    int at = 0; // index into fields
    if (from.row >= 0) {
        const int fi = int(fields.indexOf(from.field));
        row = from.row;
        if (backwards)
            at = fi < 0 ? n - 1 : fi - 1;
        else
            at = fi < 0 ? 0 : fi + 1;
    } else if (backwards) {
        row = rows - 1;
        at = n - 1;
    }
    if (backwards) {
        // After the first row, each row is scanned from its last field.
        for (; row >= 0; --row, at = n - 1) {
            // A starting row past the end of a shrunken view is skipped rather than read.
            if (row >= rows)
                continue;
            for (; at >= 0; --at) {
                if (matches(cellText(table, row, fields[at]), options))
                    return Cell{row, fields[at]};
            }
        }
    } else {
        for (; row < rows; ++row, at = 0) {
            for (; at < n; ++at) {
                if (matches(cellText(table, row, fields[at]), options))
                    return Cell{row, fields[at]};
            }
        }
    }
    return std::nullopt;
}

std::unique_ptr<RowChangeCommand> replaceCell(Table& table, Cell cell, const Options& options,
                                              const QString& replacement)
{
    // An out-of-range row or a field that may not be written gives no step.
    if (cell.row < 0 || cell.row >= table.viewSize() || !isReplaceable(table, cell.field))
        return nullptr;
    const qint64 rowid = table.viewRow(cell.row).rowid;
    const QString text = cellText(table, cell.row, cell.field);
    // The cell is checked against the options again at replace time, so a stale hit found earlier
    // is not overwritten. A view row with rowid 0 is never written.
    if (rowid == 0 || !matches(text, options))
        return nullptr;
    const QString now = replaced(text, options, replacement);
    // A replacement that yields the same text writes nothing and makes no undo step.
    if (now == text)
        return nullptr;
    ChangeSet changes;
    changes.updates.append({rowid, {cell.field}, {storedValue(table, cell.field, now)}});
    ChangeSet inverse = table.applyChanges(changes);
    // An empty inverse means the table reported no change, so no command is recorded.
    if (inverse.isEmpty())
        return nullptr;
    return std::make_unique<RowChangeCommand>(placesText(1), table, std::move(inverse));
}

ReplaceAll replaceAll(Table& table, const QList<int>& fields, const Options& options,
                      const QString& replacement)
{
    ReplaceAll result;
    QList<int> writable;
    for (int field : fields) {
        if (isReplaceable(table, field))
            writable.append(field);
    }
    if (options.text.isEmpty() || writable.isEmpty())
        return result;
    ChangeSet changes;
    // The updates for all rows are collected first and applied in a single applyChanges call. A
    // storedValue failure in any cell therefore throws before the table is touched, and the whole
    // replace is one undo step.
    for (int row = 0; row < table.viewSize(); ++row) {
        const qint64 rowid = table.viewRow(row).rowid;
        if (rowid == 0)
            continue;
        ChangeSet::Update update{rowid, {}, {}};
        for (int field : writable) {
            const QString text = cellText(table, row, field);
            if (!matches(text, options))
                continue;
            const QString now = replaced(text, options, replacement);
            if (now == text)
                continue;
            // The count is of cells, not rows: one row with two changed fields adds 2.
            ++result.count;
            update.columns.append(field);
            update.values.append(storedValue(table, field, now));
        }
        if (!update.columns.isEmpty())
            changes.updates.append(std::move(update));
    }
    if (changes.isEmpty())
        return result;
    ChangeSet inverse = table.applyChanges(changes);
    if (!inverse.isEmpty())
        result.step =
            std::make_unique<RowChangeCommand>(placesText(result.count), table, std::move(inverse));
    return result;
}

} // namespace FindReplace

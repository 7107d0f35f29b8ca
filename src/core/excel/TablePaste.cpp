/*
 * Turns rows pasted from a spreadsheet into detail rows by way of the workbook import. A heading
 * line is matched against the grid captions of the "tpgcl" columns to give each pasted column a
 * role; failing that, a guess is made from the shape of the first two lines. layoutOf keys the
 * remembered mapping by the rows' width and heading texts. pasteRows checks the mapping with
 * isComplete, lays the rows out as in-memory sheets of at most WorkbookSheet::MaxRows rows, and
 * hands each sheet to importSheet inside one Document::Edit, so the whole paste is a single undo
 * step whose name carries the count added.
 */
#include "core/excel/TablePaste.h"

#include "core/Failure.h"
#include "core/excel/GridCaptions.h"
#include "core/excel/Workbook.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"

#include <algorithm>

namespace TablePaste {

namespace {

// The detail fields a pasted column can fill, by the grid's field names.
ColumnRole roleOfField(const QString& field)
{
    using C = DetailColumn;
    // Each detail column the import can fill, paired with its role; DetailColumn::Expression
    // supplies the quantity. A field that is not listed gets no role.
    static const std::pair<DetailColumn, ColumnRole> fields[] = {
        {C::Name, ColumnRole::Name},           {C::Size, ColumnRole::Size},
        {C::Expression, ColumnRole::Quantity}, {C::Unit, ColumnRole::Unit},
        {C::Location, ColumnRole::Location},   {C::System, ColumnRole::System},
        {C::Remark, ColumnRole::Remark},
    };
    for (const auto& [column, role] : fields) {
        // Matched by the grid's field name, so a caption for any field outside this table returns
        // None.
        if (columnName(column) == field)
            return role;
    }
    return ColumnRole::None;
}

bool isNumber(const QString& text)
{
    // Any text that parses as a double once trimmed, such as " 12.5 ", counts as a number; an
    // empty cell does not.
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Headings of another program: words only, above a line that has a number
// where the headings have a word.
bool looksLikeHeadings(const TabularText::Rows& rows)
{
    // One line alone cannot be judged, so a single row is never taken for headings.
    if (rows.size() < 2)
        return false;
    const QStringList& first = rows[0];
    // A number anywhere in the first line, as in "Pipe" next to "2", rules out headings.
    if (std::any_of(first.begin(), first.end(), [](const QString& c) { return isNumber(c); }))
        return false;
    // Only columns present in both lines are compared. First line {"Name", "Qty"} above {"bolt",
    // "4"} returns true at column 1, where a word heads a number.
    for (int c = 0; c < first.size() && c < rows[1].size(); ++c) {
        if (!first[c].trimmed().isEmpty() && isNumber(rows[1][c]))
            return true;
    }
    return false;
}

bool has(const QList<ColumnRole>& roles, ColumnRole role)
{
    return roles.contains(role);
}

// A sheet of the pasted rows from `first` on, each mapped column in sheet
// column B on: column A stays empty, so that a quantity that does not
// evaluate marks its row instead of stopping the paste halfway.
struct PastedSheet
{
    Workbook book;
    ColumnRoles roles{};
};

// Pasted column c goes to sheet column target, which starts at 1 and grows only for mapped
// columns. Roles {Name, None, Quantity} put pasted columns 0 and 2 into sheet columns 1 and 2, and
// roles[1] and roles[2] tell the import what they hold. Every cell is stored as text, even one
// that looks like a number; empty and missing cells are skipped.
PastedSheet sheetOf(const TabularText::Rows& rows, int first, int count,
                    const PasteMapping& mapping)
{
    PastedSheet pasted;
    WorkbookSheet sheet;
    int target = 1;
    for (int c = 0; c < mapping.roles.size(); ++c) {
        if (mapping.roles[c] == ColumnRole::None)
            continue;
        pasted.roles[target] = mapping.roles[c];
        for (int r = 0; r < count; ++r) {
            const QStringList& row = rows[first + r];
            if (c >= row.size() || row[c].isEmpty())
                continue;
            WorkbookCell cell;
            cell.kind = CellKind::Text;
            cell.text = row[c];
            sheet.setCell(r, target, cell);
        }
        ++target;
    }
    // Marks the last pasted row as used, so the sheet spans all count rows even when its last rows
    // hold nothing mapped.
    if (count > 0)
        sheet.useRow(count - 1);
    sheet.finish();
    pasted.book.addSheet(std::move(sheet));
    return pasted;
}

} // namespace

QString pasteFailedMessage()
{
    return QStringLiteral("粘贴过程中出现错误，请检查剪贴板中的数据后再粘贴！");
}

ColumnRole roleOfHeading(const QString& heading)
{
    // Trimmed before matching. The quantity's own word is checked first; a matching grid caption
    // then maps through its field name.
    const QString text = heading.trimmed();
    if (text.isEmpty())
        return ColumnRole::None;
    if (text == QStringLiteral("数量或表达式"))
        return ColumnRole::Quantity;
    for (const GridCaption& column : gridColumns(QStringLiteral("tpgcl"))) {
        if (column.caption == text)
            return roleOfField(column.field);
    }
    return ColumnRole::None;
}

std::optional<PasteMapping> mappingFromHeadings(const TabularText::Rows& rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    PasteMapping mapping;
    // Here the first line is always taken for headings, and a mapping is returned only when
    // isComplete holds.
    mapping.headingLine = true;
    for (const QString& heading : rows[0])
        mapping.roles.append(roleOfHeading(heading));
    if (!isComplete(mapping))
        return std::nullopt;
    return mapping;
}

PasteMapping suggestedMapping(const TabularText::Rows& rows)
{
    PasteMapping mapping;
    int width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, int(row.size()));
    // roles gets one entry for each column of the widest row, so the dialog can map columns the
    // first line lacks; only the first line's columns are guessed, and the rest stay None.
    mapping.roles.fill(ColumnRole::None, width);
    if (rows.isEmpty())
        return mapping;
    for (int c = 0; c < rows[0].size(); ++c)
        mapping.roles[c] = roleOfHeading(rows[0][c]);
    // The first line counts as headings when any of its cells names a role, or when it is words
    // above numbers.
    mapping.headingLine = std::any_of(mapping.roles.begin(), mapping.roles.end(),
                                      [](ColumnRole r) { return r != ColumnRole::None; }) ||
                          looksLikeHeadings(rows);
    return mapping;
}

QString layoutOf(const TabularText::Rows& rows)
{
    const PasteMapping suggested = suggestedMapping(rows);
    // The width is that of the widest row. Three columns headed "A", "B" and "C" give
    // "3\tA\tB\tC"; without a heading line, only the width counts.
    QString layout = QString::number(suggested.roles.size());
    if (suggested.headingLine)
        layout += QLatin1Char('\t') + rows[0].join(QLatin1Char('\t'));
    return layout;
}

bool isComplete(const PasteMapping& mapping)
{
    const auto mapped = std::count_if(mapping.roles.begin(), mapping.roles.end(),
                                      [](ColumnRole r) { return r != ColumnRole::None; });
    // Both a name and a quantity must be mapped, and at most kMaxMappedColumns columns in all,
    // because the built sheet places them from column B on.
    return has(mapping.roles, ColumnRole::Name) && has(mapping.roles, ColumnRole::Quantity) &&
           mapped <= kMaxMappedColumns;
}

int pasteRows(Document& document, const TabularText::Rows& rows, const PasteMapping& mapping)
{
    // An incomplete mapping fails before any edit is opened, so the document stays unchanged.
    if (!isComplete(mapping))
        throw Failure(pasteFailedMessage());
    Document::Edit step(document, QString());
    int added = 0;
    // The step is named only at the end, once the count of added rows is known.
    auto name = [&] { step.setText(QStringLiteral("粘贴 %1 条记录").arg(added)); };
    // The import reads a sheet's rows up to its limit: longer pastes go sheet by sheet.
    const int first = mapping.headingLine ? 1 : 0;
    try {
        // Starts after the heading line. With MaxRows of N and N+5 data rows, two sheets are
        // built, of N and 5 rows.
        for (int r = first; r < rows.size(); r += WorkbookSheet::MaxRows) {
            const int count = std::min(int(rows.size()) - r, WorkbookSheet::MaxRows);
            const PastedSheet sheet = sheetOf(rows, r, count, mapping);
            // Each sheet is imported as sheet 0 of its own book, with the roles sheetOf recorded
            // for its columns.
            added += importSheet(document, sheet.book, 0, sheet.roles).added;
        }
    } catch (const Failure&) {
        name(); // the rows added before stay, as one step that undo takes back
        // Any Failure from the import is reported with the general paste message rather than its
        // own.
        throw Failure(pasteFailedMessage());
    }
    name();
    return added;
}

} // namespace TablePaste

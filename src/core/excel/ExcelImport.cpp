/*
 * Builds detail rows of the project from the cells of one workbook sheet. importSheet walks the
 * sheet from its first data row: buildRow gathers the texts of the mapped columns A … K by role,
 * skipReason files a row that cannot be imported under a reason in the ImportReport, and postRow
 * appends the other rows to the detail table. headingRow and rolesFromHeadings find a heading row
 * and map its columns from their texts. sheetLayout turns that row into a key under which a
 * mapping can be remembered.
 */
#include "core/excel/ExcelImport.h"

#include "core/Failure.h"
#include "core/calc/ExpressionText.h"
#include "core/excel/CellText.h"
#include "core/excel/Workbook.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

#include <algorithm>

namespace {

// The texts of the row being built from one sheet row.
struct RowTexts
{
    // Each text joins the texts of every column mapped to its role, in column order. Only the
    // quantity is replaced, so with two quantity columns the later one's text is kept.
    QString name, size, quantity, unit, location, system, remark;
    bool marked = false;       // a quantity that read as 0 or failed: colour 16
    bool empty = true;         // no mapped cell holds anything
    bool unknownValue = false; // a mapped cell is a formula never computed
};

// The first size column's text is taken untrimmed, later ones are trimmed and joined with '*', and
// blank ones add nothing: "100", " 50 " and "" give "100*50".
void addSize(QString& size, const QString& text)
{
    if (size.isEmpty())
        size = text;
    else if (const QString trimmed = text.trimmed(); !trimmed.isEmpty())
        size += QLatin1Char('*') + trimmed;
}

// A quantity in column A must evaluate (a heading there stops the import);
// elsewhere a quantity that does not evaluate becomes "0".
void setQuantity(Project& project, RowTexts& row, QString text, bool columnA)
{
    // A cell that reads "=2*3" is treated as the expression "2*3".
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    text = asciiExpression(text);
    row.quantity = text;
    // In column A a Failure from evaluate is not caught here, so it ends the whole import in
    // importSheet. There only a zero result is marked, while in other columns only a failure is
    // marked and a zero stays as typed.
    if (columnA) {
        if (project.evaluate(text) == 0) {
            row.quantity = QStringLiteral("0");
            row.marked = true;
        }
        return;
    }
    try {
        project.evaluate(text);
    } catch (const Failure&) {
        row.quantity = QStringLiteral("0");
        row.marked = true;
    }
}

// Quantity never reaches this function, because buildRow hands it to setQuantity. buildRow also
// skips None columns before calling it.
void addText(RowTexts& row, ColumnRole role, const QString& text)
{
    switch (role) {
    case ColumnRole::Name:
        row.name += text;
        break;
    case ColumnRole::Size:
        addSize(row.size, text);
        break;
    case ColumnRole::Unit:
        row.unit += text;
        break;
    case ColumnRole::Location:
        row.location += text;
        break;
    case ColumnRole::System:
        row.system += text;
        break;
    case ColumnRole::Remark:
        row.remark += text;
        break;
    case ColumnRole::Quantity:
    case ColumnRole::None:
        break;
    }
}

RowTexts buildRow(Project& project, const Workbook& workbook, int sheet, int r,
                  const ColumnRoles& roles)
{
    RowTexts row;
    for (int c = 0; c < kImportColumns; ++c) {
        if (roles[c] == ColumnRole::None)
            continue;
        const WorkbookCell cell = workbook.cell(sheet, r, c);
        const QString text = CellText::plain(cell);
        // A formula counts as content even when its plain text is empty, so a row holding one is
        // not counted as an empty row.
        row.empty = row.empty && text.isEmpty() && !cell.isFormula;
        row.unknownValue = row.unknownValue || cell.noResult;
        if (roles[c] == ColumnRole::Quantity)
            setQuantity(project, row, text, c == 0);
        else
            addText(row, roles[c], text);
    }
    return row;
}

// Where a row that is not imported is listed; nullptr for a row that is.
QList<int>* skipReason(ImportReport& report, const RowTexts& row)
{
    // A row is listed under the first reason that fits, in this order. A row with an uncomputed
    // formula and no name appears only under formulaWithoutValue.
    if (row.unknownValue)
        return &report.formulaWithoutValue;
    if (row.name.isEmpty())
        return &report.withoutName;
    if (row.quantity.isEmpty())
        return &report.withoutQuantity;
    return nullptr;
}

// With live results the row is posted with them, in one write.
void postRow(Table& detail, const DetailColumns& columns, const RowTexts& row,
             Document::RowResults* results)
{
    // append opens a new row and post writes it, so the fields set in between all go into that one
    // row. Colour 16 marks a quantity that setQuantity replaced with "0".
    detail.append();
    detail.setValue(columns[DetailColumn::Name], row.name);
    detail.setValue(columns[DetailColumn::Size], row.size);
    detail.setValue(columns[DetailColumn::Expression], row.quantity);
    detail.setValue(columns[DetailColumn::Unit], row.unit);
    detail.setValue(columns[DetailColumn::Location], row.location);
    detail.setValue(columns[DetailColumn::System], row.system);
    detail.setValue(columns[DetailColumn::Remark], row.remark);
    if (row.marked)
        detail.setValue(columns[DetailColumn::Color], 16);
    if (results)
        detail.fillAppending([results](QList<QVariant>& values) -> const QList<int>& {
            return results->fill(values);
        });
    detail.post();
}

// A cell that a quantity or size column would hold: a number, or digits with operators.
bool looksNumeric(const WorkbookCell& cell)
{
    if (cell.kind == CellKind::Number)
        return true;
    if (cell.kind != CellKind::Text)
        return false;
    // After asciiExpression, only digits, the four operators, brackets, '=', the point and spaces
    // may appear. "12*3" and "= 2+3" pass; "DN100" fails on its letters, and "--" fails because it
    // has no digit.
    const QString text = asciiExpression(cell.text.trimmed());
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isDigit(); }))
        return false;
    static const QString allowed = QStringLiteral("0123456789.+-*/()= ");
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return allowed.contains(ch); });
}

bool isBlank(const WorkbookCell& cell)
{
    return CellText::plain(cell).trimmed().isEmpty();
}

// Most of the cells below (row, column) among the next rows are numbers.
bool numbersBelow(const Workbook& workbook, int sheet, int row, int column)
{
    // Up to 20 rows below are sampled, with blanks skipped. Numbers must be a strict majority of
    // the filled cells: 3 of 5 passes (6 > 5), but 2 of 4 does not (4 > 4 is false).
    constexpr int SampleRows = 20;
    const int last = std::min(workbook.lastUsedRow(sheet), row + SampleRows);
    int filled = 0;
    int numeric = 0;
    for (int r = row + 1; r <= last; ++r) {
        const WorkbookCell cell = workbook.cell(sheet, r, column);
        if (isBlank(cell))
            continue;
        ++filled;
        numeric += looksNumeric(cell) ? 1 : 0;
    }
    return numeric > 0 && 2 * numeric > filled;
}

QString rowList(const QList<int>& rows)
{
    // Only the first 20 row numbers are listed. With 25 rows, the first 20 are joined by "、",
    // followed by "等 25 行".
    constexpr int Shown = 20;
    QStringList numbers;
    for (int i = 0; i < std::min<qsizetype>(rows.size(), Shown); ++i)
        numbers.append(QString::number(rows[i]));
    QString text = QStringLiteral("第 %1 行").arg(numbers.join(QStringLiteral("、")));
    if (rows.size() > Shown)
        text += QStringLiteral("等 %1 行").arg(rows.size());
    return text;
}

} // namespace

QString importFailedMessage()
{
    return QStringLiteral("导入过程中出现错误，请重新编辑后再导入！");
}

QStringList columnRoleCaptions()
{
    // Each caption stands at its ColumnRole's number, so a drop-down entry number converts
    // directly to the role.
    return {QStringLiteral("<请指定>"),     QStringLiteral("名称"), QStringLiteral("规格"),
            QStringLiteral("数量或表达式"), QStringLiteral("单位"), QStringLiteral("所在位置"),
            QStringLiteral("所在系统"),     QStringLiteral("备注")};
}

std::optional<ColumnRole> columnRoleNamed(const QString& keyword)
{
    static const QList<std::pair<QString, ColumnRole>> roles = {
        {QStringLiteral("name"), ColumnRole::Name},
        {QStringLiteral("spec"), ColumnRole::Size},
        {QStringLiteral("qty"), ColumnRole::Quantity},
        {QStringLiteral("unit"), ColumnRole::Unit},
        {QStringLiteral("location"), ColumnRole::Location},
        {QStringLiteral("system"), ColumnRole::System},
        {QStringLiteral("remark"), ColumnRole::Remark}};
    for (const auto& [text, role] : roles) {
        if (text == keyword)
            return role;
    }
    return std::nullopt;
}

bool canImport(const ColumnRoles& roles, int lastUsedRow)
{
    auto has = [&roles](ColumnRole role) {
        return std::find(roles.begin(), roles.end(), role) != roles.end();
    };
    return has(ColumnRole::Name) && has(ColumnRole::Size) && has(ColumnRole::Quantity) &&
           lastUsedRow > 2;
}

int headingRow(const Workbook& workbook, int sheet)
{
    // Rows 0 to 9 are scanned, fewer if the sheet ends sooner. A numeric-looking cell ends the
    // search at once with -1, so headings below a data row are never found.
    constexpr int ScannedRows = 10; // titles of the bill may stand above the headings
    const int last = std::min(workbook.lastUsedRow(sheet), ScannedRows - 1);
    for (int r = 0; r <= last; ++r) {
        int filled = 0;
        bool overNumbers = false;
        for (int c = 0; c < kImportColumns; ++c) {
            const WorkbookCell cell = workbook.cell(sheet, r, c);
            if (isBlank(cell))
                continue;
            if (looksNumeric(cell))
                return -1; // the data begins without headings
            ++filled;
            overNumbers = overNumbers || numbersBelow(workbook, sheet, r, c);
        }
        // A title alone in its row gives filled 1 and is passed over. A row "名称", "规格", "数量" with
        // numbers under "数量" is returned.
        if (filled > 1 && overNumbers) // a title stands alone in its row
            return r;
    }
    return -1;
}

QString sheetLayout(const Workbook& workbook, int sheet, int headingRow)
{
    if (headingRow < 0)
        return QString();
    QStringList headings;
    for (int c = 0; c < kImportColumns; ++c)
        headings.append(workbook.plainText(sheet, headingRow, c).trimmed());
    // Only trailing blank headings are dropped, so sheets that differ only in empty columns on the
    // right give the same layout. Blanks between headings stay as empty fields between tabs.
    while (!headings.isEmpty() && headings.last().isEmpty())
        headings.removeLast();
    return headings.join(QLatin1Char('\t'));
}

ColumnRoles rolesFromHeadings(const Workbook& workbook, int sheet, int row)
{
    static const QList<std::pair<QStringList, ColumnRole>> names = {
        {{QStringLiteral("名称"), QStringLiteral("项目名称")}, ColumnRole::Name},
        {{QStringLiteral("规格"), QStringLiteral("规格型号"), QStringLiteral("尺寸")},
         ColumnRole::Size},
        {{QStringLiteral("数量"), QStringLiteral("工程量"), QStringLiteral("数量或表达式"),
          QStringLiteral("计算式")},
         ColumnRole::Quantity},
        {{QStringLiteral("单位")}, ColumnRole::Unit},
        {{QStringLiteral("所在位置"), QStringLiteral("位置"), QStringLiteral("部位")},
         ColumnRole::Location},
        {{QStringLiteral("所在系统"), QStringLiteral("系统")}, ColumnRole::System},
        {{QStringLiteral("备注")}, ColumnRole::Remark},
    };
    ColumnRoles roles{};
    bool quantityTaken = false;
    for (int c = 0; c < kImportColumns; ++c) {
        QString heading = workbook.plainText(sheet, row, c);
        // Only ASCII spaces are removed, so "名 称" matches "名称"; the comparison with each list is
        // otherwise exact.
        heading.remove(QLatin1Char(' '));
        for (const auto& [texts, role] : names) {
            // Once a quantity column is taken, a later "数量" or "工程量" heading leaves its column as
            // None.
            if (!texts.contains(heading) || (role == ColumnRole::Quantity && quantityTaken))
                continue;
            roles[c] = role;
            quantityTaken = quantityTaken || role == ColumnRole::Quantity;
        }
    }
    return roles;
}

int ImportReport::skipped() const
{
    return int(headingRows.size() + emptyRows + withoutName.size() + withoutQuantity.size() +
               formulaWithoutValue.size());
}

QString ImportReport::message() const
{
    QStringList lines = {QStringLiteral("导入 %1 行，跳过 %2 行").arg(added).arg(skipped())};
    if (!headingRows.isEmpty())
        lines.append(QStringLiteral("标题行：") + rowList(headingRows));
    if (emptyRows > 0)
        lines.append(QStringLiteral("空行：%1 行").arg(emptyRows));
    if (!withoutName.isEmpty())
        lines.append(QStringLiteral("没有名称：") + rowList(withoutName));
    if (!withoutQuantity.isEmpty())
        lines.append(QStringLiteral("没有数量：") + rowList(withoutQuantity));
    if (!formulaWithoutValue.isEmpty())
        lines.append(QStringLiteral("公式没有计算结果：") + rowList(formulaWithoutValue));
    return lines.join(QLatin1Char('\n'));
}

ImportReport importSheet(Document& document, const Workbook& workbook, int sheet,
                         const ColumnRoles& roles, int firstRow)
{
    Project& project = document.project();
    Table& detail = project.detail();
    // step gathers the import into one undoable edit. Its text is set through name() only after
    // the loop, so it carries the final count of added rows.
    Document::Edit step(document, QString());
    const DetailColumns columns(detail);
    const int rowCount = workbook.lastUsedRow(sheet) + 1;
    // Views of the detail are quieted and its compute hook detached while rows are appended. Both
    // ways out of the loop attach the hook again.
    ViewSuspension quiet(detail);
    detail.setComputeHookAttached(false);
    Transaction transaction(project.database());
    ImportReport report;
    // Rows above firstRow are recorded in headingRows by their 1-based numbers, capped at the
    // sheet's end: firstRow 2 lists rows 1 and 2.
    for (int r = 0; r < std::min(firstRow, rowCount); ++r)
        report.headingRows.append(r + 1);
    auto name = [&] { step.setText(QStringLiteral("导入 %1 条记录").arg(report.added)); };
    Document::RowResults* results = document.rowResults();
    try {
        for (int r = std::max(firstRow, 0); r < rowCount; ++r) {
            const RowTexts row = buildRow(project, workbook, sheet, r, roles);
            if (row.empty) {
                ++report.emptyRows;
            } else if (QList<int>* reason = skipReason(report, row)) {
                reason->append(r + 1);
            } else {
                postRow(detail, columns, row, results);
                // The row was posted with its computed values, and the document is told that those
                // values are current for this row.
                if (results)
                    document.noteResultsCurrent(detail.lastAppended());
                ++report.added;
            }
        }
    } catch (const Failure&) {
        // cancel drops a row that was appended but not yet posted when the Failure struck; the
        // commit then keeps the rows posted before it.
        detail.cancel();
        transaction.commit(); // the rows posted before the failure stay
        detail.setComputeHookAttached(true);
        name();
        throw Failure(importFailedMessage());
    }
    transaction.commit();
    name();
    detail.setComputeHookAttached(true);
    detail.first();
    return report;
}

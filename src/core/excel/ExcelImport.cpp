#include "core/excel/ExcelImport.h"

#include "core/Failure.h"
#include "core/calc/ExpressionText.h"
#include "core/excel/Workbook.h"
#include "core/storage/DetailColumns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"

#include <algorithm>

namespace {

// The texts of the row being built from one sheet row.
struct RowTexts
{
    QString name, size, quantity, unit;
    bool marked = false; // a quantity that read as 0 or failed: colour 16
};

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
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    text = asciiExpression(text);
    row.quantity = text;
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

RowTexts buildRow(Project& project, const Workbook& workbook, int sheet, int r,
                  const ColumnRoles& roles)
{
    RowTexts row;
    for (int c = 0; c < kImportColumns; ++c) {
        if (roles[c] == ColumnRole::None)
            continue;
        const QString text = workbook.plainText(sheet, r, c);
        switch (roles[c]) {
        case ColumnRole::Name:
            row.name += text;
            break;
        case ColumnRole::Size:
            addSize(row.size, text);
            break;
        case ColumnRole::Quantity:
            setQuantity(project, row, text, c == 0);
            break;
        case ColumnRole::Unit:
            row.unit += text;
            break;
        case ColumnRole::None:
            break;
        }
    }
    return row;
}

} // namespace

QString importFailedMessage()
{
    return QStringLiteral("导入过程中出现错误，请重新编辑后再导入！");
}

bool canImport(const ColumnRoles& roles, int lastUsedRow)
{
    auto has = [&roles](ColumnRole role) {
        return std::find(roles.begin(), roles.end(), role) != roles.end();
    };
    // A sheet without any cell has nothing to import.
    return has(ColumnRole::Name) && has(ColumnRole::Size) && has(ColumnRole::Quantity) &&
           lastUsedRow >= 0 && quint16(lastUsedRow) > 2;
}

int importSheet(Document& document, const Workbook& workbook, int sheet, const ColumnRoles& roles)
{
    Project& project = document.project();
    Table& detail = project.detail();
    Document::Edit step(document, QString());
    const DetailColumns columns(detail);
    const int rowCount =
        workbook.lastUsedRow(sheet) < 0 ? 0 : int(quint16(workbook.lastUsedRow(sheet))) + 1;
    ViewSuspension quiet(detail);
    detail.setComputeHookAttached(false);
    Transaction transaction(project.database());
    int added = 0;
    auto name = [&] { step.setText(QStringLiteral("导入 %1 条记录").arg(added)); };
    try {
        for (int r = 0; r < rowCount; ++r) {
            const RowTexts row = buildRow(project, workbook, sheet, r, roles);
            if (row.name.isEmpty() || row.quantity.isEmpty())
                continue;
            detail.append();
            detail.setValue(columns.name, row.name);
            detail.setValue(columns.size, row.size);
            detail.setValue(columns.expression, row.quantity);
            detail.setValue(columns.unit, row.unit);
            if (row.marked)
                detail.setValue(columns.color, 16);
            detail.post();
            ++added;
        }
    } catch (const Failure&) {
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
    return added;
}

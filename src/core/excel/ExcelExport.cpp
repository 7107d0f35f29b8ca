#include "core/excel/ExcelExport.h"

#include "core/calc/NumberText.h"
#include "core/excel/SheetWriter.h"
#include "core/storage/Table.h"

#include <QDir>

namespace {

bool isCodeField(const QString& name)
{
    return name.compare(QLatin1String("Isjs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Xmbm"), Qt::CaseInsensitive) == 0;
}

void writeCell(SheetWriter& writer, int row, int column, const QVariant& value, bool code,
               ExportStyle style)
{
    if (!value.isValid() || value.isNull())
        return;
    const bool isNumber = value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool;
    if (code) {
        const QString text = isNumber ? formatNumber(value.toDouble()) : value.toString();
        writer.setText(0, row, column,
                       style == ExportStyle::AllText ? QLatin1Char('\'') + text : text);
    } else if (isNumber) {
        if (style == ExportStyle::AsTyped)
            writer.setNumber(0, row, column, value.toDouble());
        else
            writer.setText(0, row, column, formatNumber(value.toDouble()));
    } else if (style == ExportStyle::AsTyped) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok)
            writer.setNumber(0, row, column, number);
        else
            writer.setText(0, row, column, value.toString());
    } else {
        writer.setText(0, row, column, value.toString());
    }
}

} // namespace

QList<int> labelledColumns(const Table& table)
{
    QList<int> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (!table.column(c).label.isEmpty())
            columns.append(c);
    }
    return columns;
}

void exportTable(Table& table, const QList<int>& columns, SheetWriter& writer, ExportStyle style)
{
    if (!table.isOpen())
        return;
    if (writer.sheetCount() == 0)
        writer.insertSheet(0, QString());
    writer.setHeadingRow(0);
    for (int j = 0; j < columns.size(); ++j)
        writer.setText(0, 0, j, table.column(columns[j]).label);
    for (int r = 0; r < table.viewSize(); ++r) {
        const Row& row = table.viewRow(r);
        if (row.rowid == 0)
            continue; // an unposted append is not part of the table yet
        for (int j = 0; j < columns.size(); ++j) {
            const int c = columns[j];
            writeCell(writer, r + 1, j, table.rowValue(row, c), isCodeField(table.column(c).name),
                      style);
        }
    }
}

QString outputWorkbookPath(const QString& exeFolder)
{
    return QDir(exeFolder).filePath(QStringLiteral("Output.xls"));
}

QString excelUnavailableText(const QString& exeFolder)
{
    return QStringLiteral("由于Excel版本问题，程序无法创建 Microsoft Excel 程序，将输出到 ") +
           QDir::toNativeSeparators(outputWorkbookPath(exeFolder)) +
           QStringLiteral("，请自行打开和另存。");
}

QString outputWorkbookMissingText()
{
    return QStringLiteral("没有在程序运行文件中找到Output.xls!文件，请创建");
}

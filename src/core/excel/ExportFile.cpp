#include "core/excel/ExportFile.h"

#include "core/excel/WorkbookWriter.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/Table.h"

namespace {

// What a heading needs on screen: a wide (Chinese) character is two digits wide.
int headingWidth(const QString& label)
{
    int digits = 0;
    for (const QChar c : label)
        digits += c.unicode() < 0x80 ? 1 : 2;
    return std::max(64, digits * 7 + 12);
}

} // namespace

ExportFormat exportFormatFor(const QString& path)
{
    return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? ExportFormat::Xls
                                                                     : ExportFormat::Xlsx;
}

QString exportFileFilter()
{
    return QStringLiteral("Excel 工作簿 (*.xlsx)|*.xlsx|Excel 97-2003 工作簿 (*.xls)|*.xls");
}

QString writeExportFile(Table& table, const QList<int>& columns, const QList<int>& widths,
                        const QString& path, ExportStyle style, const QStringList& headings)
{
    auto heading = [&](int j) {
        return j < headings.size() ? headings[j] : table.column(columns[j]).label;
    };
    if (exportFormatFor(path) == ExportFormat::Xls) {
        WorkbookWriter writer;
        exportTable(table, columns, writer, style, headings);
        return writer.save(path) ? QString() : writer.errorText();
    }
    XlsxWriter writer(path);
    writer.insertSheet(0, QString());
    for (int j = 0; j < columns.size(); ++j)
        writer.setColumnWidth(0, j, j < widths.size() ? widths[j] : headingWidth(heading(j)));
    exportTable(table, columns, writer, style, headings);
    return writer.save() ? QString() : writer.errorText();
}

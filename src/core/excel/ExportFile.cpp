/*
 * Writes a table into an .xls or .xlsx workbook, chosen by the file's name. writeExportFile first
 * refuses a table with more rows than the format allows. It then writes into an OutputFile's
 * temporary path and commits over the target only when the writer saved. An .xlsx file must also
 * reopen as a zip archive.
 */
#include "core/excel/ExportFile.h"

#include "core/excel/XlsStreamWriter.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/OutputFile.h"
#include "core/storage/Table.h"

#include <QFile>
#include <zip.h>

ExportFormat exportFormatFor(const QString& path)
{
    // Only a name ending in ".xls", in any case, gives Xls: "a.XLS" is Xls, while "a.xlsx" or a
    // name without an extension is Xlsx.
    return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? ExportFormat::Xls
                                                                     : ExportFormat::Xlsx;
}

QString xlsxPathFor(const QString& path)
{
    // "bill.xls" becomes "bill.xlsx"; an .xlsx name is returned unchanged.
    return exportFormatFor(path) == ExportFormat::Xls ? path + QLatin1Char('x') : path;
}

QString exportFileFilter()
{
    return QStringLiteral("Excel 工作簿 (*.xlsx)|*.xlsx|Excel 97-2003 工作簿 (*.xls)|*.xls");
}

QString exportLimitText(const Table& table, ExportFormat format, const ExportOptions& options)
{
    const bool xls = format == ExportFormat::Xls;
    const int maxRows = xls ? XlsStreamWriter::MaxRows : XlsxWriter::MaxRows;
    // The worksheet rows the export takes are compared with the chosen writer's limit.
    if (exportRowCount(table, options) <= maxRows)
        return QString();
    if (xls)
        return QStringLiteral(
            "表格的行数超过 Excel 97-2003 格式的上限 65535 行，请导出为 .xlsx 格式");
    return QStringLiteral("表格的行数超过 Excel 工作表的上限 1048575 行，请筛选后分批导出");
}

namespace {

// libxlsxwriter's zip writer lets a failed write of the disk pass unreported; an archive
// whose directory does not read back whole was not written.
bool isWholeArchive(const QString& path)
{
    int error = 0;
    // Opening read-only reads the archive's directory, and zip_discard closes it without writing
    // anything.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    zip_discard(archive);
    return true;
}

bool writeWorkbook(Table& table, const QList<int>& columns, const QString& path, bool xls,
                   const ExportOptions& options)
{
    if (xls) {
        XlsStreamWriter writer(path);
        exportTable(table, columns, writer, options);
        return writer.save();
    }
    XlsxWriter writer(path);
    exportTable(table, columns, writer, options);
    return writer.save() && isWholeArchive(path);
}

} // namespace

QString writeExportFile(Table& table, const QList<int>& columns, const QString& path,
                        const ExportOptions& options)
{
    const ExportFormat format = exportFormatFor(path);
    if (const QString refused = exportLimitText(table, format, options); !refused.isEmpty())
        return refused;
    OutputFile output(path);
    if (output.isOpen() &&
        writeWorkbook(table, columns, output.temporaryPath(), format == ExportFormat::Xls,
                      options) &&
        output.commit())
        return QString();
    return output.errorText();
}

QString writeExportFile(Table& table, const QList<int>& columns, const QList<int>& widths,
                        const QString& path, ExportStyle style, const QStringList& headings)
{
    // No form is set, so this writes the plain table.
    ExportOptions options;
    options.style = style;
    options.widths = widths;
    options.headings = headings;
    return writeExportFile(table, columns, path, options);
}

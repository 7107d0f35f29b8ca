#include "core/excel/ExportFile.h"

#include "core/excel/WorkbookWriter.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/OutputFile.h"
#include "core/storage/Table.h"

#include <QFile>
#include <zip.h>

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

namespace {

// libxlsxwriter's zip writer lets a failed write of the disk pass unreported; an archive
// whose directory does not read back whole was not written.
bool isWholeArchive(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    zip_discard(archive);
    return true;
}

bool writeWorkbook(Table& table, const QList<int>& columns, const QList<int>& widths,
                   const QString& path, bool xls, ExportStyle style, const QStringList& headings)
{
    auto heading = [&](int j) {
        return j < headings.size() ? headings[j] : table.column(columns[j]).label;
    };
    if (xls) {
        WorkbookWriter writer;
        exportTable(table, columns, writer, style, headings);
        return writer.save(path);
    }
    XlsxWriter writer(path);
    writer.insertSheet(0, QString());
    for (int j = 0; j < columns.size(); ++j)
        writer.setColumnWidth(0, j, j < widths.size() ? widths[j] : headingWidth(heading(j)));
    exportTable(table, columns, writer, style, headings);
    return writer.save() && isWholeArchive(path);
}

} // namespace

QString writeExportFile(Table& table, const QList<int>& columns, const QList<int>& widths,
                        const QString& path, ExportStyle style, const QStringList& headings)
{
    OutputFile output(path);
    if (output.isOpen() &&
        writeWorkbook(table, columns, widths, output.temporaryPath(),
                      exportFormatFor(path) == ExportFormat::Xls, style, headings) &&
        output.commit())
        return QString();
    return output.errorText();
}

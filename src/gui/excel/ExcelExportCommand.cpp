/*
 * Exports the visible columns of a table grid to a workbook. It first writes a temporary .xlsx and
 * hands it to the opener. If that fails, it offers a save dialog. When that dialog is cancelled,
 * it writes an all-text sheet into the output workbook beside the executable, but only if that
 * file exists. Fields and widths are collected side by side in display order and passed together
 * to writeExportFile with ExportStyle::AsTyped. Only workbooks that are handed over or saved are
 * kept for lastWorkbook.
 */
#include "gui/excel/ExcelExportCommand.h"

#include "core/excel/ExcelExport.h"
#include "core/excel/ExportFile.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"
#include "gui/project/TableModel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>

namespace {

const QString kInformationTitle = QStringLiteral("提示");

} // namespace

// An empty exeFolder falls back to the executable's folder; the default opener is
// QDesktopServices::openUrl until setOpener replaces it.
ExcelExportCommand::ExcelExportCommand(GuiPrompter& prompter, const QString& exeFolder)
    : m_prompter(prompter),
      m_exeFolder(exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder),
      m_open([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

QList<int> ExcelExportCommand::exportFields(const QTableView& grid)
{
    // A grid without a TableModel gives an empty list.
    const auto* model = qobject_cast<const TableModel*>(grid.model());
    if (!model)
        return {};
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> fields;
    // Visual positions are mapped to model columns, so the export follows the displayed column
    // order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const int field = model->fieldOf(column);
        // Hidden columns, and columns with no table field (fieldOf below 0), are skipped.
        if (!grid.isColumnHidden(column) && field >= 0)
            fields.append(field);
    }
    return fields;
}

QList<int> ExcelExportCommand::exportWidths(const QTableView& grid)
{
    const auto* model = qobject_cast<const TableModel*>(grid.model());
    if (!model)
        return {};
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> widths;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        // Same filter as exportFields, so each width lines up with its field.
        if (!grid.isColumnHidden(column) && model->fieldOf(column) >= 0)
            widths.append(grid.columnWidth(column));
    }
    return widths;
}

void ExcelExportCommand::exportGrid(const QTableView& grid, Table& table, const QString& title)
{
    // A table that is not open is skipped without any message.
    if (!table.isOpen())
        return;
    const QList<int> fields = exportFields(grid);
    const QList<int> widths = exportWidths(grid);
    // With m_alwaysChooseFile set, the attempt to open the workbook in a spreadsheet program is
    // skipped.
    if (!m_alwaysChooseFile && openInSpreadsheet(fields, widths, table))
        return;
    // Only a cancelled save dialog falls through to the output workbook.
    if (saveToChosenFile(fields, widths, table, title))
        return;
    m_prompter.inform(kInformationTitle, excelUnavailableText(m_exeFolder));
    // The output workbook is only written when it already exists; otherwise the user is told it is
    // missing.
    if (QFile::exists(outputWorkbookPath(m_exeFolder)))
        writeOutputWorkbook(fields, table);
    else
        m_prompter.inform(kInformationTitle, outputWorkbookMissingText());
}

void ExcelExportCommand::exportDetail(ProjectView* view)
{
    if (view && view->project())
        exportGrid(*view->detailGrid(), view->project()->detail(), QStringLiteral("导出明细表"));
}

void ExcelExportCommand::exportSummary(const QTableView* grid, Project* project)
{
    if (grid && project)
        exportGrid(*grid, project->summary(), QStringLiteral("导出汇总表"));
}

// The workbook stays behind in the temporary folder for the program that
// shows it; the user saves it where he likes.
bool ExcelExportCommand::openInSpreadsheet(const QList<int>& fields, const QList<int>& widths,
                                           Table& table)
{
    // QTemporaryFile fills in XXXXXX so that the name in the temp folder is unique.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("veltrano-XXXXXX.xlsx")));
    // The file must outlive this function, because the opened program reads it later.
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    const QString path = file.fileName();
    file.close();
    // Empty text from writeExportFile means the write succeeded; only then is the opener tried.
    if (writeExportFile(table, fields, widths, path, ExportStyle::AsTyped).isEmpty() &&
        m_open(QUrl::fromLocalFile(path))) {
        m_lastWorkbook = path;
        return true;
    }
    // If the write or the opener fails, the file is deleted.
    QFile::remove(path);
    return false;
}

bool ExcelExportCommand::saveToChosenFile(const QList<int>& fields, const QList<int>& widths,
                                          Table& table, const QString& title)
{
    // mid(2) drops the first two characters of the title, so "导出汇总表" suggests "汇总表.xlsx".
    const QString suggested =
        title.isEmpty() ? QStringLiteral("导出.xlsx") : title.mid(2) + QStringLiteral(".xlsx");
    const std::optional<QString> chosen =
        m_prompter.chooseSaveFile(title, exportFileFilter(), suggested);
    if (!chosen || chosen->isEmpty())
        return false;
    QString path = *chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Any suffix other than xlsx or xls, compared in lower case, gets ".xlsx" appended.
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls"))
        path += QStringLiteral(".xlsx");
    // Errors are shown, but true is still returned so that no fallback happens.
    const QString problem = writeExportFile(table, fields, widths, path, ExportStyle::AsTyped);
    if (problem.isEmpty())
        m_lastWorkbook = path;
    else
        m_prompter.error(QString(), problem);
    return true;
}

void ExcelExportCommand::writeOutputWorkbook(const QList<int>& fields, Table& table)
{
    WorkbookWriter writer;
    writer.clear();
    // The writer is emptied and given a single unnamed sheet at position 0 for the export to fill.
    writer.insertSheet(0, QString());
    // Every cell is written as text.
    exportTable(table, fields, writer, ExportStyle::AllText);
    if (!writer.save(outputWorkbookPath(m_exeFolder)))
        m_prompter.error(QString(), writer.errorText());
}

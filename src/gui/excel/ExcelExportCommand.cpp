#include "gui/excel/ExcelExportCommand.h"

#include "core/excel/ExcelExport.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>

namespace {

const QString kInformationTitle = QStringLiteral("提示");

} // namespace

ExcelExportCommand::ExcelExportCommand(GuiPrompter& prompter, const QString& exeFolder)
    : m_prompter(prompter),
      m_exeFolder(exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder),
      m_open([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

QList<int> ExcelExportCommand::exportFields(const QTableView& grid)
{
    const auto* model = qobject_cast<const TableModel*>(grid.model());
    if (!model)
        return {};
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> fields;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const int field = model->fieldOf(column);
        if (!grid.isColumnHidden(column) && field >= 0)
            fields.append(field);
    }
    return fields;
}

void ExcelExportCommand::exportGrid(const QTableView& grid, Table& table)
{
    if (!table.isOpen())
        return;
    const QList<int> fields = exportFields(grid);
    if (openInSpreadsheet(fields, table))
        return;
    m_prompter.inform(kInformationTitle, excelUnavailableText(m_exeFolder));
    if (QFile::exists(outputWorkbookPath(m_exeFolder)))
        writeOutputWorkbook(fields, table);
    else
        m_prompter.inform(kInformationTitle, outputWorkbookMissingText());
}

void ExcelExportCommand::exportDetail(ProjectWindow* window)
{
    if (window && window->project())
        exportGrid(*window->detailGrid(), window->project()->detail());
}

void ExcelExportCommand::exportSummary(ProjectWindow* window)
{
    if (!window || !window->project())
        return;
    // The page is the grid itself or holds it below its caption.
    QWidget* page = window->pages()->widget(ProjectWindow::SummaryPage);
    const auto* grid = qobject_cast<const QTableView*>(page);
    if (!grid && page)
        grid = page->findChild<const QTableView*>();
    if (grid)
        exportGrid(*grid, window->project()->summary());
}

// The workbook stays behind in the temporary folder for the program that
// shows it; the user saves it where he likes.
bool ExcelExportCommand::openInSpreadsheet(const QList<int>& fields, Table& table)
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("veltrano-XXXXXX.xls")));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    const QString path = file.fileName();
    file.close();
    WorkbookWriter writer;
    exportTable(table, fields, writer, ExportStyle::AsTyped);
    if (writer.save(path) && m_open(QUrl::fromLocalFile(path))) {
        m_lastWorkbook = path;
        return true;
    }
    QFile::remove(path);
    return false;
}

void ExcelExportCommand::writeOutputWorkbook(const QList<int>& fields, Table& table)
{
    WorkbookWriter writer;
    writer.clear();
    writer.insertSheet(0, QString());
    exportTable(table, fields, writer, ExportStyle::AllText);
    if (!writer.save(outputWorkbookPath(m_exeFolder)))
        m_prompter.error(QString(), writer.errorText());
}

/*
 * Exports the visible columns of a table grid to a spreadsheet workbook, trying three destinations
 * in turn. exportGrid collects the fields and their pixel widths in display order. It first writes
 * a temporary .xlsx and hands it to the opener. If that fails, it offers a save dialog, where
 * fittingPath may switch an .xls name to .xlsx when the table is over the .xls limits. Only when
 * that dialog is cancelled does it write an all-text .xls into the output workbook beside the
 * executable, and only if that file already exists. A workbook that is handed over or saved is
 * kept for lastWorkbook, and problems are reported through the prompter.
 */
#include "gui/excel/ExcelExportActions.h"

#include "core/excel/ExcelExport.h"
#include "core/excel/ExportFile.h"
#include "core/excel/XlsStreamWriter.h"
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

// Caption for every information message here and for the question asked in fittingPath.
const QString kInformationTitle = QStringLiteral("提示");

} // namespace

// An empty exeFolder falls back to the executable's folder; the default opener is
// QDesktopServices::openUrl until setOpener replaces it.
ExcelExportActions::ExcelExportActions(GuiPrompter& prompter, const QString& exeFolder)
    : m_prompter(prompter),
      m_exeFolder(exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder),
      m_open([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

QList<int> ExcelExportActions::exportFields(const QTableView& grid)
{
    // A grid whose model is not a TableModel gives an empty list, so nothing is exported.
    const auto* model = qobject_cast<const TableModel*>(grid.model());
    if (!model)
        return {};
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> fields;
    // The loop runs over visual positions, and logicalIndex maps each one to its model column, so
    // moved columns come out in the order the user sees them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const int field = model->fieldOf(column);
        // Columns that are hidden, or that fieldOf maps to a negative value (no table field), are
        // left out.
        if (!grid.isColumnHidden(column) && field >= 0)
            fields.append(field);
    }
    return fields;
}

QList<int> ExcelExportActions::exportWidths(const QTableView& grid)
{
    const auto* model = qobject_cast<const TableModel*>(grid.model());
    if (!model)
        return {};
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> widths;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        // This filter must stay the same as the one in exportFields, so that widths[i] belongs to
        // fields[i].
        if (!grid.isColumnHidden(column) && model->fieldOf(column) >= 0)
            widths.append(grid.columnWidth(column));
    }
    return widths;
}

void ExcelExportActions::exportGrid(const QTableView& grid, Project& project, Table& table,
                                    const QString& title)
{
    // A table that is not open is skipped without any message.
    if (!table.isOpen())
        return;
    const QList<int> fields = exportFields(grid);
    ExportOptions options = exportOptionsOf(project, table, m_plain);
    // Options come from the project and table, with m_plain applied, and the widths are then taken
    // from the grid.
    options.widths = exportWidths(grid);
    // With m_alwaysChooseFile set, the attempt to open the workbook in a spreadsheet program is
    // skipped.
    if (!m_alwaysChooseFile && openInSpreadsheet(fields, table, options))
        return;
    // saveToChosenFile also returns true when writing failed or was declined; only a cancelled
    // dialog falls through to the output workbook.
    if (saveToChosenFile(fields, table, options, title))
        return;
    m_prompter.inform(kInformationTitle, excelUnavailableText(m_exeFolder));
    // The output workbook is only written when it already exists beside the executable; otherwise
    // the user is told it is missing.
    if (QFile::exists(outputWorkbookPath(m_exeFolder)))
        writeOutputWorkbook(fields, table);
    else
        m_prompter.inform(kInformationTitle, outputWorkbookMissingText());
}

void ExcelExportActions::exportDetail(ProjectView* view)
{
    if (view && view->project())
        exportGrid(*view->detailGrid(), *view->project(), view->project()->detail(),
                   QStringLiteral("导出明细表"));
}

void ExcelExportActions::exportSummary(const QTableView* grid, Project* project)
{
    if (grid && project)
        exportGrid(*grid, *project, project->summary(), QStringLiteral("导出汇总表"));
}

// The workbook stays behind in the temporary folder for the program that
// shows it; the user saves it where he likes.
bool ExcelExportActions::openInSpreadsheet(const QList<int>& fields, Table& table,
                                           const ExportOptions& options)
{
    // QTemporaryFile replaces XXXXXX with unique characters, which reserves a fresh name in the
    // system temp folder.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("veltrano-XXXXXX.xlsx")));
    // Without this, the file would be deleted when the QTemporaryFile goes out of scope at return,
    // before the spreadsheet program reads it.
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    const QString path = file.fileName();
    // Only the reserved name is kept; writeExportFile then writes to that path itself.
    file.close();
    // writeExportFile returns empty text on success, and the opener is only called after a
    // successful write.
    if (writeExportFile(table, fields, path, options).isEmpty() &&
        m_open(QUrl::fromLocalFile(path))) {
        m_lastWorkbook = path;
        return true;
    }
    // If either the write or the opener fails, the leftover file is deleted and the save dialog
    // comes next.
    QFile::remove(path);
    return false;
}

bool ExcelExportActions::saveToChosenFile(const QList<int>& fields, Table& table,
                                          const ExportOptions& options, const QString& title)
{
    // mid(2) drops the first two characters of the caption, so "导出明细表" suggests "明细表.xlsx"; an
    // empty title suggests "导出.xlsx".
    const QString suggested =
        title.isEmpty() ? QStringLiteral("导出.xlsx") : title.mid(2) + QStringLiteral(".xlsx");
    const std::optional<QString> chosen =
        m_prompter.chooseSaveFile(title, exportFileFilter(), suggested);
    // A cancel or an empty name returns false, which makes exportGrid fall back to the output
    // workbook.
    if (!chosen || chosen->isEmpty())
        return false;
    QString path = *chosen;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The check ignores case: "Data.XLS" keeps its suffix, while "report.csv" becomes
    // "report.csv.xlsx".
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls"))
        path += QStringLiteral(".xlsx");
    path = fittingPath(path, table, options);
    // An empty path means the export was refused or declined; returning true still stops
    // exportGrid from falling back.
    if (path.isEmpty())
        return true;
    // A write error is shown, but true is still returned because the user did choose a file.
    const QString problem = writeExportFile(table, fields, path, options);
    if (problem.isEmpty())
        m_lastWorkbook = path;
    else
        m_prompter.error(QString(), problem);
    return true;
}

QString ExcelExportActions::fittingPath(const QString& path, const Table& table,
                                        const ExportOptions& options)
{
    // exportLimitText is empty when the table fits the chosen format.
    const QString refused = exportLimitText(table, exportFormatFor(path), options);
    if (refused.isEmpty())
        return path;
    // For any format other than Xls, a refusal is final: the error is shown and nothing is
    // written.
    if (exportFormatFor(path) != ExportFormat::Xls) {
        m_prompter.error(QString(), refused);
        return QString();
    }
    const QString xlsx = xlsxPathFor(path);
    // The refusal text is followed by a yes/no question offering the .xlsx path, shown with native
    // separators.
    const Prompter::Answer answer =
        m_prompter.ask(Prompter::Icon::Question, kInformationTitle,
                       refused + QStringLiteral("。\n是否导出为 ") +
                           QDir::toNativeSeparators(xlsx) + QStringLiteral("？"),
                       Prompter::YesButton | Prompter::NoButton);
    // Answering No returns an empty path, so nothing is written.
    return answer == Prompter::Answer::Yes ? xlsx : QString();
}

void ExcelExportActions::writeOutputWorkbook(const QList<int>& fields, Table& table)
{
    ExportOptions options;
    // Apart from AllText, the options are defaults: no widths and no plain setting.
    options.style = ExportStyle::AllText;
    // The limit is checked for Xls because the stream writer produces an .xls file.
    if (const QString refused = exportLimitText(table, ExportFormat::Xls, options);
        !refused.isEmpty()) {
        m_prompter.error(QString(), refused);
        return;
    }
    XlsStreamWriter writer(outputWorkbookPath(m_exeFolder));
    exportTable(table, fields, writer, options);
    // A failed save shows the writer's own error text.
    if (!writer.save())
        m_prompter.error(QString(), writer.errorText());
}

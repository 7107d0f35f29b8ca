#pragma once

#include "core/excel/ExcelExport.h"

#include <QList>
#include <QString>
#include <functional>

class GuiPrompter;
class Project;
class ProjectView;
class QTableView;
class QUrl;
class Table;

// 导出明细表 and 导出汇总表: hands a grid's table to the desktop's spreadsheet
// program as a temporary .xlsx workbook. When no program can be started, or
// the user asked to choose the file, a save dialog offers .xlsx and .xls;
// only when that is cancelled does the table go into the "Output.xls" beside
// the executable.
class ExcelExportActions
{
public:
    // Opens a file in the desktop's program for it; false when none starts.
    using Opener = std::function<bool(const QUrl& url)>;

    // exeFolder empty: the folder of the running executable.
    explicit ExcelExportActions(GuiPrompter& prompter, const QString& exeFolder = QString());

    void setOpener(Opener opener) { m_open = std::move(opener); }
    // Goes to the save dialog straight away, without trying the spreadsheet program.
    void setAlwaysChooseFile(bool on) { m_alwaysChooseFile = on; }
    // Writes the table alone, headings in the first row, without title, project, date and
    // total lines.
    void setPlain(bool on) { m_plain = on; }

    // The visible columns of the grid in display order, as fields of its table.
    static QList<int> exportFields(const QTableView& grid);
    // Their widths in pixels, in the same order.
    static QList<int> exportWidths(const QTableView& grid);

    // ExportGridToExcel of one of the project's tables; title: the save dialog's caption.
    void exportGrid(const QTableView& grid, Project& project, Table& table,
                    const QString& title = QString());
    // The project view's detail grid, a summary grid; nothing without a project.
    void exportDetail(ProjectView* view);
    void exportSummary(const QTableView* grid, Project* project);

    // The workbook of the last export that was handed over or saved.
    QString lastWorkbook() const { return m_lastWorkbook; }

private:
    bool openInSpreadsheet(const QList<int>& fields, Table& table, const ExportOptions& options);
    // False when the user cancels the save dialog.
    bool saveToChosenFile(const QList<int>& fields, Table& table, const ExportOptions& options,
                          const QString& title);
    // The chosen name, or its .xlsx when the table is too long for an .xls and the user
    // agrees; empty when nothing is to be written.
    QString fittingPath(const QString& path, const Table& table, const ExportOptions& options);
    void writeOutputWorkbook(const QList<int>& fields, Table& table);

    GuiPrompter& m_prompter;
    QString m_exeFolder;
    Opener m_open;
    bool m_alwaysChooseFile = false;
    bool m_plain = false;
    QString m_lastWorkbook;
};

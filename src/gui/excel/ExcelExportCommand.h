#pragma once

#include <QList>
#include <QString>
#include <functional>

class GuiPrompter;
class ProjectWindow;
class QTableView;
class QUrl;
class Table;

// 导出明细表 and 导出汇总表: hands a grid's table to the desktop's spreadsheet
// program as a temporary workbook; when no program can be started, writes
// into the "Output.xls" beside the executable instead.
class ExcelExportCommand
{
public:
    // Opens a file in the desktop's program for it; false when none starts.
    using Opener = std::function<bool(const QUrl& url)>;

    // exeFolder empty: the folder of the running executable.
    explicit ExcelExportCommand(GuiPrompter& prompter, const QString& exeFolder = QString());

    void setOpener(Opener opener) { m_open = std::move(opener); }

    // The visible columns of the grid in display order, as fields of its table.
    static QList<int> exportFields(const QTableView& grid);

    // ExportGridToExcel.
    void exportGrid(const QTableView& grid, Table& table);
    // The active project window's detail or summary grid; nothing without a window.
    void exportDetail(ProjectWindow* window);
    void exportSummary(ProjectWindow* window);

    // The temporary workbook of the last export that was handed over.
    QString lastWorkbook() const { return m_lastWorkbook; }

private:
    bool openInSpreadsheet(const QList<int>& fields, Table& table);
    void writeOutputWorkbook(const QList<int>& fields, Table& table);

    GuiPrompter& m_prompter;
    QString m_exeFolder;
    Opener m_open;
    QString m_lastWorkbook;
};

// 导出明细表 / 导出汇总表 over a real project window: the visible columns in
// display order with their labels, the filtered rows, the save dialog when no
// spreadsheet program can be started, and the Output.xls fallback behind it.
#include "GuiFixture.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExcelExport.h"
#include "core/excel/WorkbookFileReader.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "core/storage/Database.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/excel/ExcelExportActions.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectWindow.h"
#include "gui/project/TableModel.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

// UTF-8 literal to QString, used for the many Chinese strings below.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The filter the save dialog is expected to receive, after the dialog title and a '|'.
const QString kExportFilter =
    QStringLiteral("Excel 工作簿 (*.xlsx)|*.xlsx|Excel 97-2003 工作簿 (*.xls)|*.xls");

// The row count and the first cell of the last row of an .xlsx, as python3-openpyxl reads
// them ("65543|合计"); empty when the module is missing.
QString lastRowOf(const QString& path)
{
    // Runs the system python3 with an inline script. When openpyxl cannot be imported, the script
    // exits with no output, so the caller gets an empty string and skips its check.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\n"
                        "try:\n    import openpyxl\n"
                        "except ImportError:\n    sys.exit(0)\n"
                        "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                        "last = None\n"
                        "for n, row in enumerate(ws.iter_rows(values_only=True), 1):\n"
                        "    last = row\n"
                        "print('%d|%s' % (n, last[0]))\n"),
         path});
    // Waits up to 300000 ms for openpyxl to read a sheet of tens of thousands of rows.
    python.waitForFinished(300000);
    // trimmed drops the newline that print adds.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// The first sheet's rows, cells joined by "|".
QStringList sheetRows(const QString& path)
{
    WorkbookFileReader reader;
    // An open failure returns the reader's error as the only row, so the comparison that follows
    // fails and shows the reason.
    if (!reader.open(path))
        return {reader.errorText()};
    const Workbook& book = reader.workbook();
    QStringList rows;
    for (int r = 0; r <= book.lastUsedRow(0); ++r) {
        QStringList cells;
        // Only the first eight columns are read. Trailing empty cells are dropped, while empty
        // cells inside a row stay, as in "合计||||7.5".
        for (int c = 0; c < 8; ++c)
            cells.append(book.plainText(0, r, c));
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

// Each test starts with an empty project and creates its own window only when it needs to set up
// columns first; otherwise exportDetail creates one. The path of the workbook written is kept in
// m_exported, which cleanup deletes unless the test cleared it because the file lies in the test
// folder.
class TestExcelExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filteredGridGivesVisibleColumnsInDisplayOrder();
    void emptyTableGivesTheHeadingsOnly();
    void withoutSpreadsheetAndOutputWorkbook();
    void withoutSpreadsheetWritesOutputWorkbook();
    void withoutSpreadsheetSavesTheChosenFile_data();
    void withoutSpreadsheetSavesTheChosenFile();
    void preferringAFileSkipsTheSpreadsheet();
    void unwritableChoiceIsReported();
    void sheetCarriesTitleProjectDateAndTotal();
    void tooLongForXlsOffersXlsx_data();
    void tooLongForXlsOffersXlsx();
    void withoutWindowNothingHappens();

private:
    // code fills Isjs, which is empty by default.
    void addRow(const char* name, const char* size, const char* quantity, const char* code = "");
    // plain: the table alone, as the tests below read it from the first row
    void exportDetail(bool opens, bool alwaysChooseFile = false, bool plain = true);
    int gridColumn(const QString& field) const;

    GuiFixture<> m_gui;
    Project* m_project = nullptr;
    std::unique_ptr<ProjectWindow> m_window;
    // Every URL the export tried to open, whether or not the opener reported success.
    QList<QUrl> m_opened;
    QString m_exported;
};

void TestExcelExport::init()
{
    QVERIFY(m_gui.startWorkspace());
    m_project = m_gui.workspace->newProject();
    QVERIFY(m_project);
    m_opened.clear();
    m_exported.clear();
}

void TestExcelExport::cleanup()
{
    // Removes the workbook the last export reported, unless the test cleared the path.
    if (!m_exported.isEmpty())
        QFile::remove(m_exported);
    m_window.reset();
    m_gui.workspace.reset(); // closing the project asks nothing
    m_project = nullptr;
    QVERIFY(m_gui.finish());
}

void TestExcelExport::addRow(const char* name, const char* size, const char* quantity,
                             const char* code)
{
    Table& detail = m_project->detail();
    detail.append();
    detail.setValue(QStringLiteral("Mc"), s(name));
    detail.setValue(QStringLiteral("Gg"), s(size));
    detail.setValue(QStringLiteral("Slmx"), s(quantity));
    detail.setValue(QStringLiteral("Isjs"), s(code));
    detail.post();
}

int TestExcelExport::gridColumn(const QString& field) const
{
    return m_window->detailGrid()->tableModel()->columnOfField(field);
}

void TestExcelExport::exportDetail(bool opens, bool alwaysChooseFile, bool plain)
{
    // The window is created only if the test has not built one already with hidden or moved
    // columns.
    if (!m_window) {
        m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
        m_window->show();
    }
    // The folder path is where the Output.xls fallback is looked for, as the messages and
    // outputWorkbookPath in the tests show.
    ExcelExportActions command(*m_gui.prompter, m_gui.folder->path());
    // The opener stands in for starting a spreadsheet program: it records the URL and returns
    // opens, so false drives the export down its no-spreadsheet path.
    command.setOpener([this, opens](const QUrl& url) {
        m_opened.append(url);
        return opens;
    });
    command.setAlwaysChooseFile(alwaysChooseFile);
    command.setPlain(plain);
    command.exportDetail(m_window.get());
    // lastWorkbook is empty when no workbook was kept, as after a cancelled dialog.
    m_exported = command.lastWorkbook();
}

void TestExcelExport::filteredGridGivesVisibleColumnsInDisplayOrder()
{
    addRow("风管", "1000*630", "2*3");
    addRow("静压箱", "800*400", "5");
    addRow("弯头", "400*200", "1.5");
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->show();
    Table& detail = m_project->detail();
    const int name = detail.requireField(QStringLiteral("Mc"));
    // The filter drops 静压箱, so the sheet holds rows 1 and 3 and keeps their original 序号.
    detail.setFilterPredicate([name](const Table& table, const Row& row) {
        return table.rowValue(row, name).toString() != s("静压箱");
    });
    detail.setFiltered(true);
    DetailGrid* grid = m_window->detailGrid();
    // Gg is hidden and Mc moved to the front, so the export must follow both the visibility and
    // the visual order of the columns.
    grid->setColumnHidden(gridColumn(QStringLiteral("Gg")), true);
    QHeaderView* header = grid->horizontalHeader();
    header->moveSection(header->visualIndex(gridColumn(QStringLiteral("Mc"))), 0);

    // The opener succeeds: one local .xlsx is opened, and no dialog or message appears.
    exportDetail(true);
    QVERIFY(m_gui.prompter->messages.isEmpty());
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().isLocalFile());
    QCOMPARE(m_opened.first().toLocalFile(), m_exported);
    QVERIFY(m_exported.endsWith(QStringLiteral(".xlsx")));
    QVERIFY(m_gui.prompter->dialogs.isEmpty());
    // The detail column `sl` is headed by its label 数量, not the grid's 工程量.
    QCOMPARE(sheetRows(m_exported), (QStringList{s("名称|序号|数量表达式|数量|风管厚度|风管面积"),
                                                 s("风管|1|2*3|6"), s("弯头|3|1.5|1.5")}));
    // Output.xls is not created when the opener succeeds.
    QVERIFY(!QFile::exists(outputWorkbookPath(m_gui.folder->path())));
}

void TestExcelExport::emptyTableGivesTheHeadingsOnly()
{
    exportDetail(true);
    // With no rows, the sheet holds only the headings of the default visible columns, with 数量 in
    // place of 工程量.
    QCOMPARE(sheetRows(m_exported),
             QStringList{s("序号|名称|规格|数量表达式|数量|风管厚度|风管面积")});
}

void TestExcelExport::withoutSpreadsheetAndOutputWorkbook()
{
    addRow("风管", "1000*630", "2");
    // The next save dialog returns no file, as if the user cancelled it.
    m_gui.prompter->chooseNext(std::nullopt);
    exportDetail(false);
    // One attempt to open a workbook was made, and it failed.
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_exported, QString());
    // The save dialog came first and was cancelled.
    QCOMPARE(m_gui.prompter->dialogs, QStringList{s("导出明细表|") + kExportFilter});
    // The dialog suggests 明细表.xlsx.
    QCOMPARE(m_gui.prompter->saveSuggestions, QStringList{s("明细表.xlsx")});
    // Two messages: the fallback notice naming Output.xls in the folder, then that Output.xls was
    // not found there.
    QCOMPARE(m_gui.prompter->messages,
             (QStringList{
                 s("[提示]由于Excel版本问题，程序无法创建 Microsoft Excel 程序，将输出到 ") +
                     QDir::toNativeSeparators(m_gui.folder->file(QStringLiteral("Output.xls"))) +
                     s("，请自行打开和另存。"),
                 s("[提示]没有在程序运行文件中找到Output.xls!文件，请创建")}));
    QVERIFY(!QFile::exists(outputWorkbookPath(m_gui.folder->path())));
    // The workbook that could not be shown is not left behind.
    QVERIFY(!QFile::exists(m_opened.first().toLocalFile()));
}

void TestExcelExport::withoutSpreadsheetWritesOutputWorkbook()
{
    const QString output = outputWorkbookPath(m_gui.folder->path());
    // An earlier Output.xls with one sheet and a cell at row 5, column 5 already exists, so the
    // fallback has a workbook to write into.
    WorkbookWriter old;
    old.appendSheet(QStringLiteral("old"));
    old.setText(0, 5, 5, QStringLiteral("old"));
    QVERIFY(old.save(output));
    addRow("风管", "1000*630", "2*3", "010");
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->show();
    // Isjs is made visible so that the code column is exported.
    m_window->detailGrid()->setColumnHidden(gridColumn(QStringLiteral("Isjs")), false);

    m_gui.prompter->chooseNext(std::nullopt);
    exportDetail(false);
    // Only the fallback notice appears; Output.xls was found this time.
    QCOMPARE(m_gui.prompter->messages.size(), 1);
    QVERIFY(m_gui.prompter->messages.first().startsWith(s("[提示]由于Excel版本问题")));
    // Every cell a text, the code with its apostrophe.
    QCOMPARE(sheetRows(output),
             (QStringList{s("序号|代号|名称|规格|数量表达式|数量|风管厚度|风管面积"),
                          s("1|'010|风管|1000*630|2*3|6")}));
    WorkbookReader reader;
    QVERIFY(reader.open(output));
    // Column 5 (数量) of the first data row is text in the fallback workbook, whereas a chosen file
    // stores it as a number.
    QVERIFY(reader.workbook().cell(0, 1, 5).kind == CellKind::Text);
}

void TestExcelExport::withoutSpreadsheetSavesTheChosenFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // A chosen name keeps its suffix, upper-case .XLS included; a name without a suffix gets .xlsx
    // added.
    QTest::newRow("xlsx") << s("账单.xlsx") << s("账单.xlsx");
    QTest::newRow("xls") << s("账单.XLS") << s("账单.XLS");
    QTest::newRow("no suffix") << s("账单") << s("账单.xlsx");
}

void TestExcelExport::withoutSpreadsheetSavesTheChosenFile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    addRow("风管", "1000*630", "2*3", "010");
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->show();
    m_window->detailGrid()->setColumnHidden(gridColumn(QStringLiteral("Isjs")), false);
    // The next save dialog returns this file name in the test folder.
    m_gui.prompter->chooseNext(m_gui.folder->file(chosen));

    exportDetail(false);
    QCOMPARE(m_gui.prompter->dialogs.size(), 1);
    // No Output.xls messages: the table went where the user asked.
    QVERIFY(m_gui.prompter->messages.isEmpty());
    QVERIFY(!QFile::exists(outputWorkbookPath(m_gui.folder->path())));
    const QString path = m_gui.folder->file(written);
    QCOMPARE(m_exported, path);
    QCOMPARE(sheetRows(path),
             (QStringList{s("序号|代号|名称|规格|数量表达式|数量|风管厚度|风管面积"),
                          s("1|010|风管|1000*630|2*3|6")}));
    WorkbookFileReader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.workbook().cell(0, 1, 5).kind == CellKind::Number); // 数量
    QVERIFY(reader.workbook().cell(0, 1, 1).kind == CellKind::Text);   // the code
    m_exported.clear();                                                // in the test folder
}

void TestExcelExport::preferringAFileSkipsTheSpreadsheet()
{
    addRow("风管", "1000*630", "2");
    m_gui.prompter->chooseNext(m_gui.folder->file(QStringLiteral("out.xlsx")));
    // alwaysChooseFile goes straight to the dialog, and the opener is never called even though it
    // would succeed.
    exportDetail(true, true);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_gui.prompter->dialogs.size(), 1);
    QVERIFY(m_gui.prompter->messages.isEmpty());
    // Headings plus the single row.
    QCOMPARE(sheetRows(m_gui.folder->file(QStringLiteral("out.xlsx"))).size(), 2);
    m_exported.clear();
}

void TestExcelExport::unwritableChoiceIsReported()
{
    addRow("风管", "1000*630", "2");
    // A path inside a folder that does not exist cannot be written.
    m_gui.prompter->chooseNext(m_gui.folder->file(QStringLiteral("no such folder/out.xlsx")));
    exportDetail(false);
    QCOMPARE(m_gui.prompter->messages.size(), 1);
    QVERIFY2(m_gui.prompter->messages.first().startsWith(s("无法写入文件 ")),
             qPrintable(m_gui.prompter->messages.first()));
    // The failed write does not fall back to Output.xls.
    QVERIFY(!QFile::exists(outputWorkbookPath(m_gui.folder->path())));
}

void TestExcelExport::sheetCarriesTitleProjectDateAndTotal()
{
    addRow("风管", "1000*630", "2*3");
    addRow("弯头", "400*200", "1.5");
    // prngcname supplies the project name shown in the second row.
    m_project->setParam(QStringLiteral("prngcname"), s("综合楼"));
    // plain false puts the title, project name and date rows above the table.
    exportDetail(true, false, false);
    const QStringList rows = sheetRows(m_exported);
    // Seven rows: title, project, date, headings, two data rows and the total.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.mid(0, 4),
             (QStringList{s("工程量明细表"), s("工程名称: 综合楼"),
                          s("日期: ") + QDate::currentDate().toString(s("yyyy'年'M'月'd'日'")),
                          s("序号|名称|规格|数量表达式|数量|风管厚度|风管面积")}));
    QCOMPARE(rows.at(4), s("1|风管|1000*630|2*3|6"));
    // The total 6 + 1.5 = 7.5 sits under 数量, the fifth cell; the row between holds the second data
    // row.
    QCOMPARE(rows.at(6), s("合计||||7.5"));
}

void TestExcelExport::tooLongForXlsOffersXlsx_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// An .xls sheet holds 65,535 rows below its headings: a longer table is
// offered as an .xlsx of the same name, and never cut.
void TestExcelExport::tooLongForXlsOffersXlsx()
{
    QFETCH(bool, yes);
    // 65539 rows are inserted directly in SQL, four more than the 65535 an .xls takes below its
    // headings.
    m_project->database().exec(
        s("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65539) "
          "INSERT INTO tpgcl (Mc, Gg, Slmx) SELECT '风管', '630*400', '1' FROM n"));
    // refresh makes the table see rows inserted behind its back.
    m_project->detail().refresh();
    const QString xls = m_gui.folder->file(s("大表.xls"));
    const QString xlsx = m_gui.folder->file(s("大表.xlsx"));
    m_gui.prompter->chooseNext(xls);
    // The answer to the offer of an .xlsx of the same name.
    m_gui.prompter->answerNext(yes ? Prompter::Answer::Yes : Prompter::Answer::No);
    exportDetail(false);
    // One question is asked and no message is shown; the .xls is never written in either case.
    QCOMPARE(m_gui.prompter->shown.size(), 1);
    QCOMPARE(m_gui.prompter->shown.first().title, s("提示"));
    QCOMPARE(m_gui.prompter->texts(),
             QStringList{s("表格的行数超过 Excel 97-2003 格式的上限 65535 行，请导出为 "
                           ".xlsx 格式。\n是否导出为 ") +
                         QDir::toNativeSeparators(xlsx) + s("？")});
    QVERIFY(m_gui.prompter->messages.isEmpty());
    QVERIFY(!QFile::exists(xls));
    QCOMPARE(QFile::exists(xlsx), yes);
    QCOMPARE(m_exported, yes ? xlsx : QString());
    // The row check runs only when the .xlsx exists, and it is skipped when openpyxl is missing
    // and lastRowOf returns an empty string.
    const QString last = yes ? lastRowOf(xlsx) : QString();
    if (!last.isEmpty())
        QCOMPARE(last, s("65540|65539")); // the plain table: headings and every row
    m_exported.clear();                   // in the test folder
}

void TestExcelExport::withoutWindowNothingHappens()
{
    ExcelExportActions command(*m_gui.prompter, m_gui.folder->path());
    command.setOpener([this](const QUrl& url) {
        m_opened.append(url);
        return false;
    });
    // A null window makes both exports return without opening anything or showing a message.
    command.exportDetail(nullptr);
    command.exportSummary(nullptr, nullptr);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_gui.prompter->messages.isEmpty());
}

QTEST_MAIN(TestExcelExport)
#include "tst_ExcelExport.moc"

// The Excel import dialog over a real project window: its controls, the
// preview, the enabling of 导入, importing, failures and its kept state.
#include "GuiFixture.h"
#include "core/calc/QuantityEvaluation.h"
#include "core/excel/ExcelImport.h"
#include "core/excel/WorkbookReader.h"
#include "core/excel/WorkbookWriter.h"
#include "core/excel/XlsxWriter.h"
#include "core/storage/Project.h"
#include "core/storage/Workspace.h"
#include "gui/excel/ImportDialog.h"
#include "gui/excel/SheetPreviewModel.h"
#include "gui/main/ModelessWindows.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectWindow.h"
#include "gui/settings/SetupDialogs.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace {

// A sheet as rows of cells; a double becomes a number cell, a string a text cell.
using Sheet = QList<QVariantList>;

// Turns a UTF-8 literal into a QString; the Chinese captions and cell texts are all written
// through it.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each slot works on a new project from the fixture's workspace and a new ImportDialog; only slots
// that call makeWindow give the dialog a ProjectWindow to import into.
class TestImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAndCaptions();
    void columnLetters_data();
    void columnLetters();
    void previewShowsTheChosenSheet();
    void openAsksWithTheFilterAndCurrentFile();
    void importEnabling_data();
    void importEnabling();
    void importAppendsTheRows_data();
    void importAppendsTheRows();
    void failureKeepsTheDialogOpen();
    void unreadableWorkbook_data();
    void unreadableWorkbook();
    void keepsItsStateAndRefreshesTheWindowOnClosing();
    void oneDialogPerFrame();
    void headingsAreOfferedPerSheet();
    void aTallXlsxShowsAndImportsEveryRow();
    void textFilesMapLocationAndSystem();
    void theMappingIsRememberedPerKindOfSheet();

private:
    QString writeBook(const QList<QPair<QString, Sheet>>& sheets);
    void makeWindow();
    void setRoles(const QString& entries); // one digit per column, ' ' for none
    QStringList detailRow(int row, const QStringList& fields);
    QPushButton* button(const char* name) const;

    GuiFixture<> m_gui;
    // Made by the workspace in init and set back to null once cleanup has reset the workspace.
    Project* m_project = nullptr;
    std::unique_ptr<ProjectWindow> m_window;
    std::unique_ptr<ImportDialog> m_dialog;
    // Counts the books written in a slot, so each writeBook call gets a new file name, book1,
    // book2 and so on.
    int m_books = 0;
    bool m_xlsx = false; // writeBook writes .xlsx instead of .xls
};

void TestImportDialog::init()
{
    // Reset for each slot, so a slot that wrote .xlsx does not make the next slot's books .xlsx
    // too.
    m_xlsx = false;
    QVERIFY(m_gui.startWorkspace());
    m_project = m_gui.workspace->newProject();
    QVERIFY(m_project);
    m_dialog = std::make_unique<ImportDialog>(*m_gui.prompter);
    // The default chooser returns an empty path, which the dialog takes as a cancel, so clicking
    // Open never blocks on a real file dialog; slots that open a file set their own chooser.
    m_dialog->setFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
}

void TestImportDialog::cleanup()
{
    // Teardown goes dialog, window, workspace: the dialog may hold the window as its target, and
    // the window was built on the project and the workspace.
    m_dialog.reset();
    m_window.reset();
    m_gui.workspace.reset(); // closing the project asks nothing
    m_project = nullptr;
    QVERIFY(m_gui.finish());
}

QString TestImportDialog::writeBook(const QList<QPair<QString, Sheet>>& sheets)
{
    // Both branches write the same cells: a double becomes a number cell, a non-empty string a
    // text cell, and an empty string leaves the cell blank, which is how the sheets make gaps.
    if (m_xlsx) {
        const QString path = m_gui.folder->file(QStringLiteral("book%1.xlsx").arg(++m_books));
        XlsxWriter writer(path);
        for (const auto& [name, rows] : sheets) {
            // insertSheet at sheetCount() appends, so the new sheet's index is sheetCount() − 1 in
            // the calls below.
            writer.insertSheet(writer.sheetCount(), name);
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < rows[r].size(); ++c) {
                    const QVariant& cell = rows[r][c];
                    if (cell.typeId() == QMetaType::Double)
                        writer.setNumber(writer.sheetCount() - 1, r, c, cell.toDouble());
                    else if (!cell.toString().isEmpty())
                        writer.setText(writer.sheetCount() - 1, r, c, cell.toString());
                }
            }
        }
        // A failed save only logs the writer's error text; the path is returned either way.
        if (!writer.save())
            qWarning() << writer.errorText();
        return path;
    }
    WorkbookWriter writer;
    for (const auto& [name, rows] : sheets) {
        const int sheet = writer.appendSheet(name);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant& cell = rows[r][c];
                if (cell.typeId() == QMetaType::Double)
                    writer.setNumber(sheet, r, c, cell.toDouble());
                else if (!cell.toString().isEmpty())
                    writer.setText(sheet, r, c, cell.toString());
            }
        }
    }
    const QString path = m_gui.folder->file(QStringLiteral("book%1.xls").arg(++m_books));
    if (!writer.save(path))
        qWarning() << writer.errorText();
    return path;
}

void TestImportDialog::makeWindow()
{
    m_window = std::make_unique<ProjectWindow>(*m_project, *m_gui.workspace, *m_gui.prompter);
    m_window->resize(900, 500);
    m_window->show();
    // The dialog imports into this window and refreshes it when it closes.
    m_dialog->setTarget(m_window.get());
}

void TestImportDialog::setRoles(const QString& entries)
{
    for (int c = 0; c < kImportColumns; ++c) {
        // A space, or a position past the end of entries, means no choice (-1); a digit is the
        // entry index, 0 <请指定>, 1 名称, 2 规格, 3 数量或表达式, 4 单位, 5 所在位置, 6 所在系统, 7 备注, so " 12" leaves
        // A unset, sets B to 名称 and C to 规格.
        const QChar entry = c < entries.size() ? entries[c] : QLatin1Char(' ');
        m_dialog->roleList(c)->setCurrentIndex(entry == QLatin1Char(' ') ? -1 : entry.digitValue());
    }
}

QStringList TestImportDialog::detailRow(int row, const QStringList& fields)
{
    Table& detail = m_project->detail();
    QStringList values;
    // Values come from the row at that view position, one per field, in the order given.
    for (const QString& field : fields)
        values.append(detail.rowValue(detail.viewRow(row), detail.requireField(field)).toString());
    return values;
}

QPushButton* TestImportDialog::button(const char* name) const
{
    // Buttons are found by object name, the same names the caption test checks.
    return m_dialog->findChild<QPushButton*>(QLatin1String(name));
}

void TestImportDialog::controlsAndCaptions()
{
    m_dialog->show();
    QCOMPARE(m_dialog->objectName(), QStringLiteral("TForm8"));
    QCOMPARE(m_dialog->windowTitle(),
             s("从EXCEL文件导入到工程量明细表，支持 .xls、.xlsx、.csv、.ods 文件"));
    QCOMPARE(m_dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             s("请选择要导入的EXCEL文件："));
    QCOMPARE(m_dialog->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
             s("请在下面的选择框中对应指定要导入的数据列，至少需要指定名称、规格、数量三列。除数"
               "量一列只能唯一指定外，其他列可多选（如可在下表可同时指定两个规格列进行导入,但只"
               "能导入EXCEL文件的前11列数据）。"));
    QVERIFY(m_dialog->findChild<QLineEdit*>(QStringLiteral("edFilename"))->isReadOnly());
    QCOMPARE(button("BitBtn1")->text(), s("打开(&O)..."));
    QCOMPARE(button("Button3")->text(), s("导入(&D)"));
    QCOMPARE(button("Button4")->text(), s("关闭(&C)"));
    // Import starts disabled, with no workbook read and no roles chosen.
    QVERIFY(!button("Button3")->isEnabled());
    // The filter string pairs a description with its patterns, each part separated by |.
    QCOMPARE(ImportDialog::fileFilter(),
             s("表格文件 (*.xls *.xlsx *.ods *.csv *.tsv *.txt)|*.xls *.xlsx *.ods *.csv *.tsv "
               "*.txt|All files (*.*)|*.*"));
    auto* skip = m_dialog->findChild<QCheckBox*>(QStringLiteral("skipHeading"));
    QCOMPARE(skip->text(), s("跳过标题行"));
    // With no workbook there is no heading to skip, so the box is disabled.
    QVERIFY(!skip->isEnabled());

    const QStringList entries = {s("<请指定>"), s("名称"),     s("规格"),     s("数量或表达式"),
                                 s("单位"),     s("所在位置"), s("所在系统"), s("备注")};
    // Every role list, ComboBox1 onward, is not editable, starts with no choice and offers the
    // same eight entries, so setRoles' digits index the same list in each.
    for (int c = 0; c < kImportColumns; ++c) {
        QComboBox* list = m_dialog->roleList(c);
        QCOMPARE(list->objectName(), QStringLiteral("ComboBox%1").arg(c + 1));
        QVERIFY(!list->isEditable());
        QCOMPARE(list->currentIndex(), -1);
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        QCOMPARE(items, entries);
    }

    auto* grid = m_dialog->findChild<QTableView*>(QStringLiteral("Grid"));
    // Twelve columns: the row number first, then A to K, the 11 columns the label says can be
    // imported.
    QCOMPARE(grid->model()->columnCount(), 12);
    QStringList headings;
    for (int c = 0; c < 12; ++c)
        headings.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    QCOMPARE(headings.join(QLatin1Char(',')), QStringLiteral(",A,B,C,D,E,F,G,H,I,J,K"));
    // The number column is 20 wide and each sheet column 64, the width each role list must match
    // below.
    QCOMPARE(grid->columnWidth(0), 20);
    QCOMPARE(grid->columnWidth(11), 64);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 21);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Each list stands over its column.
    for (int c = 0; c < kImportColumns; ++c) {
        QWidget* list = m_dialog->roleList(c);
        // Section c + 1 skips the number column, so list c lines up with sheet column c; only the
        // rect's left edge is compared, its height plays no part.
        const QRect heading(
            grid->horizontalHeader()->mapTo(
                m_dialog.get(),
                QPoint(grid->horizontalHeader()->sectionViewportPosition(c + 1), 0)),
            QSize(64, 1));
        QCOMPARE(list->mapTo(m_dialog.get(), QPoint(0, 0)).x(), heading.x());
        QCOMPARE(list->width(), 64);
    }

    auto* tabs = m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"));
    // With no file read the dialog still shows one tab, Sheet1.
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Sheet1"));
}

void TestImportDialog::columnLetters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("letters");
    QTest::newRow("A") << 0 << QStringLiteral("A");
    QTest::newRow("K") << 10 << QStringLiteral("K");
    QTest::newRow("Z") << 25 << QStringLiteral("Z");
    QTest::newRow("AA") << 26 << QStringLiteral("AA");
    QTest::newRow("AZ") << 51 << QStringLiteral("AZ");
    QTest::newRow("BA") << 52 << QStringLiteral("BA");
    QTest::newRow("IV") << 255 << QStringLiteral("IV");
}

void TestImportDialog::columnLetters()
{
    QFETCH(int, column);
    QFETCH(QString, letters);
    QCOMPARE(SheetPreviewModel::columnLetters(column), letters);
}

void TestImportDialog::previewShowsTheChosenSheet()
{
    // Three sheets, a filled one, a one-cell one and an empty one, to see the preview swap rows on
    // each tab.
    const QString path = writeBook({{s("风管表"),
                                     {{s("名称"), s("规格"), s("数量")},
                                      {s("风管"), s("1000*630"), 12.5},
                                      {s("静压箱"), QString(), 2.0}}},
                                    {QStringLiteral("Sheet2"), {{s("x")}}},
                                    {QStringLiteral("Sheet3"), {}}});
    m_dialog->setFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
    m_dialog->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    // Reading the book shows no message.
    QVERIFY(m_gui.prompter->messages.isEmpty());
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(),
             QDir::toNativeSeparators(path));
    auto* tabs = m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), s("风管表"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Sheet3"));
    QCOMPARE(tabs->currentIndex(), 0);

    QAbstractItemModel* grid = m_dialog->findChild<QTableView*>(QStringLiteral("Grid"))->model();
    QCOMPARE(grid->rowCount(), 3);
    // Column 0 numbers rows from 1; cells show as stored, 12.5 as text and the blank size of 静压箱
    // as an empty string.
    QCOMPARE(grid->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(grid->index(2, 0).data().toString(), QStringLiteral("3"));
    QCOMPARE(grid->index(0, 1).data().toString(), s("名称"));
    QCOMPARE(grid->index(1, 2).data().toString(), s("1000*630"));
    QCOMPARE(grid->index(1, 3).data().toString(), s("12.5"));
    QCOMPARE(grid->index(2, 2).data().toString(), QString());
    // Cells align left and top.
    QCOMPARE(grid->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignLeft | Qt::AlignTop);

    // Switching tab swaps the preview rows; the empty sheet shows none.
    tabs->setCurrentIndex(1);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->index(0, 1).data().toString(), QStringLiteral("x"));
    tabs->setCurrentIndex(2);
    QCOMPARE(grid->rowCount(), 0);
}

void TestImportDialog::openAsksWithTheFilterAndCurrentFile()
{
    const QString path = writeBook({{QStringLiteral("Sheet1"), {{s("a")}}}});
    QStringList asked;
    QString answer = path;
    // The chooser gets the shown file name and the filter, recorded as "current|filter".
    m_dialog->setFileChooser([&](QWidget*, const QString& current, const QString& filter) {
        asked.append(current + QLatin1Char('|') + filter);
        return answer;
    });
    m_dialog->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    // The second click gets an empty path back, which counts as a cancel.
    answer.clear(); // cancelled: nothing changes
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    // The first ask has no current file, the second has the file the first one read; after the
    // cancel the name and the one-row preview stay.
    QCOMPARE(asked, (QStringList{QStringLiteral("|") + ImportDialog::fileFilter(),
                                 QDir::toNativeSeparators(path) + QLatin1Char('|') +
                                     ImportDialog::fileFilter()}));
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(),
             QDir::toNativeSeparators(path));
    QCOMPARE(m_dialog->findChild<QTableView*>(QStringLiteral("Grid"))->model()->rowCount(), 1);
}

void TestImportDialog::importEnabling_data()
{
    QTest::addColumn<QString>("roles");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("enabled");
    // Import needs at least one 名称, one 规格 and one 数量或表达式 list, and, going by 3 rows against 4,
    // four sheet rows.
    QTest::newRow("name, size, quantity, 4 rows") << QStringLiteral("123") << 4 << true;
    QTest::newRow("any columns, any order") << QStringLiteral("0 3 0 0 2 1 1 2") << 5 << true;
    QTest::newRow("only 3 rows") << QStringLiteral("123") << 3 << false;
    QTest::newRow("no rows") << QStringLiteral("123") << 0 << false;
    QTest::newRow("no quantity") << QStringLiteral("122") << 4 << false;
    QTest::newRow("no size") << QStringLiteral("13") << 4 << false;
    QTest::newRow("no name") << QStringLiteral("423") << 4 << false;
    // 单位 in A moves the other three along to B, C and D.
    QTest::newRow("unit in A") << QStringLiteral("4123") << 4 << true;
    // Eight spaces after 12 put the 3 in the eleventh place, column K.
    QTest::newRow("quantity in K") << QStringLiteral("12        3") << 4 << true;
    // An empty string leaves every list unset.
    QTest::newRow("nothing chosen") << QString() << 10 << false;
}

void TestImportDialog::importEnabling()
{
    QFETCH(QString, roles);
    QFETCH(int, rows);
    QFETCH(bool, enabled);
    // Each row is one text cell in column A, x0, x1 and so on.
    Sheet sheet;
    for (int r = 0; r < rows; ++r)
        sheet.append({QStringLiteral("x%1").arg(r)});
    m_dialog->readWorkbook(writeBook({{QStringLiteral("Sheet1"), sheet}}));
    m_dialog->show();
    setRoles(roles);
    QCOMPARE(button("Button3")->isEnabled(), enabled);
}

void TestImportDialog::importAppendsTheRows_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<bool>("skipHeading");
    QTest::newRow("xls") << false << true;
    QTest::newRow("xlsx") << true << true;
    QTest::newRow("xls, headings kept") << false << false;
}

void TestImportDialog::importAppendsTheRows()
{
    QFETCH(bool, xlsx);
    QFETCH(bool, skipHeading);
    m_xlsx = xlsx;
    // One row is there before importing, so the test sees the imported rows appended after it.
    m_project->detail().append();
    m_project->detail().setValue(QStringLiteral("Mc"), s("原有"));
    m_project->detail().setValue(QStringLiteral("Slmx"), QStringLiteral("1"));
    m_project->detail().post();
    makeWindow();
    const QString path =
        writeBook({{QStringLiteral("Sheet1"),
                    {{QString(), s("名称"), s("规格"), QString(), s("数量")},
                     {QString(), s("风管"), 1000.0, 630.0, s("=2*3"), s("A区")},
                     {QString(), s("静压箱"), 800.0, QString(), 5.0},
                     {QString(), QString(), 500.0, QString(), 7.0},
                     {QString(), s("弯头"), s("400"), s(" 200 "), s("abc"), s("B区")}}}});
    m_dialog->readWorkbook(path);
    m_dialog->show();
    auto* skip = m_dialog->findChild<QCheckBox*>(QStringLiteral("skipHeading"));
    QCOMPARE(skip->text(), s("跳过标题行（第 1 行）"));
    QVERIFY(skip->isChecked()); // headings found are skipped unless the user says otherwise
    skip->setChecked(skipHeading);
    // Roles: A none, B and F 名称, C and D 规格, E 数量; two name columns join with no separator (风管 +
    // A区 → 风管A区), two size columns join with * (1000 and 630 → 1000*630, " 200 " trimmed →
    // 400*200), and a blank second part leaves the first alone (800).
    setRoles(QStringLiteral(" 12231"));
    QVERIFY(button("Button3")->isEnabled());
    QSignalSpy refreshed(m_window.get(), &ProjectWindow::stateChanged);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);

    // Sheet rows count from 1: skipping headings, row 1 (the heading) and row 4 (no name) are
    // skipped and 3 rows imported; keeping them, row 1 imports too, giving 4 in and 1 skipped.
    const QString report = skipHeading
                               ? s("导入 3 行，跳过 2 行\n标题行：第 1 行\n没有名称：第 4 行")
                               : s("导入 4 行，跳过 1 行\n没有名称：第 4 行");
    QCOMPARE(m_gui.prompter->messages, QStringList{report});
    // After a successful import the dialog closes.
    QVERIFY(!m_dialog->isVisible());
    Table& detail = m_project->detail();
    const QStringList fields = {QStringLiteral("Mc"), QStringLiteral("Gg"), QStringLiteral("Slmx"),
                                QStringLiteral("color")};
    // A quantity starting with = loses it (=2*3 → 2*3); abc and the heading 数量 go in as 0 with
    // color 16, while the other rows leave color empty.
    QList<QStringList> expected = {
        {s("名称"), s("规格"), s("0"), s("16")},
        {s("风管A区"), s("1000*630"), s("2*3"), QString()},
        {s("静压箱"), s("800"), s("5"), QString()},
        {s("弯头B区"), s("400*200"), s("0"), s("16")},
    };
    if (skipHeading)
        expected.removeFirst();
    // The earlier row plus one per expected row, and the window's grid already shows them all.
    QCOMPARE(detail.viewSize(), 1 + int(expected.size()));
    QCOMPARE(detailRow(0, fields)[0], s("原有"));
    for (int r = 0; r < expected.size(); ++r)
        QCOMPARE(detailRow(r + 1, fields), expected[r]);
    QCOMPARE(m_window->detailGrid()->model()->rowCount(), 1 + int(expected.size()));
    // The window refreshes once the dialog has gone.
    QCoreApplication::sendPostedEvents();
    QVERIFY(refreshed.count() > 0);
}

void TestImportDialog::failureKeepsTheDialogOpen()
{
    makeWindow();
    // Quantities are in column A, under the heading 数量.
    const QString path = writeBook({{QStringLiteral("Sheet1"),
                                     {{s("数量"), s("名称"), s("规格")},
                                      {3.0, s("风管"), s("1000*630")},
                                      {4.0, s("风管"), s("800*400")},
                                      {5.0, s("风管"), s("500*400")}}}});
    m_dialog->readWorkbook(path);
    m_dialog->show();
    // 312 gives A 数量, B 名称, C 规格.
    setRoles(QStringLiteral("312"));
    // The heading over the quantities in column A, imported, stops the import.
    m_dialog->findChild<QCheckBox*>(QStringLiteral("skipHeading"))->setChecked(false);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QCOMPARE(m_gui.prompter->messages, QStringList{s("导入过程中出现错误，请重新编辑后再导入！")});
    QVERIFY(m_dialog->isVisible());
    // None of the three good rows went in either, so a failure leaves the table as it was.
    QCOMPARE(m_project->detail().viewSize(), 0);

    // Another try with the same roles fails the same way; the dialog stays usable.
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    // A second click gives a second message and the dialog stays open.
    QCOMPARE(m_gui.prompter->messages.size(), 2);
    QVERIFY(m_dialog->isVisible());

    // Skipped, it is no trouble.
    m_dialog->findChild<QCheckBox*>(QStringLiteral("skipHeading"))->setChecked(true);
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    // With the heading skipped, the same roles import sheet rows 2 to 4.
    QCOMPARE(m_gui.prompter->messages.last(), s("导入 3 行，跳过 1 行\n标题行：第 1 行"));
    QCOMPARE(m_project->detail().viewSize(), 3);
}

void TestImportDialog::unreadableWorkbook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cutXlsx");
    QTest::newRow("text") << s("bad.xls") << false;
    QTest::newRow("truncated xlsx") << s("bad.xlsx") << true;
}

void TestImportDialog::unreadableWorkbook()
{
    QFETCH(QString, name);
    QFETCH(bool, cutXlsx);
    // A good book read first, with roles set, enables Import, so the test can see a failed open
    // take that back.
    const QString good =
        writeBook({{QStringLiteral("Sheet1"), {{s("a")}, {s("b")}, {s("c")}, {s("d")}}}});
    m_dialog->readWorkbook(good);
    m_dialog->show();
    setRoles(QStringLiteral("123"));
    QVERIFY(button("Button3")->isEnabled());

    // A text file named .xls, or the first half of a real .xlsx file, is the unreadable book.
    QByteArray content = "not a workbook at all";
    if (cutXlsx) {
        // m_xlsx is set so writeBook makes a real .xlsx for the cut.
        m_xlsx = true;
        QFile whole(writeBook({{QStringLiteral("Sheet1"), {{s("a")}, {s("b")}, {s("c")}}}}));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.readAll();
        content.truncate(content.size() / 2);
    }
    const QString bad = m_gui.folder->file(name);
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_dialog->setFileChooser([bad](QWidget*, const QString&, const QString&) { return bad; });
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_gui.prompter->messages,
             QStringList{s("打开EXCEL文件错误，请去除文件的任何保护，重新另存后再试!")});
    // The failed open drops the earlier book: Import is disabled, the tabs fall back to a single
    // Sheet1 and the preview is empty.
    QVERIFY(!button("Button3")->isEnabled());
    QCOMPARE(m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"))->tabText(0),
             QStringLiteral("Sheet1"));
    QCOMPARE(m_dialog->findChild<QTableView*>(QStringLiteral("Grid"))->model()->rowCount(), 0);
}

void TestImportDialog::keepsItsStateAndRefreshesTheWindowOnClosing()
{
    makeWindow();
    // 第二页 has the four rows Import needs; Sheet1 has one.
    const QString path = writeBook({{QStringLiteral("Sheet1"), {{s("a")}}},
                                    {s("第二页"), {{s("a")}, {s("b")}, {s("c")}, {s("d")}}}});
    m_dialog->readWorkbook(path);
    m_dialog->show();
    auto* tabs = m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"));
    tabs->setCurrentIndex(1);
    // On the second tab: A 单位, B 名称, C 规格, D 数量.
    setRoles(QStringLiteral("4123"));
    QVERIFY(button("Button3")->isEnabled());

    QSignalSpy refreshed(m_window.get(), &ProjectWindow::stateChanged);
    QTest::mouseClick(button("Button4"), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    // Closing posts the window's refresh rather than sending it, so no signal yet; sending the
    // posted events delivers it.
    QCOMPARE(refreshed.count(), 0); // queued, not at once
    QCoreApplication::sendPostedEvents();
    QVERIFY(refreshed.count() > 0);
    refreshed.clear();

    // Shown again, the same dialog keeps its file, tab and roles as they were left, so Import is
    // still enabled.
    m_dialog->show();
    QCOMPARE(m_dialog->findChild<QLineEdit*>(QStringLiteral("edFilename"))->text(),
             QDir::toNativeSeparators(path));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(m_dialog->roles()[0] == ColumnRole::Unit);
    QVERIFY(m_dialog->roles()[3] == ColumnRole::Quantity);
    QVERIFY(button("Button3")->isEnabled());
    // Escape closes it the same way.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(refreshed.count(), 0);
    QCoreApplication::sendPostedEvents();
    QVERIFY(refreshed.count() > 0);
}

void TestImportDialog::oneDialogPerFrame()
{
    // ModelessWindows hands out one import dialog per frame widget: asking twice gives the same
    // object, parented to the frame, and a second frame gets its own.
    QWidget frame;
    SetupDialogs setup(QString(), *m_gui.prompter, &frame);
    ModelessWindows windows(setup, *m_gui.prompter, &frame, [] { return nullptr; });
    ImportDialog& dialog = windows.import();
    QCOMPARE(&windows.import(), &dialog);
    QCOMPARE(dialog.parentWidget(), &frame);
    QWidget other;
    ModelessWindows otherWindows(setup, *m_gui.prompter, &other, [] { return nullptr; });
    QVERIFY(&otherWindows.import() != &dialog);
}

void TestImportDialog::headingsAreOfferedPerSheet()
{
    // 有标题 has a title line, then the headings 名称 and 数量 on sheet row 2, then data; 无标题 starts with
    // data.
    m_dialog->readWorkbook(
        writeBook({{s("有标题"), {{s("清单")}, {s("名称"), s("数量")}, {s("风管"), 2.0}}},
                   {s("无标题"), {{s("风管"), 2.0}, {s("弯头"), 3.0}}}}));
    m_dialog->show();
    auto* skip = m_dialog->findChild<QCheckBox*>(QStringLiteral("skipHeading"));
    // The caption names the heading row 1-based, and firstRow is the zero-based index of the first
    // row imported: 2 with the heading skipped, 0 with it kept.
    QCOMPARE(skip->text(), s("跳过标题行（第 2 行）"));
    QVERIFY(skip->isEnabled() && skip->isChecked());
    QCOMPARE(m_dialog->firstRow(), 2);
    // The lists nobody set take the roles the headings name.
    QCOMPARE(m_dialog->roleList(0)->currentText(), s("名称"));
    QCOMPARE(m_dialog->roleList(1)->currentText(), s("数量或表达式"));
    QCOMPARE(m_dialog->roleList(2)->currentIndex(), -1);
    skip->setChecked(false);
    QCOMPARE(m_dialog->firstRow(), 0);
    // On a sheet with no heading the box reads plainly, disabled and unchecked, and import starts
    // at row 0.
    m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"))->setCurrentIndex(1);
    QCOMPARE(skip->text(), s("跳过标题行"));
    QVERIFY(!skip->isEnabled() && !skip->isChecked());
    QCOMPARE(m_dialog->firstRow(), 0);
}

// Past the 65,536 rows of an .xls: the preview numbers every row and every row imports.
void TestImportDialog::aTallXlsxShowsAndImportsEveryRow()
{
    constexpr int Rows = 70000;
    makeWindow();
    const QString path = m_gui.folder->file(QStringLiteral("tall.xlsx"));
    XlsxWriter writer(path);
    writer.insertSheet(0, QStringLiteral("Sheet1"));
    for (int r = 0; r < Rows; ++r) {
        writer.setText(0, r, 0, s("风管"));
        // Sizes cycle 500*320 to 599*320; the last row, r = 69999, has r % 100 = 99, hence 599*320
        // in preview column 2, sheet column B.
        writer.setText(0, r, 1, QStringLiteral("%1*320").arg(500 + r % 100));
        // Quantities cycle 1 to 9, so every row has one.
        writer.setNumber(0, r, 2, 1 + r % 9);
    }
    QVERIFY(writer.save());
    QVERIFY(m_dialog->readWorkbook(path));
    m_dialog->show();
    QAbstractItemModel* grid = m_dialog->findChild<QTableView*>(QStringLiteral("Grid"))->model();
    QCOMPARE(grid->rowCount(), Rows);
    // The number column reads 70000 on the last row, counting from 1.
    QCOMPARE(grid->index(Rows - 1, 0).data().toString(), QStringLiteral("70000"));
    QCOMPARE(grid->index(Rows - 1, 2).data().toString(), QStringLiteral("599*320"));
    setRoles(QStringLiteral("123"));
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    // No heading is found in these rows, so nothing is skipped.
    QCOMPARE(m_gui.prompter->messages, QStringList{s("导入 70000 行，跳过 0 行")});
    // recordCount counts every stored row, not only the view.
    QCOMPARE(m_project->detail().recordCount(), Rows);
}

void TestImportDialog::textFilesMapLocationAndSystem()
{
    makeWindow();
    // The file has a .csv name but tabs between fields; its tab shows the file's base name.
    const QString path = m_gui.folder->file(s("清单.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 三通 has an empty quantity.
    file.write(s("名称\t规格\t数量\t所在位置\t所在系统\n"
                 "风管\t1000*630\t2\t一层\t送风\n"
                 "弯头\t500\t3\t二层\t排风\n"
                 "三通\t400\t\t二层\t排风\n")
                   .toUtf8());
    file.close();
    m_dialog->setFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
    m_dialog->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_dialog->findChild<QTabBar*>(QStringLiteral("TabSet"))->tabText(0), s("清单"));
    // 12356 gives A 名称, B 规格, C 数量, D 所在位置, E 所在系统.
    setRoles(QStringLiteral("12356"));
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    // Row 1 is the heading and row 4, 三通, has no quantity, so 2 of the 4 lines go in.
    QCOMPARE(m_gui.prompter->messages,
             QStringList{s("导入 2 行，跳过 2 行\n标题行：第 1 行\n没有数量：第 4 行")});
    const QStringList fields = {QStringLiteral("Mc"), QStringLiteral("Wz"), QStringLiteral("Xt")};
    QCOMPARE(detailRow(0, fields), (QStringList{s("风管"), s("一层"), s("送风")}));
    QCOMPARE(detailRow(1, fields), (QStringList{s("弯头"), s("二层"), s("排风")}));
}

// A bill whose headings the program does not know is mapped by hand once;
// the next bill with the same headings, even in a later run, comes mapped.
void TestImportDialog::theMappingIsRememberedPerKindOfSheet()
{
    makeWindow();
    // Headings 品名 and 件数 lead to no role, as the first read leaves list A unset.
    auto bill = [this](const QString& sizeHeading) {
        return writeBook({{s("清单"),
                           {{s("品名"), sizeHeading, s("件数")},
                            {s("风管"), s("1000*630"), 2.0},
                            {s("弯头"), s("500"), 3.0},
                            {s("三通"), s("400"), 1.0},
                            {s("风管"), s("800*400"), 4.0}}}});
    };
    QVERIFY(m_dialog->readWorkbook(bill(s("截面"))));
    m_dialog->show();
    QCOMPARE(m_dialog->roleList(0)->currentIndex(), -1);
    // Mapped by hand as A 名称, B 规格, C 数量, all four data rows go in.
    setRoles(QStringLiteral("123"));
    QTest::mouseClick(button("Button3"), Qt::LeftButton);
    QCOMPARE(m_project->detail().recordCount(), 4);

    // qMax folds -1 (unset) into 0, so each list reads as one digit, with unset and <请指定> alike.
    auto entries = [](ImportDialog& dialog) {
        QString shown;
        for (int c = 0; c < 4; ++c)
            shown += QString::number(qMax(0, dialog.roleList(c)->currentIndex()));
        return shown;
    };
    // A fresh ImportDialog, not the one that imported, comes mapped, so the mapping is kept
    // outside the dialog object; the fourth list, past the headings, stays unset.
    ImportDialog next(*m_gui.prompter);
    QVERIFY(next.readWorkbook(bill(s("截面"))));
    QCOMPARE(entries(next), QStringLiteral("1230"));
    ImportDialog other(*m_gui.prompter);
    // Changing only the size heading to 断面尺寸 is enough to lose the match, leaving every list
    // unset.
    QVERIFY(other.readWorkbook(bill(s("断面尺寸"))));
    QCOMPARE(entries(other), QStringLiteral("0000"));
    m_gui.prompter->messages.clear();
}

QTEST_MAIN(TestImportDialog)
#include "tst_ImportDialog.moc"

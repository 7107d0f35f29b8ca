// Rows on the system clipboard: copied for spreadsheets as tab-separated
// text and an HTML table, pasted from spreadsheets through the import's
// mapping, and a single cell copied as itself.
#include "GuiFixture.h"
#include "core/editing/RowClipboard.h"
#include "core/excel/TabularText.h"
#include "core/storage/Document.h"
#include "gui/common/ActionIds.h"
#include "gui/project/PasteMappingDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiedRowsReadBackFromTextAndHtml();
    void ctrlCCopiesRowsOrTheCurrentCell();
    void headedTextPastesAsOneUndoableStep();
    void foreignColumnsAreMappedInADialog();
    void cancelledMappingPastesNothing();

private:
    ProjectWindow* openProject();
    QStringList names(ProjectWindow* window) { return m_gui.column(window, "Mc"); }
    static void putText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static TabularText::Rows htmlCells(const QString& html);
    static TabularText::Rows shownCells(ProjectWindow* window, const QList<int>& rows);

    GuiFixture<> m_gui;
};

void TestClipboard::init()
{
    QVERIFY(m_gui.start());
    // The clipboard is cleared so that no case sees text left by an earlier one.
    QGuiApplication::clipboard()->clear();
}

void TestClipboard::cleanup()
{
    QVERIFY2(m_gui.finish(), "a question or answer did not go as scripted");
}

ProjectWindow* TestClipboard::openProject()
{
    // The values hold a tab, quotes and a line break, which the tab-separated text and the HTML
    // must carry through unchanged.
    return m_gui.newProject({{{"Mc", QStringLiteral("风管\t甲")},
                              {"Isjs", QStringLiteral("A1")},
                              {"Gg", QStringLiteral("1000*630")},
                              {"Slmx", QStringLiteral("(5+6)*8")}},
                             {{"Mc", QStringLiteral("弯头")}, {"Gg", QStringLiteral("500")}},
                             {{"Mc", QStringLiteral("说明 \"甲\"\n二层")},
                              {"Gg", QStringLiteral("320")},
                              {"Slmx", QStringLiteral("2.5")}}});
}

// The cells of the first table of an HTML text, line breaks as "\n".
TabularText::Rows TestClipboard::htmlCells(const QString& html)
{
    // QTextDocument parses the HTML; the loop walks the root frame's child frames and reads only
    // the first table, then breaks.
    QTextDocument document;
    document.setHtml(html);
    TabularText::Rows rows;
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Selecting from the cell's first to its last cursor position takes the whole
                // cell; selectedText returns Qt's line and paragraph separators, turned back into
                // \n to compare with the model.
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QString text = cursor.selectedText();
                text.replace(QChar::LineSeparator, QLatin1Char('\n'));
                text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
                cells.append(text);
            }
            rows.append(cells);
        }
        break;
    }
    return rows;
}

// The grid's shown columns of these rows as the grid shows them, under its captions.
TabularText::Rows TestClipboard::shownCells(ProjectWindow* window, const QList<int>& rows)
{
    DetailGrid* grid = window->detailGrid();
    // Row 0 holds the captions of the shown columns; hidden columns are left out of every row, as
    // in a copy.
    TabularText::Rows cells{{}};
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c))
            cells[0].append(grid->model()->headerData(c, Qt::Horizontal).toString());
    }
    for (int row : rows) {
        QStringList line;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                line.append(grid->model()->index(row, c).data().toString());
        }
        cells.append(line);
    }
    return cells;
}

void TestClipboard::copiedRowsReadBackFromTextAndHtml()
{
    ProjectWindow* window = openProject();
    m_gui.select(window, {0, 2});
    m_gui.action(window, ActionId::Copy)->trigger();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasText());
    QVERIFY(data->hasHtml());
    const TabularText::Rows cells = shownCells(window, {0, 2});
    QCOMPARE(cells[0],
             (QStringList{"序号", "名称", "规格", "数量表达式", "工程量", "风管厚度", "风管面积"}));
    QCOMPARE(cells[1][1], QStringLiteral("风管\t甲"));
    QCOMPARE(cells[2][1], QStringLiteral("说明 \"甲\"\n二层"));
    // Shown column 4, 工程量, is model column 7, so three hidden columns come before it.
    QCOMPARE(cells[1][4], window->detailGrid()->model()->index(0, 7).data().toString());
    // Text and HTML both read back to the same grid cells, including the tab and line break inside
    // names.
    QCOMPARE(TabularText::parse(data->text()), cells);
    QCOMPARE(htmlCells(data->html()), cells);

    // Our own rows still paste as before, every column, not as text.
    m_gui.action(window, ActionId::Paste)->trigger();
    // The two appended rows bring their Isjs codes, A1 and empty, which is not a shown column.
    QCOMPARE(m_gui.column(window, "Isjs").mid(3), (QStringList{"A1", ""}));
    QCOMPARE(m_gui.action(window, ActionId::Undo)->text(),
             QStringLiteral("撤销(&U) 粘贴 2 条记录"));
}

void TestClipboard::ctrlCCopiesRowsOrTheCurrentCell()
{
    ProjectWindow* window = openProject();
    DetailGrid* grid = window->detailGrid();
    grid->setFocus();
    // With only a current cell and no selected rows, Ctrl+C copies that cell's text and leaves the
    // row clipboard empty; with row 1 selected it copies the row under its captions.
    grid->setCurrentIndex(grid->model()->index(1, 4)); // 弯头's size
    QVERIFY(!grid->hasSelectedRows());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("500"));
    QVERIFY(window->rowClipboard().isEmpty());

    m_gui.select(window, {1});
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(TabularText::parse(QGuiApplication::clipboard()->text()), shownCells(window, {1}));
    QCOMPARE(window->rowClipboard().rowCount(), 1);
}

// Copied from a spreadsheet whose headings are our captions; our own rows
// copied before do not stand in the way.
void TestClipboard::headedTextPastesAsOneUndoableStep()
{
    ProjectWindow* window = openProject();
    m_gui.select(window, {0});
    m_gui.action(window, ActionId::Copy)->trigger();
    // Text put on the clipboard after the copy is what pastes. Quoted fields keep a tab and a line
    // break, and "=3*4" arrives as 3*4; the headings match captions, so no mapping is asked.
    putText(QStringLiteral("名称\t规格\t数量表达式\r\n"
                           "\"送风管\t一\"\t800*400\t\"=3*4\"\r\n"
                           "\"回风管\n二层\"\t630*320\t7\r\n"));
    QVERIFY(m_gui.action(window, ActionId::Paste)->isEnabled());
    m_gui.action(window, ActionId::PopupPaste)->trigger();

    QCOMPARE(names(window),
             (QStringList{"风管\t甲", "弯头", "说明 \"甲\"\n二层", "送风管\t一", "回风管\n二层"}));
    QCOMPARE(m_gui.column(window, "Slmx").mid(3), (QStringList{"3*4", "7"}));
    for (const QString& area : m_gui.column(window, "Jssl2").mid(3))
        QVERIFY2(!area.isEmpty(), "live results compute the pasted rows");
    QCOMPARE(window->detailGrid()->model()->rowCount(), 5);
    QAction* undo = m_gui.action(window, ActionId::Undo);
    QCOMPARE(undo->text(), QStringLiteral("撤销(&U) 粘贴 2 条记录"));
    // One undo removes both pasted rows and the project is unmodified again.
    undo->trigger();
    QCOMPARE(names(window).size(), 3);
    QVERIFY(!window->project()->isModified());
}

// Lines without headings: the user maps the columns, Ctrl+V pastes.
void TestClipboard::foreignColumnsAreMappedInADialog()
{
    ProjectWindow* window = openProject();
    // No headings and four columns; the quoted second name holds \r\n and arrives as \n, and
    // column 0 is left unmapped.
    putText(QStringLiteral("A-1\t排烟管\t1250*500\t12\r\nA-2\t\"排烟\r\n管\"\t1000*400\t4\r\n"));
    bool asked = false;
    m_gui.whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<PasteMappingDialog*>(modal);
        QVERIFY(dialog);
        asked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("指定粘贴的数据列"));
        QVERIFY(!dialog->headingBox()->isChecked());
        // Paste stays disabled until name, size and quantity each have a column; name and size
        // alone are not enough.
        QVERIFY(!dialog->pasteButton()->isEnabled());
        dialog->roleList(1)->setCurrentIndex(int(ColumnRole::Name));
        dialog->roleList(2)->setCurrentIndex(int(ColumnRole::Size));
        QVERIFY(!dialog->pasteButton()->isEnabled());
        dialog->roleList(3)->setCurrentIndex(int(ColumnRole::Quantity));
        QVERIFY(dialog->pasteButton()->isEnabled());
        QTest::mouseClick(dialog->pasteButton(), Qt::LeftButton);
    });
    window->detailGrid()->setFocus();
    QTest::keyClick(window->detailGrid(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(asked);
    QCOMPARE(names(window).mid(3), (QStringList{"排烟管", "排烟\n管"}));
    QCOMPARE(m_gui.column(window, "Gg").mid(3), (QStringList{"1250*500", "1000*400"}));
    QCOMPARE(m_gui.column(window, "Slmx").mid(3), (QStringList{"12", "4"}));
    m_gui.action(window, ActionId::Undo)->trigger();
    QCOMPARE(names(window).size(), 3);

    // Rows of the same kind start with the mapping used last time.
    putText(QStringLiteral("B-1\t送风管\t800*400\t6\n"));
    m_gui.whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<PasteMappingDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->roleList(0)->currentIndex(), int(ColumnRole::None));
        QCOMPARE(dialog->roleList(1)->currentIndex(), int(ColumnRole::Name));
        QCOMPARE(dialog->roleList(3)->currentIndex(), int(ColumnRole::Quantity));
        QVERIFY(dialog->pasteButton()->isEnabled());
        QTest::mouseClick(dialog->pasteButton(), Qt::LeftButton);
    });
    m_gui.action(window, ActionId::Paste)->trigger();
    QCOMPARE(names(window).mid(3), QStringList{"送风管"});
    QCOMPARE(m_gui.column(window, "Gg").mid(3), QStringList{"800*400"});
}

void TestClipboard::cancelledMappingPastesNothing()
{
    ProjectWindow* window = openProject();
    // With the clipboard cleared in init and nothing copied, Paste starts disabled.
    QVERIFY(!m_gui.action(window, ActionId::Paste)->isEnabled());
    putText(QStringLiteral("项目\t尺寸\t数量\n风管\t800\t3\n"));
    QVERIFY(m_gui.action(window, ActionId::Paste)->isEnabled()); // text alone is enough
    m_gui.whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<PasteMappingDialog*>(modal);
        QVERIFY(dialog);
        QVERIFY(dialog->headingBox()->isChecked()); // words above numbers
        // Rejecting the dialog pastes nothing and leaves nothing to undo.
        dialog->reject();
    });
    m_gui.action(window, ActionId::Paste)->trigger();
    QCOMPARE(names(window).size(), 3);
    QVERIFY(!window->document()->history().canUndo());
}

QTEST_MAIN(TestClipboard)
#include "tst_Clipboard.moc"

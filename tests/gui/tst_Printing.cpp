// The print commands of the frame, the print settings dialog and the print
// preview of the reports, driven offscreen.
#include "GuiFixture.h"
#include "core/reports/PrintSettings.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/print/PrintActions.h"
#include "gui/print/PrintSettingsDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"
#include "gui/summary/SummaryPage.h"
#include "print/ReportRenderer.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs `trigger`, then `inspect` on the modal dialog of type D it opens, then
// closes the dialog (accepting it when asked to); false when none opened.
template <typename D>
bool withDialog(const std::function<void()>& trigger, const std::function<void(D*)>& inspect,
                bool accept = false)
{
    // The flag is shared with the timer's lambda and records whether a dialog of type D was
    // handled.
    auto seen = std::make_shared<bool>(false);
    // A modal dialog blocks trigger() in its own event loop. This timer fires inside that loop
    // every 20 ms to find the dialog and close it, which lets trigger() return.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&timer, seen, inspect, accept] {
        // qobject_cast gives null when no modal widget is active or it is of another type, so
        // polling simply continues.
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The timer stops before inspect runs, so a later tick cannot handle the same dialog
        // twice.
        timer.stop();
        *seen = true;
        inspect(dialog);
        // Accepting or rejecting ends the modal loop that trigger() is waiting in.
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    timer.start();
    trigger();
    // When trigger() returns without opening a modal dialog, this 50 ms wait gives the timer about
    // two more ticks before the result is read.
    QTest::qWait(50);
    // False when no dialog of type D became the active modal widget during the trigger or the
    // wait.
    return *seen;
}

// Returns the texts of a menu's visible, non-separator actions in menu order, so hidden entries
// and separators never enter the comparisons.
QStringList captions(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every one.
class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void printEntriesShowInTheProjectMenu();
    void settingsDialogKeepsItsRanges();
    void settingsDialogStoresWithoutMarkingModified();
    void ctrlPPreviewsTheDetailListAndKeepsTheRow();
    void summaryPreviewAndOutputAreReachable();
    void summaryPreviewEndsWithTheChartWhenAsked();
    void aLongTextShowsWhatItsBoxHolds();

private:
    // Dereferences the active project window without a check. init verifies that one exists.
    Project* project() const { return m_gui.window->activeProjectWindow()->project(); }

    GuiFixture<> m_gui;
};

void TestPrinting::init()
{
    QVERIFY(m_gui.start());
    m_gui.window->newProject();
    QVERIFY(m_gui.window->activeProjectWindow());
}

void TestPrinting::cleanup()
{
    QVERIFY(m_gui.finish());
}

void TestPrinting::printEntriesShowInTheProjectMenu()
{
    const FrameMenus& menus = m_gui.window->menus();
    const QStringList file = captions(menus.fileMenu());
    QVERIFY(file.contains(QStringLiteral("打印设置(&P)...")));
    QVERIFY(file.contains(QStringLiteral("打印预览")));
    // The print submenu must hold exactly these three entries, in this order.
    QCOMPARE(captions(menus.menu(ActionId::PrintMenu)),
             (QStringList{QStringLiteral("工程量明细表(&M)..."), QStringLiteral("工程量汇总表(&H)"),
                          QStringLiteral("工程量分布一览表(&Y)...")}));
    // Ctrl+P is bound to printing the detail list. The preview test below reaches it through that
    // key.
    QCOMPARE(menus.action(ActionId::PrintDetail)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+P")));
    QVERIFY(menus.action(ActionId::PrintDetail)->isEnabled());
}

void TestPrinting::settingsDialogKeepsItsRanges()
{
    // The dialog is built alone, without a project, to check only its own widgets.
    PrintSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印设置"));
    auto* font = dialog.findChild<QSpinBox*>(QStringLiteral("edfontsize"));
    auto* row = dialog.findChild<QSpinBox*>(QStringLiteral("edrowsize"));
    QVERIFY(font && row);
    QCOMPARE(font->minimum(), 6);
    QCOMPARE(font->maximum(), 15);
    QCOMPARE(row->minimum(), 10);
    QCOMPARE(row->maximum(), 50);
    // The font size is set to its maximum of 15 and the row height to its minimum of 10, so
    // stepping past either end must leave the value unchanged.
    PrintSettings settings;
    settings.fontSize = 15;
    settings.rowHeight = 10;
    dialog.setSettings(settings);
    // Arrows stop at the ends; typing is not possible.
    font->stepUp();
    row->stepDown();
    QCOMPARE(font->value(), 15);
    QCOMPARE(row->value(), 10);
    // Typing "3" into the focused font box leaves 15, so the value can only change through the
    // arrows.
    font->setFocus();
    QTest::keyClicks(font, QStringLiteral("3"));
    QCOMPARE(font->value(), 15);
    QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("edgsname"))->isEnabled());
    auto* corner = dialog.findChild<QCheckBox*>(QStringLiteral("chkprngs"));
    QVERIFY(corner->isChecked() && !corner->isEnabled());
    QCOMPARE(corner->text(), QStringLiteral("在页角显示"));
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnok"))->isDefault());
}

void TestPrinting::settingsDialogStoresWithoutMarkingModified()
{
    Project& p = *project();
    QVERIFY(!p.isModified());
    // PrintSetup opens the dialog modally. The last argument true makes withDialog accept it after
    // the edits.
    QVERIFY(withDialog<PrintSettingsDialog>(
        [this] { m_gui.window->menus().action(ActionId::PrintSetup)->trigger(); },
        [](PrintSettingsDialog* dialog) {
            // The project name field starts with the name given to a new project.
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edgcname"))->text(),
                     QStringLiteral("未命名 1"));
            dialog->findChild<QLineEdit*>(QStringLiteral("edgcname"))
                ->setText(QStringLiteral("一号楼"));
            dialog->findChild<QLineEdit*>(QStringLiteral("edbianzhiren"))
                ->setText(QStringLiteral("王五"));
            // One step up must be stored as "10", as the check below shows.
            dialog->findChild<QSpinBox*>(QStringLiteral("edfontsize"))->stepUp();
            auto* chart = dialog->findChild<QCheckBox*>(QStringLiteral("prnthzchart"));
            QVERIFY(!chart->isChecked());
            chart->setChecked(true);
        },
        true));
    // Values are stored as project params whose keys differ from most widget names: edgcname to
    // prngcname, edbianzhiren to bianzhiren, edfontsize to prntfontsize.
    QCOMPARE(p.param(QStringLiteral("prnthzchart")), QStringLiteral("1"));
    QCOMPARE(p.param(QStringLiteral("prngcname")), QStringLiteral("一号楼"));
    QCOMPARE(p.param(QStringLiteral("bianzhiren")), QStringLiteral("王五"));
    QCOMPARE(p.param(QStringLiteral("prntfontsize")), QStringLiteral("10"));
    // Although the params changed, the project is still not marked modified.
    QVERIFY(!p.isModified());

    // 取消 changes nothing.
    QVERIFY(withDialog<PrintSettingsDialog>(
        [this] { m_gui.window->menus().action(ActionId::PrintSetup)->trigger(); },
        [](PrintSettingsDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edbianzhiren"))
                ->setText(QStringLiteral("X"));
        }));
    // The rejected dialog left the earlier value in place.
    QCOMPARE(p.param(QStringLiteral("bianzhiren")), QStringLiteral("王五"));
}

void TestPrinting::ctrlPPreviewsTheDetailListAndKeepsTheRow()
{
    // Each of the three rows is appended, filled and posted before the next one. Row 1 is then
    // made current, so the check after the preview can tell whether the row moved.
    Table& detail = project()->detail();
    for (int i = 0; i < 3; ++i) {
        detail.append();
        detail.setValue(QStringLiteral("Mc"), QStringLiteral("风管%1").arg(i));
        detail.setValue(QStringLiteral("Slmx"), QStringLiteral("2"));
        detail.post();
    }
    detail.setCurrentIndex(1);
    QString title;
    int pages = -1;
    // The main window must be active for the Ctrl+P key click to reach its shortcut.
    m_gui.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_gui.window.get()));
    QVERIFY(withDialog<QPrintPreviewDialog>(
        [this] { QTest::keyClick(m_gui.window.get(), Qt::Key_P, Qt::ControlModifier); },
        [&](QPrintPreviewDialog* preview) {
            title = preview->windowTitle();
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
        }));
    QCOMPARE(title, QStringLiteral("工程量明细表"));
    // Three short rows fit on a single preview page.
    QCOMPARE(pages, 1);
    // After previewing, the table must be back on row 1, and its views must no longer be
    // suspended.
    QCOMPARE(detail.currentIndex(), 1);
    QVERIFY(!detail.viewsSuspended());
}

void TestPrinting::summaryPreviewAndOutputAreReachable()
{
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    // The summary page is found among the project window's children. Its own context menu and
    // actions are checked first.
    SummaryPage* page = window->findChild<SummaryPage*>();
    QVERIFY(page);
    const QStringList context = captions(page->contextMenu());
    QVERIFY(context.contains(QStringLiteral("预览...")));
    QVERIFY(context.contains(QStringLiteral("输出")));
    QCOMPARE(page->action(ActionId::SummaryPreview)->statusTip(), QStringLiteral("打印预览"));
    QCOMPARE(page->action(ActionId::SummaryOutput)->statusTip(), QStringLiteral("输出到Excel"));
    const QStringList calc = captions(window->menus().calcMenu());
    QVERIFY(calc.contains(QStringLiteral("预览汇总表...")));
    QVERIFY(calc.contains(QStringLiteral("预览一览表...")));

    QString title;
    // One inspector is shared by both previews and keeps the last title seen.
    auto readTitle = [&](QPrintPreviewDialog* preview) { title = preview->windowTitle(); };
    QVERIFY(withDialog<QPrintPreviewDialog>(
        [&] { window->menus().action(ActionId::PreviewSummary)->trigger(); }, readTitle));
    QCOMPARE(title, QStringLiteral("工程量汇总表"));
    QVERIFY(withDialog<QPrintPreviewDialog>(
        [&] { window->menus().action(ActionId::PreviewDistribution)->trigger(); }, readTitle));
    // Only the prefix is fixed. The rest of this title may vary.
    QVERIFY(title.startsWith(QStringLiteral("工程量分布一览表－－")));
}

// The print settings' chart page follows the summary report's pages in the
// preview, and only when asked for.
void TestPrinting::summaryPreviewEndsWithTheChartWhenAsked()
{
    ProjectWindow* window = m_gui.window->activeProjectWindow();
    // One row is added and calculated, so the summary report has content to span at least one
    // page.
    GuiFixture<>::addRows(project()->detail(),
                          {{{"Mc", "空调风管"}, {"Gg", "1000*630"}, {"Slmx", "10"}}});
    window->menus().action(ActionId::Calculate)->trigger();
    // Returns the preview's page count. It returns -1 when no preview opened or no preview widget
    // was found.
    auto previewPages = [&] {
        int pages = -1;
        const bool shown = withDialog<QPrintPreviewDialog>(
            [this] { m_gui.window->menus().action(ActionId::PrintSummary)->trigger(); },
            [&](QPrintPreviewDialog* preview) {
                if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                    pages = widget->pageCount();
            });
        return shown ? pages : -1;
    };
    const int reportPages = previewPages();
    QVERIFY(reportPages > 0);
    project()->setParam(QStringLiteral("prnthzchart"), QStringLiteral("1"));
    // Turning on the prnthzchart param adds exactly one page after the report's own pages.
    QCOMPARE(previewPages(), reportPages + 1);
}

QTEST_MAIN(TestPrinting)
// Text that no box can show is cut before it is measured; what the box shows stays the same,
// for wrapped words and for one long number alike.
void TestPrinting::aLongTextShowsWhatItsBoxHolds()
{
    // The detail report's layout for this project is built once and used for every drawing below.
    const ReportLayout layout = ReportLayout::forProject(ReportKind::Detail, *project());
    // Paints one text cell, a 300 by 60 box at (20, 20), onto a white 400 by 200 image, and
    // returns the image so that drawings can be compared pixel for pixel.
    const auto drawn = [&layout](const QString& text) {
        ReportPage page;
        ReportText cell;
        cell.rect = QRectF(20, 20, 300, 60);
        cell.text = text;
        page.texts.append(cell);
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        ReportRenderer(layout).paintPage(painter, page);
        return image;
    };
    // The first piece repeats words separated by spaces, which wrap. The second repeats one digit,
    // forming a single unbroken number.
    for (const QString& piece : {QStringLiteral("风管 "), QStringLiteral("8")}) {
        // 20000 and 400000 repeats must draw identical pixels, and both must differ from an empty
        // cell, so the box shows text and the extra length changes nothing.
        const QImage shown = drawn(piece.repeated(20000));
        QCOMPARE(drawn(piece.repeated(400000)), shown);
        QVERIFY(shown != drawn(QString()));
    }
}

#include "tst_Printing.moc"

// Where project windows go: new ones by the cascade, the frame's cascade and
// both tilings, checked on the geometry of real windows in the frame.
#include "GuiFixture.h"
#include "gui/common/ActionIds.h"
#include "gui/main/FrameMenus.h"
#include "gui/main/MainWindow.h"
#include "gui/main/WindowArrangement.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// Collects each sub-window's geometry in creation order, the default order of
// QMdiArea::subWindowList, so entry i is the i-th project opened and can be set against
// nextCascadeRect(area, i).
QList<QRect> geometries(const MainWindow& window)
{
    QList<QRect> rects;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        rects.append(sub->geometry());
    return rects;
}

// The rectangles lie inside the area, overlap nowhere and cover it whole.
void checkTiling(const QRect& area, const QList<QRect>& rects)
{
    // The areas are summed in qint64 so that width times height cannot overflow int. Once every
    // rectangle lies inside and none overlaps, their areas add up to the whole area only if no
    // pixel is left uncovered.
    qint64 covered = 0;
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(area.contains(rects[i]), qPrintable(QStringLiteral("window %1 outside").arg(i)));
        covered += qint64(rects[i].width()) * rects[i].height();
        for (int j = i + 1; j < rects.size(); ++j)
            QVERIFY2(!rects[i].intersects(rects[j]),
                     qPrintable(QStringLiteral("windows %1 and %2 overlap").arg(i).arg(j)));
    }
    QCOMPARE(covered, qint64(area.width()) * area.height());
}

} // namespace

// QtTest runs each private slot as a test, with init starting the GUI fixture before it and
// cleanup finishing it after, so every test begins with no project windows open.
class TestWindowArrangement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tilingsFillTheArea_data();
    void tilingsFillTheArea();
    void cascadeStaysInsideAndWraps();
    void newWindowsFollowTheCascadeFullyVisible();
    void stackedTilingPutsWindowsOneAboveAnother();
    void sideBySideTilingPutsWindowsInARow();
    void tilingLeavesTheRowOfMinimisedWindows();
    void cascadeCommandStepsEveryWindow();
    void windowsStayInsideWhenTheAreaShrinks_data();
    void windowsStayInsideWhenTheAreaShrinks();
    void showingTheGuideKeepsWindowsVisible();

private:
    void openProjects(int count);
    // The viewport's rect() has its top-left at (0, 0), and the sub-windows are placed in the
    // viewport's coordinates, so their geometries compare directly against it.
    QRect area() const { return m_gui.window->mdiArea()->viewport()->rect(); }

    GuiFixture<> m_gui;
};

void TestWindowArrangement::init()
{
    QVERIFY(m_gui.start());
}

void TestWindowArrangement::cleanup()
{
    QVERIFY(m_gui.finish());
}

// Checking that the prompter showed nothing makes a test fail here, with the message text, when
// opening a project warned or asked, rather than later on a window count or a geometry.
void TestWindowArrangement::openProjects(int count)
{
    for (int i = 0; i < count; ++i)
        m_gui.window->newProject();
    QCOMPARE(m_gui.window->mdiArea()->subWindowList().size(), count);
    QVERIFY2(m_gui.prompter->messages.isEmpty(), qPrintable(m_gui.prompter->messages.join(u'\n')));
}

// `columns` is the number of distinct left edges in the stacked tiling, and the side-by-side
// tiling must have the same number of distinct top edges. For four windows that is two columns
// stacked and two rows side by side. The odd sizes and the offset origin test that pixels left
// over by the division still get covered.
void TestWindowArrangement::tilingsFillTheArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns"); // of the stacked tiling
    QTest::newRow("one") << QRect(0, 0, 900, 600) << 1 << 1;
    QTest::newRow("three, uneven height") << QRect(0, 0, 900, 601) << 3 << 1;
    QTest::newRow("four in two columns") << QRect(0, 0, 900, 600) << 4 << 2;
    QTest::newRow("seven in two columns") << QRect(5, 7, 901, 603) << 7 << 2;
    QTest::newRow("ten in three columns") << QRect(0, 0, 1000, 700) << 10 << 3;
}

void TestWindowArrangement::tilingsFillTheArea()
{
    QFETCH(QRect, area);
    QFETCH(int, count);
    QFETCH(int, columns);
    const QList<QRect> stacked = WindowArrangement::stackedRects(area, count);
    QCOMPARE(stacked.size(), count);
    checkTiling(area, stacked);
    QSet<int> lefts;
    for (const QRect& rect : stacked)
        lefts.insert(rect.left());
    // One distinct left edge means a single column, as in the rows with one or three windows; ten
    // windows give three.
    QCOMPARE(lefts.size(), columns);

    const QList<QRect> sideBySide = WindowArrangement::sideBySideRects(area, count);
    QCOMPARE(sideBySide.size(), count);
    checkTiling(area, sideBySide);
    QSet<int> tops;
    for (const QRect& rect : sideBySide)
        tops.insert(rect.top());
    QCOMPARE(tops.size(), columns);
}

// On an 800×600 area the first window is 600×450 at the origin, three quarters of each side.
// Window 6 sits at 144 and ends at 594, still inside.
void TestWindowArrangement::cascadeStaysInsideAndWraps()
{
    const QRect area(0, 0, 800, 600);
    const QRect first = WindowArrangement::nextCascadeRect(area, 0);
    QCOMPARE(first, QRect(0, 0, 600, 450));
    QCOMPARE(WindowArrangement::nextCascadeRect(area, 1), QRect(24, 24, 600, 450));
    // 450 + 7 * 24 > 600: the eighth step would leave the area, so it wraps.
    QCOMPARE(WindowArrangement::nextCascadeRect(area, 6), QRect(144, 144, 600, 450));
    QCOMPARE(WindowArrangement::nextCascadeRect(area, 7), QRect(0, 0, 600, 450));
    // Thirty indices run through the seven-step cycle more than four times, so every wrap is
    // checked to stay inside.
    for (int i = 0; i < 30; ++i)
        QVERIFY(area.contains(WindowArrangement::nextCascadeRect(area, i)));

    // Counts up to 40 check that the arranged cascade keeps every window inside the area and at
    // least at the minimum size, however many windows share the area.
    for (int count : {1, 3, 12, 40}) {
        const QList<QRect> rects = WindowArrangement::cascadeRects(area, count);
        QCOMPARE(rects.size(), count);
        for (const QRect& rect : rects) {
            QVERIFY(area.contains(rect));
            QVERIFY(rect.width() >= WindowArrangement::kMinimumWidth);
            QVERIFY(rect.height() >= WindowArrangement::kMinimumHeight);
        }
    }
    // The arranged cascade's last window ends exactly at the area's bottom-right corner, which the
    // fixed 600×450 size of nextCascadeRect does not guarantee.
    QCOMPARE(WindowArrangement::cascadeRects(area, 3).last().bottomRight(), area.bottomRight());
}

// Each newly opened window is placed at nextCascadeRect for its index in creation order.
void TestWindowArrangement::newWindowsFollowTheCascadeFullyVisible()
{
    openProjects(3);
    const QList<QRect> rects = geometries(*m_gui.window);
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(area().contains(rects[i]), qPrintable(QStringLiteral("window %1").arg(i)));
        QCOMPARE(rects[i], WindowArrangement::nextCascadeRect(area(), i));
    }
    QCOMPARE(rects[1].topLeft() - rects[0].topLeft(),
             QPoint(WindowArrangement::kCascadeStep, WindowArrangement::kCascadeStep));
    // The newest window is the active one.
    QCOMPARE(m_gui.window->mdiArea()->activeSubWindow(),
             m_gui.window->mdiArea()->subWindowList().last());
}

// The first window is maximised before tiling, so the test also checks that tiling brings it back
// to normal size rather than leaving it covering the area.
void TestWindowArrangement::stackedTilingPutsWindowsOneAboveAnother()
{
    openProjects(3);
    m_gui.window->mdiArea()->subWindowList().first()->showMaximized();
    m_gui.window->menus().action(ActionId::TileStacked)->trigger();
    const QList<QRect> rects = geometries(*m_gui.window);
    checkTiling(area(), rects);
    // Full-width windows at the area's left edge mean that three windows stack in one column.
    for (const QRect& rect : rects) {
        QCOMPARE(rect.left(), area().left());
        QCOMPARE(rect.width(), area().width());
    }
    for (QMdiSubWindow* sub : m_gui.window->mdiArea()->subWindowList())
        QVERIFY(!sub->isMaximized());
}

// Every window at the area's top and of its full height means that three windows sit in a single
// row.
void TestWindowArrangement::sideBySideTilingPutsWindowsInARow()
{
    openProjects(3);
    m_gui.window->menus().action(ActionId::TileSideBySide)->trigger();
    const QList<QRect> rects = geometries(*m_gui.window);
    checkTiling(area(), rects);
    for (const QRect& rect : rects) {
        QCOMPARE(rect.top(), area().top());
        QCOMPARE(rect.height(), area().height());
    }
}

// A minimised window keeps the geometry of its icon, and the other windows tile only the part of
// the area above the icon row.
void TestWindowArrangement::tilingLeavesTheRowOfMinimisedWindows()
{
    openProjects(3);
    QMdiSubWindow* minimised = m_gui.window->mdiArea()->subWindowList().first();
    minimised->showMinimized();
    const QRect icon = minimised->geometry();
    m_gui.window->menus().action(ActionId::TileStacked)->trigger();
    QVERIFY(minimised->isMinimized());
    QCOMPARE(minimised->geometry(), icon);
    QList<QRect> rects = geometries(*m_gui.window);
    // The minimised window is the first in creation order, so dropping the first geometry leaves
    // just the tiled ones.
    rects.removeFirst();
    QRect free = area();
    // QRect's bottom is inclusive, so icon.top() - 1 makes the free area end on the last row above
    // the icon.
    free.setBottom(icon.top() - 1);
    checkTiling(free, rects);
}

void TestWindowArrangement::cascadeCommandStepsEveryWindow()
{
    openProjects(3);
    // Tiling side by side first moves every window away from its opening position, so the
    // comparison below proves that the command itself places all three windows.
    m_gui.window->menus().action(ActionId::TileSideBySide)->trigger();
    m_gui.window->menus().action(ActionId::Cascade)->trigger();
    const QList<QRect> rects = geometries(*m_gui.window);
    QCOMPARE(rects, WindowArrangement::cascadeRects(area(), 3));
    QCOMPARE(rects.last().bottomRight(), area().bottomRight());
}

// Worked cases: a window at x 300 and 400 wide ends at 700, past a 600-wide area, so it moves to x
// 200. A 900-wide window narrows to 600. A 500-high window at y 200 in a 450-high area moves to y
// 0 and is cut to 450. An area smaller than the minimum size still gives the minimum size at the
// area's origin.
void TestWindowArrangement::windowsStayInsideWhenTheAreaShrinks_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("inside stays") << QRect(10, 10, 400, 300) << QRect(0, 0, 800, 600)
                                  << QRect(10, 10, 400, 300);
    QTest::newRow("moves left") << QRect(300, 10, 400, 300) << QRect(0, 0, 600, 600)
                                << QRect(200, 10, 400, 300);
    QTest::newRow("shrinks to the width")
        << QRect(0, 0, 900, 300) << QRect(0, 0, 600, 600) << QRect(0, 0, 600, 300);
    QTest::newRow("moves up and shrinks")
        << QRect(50, 200, 400, 500) << QRect(0, 0, 800, 450) << QRect(50, 0, 400, 450);
    QTest::newRow("never below the least size")
        << QRect(0, 0, 600, 400) << QRect(0, 0, 200, 100)
        << QRect(0, 0, WindowArrangement::kMinimumWidth, WindowArrangement::kMinimumHeight);
}

void TestWindowArrangement::windowsStayInsideWhenTheAreaShrinks()
{
    QFETCH(QRect, window);
    QFETCH(QRect, area);
    QFETCH(QRect, kept);
    QCOMPARE(WindowArrangement::keptInside(window, area), kept);
}

// The guide docks at the right of the frame; windows tiled before it showed
// stay wholly in the narrower area instead of running under it.
void TestWindowArrangement::showingTheGuideKeepsWindowsVisible()
{
    openProjects(2);
    m_gui.window->menus().action(ActionId::TileSideBySide)->trigger();
    const int before = area().width();
    m_gui.window->menus().action(ActionId::Guide)->trigger();
    // The dock's layout change comes through the event loop, so QTRY_VERIFY processes events until
    // the viewport has narrowed before the geometries are checked.
    QTRY_VERIFY(area().width() < before);
    for (const QRect& rect : geometries(*m_gui.window))
        QVERIFY2(area().contains(rect),
                 qPrintable(QStringLiteral("%1 outside %2")
                                .arg(QDebug::toString(rect), QDebug::toString(area()))));
}

// QTEST_MAIN creates the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestWindowArrangement)
#include "tst_WindowArrangement.moc"

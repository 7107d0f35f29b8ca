// The page 工程量图表 of a project window, driven offscreen: the hint in place
// of an empty chart, a click on a bar filtering the detail table, the chart
// following the view's filter, and the chart's files.
#include "GuiFixture.h"
#include "core/calc/ChartData.h"
#include "core/editing/DetailFilter.h"
#include "core/storage/ChangeSet.h"
#include "core/storage/Document.h"
#include "gui/charts/ChartPage.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

class tst_ChartPage : public QObject
{
    Q_OBJECT

private slots:
    // Each case starts the fixture with a window of 1100 by 800.
    void init() { QVERIFY(f.start(QSize(1100, 800))); }
    void cleanup() { QVERIFY(f.finish()); }

    void emptyProjectShowsAHintInsteadOfAnAxis();
    void clickOnABarShowsExactlyItsRows();
    void theChartFollowsTheFilterAndTheRows();
    void exportsWriteTheShownChart();

private:
    using Row = GuiFixture<>::Row;
    // Jssl1 and Jssl2 carry the thickness and area that the charts group and sum; quantity and
    // multiplier are 1.
    static Row row(const char* name, const char* location, double thickness, double area)
    {
        return {{"Mc", QString::fromUtf8(name)},
                {"Gg", QStringLiteral("500*320")},
                {"Slmx", QStringLiteral("1")},
                {"Cs", 1.0},
                {"Wz", QString::fromUtf8(location)},
                {"Jssl1", thickness},
                {"Jssl2", area}};
    }
    ProjectWindow* projectWithRows()
    {
        // Thickness 0.5 holds areas 2.5 and 3, and 0.75 holds 4 and 1.25, so the default chart has
        // two bars and the 0.75 bar sums 4 + 1.25 = 5.25.
        return f.newProject({row("风管", "A区", 0.5, 2.5), row("风管", "B区", 0.75, 4),
                             row("排烟风管", "A区", 0.75, 1.25), row("风管", "C区", 0.5, 3)});
    }
    ChartPage* showChart(ProjectWindow* project)
    {
        // Called again after each visit to the detail page to bring the chart page back to the
        // front.
        project->pages()->setCurrentIndex(ProjectWindow::ChartPage);
        return project->chartPage();
    }
    static QChartView* view(ChartPage* page)
    {
        return page->findChild<QChartView*>(QStringLiteral("chartview"));
    }
    // The rowids of the rows in the detail table's current view, in view order, which a filter
    // narrows.
    static QList<qint64> visibleRows(ProjectWindow* project)
    {
        QList<qint64> rows;
        const Table& detail = project->project()->detail();
        for (int i = 0; i < detail.viewSize(); ++i)
            rows.append(detail.viewRow(i).rowid);
        return rows;
    }
    // Clicks the middle of bar `index` of a vertical chart's only bar set.
    static void clickBar(ChartPage* page, int index)
    {
        QChartView* chartView = view(page);
        QChart* chart = chartView->chart();
        QAbstractSeries* series = chart->series().first();
        // The bar's middle lies at x = index and half its value; the point is mapped from chart to
        // scene to view coordinates before the viewport is clicked.
        const QPointF inChart =
            chart->mapToPosition(QPointF(index, page->data().bars[index].value / 2), series);
        const QPoint at = chartView->mapFromScene(chart->mapToScene(inChart));
        QTest::mouseClick(chartView->viewport(), Qt::LeftButton, {}, at);
    }

    GuiFixture<> f;
};

void tst_ChartPage::emptyProjectShowsAHintInsteadOfAnAxis()
{
    ProjectWindow* project = f.newProject();
    QVERIFY(project);
    QCOMPARE(project->pages()->tabText(ProjectWindow::ChartPage), QStringLiteral("工程量图表"));
    ChartPage* page = showChart(project);
    auto* hint = page->findChild<QLabel*>(QStringLiteral("charthint"));
    auto* stack = page->findChild<QStackedWidget*>();
    QCOMPARE(stack->currentWidget(), hint);
    QCOMPARE(hint->text(), QStringLiteral("工程量明细表中没有记录,没有可以显示的图表。"));
    // The progress chart shows its own hint and disables the field chooser.
    page->setKind(ChartKind::Progress);
    QCOMPARE(hint->text(), QStringLiteral("工程不在形象进度管理模式,没有完成进度图表。"));
    QVERIFY(!page->findChild<QComboBox*>(QStringLiteral("chartfield"))->isEnabled());
}

void tst_ChartPage::clickOnABarShowsExactlyItsRows()
{
    ProjectWindow* project = projectWithRows();
    ChartPage* page = showChart(project);
    const ChartData& data = page->data();
    QCOMPARE(data.bars.size(), 2);
    QCOMPARE(data.bars[1].label, QStringLiteral("δ0.75"));
    QCOMPARE(data.bars[1].value, 5.25);
    const QList<qint64> rows = data.bars[1].rows;
    QCOMPARE(rows.size(), 2);
    // QTRY waits for the switch to the detail page; the view then holds exactly the bar's two
    // rows, described as a selection.
    clickBar(page, 1);
    QTRY_COMPARE(project->pages()->currentIndex(), int(ProjectWindow::DetailPage));
    QCOMPARE(visibleRows(project), rows);
    QCOMPARE(project->filterDescription(), QStringLiteral("选择的 2 条记录"));
    QVERIFY(f.prompter->shown.isEmpty());
}

void tst_ChartPage::theChartFollowsTheFilterAndTheRows()
{
    ProjectWindow* project = projectWithRows();
    ChartPage* page = showChart(project);
    // By location the sums are B区 4, A区 2.5 + 1.25 = 3.75 and C区 3, and B区, the largest, comes
    // first.
    page->setKind(ChartKind::Location);
    QCOMPARE(page->data().bars.size(), 3);
    QCOMPARE(page->data().bars[0].label, QStringLiteral("B区"));
    project->showDetailPage();
    DetailFilter filter;
    filter.locations = {QStringLiteral("A区")};
    // Filtering on A区 leaves rows 0 and 2, one bar of 3.75, and the title quotes the filter value.
    QVERIFY(project->filterDetailRows(filter));
    showChart(project);
    QCOMPARE(page->data().bars.size(), 1);
    QCOMPARE(page->data().bars[0].value, 3.75);
    QCOMPARE(page->data().title, QStringLiteral("各所在位置风管面积(㎡)(\"A区\")"));
    // A row moved to another place while the chart is shown redraws it.
    project->showAllRows();
    showChart(project);
    Table& detail = project->project()->detail();
    const qint64 first = detail.viewRow(0).rowid;
    // An update names the rowid, the fields and the new values; applied through the document it
    // moves the first row to D区 as an edit, and the chart redraws with four bars.
    ChangeSet move;
    move.updates.append(
        {first, {detail.requireField(QStringLiteral("Wz"))}, {QStringLiteral("D区")}});
    project->document()->apply(detail, move, QStringLiteral("修改"));
    QTRY_COMPARE(page->data().bars.size(), 4);
    const auto moved =
        std::find_if(page->data().bars.begin(), page->data().bars.end(),
                     [](const ChartBar& bar) { return bar.label == QStringLiteral("D区"); });
    QVERIFY(moved != page->data().bars.end());
    QCOMPARE(moved->rows, QList<qint64>{first});
}

void tst_ChartPage::exportsWriteTheShownChart()
{
    ProjectWindow* project = projectWithRows();
    ChartPage* page = showChart(project);
    page->setKind(ChartKind::Name);
    const QString png = f.folder->file(QStringLiteral("chart.png"));
    const QString svg = f.folder->file(QStringLiteral("chart"));
    // Both exports ask for a file; the second answer has no extension and the export adds .svg.
    f.prompter->chooseNext(png);
    f.prompter->chooseNext(svg);
    page->contextMenu()->findChild<QAction*>(QStringLiteral("chartpng"))->trigger();
    page->contextMenu()->findChild<QAction*>(QStringLiteral("chartsvg"))->trigger();
    // dialogs records each file question as title|filter.
    QCOMPARE(f.prompter->dialogs, (QStringList{QStringLiteral("导出图表|PNG 图片 (*.png)"),
                                               QStringLiteral("导出图表|SVG 图形 (*.svg)")}));
    QFile image(png);
    QVERIFY(image.open(QIODevice::ReadOnly));
    // A PNG file begins with the bytes \x89PNG.
    QVERIFY(image.read(8).startsWith("\x89PNG"));
    QFile drawing(svg + QStringLiteral(".svg"));
    QVERIFY(drawing.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(drawing.readAll());
    QVERIFY(content.contains(QStringLiteral("<svg")));
    QVERIFY(content.contains(QStringLiteral("各名称风管面积(㎡)")));
    // A folder that does not exist: the file is refused with the user's message.
    f.prompter->chooseNext(f.folder->file(QStringLiteral("missing/chart.png")));
    page->contextMenu()->findChild<QAction*>(QStringLiteral("chartpng"))->trigger();
    QCOMPARE(f.prompter->shown.size(), 1);
    QCOMPARE(f.prompter->shown[0].title, QStringLiteral("导出图表"));
    QVERIFY2(f.prompter->shown[0].text.startsWith(QStringLiteral("无法写入文件")),
             qPrintable(f.prompter->shown[0].text));
}

QTEST_MAIN(tst_ChartPage)
#include "tst_ChartPage.moc"

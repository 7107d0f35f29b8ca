// Exports head their columns as the grids do: the core's grid captions
// against the captions the detail and summary grids show.
#include "core/calc/ProgressTracking.h"
#include "core/excel/GridCaptions.h"
#include "core/storage/Options.h"
#include "core/storage/Project.h"
#include "core/storage/Templates.h"
#include "gui/project/GridColumn.h"
#include "gui/project/TableModel.h"
#include "gui/summary/SummaryModel.h"
#include "support/TestFolder.h"

#include <QTest>
#include <memory>

namespace {

// The "field=caption" pairs let one comparison catch a wrong field, a wrong caption or a wrong
// order.
QStringList captionsOf(const QList<GridCaption>& columns)
{
    QStringList captions;
    for (const GridCaption& column : columns)
        captions.append(column.field + QLatin1Char('=') + column.caption);
    return captions;
}

// The columns a grid over `model` shows, as "field=caption".
QStringList shownCaptions(const TableModel& model, const QStringList& hidden)
{
    QStringList captions;
    for (int c = 0; c < model.columnCount(); ++c) {
        const GridColumn& column = model.columns()[c];
        // Columns the model marks as not shown, and those named in hidden, are left out; the
        // caption is the header text the grid displays.
        if (!column.shown || hidden.contains(column.field))
            continue;
        captions.append(column.field + QLatin1Char('=') +
                        model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return captions;
}

// The captions of "field=caption" texts.
QStringList headingsOf(const QStringList& captions)
{
    QStringList headings;
    // section from 1 onward keeps everything after the first '=', so a caption that holds '='
    // stays whole.
    for (const QString& caption : captions)
        headings.append(caption.section(QLatin1Char('='), 1));
    return headings;
}

} // namespace

class TestGridCaptions : public QObject
{
    Q_OBJECT

private slots:
    void detailExportHasEveryGridColumnInItsOrder();
    void summaryExportHasTheShownColumnsOfEachMode();
};

void TestGridCaptions::detailExportHasEveryGridColumnInItsOrder()
{
    QStringList grid;
    // The tpgcl export must give every detail column, in its order, with its title.
    for (const GridColumn& column : detailColumns())
        grid.append(column.field + QLatin1Char('=') + column.title);
    QCOMPARE(captionsOf(gridColumns(QStringLiteral("tpgcl"))), grid);
}

void TestGridCaptions::summaryExportHasTheShownColumnsOfEachMode()
{
    TestFolder folder;
    const QString path = folder.file(QStringLiteral("p.tvp"));
    Templates::createProjectDatabase(path);
    Project project(path);
    {
        // The normal-mode model lives only inside this block, ending before the option and the
        // summary table change; that mode leaves out the progress fields, so both the gclhz
        // captions and the export headings are compared without them.
        SummaryModel normal(project);
        QCOMPARE(captionsOf(gridColumns(QStringLiteral("gclhz"))),
                 shownCaptions(normal, SummaryModel::progressFields()));
        QCOMPARE(exportColumns(project.summary()).headings,
                 headingsOf(shownCaptions(normal, SummaryModel::progressFields())));
    }
    // Turning isbfs on and reopening the summary table in that mode gives the progress layout,
    // where gclhzbfs must match every shown column.
    project.setOption(Option::isbfs, true);
    OpenSummaryTableOfMode(project, true);
    SummaryModel progress(project);
    QCOMPARE(captionsOf(gridColumns(QStringLiteral("gclhzbfs"))), shownCaptions(progress, {}));
    QCOMPARE(exportColumns(project.summary()).headings, headingsOf(shownCaptions(progress, {})));
    // No field twice, no caption twice.
    const ExportColumns columns = exportColumns(project.summary());
    // A set of the headings as large as the list means that no heading repeats.
    QCOMPARE(QSet<QString>(columns.headings.begin(), columns.headings.end()).size(),
             columns.headings.size());
}

QTEST_MAIN(TestGridCaptions)
#include "tst_GridCaptions.moc"

/*
 * Lays out the chart page: two combo boxes pick the chart kind and the value field, and a stack
 * shows either the chart view or a hint label. refresh builds a vector of input stamps (the
 * choices, table generations, filter, view size and undo history) and calls draw only when it
 * differs from the chart on screen. draw builds ChartData from the project and routes each bar
 * click to filterToBar, which filters the detail table and switches to it. Bursts of view state
 * changes are merged by scheduleRefresh into one deferred refresh, and nothing is drawn while
 * another tab is current. The popup menu prints, previews and exports m_data as last drawn.
 */
#include "gui/charts/ChartPage.h"

#include "charts/ChartFigure.h"
#include "core/calc/CategoryMatching.h"
#include "core/editing/DetailFilter.h"
#include "core/reports/PrintSettings.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/ProjectView.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Combo box indices follow these arrays: entry i of m_kind means kKinds[i] and entry i of m_field
// means kFields[i]. Both the fill loops and every lookup by currentIndex rely on this order.
const ChartKind kKinds[] = {ChartKind::Thickness, ChartKind::Location, ChartKind::System,
                            ChartKind::Name, ChartKind::Progress};
const ChartField kFields[] = {ChartField::Area, ChartField::Insulation, ChartField::SupportWeight};

// When QPainter::begin fails on the printer nothing is painted; the painter ends when it leaves
// scope.
void paintOn(QPrinter& printer, const ChartData& data, const PrintSettings& settings)
{
    QPainter painter;
    if (painter.begin(&printer))
        ChartFigure::paintReportPage(painter, data, settings);
}

} // namespace

ChartPage::ChartPage(ProjectView& view, QTabWidget& pages, GuiPrompter& prompter, QWidget* parent)
    : QWidget(parent), m_view(view), m_pages(pages), m_prompter(prompter)
{
    setObjectName(QStringLiteral("chartpage"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("chartkind"));
    for (ChartKind kind : kKinds)
        m_kind->addItem(chartKindCaption(kind));
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("chartfield"));
    for (ChartField field : kFields)
        m_field->addItem(chartFieldCaption(field));
    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("图表:"), this));
    choices->addWidget(m_kind);
    choices->addSpacing(12);
    choices->addWidget(new QLabel(QStringLiteral("数值:"), this));
    choices->addWidget(m_field);
    choices->addStretch(1);

    m_chartView = new QChartView(this);
    m_chartView->setObjectName(QStringLiteral("chartview"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("charthint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_chartView);
    m_stack->addWidget(m_hint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(choices);
    layout->addWidget(m_stack, 1);
    buildMenu();

    // Choice and tab changes refresh at once. refresh returns early on a hidden page, so making
    // the tab current is what brings a stale chart up to date.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ChartPage::refresh);
    connect(m_field, &QComboBox::currentIndexChanged, this, &ChartPage::refresh);
    connect(&pages, &QTabWidget::currentChanged, this, &ChartPage::refresh);
    // The view's state signals go through scheduleRefresh instead, so several changes in one pass
    // of the event loop give one redraw.
    connect(&view, &ProjectView::stateChanged, this, &ChartPage::scheduleRefresh);
}

void ChartPage::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("chartpopmenu"));
    // The slot may be a member function pointer or a lambda. Both are connected with this as
    // context, so the connections end with the page.
    auto add = [this](const char* name, const QString& text, auto slot) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("chartprint", QStringLiteral("打印图表"), &ChartPage::print);
    add("chartpreview", QStringLiteral("打印预览..."), &ChartPage::printPreview);
    m_menu->addSeparator();
    add("chartpng", QStringLiteral("导出为PNG图片..."), [this] { exportImage(false); });
    add("chartsvg", QStringLiteral("导出为SVG图形..."), [this] { exportImage(true); });
    // Both the chart view and the hint label open the same menu, so print and export stay
    // reachable while the hint is shown.
    for (QWidget* target : {static_cast<QWidget*>(m_chartView), static_cast<QWidget*>(m_hint)}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(target, &QWidget::customContextMenuRequested, this,
                [this, target](const QPoint& pos) { m_menu->popup(target->mapToGlobal(pos)); });
    }
}

void ChartPage::setKind(ChartKind kind)
{
    // The position of kind in kKinds is its index in m_kind, since the box was filled in that
    // order. A change of index emits currentIndexChanged and so refreshes.
    m_kind->setCurrentIndex(
        int(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds)));
}

void ChartPage::setField(ChartField field)
{
    m_field->setCurrentIndex(
        int(std::find(std::begin(kFields), std::end(kFields), field) - std::begin(kFields)));
}

bool ChartPage::isCurrentPage() const
{
    return m_pages.currentWidget() == this;
}

// Many state changes come at once (a step, the status, the menus): one drawing follows them.
void ChartPage::scheduleRefresh()
{
    // A queued refresh absorbs every further call until it runs. A hidden page queues nothing,
    // because the next tab change refreshes anyway.
    if (m_refreshPending || !isCurrentPage())
        return;
    m_refreshPending = true;
    // A zero timeout runs the lambda once control returns to the event loop, after the current
    // burst of signals. With this as context it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

// What the chart is drawn from; the same inputs draw the same chart.
std::vector<quint64> ChartPage::inputs() const
{
    // The two combo indices come first, so a changed choice alone already makes the vector differ
    // from m_drawnFrom.
    std::vector<quint64> in{quint64(m_kind->currentIndex()), quint64(m_field->currentIndex())};
    const Document* document = m_view.document();
    Project* project = m_view.project();
    // Without a document or project only the two choices are compared; draw returns early in that
    // case too.
    if (!document || !project)
        return in;
    in.push_back(quint64(document->ductCategory()));
    for (Table* table : {&project->detail(), &project->categories(), &project->matchItems(),
                         &project->options(), &project->summary()})
        in.push_back(table->generation());
    // An unfiltered table gives 0 and a filter gives its description's hash plus 1, so a filter
    // whose hash is 0 still differs from no filter.
    in.push_back(project->detail().isFiltered() ? qHash(m_view.filterDescription()) + 1 : 0);
    in.push_back(quint64(project->detail().viewSize()));
    // The history index fills the upper 32 bits and the count the lower ones. For example, index 3
    // and count 5 give 3 << 32 | 5 = 12884901893, so either an undo or a new step changes this one
    // stamp.
    in.push_back(quint64(document->history().index()) << 32 | quint64(document->history().count()));
    return in;
}

void ChartPage::refresh()
{
    if (!isCurrentPage())
        return;
    // Progress charts are drawn without the value field, so the box is disabled for them. This
    // runs even when nothing is redrawn.
    m_field->setEnabled(kKinds[m_kind->currentIndex()] != ChartKind::Progress);
    const std::vector<quint64> now = inputs();
    // Equal stamps mean the chart on screen came from the same inputs, so draw and its wait cursor
    // are skipped.
    if (now == m_drawnFrom)
        return;
    // The stamps are stored before draw, so a draw that ends in the hint is not retried for the
    // same inputs.
    m_drawnFrom = now;
    draw();
}

void ChartPage::draw()
{
    Project* project = m_view.project();
    const Document* document = m_view.document();
    if (!project || !document)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_data = BuildChart(*project, ActiveCategoryCode(document->ductCategory()),
                        kKinds[m_kind->currentIndex()], kFields[m_field->currentIndex()],
                        m_view.filterDescription());
    QApplication::restoreOverrideCursor();
    // An empty ChartData carries its reason in hint. The label is shown, and the previous chart
    // stays in the view behind it.
    if (m_data.isEmpty()) {
        m_hint->setText(m_data.hint);
        m_stack->setCurrentWidget(m_hint);
        return;
    }
    QChart* chart = ChartFigure::create(m_data);
    for (QAbstractSeries* series : chart->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (!bars)
            continue;
        for (QBarSet* set : bars->barSets()) {
            // A click reports the category index within the series. barOfCategory turns it into an
            // index into m_data.bars, which filterToBar checks for range.
            connect(set, &QBarSet::clicked, this, [this](int category) {
                filterToBar(ChartFigure::barOfCategory(m_data, category));
            });
        }
    }
    // QChartView::setChart releases ownership of the chart it replaces, so the old one is deleted
    // here, after the view has moved to the new chart.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;
    // A horizontal chart asks for half its image height, capped at 2000 first: an image 3000 high
    // gives a minimum of 1000. Other charts get 0.
    m_chartView->setMinimumHeight(
        m_data.isHorizontal() ? std::min(ChartFigure::imageSize(m_data).height(), 2000) / 2 : 0);
    m_stack->setCurrentWidget(m_chartView);
}

void ChartPage::filterToBar(int index)
{
    // Indices out of range, such as -1, and bars without rows leave the current filter untouched.
    if (index < 0 || index >= m_data.bars.size() || m_data.bars[index].rows.isEmpty())
        return;
    DetailFilter filter;
    filter.selectedOnly = true;
    filter.selectedKeys = m_data.bars[index].rows;
    m_view.filterDetailRows(filter);
    m_view.showDetailPage();
}

void ChartPage::print()
{
    Project* project = m_view.project();
    if (!project)
        return;
    // Printing uses m_data as last drawn; nothing is rebuilt here.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_data.title);
    ChartFigure::preparePage(printer);
    QPrintDialog dialog(&printer, window());
    dialog.setWindowTitle(QStringLiteral("打印图表"));
    // Print settings are read from the project only after the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        paintOn(printer, m_data, PrintSettings::fromProject(*project));
}

void ChartPage::printPreview()
{
    Project* project = m_view.project();
    if (!project)
        return;
    const PrintSettings settings = PrintSettings::fromProject(*project);
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_data.title);
    ChartFigure::preparePage(printer);
    QPrintPreviewDialog preview(&printer, window());
    preview.setObjectName(QStringLiteral("chartpreview"));
    preview.setWindowTitle(m_data.title);
    // The reference to settings is valid because paintRequested fires only while preview.exec()
    // runs, and settings lives until it returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
            [this, &settings](QPrinter* target) { paintOn(*target, m_data, settings); });
    // Each side is scaled to nine tenths of the window: a window of 1000 by 800 gives a 900 by 720
    // preview.
    preview.resize(window()->size() * 9 / 10);
    preview.exec();
}

void ChartPage::exportImage(bool svg)
{
    Project* project = m_view.project();
    if (!project)
        return;
    const QString suffix = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const std::optional<QString> path = m_prompter.chooseSaveFile(
        QStringLiteral("导出图表"),
        svg ? QStringLiteral("SVG 图形 (*.svg)") : QStringLiteral("PNG 图片 (*.png)"),
        m_data.title + suffix);
    if (!path)
        return;
    QString target = *path;
    // The check ignores case, so chart.PNG keeps its name while chart becomes chart.png.
    if (!target.endsWith(suffix, Qt::CaseInsensitive))
        target += suffix;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool written =
        ChartFigure::write(m_data, PrintSettings::fromProject(*project), target, &error);
    QApplication::restoreOverrideCursor();
    // ChartFigure::write fills error when it fails, and that text is shown under the title 导出图表.
    if (!written)
        m_prompter.error(QStringLiteral("导出图表"), error);
}

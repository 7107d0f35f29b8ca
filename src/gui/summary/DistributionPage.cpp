/*
 * Shows the project's distribution table in a DetailGrid page among the view's tabs and wires its
 * commands. The four generation actions of the calc menu call generate, which runs
 * GenerateDistributionList over the document and then rebuilds the grid's model, because the
 * list's columns can change with each generation. listColumns gives each list column a label,
 * pixel width and visibility taken from the matching base column. The grid's context menu offers
 * append, preview and a return to the detail page, and preview is also added to the calc menu.
 * After detach m_project is null, and each command that touches the project returns early.
 */
#include "gui/summary/DistributionPage.h"

#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/common/GuiPrompter.h"
#include "gui/print/ReportPreview.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectView.h"
#include "gui/project/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A base column of the list: label, display width in characters, shown.
struct BaseColumn
{
    DistributionColumn field;
    QString label;
    // Counted in characters; listColumns multiplies it by the pixel width of one character.
    int width;
    bool shown;
};

const QList<BaseColumn>& baseColumns()
{
    using C = DistributionColumn;
    // Only the first seven columns are shown by default, and the Key column has no label, no width
    // and stays hidden.
    static const QList<BaseColumn> columns = {{C::RowNumber, QStringLiteral("序号"), 4, true},
                                              {C::ItemCode, QStringLiteral("项目编码"), 12, true},
                                              {C::QuotaCode, QStringLiteral("定额号"), 10, true},
                                              {C::Name, QStringLiteral("名称"), 20, true},
                                              {C::Size, QStringLiteral("规格"), 16, true},
                                              {C::Quantity, QStringLiteral("总数量"), 10, true},
                                              {C::Unit, QStringLiteral("单位"), 10, true},
                                              {C::Extension, QStringLiteral("扩展值"), 10, false},
                                              {C::Group, QStringLiteral("排序1"), 10, false},
                                              {C::SizeOrder, QStringLiteral("排序2"), 10, false},
                                              {C::Key, QString(), 0, false}};
    return columns;
}

} // namespace

DistributionPage::DistributionPage(ProjectView& view, ProjectMenus& menus, QTabWidget& pages,
                                   Project& project, GuiPrompter& prompter, QWidget* parent)
    : QWidget(parent), m_view(view), m_menus(menus), m_pages(pages), m_project(&project),
      m_prompter(prompter), m_actions(this, Qt::WidgetWithChildrenShortcut)
{
    setObjectName(QStringLiteral("distributionpage"));
    m_grid = new DetailGrid(this);
    m_grid->setObjectName(QStringLiteral("distributiongrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    rebuildModel();
    connectActions();
}

// Names are compared ignoring case. A column with no base match keeps its own name as its label,
// width 0, and is shown. The inner loop does not break, so if several base columns matched, the
// last one would win. Example: a column matching Name with charWidth 8 gets label 名称 and width 20
// × 8 = 160.
QList<GridColumn> DistributionPage::listColumns(const Table& list, int charWidth)
{
    QList<GridColumn> columns;
    for (int i = 0; i < list.columnCount(); ++i) {
        const QString name = list.column(i).name;
        GridColumn column{name, name, 0, true};
        for (const BaseColumn& base : baseColumns()) {
            if (name.compare(columnName(base.field), Qt::CaseInsensitive) == 0)
                column = {name, base.label, base.width * charWidth, base.shown};
        }
        columns.append(column);
    }
    return columns;
}

// The list's columns change with every generation; the grid gets a new model.
void DistributionPage::rebuildModel()
{
    Table& list = m_project->distribution();
    // One character is the width of '0' plus one pixel; with a 7-pixel '0', the 12-character 项目编码
    // column gets 8 × 12 = 96 pixels.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0')) + 1;
    // A list that is not open gets a single 序号 column for the row number instead of its own
    // columns.
    auto* model =
        new TableModel(list,
                       list.isOpen() ? listColumns(list, charWidth)
                                     : QList<GridColumn>{{columnName(DistributionColumn::RowNumber),
                                                          QStringLiteral("序号"), 0, true}},
                       this);
    // Edits mark the project modified only while it is attached, but they always emit
    // stateChanged.
    connect(model, &TableModel::edited, this, [this] {
        if (m_project)
            m_project->markModified();
        emit m_view.stateChanged();
    });
    connect(model, &TableModel::editFailed, this,
            [this](const QString& message) { m_prompter.error(QString(), message); });
    // The previous selection model and model are deleted only after the grid holds the new model,
    // so the grid is not left pointing at a deleted one.
    QItemSelectionModel* oldSelection = m_grid->selectionModel();
    TableModel* oldModel = m_model;
    m_model = model;
    m_grid->setTableModel(model);
    delete oldSelection;
    delete oldModel;
}

void DistributionPage::detach()
{
    // The model is detached as well as the project pointer being cleared, so that the grid shows
    // nothing from the closing project.
    if (m_model)
        m_model->detach();
    m_project = nullptr;
}

void DistributionPage::connectActions()
{
    struct Choice
    {
        QString name;
        DistributionGrouping grouping;
        bool sorted;
    };
    // The four choices are location or system, each sorted or unsorted, and each lambda captures
    // its Choice by value.
    for (const Choice& c :
         {Choice{ActionId::DistributionByLocation, DistributionGrouping::Location, true},
          Choice{ActionId::DistributionBySystem, DistributionGrouping::System, true},
          Choice{ActionId::DistributionByLocationUnsorted, DistributionGrouping::Location, false},
          Choice{ActionId::DistributionBySystemUnsorted, DistributionGrouping::System, false}}) {
        connect(m_menus.action(c.name), &QAction::triggered, this,
                [this, c] { generate(c.grouping, c.sorted); });
    }
    connect(&m_pages, &QTabWidget::currentChanged, this, &DistributionPage::pageChanged);

    // The context menu has no parent menu; its actions are registered in m_actions, whose
    // shortcuts apply within this page and its children.
    m_context = m_actions.addMenu(nullptr, ActionId::DistributionContextMenu, QString());
    connect(m_actions.add(m_context, ActionId::DistributionAdd, QStringLiteral("增加")),
            &QAction::triggered, this, &DistributionPage::appendRow);
    QAction* print =
        m_actions.add(m_context, ActionId::DistributionPreview, QStringLiteral("打印预览..."));
    connect(print, &QAction::triggered, this, &DistributionPage::preview);
    connect(m_actions.add(m_context, ActionId::DistributionReturn, QStringLiteral("返回")),
            &QAction::triggered, this, [this] { m_view.showDetailPage(); });
    // The preview is reachable from 计算 as well.
    connect(m_menus.add(m_menus.calcMenu(), ActionId::PreviewDistribution,
                        QStringLiteral("预览一览表...")),
            &QAction::triggered, this, &DistributionPage::preview);
    // The grid asks for a custom menu, and m_context pops up at the clicked point mapped to global
    // coordinates.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_context->popup(m_grid->mapToGlobal(pos)); });
}

bool DistributionPage::generate(DistributionGrouping grouping, bool sorted)
{
    Document* document = m_view.document();
    // Nothing is generated while detached, without a document, or while the document is busy.
    if (!m_project || !document || document->isBusy())
        return false;
    // The page shown before the run is remembered, so a declined or busy run can return to it; the
    // pass itself runs with the detail page shown.
    QWidget* shown = m_pages.currentWidget();
    m_view.showDetailPage();
    DistributionResult result;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The view's selection is saved as bookmarks, which survive the pass, unlike row
        // positions.
        const QList<qint64> selected = m_view.selectedBookmarks();
        const std::unique_ptr<Progress> progress = m_prompter.createProgress();
        result = GenerateDistributionList(*document, ActiveCategoryCode(document->ductCategory()),
                                          grouping, sorted, m_prompter, *progress);
        m_view.detailGrid()->selectBookmarks(selected); // the pass leaves the selection
        QApplication::restoreOverrideCursor();
    }
    // A declined or busy run goes back to the earlier page without a rebuild. Other results that
    // are not Completed still rebuild the model and emit stateChanged, but the detail page stays
    // shown.
    if (result == DistributionResult::Declined || result == DistributionResult::Busy) {
        m_pages.setCurrentWidget(shown);
        return false;
    }
    rebuildModel();
    if (result == DistributionResult::Completed)
        m_pages.setCurrentWidget(this);
    emit m_view.stateChanged();
    return result == DistributionResult::Completed;
}

void DistributionPage::showList()
{
    if (!m_project)
        return;
    // The page is shown at once when the list has rows, or when the view has at most one row so
    // that there is nothing to generate from.
    if (!m_project->distribution().isEmpty() || m_view.rowCount() <= 1) {
        m_pages.setCurrentWidget(this);
        return;
    }
    const QString question = QStringLiteral(
        "当前一览表中没有记录,请点击\"计算\"菜单下\"生成一览表\",是否现在生成一览表?");
    if (m_prompter.ask(Prompter::Icon::Information, QStringLiteral("生成一览表表"), question,
                       Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return;
    // The sorted by-location generation runs only when its action exists and is enabled, so the
    // current command states decide whether the offer can be carried out.
    QAction* bySortedLocation = m_menus.action(ActionId::DistributionByLocation);
    if (bySortedLocation && bySortedLocation->isEnabled())
        generate(DistributionGrouping::Location, true);
}

void DistributionPage::appendRow()
{
    if (!m_project)
        return;
    // The project is marked modified before the append, so it stays marked even when the append
    // throws.
    m_project->markModified();
    try {
        m_project->distribution().append();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
        return;
    }
    // The new row is taken to be the last one; it becomes current in column 0 and is scrolled into
    // view.
    const QModelIndex last = m_model->index(m_model->rowCount() - 1, 0);
    m_grid->setCurrentIndex(last);
    m_grid->scrollTo(last);
    emit m_view.stateChanged();
}

void DistributionPage::preview()
{
    // Preview is refused while the document is busy, and the grid's own columns are passed so the
    // report matches what the grid shows.
    if (!m_project || (m_view.document() && m_view.document()->isBusy()))
        return;
    ReportPreview::show(window(), *m_project, ReportKind::Distribution,
                        ReportPreview::gridColumns(*m_grid));
}

// Shown: the base columns' labels, widths and hidden flags, and the status text.
void DistributionPage::pageChanged(int index)
{
    // Changes to other tabs are ignored, and the model is rebuilt each time this page becomes the
    // current one.
    if (m_pages.widget(index) != this || !m_project)
        return;
    rebuildModel();
    emit m_view.stateChanged();
}

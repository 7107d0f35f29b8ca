/*
 * Builds the summary page: a bold caption above a DetailGrid backed by a SummaryModel, plus a
 * context menu of row, progress, preview, export and return commands. Preview, export and the
 * progress commands also go into the calc menu. applyMode switches the columns, the progress
 * actions, the tab text and the caption between normal and progress mode. When the user shows the
 * page, pageChanged reruns calculation and summary if m_autoCalculate is set and lastRunInputs
 * differs from the inputs saved after the last full run. showAfterSummary sets m_shownBySummary,
 * so a page brought up by a summary is not recalculated again.
 */
#include "gui/summary/SummaryPage.h"

#include "core/Failure.h"
#include "core/calc/CategoryMatching.h"
#include "core/calc/ProgressTracking.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/common/ActionIds.h"
#include "gui/common/GuiPrompter.h"
#include "gui/excel/ExcelExportActions.h"
#include "gui/print/ReportPreview.h"
#include "gui/project/CalculationActions.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectView.h"
#include "gui/summary/SummaryModel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These three actions are visible only in progress mode.
const QStringList kProgressActions = {ActionId::SummaryCurrentToTotal,
                                      ActionId::SummaryTotalToCurrent,
                                      ActionId::SummaryCurrentToCompleted};

} // namespace

SummaryPage::SummaryPage(ProjectView& view, ProjectMenus& menus, QTabWidget& pages,
                         Project& project, GuiPrompter& prompter, CalculationActions& calculation,
                         QWidget* parent)
    : QWidget(parent), m_view(view), m_menus(menus), m_pages(pages), m_project(project),
      m_prompter(prompter), m_calculation(calculation),
      m_actions(this, Qt::WidgetWithChildrenShortcut)
{
    setObjectName(QStringLiteral("summarypage"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("hzbcaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    QFont bold = m_caption->font();
    bold.setBold(true);
    // The caption is bold and three points larger than the label's default font.
    bold.setPointSize(bold.pointSize() + 3);
    m_caption->setFont(bold);
    m_model = new SummaryModel(project, this);
    m_grid = new DetailGrid(this);
    m_grid->setObjectName(QStringLiteral("summarygrid"));
    m_grid->setTableModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_grid, 1);
    buildActions();
    connect(&pages, &QTabWidget::currentChanged, this, &SummaryPage::pageChanged);
    connect(&calculation, &CalculationActions::summarized, this, &SummaryPage::showAfterSummary);
    // Pressing a cell emits the view's stateChanged, so the command states follow the row that was
    // pressed.
    connect(m_grid, &QAbstractItemView::pressed, &view, &ProjectView::stateChanged);
    applyMode();
}

void SummaryPage::buildActions()
{
    m_context = m_actions.addMenu(nullptr, ActionId::SummaryContextMenu, QString());
    // The hint serves as both the tooltip and the status tip. The slot is taken as auto, so member
    // pointers and lambdas both fit.
    auto add = [this](const QString& name, const QString& text, const QString& hint, auto slot) {
        QAction* action = m_actions.add(m_context, name, text);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(ActionId::SummaryAdd, QStringLiteral("增加"), QStringLiteral("增加"), &SummaryPage::addRow);
    add(ActionId::SummaryDelete, QStringLiteral("删除..."), QStringLiteral("删除当前记录"),
        &SummaryPage::deleteRows);
    m_actions.addSeparator(m_context);
    // The progress actions are collected so that the same action objects are added to the calc
    // menu below; hiding them in applyMode therefore hides them in both menus.
    QList<QAction*> progress = {
        add(ActionId::SummaryCurrentToTotal, QStringLiteral("至总量"),
            QStringLiteral("置当前量为总数量"), &SummaryPage::currentToTotal),
        add(ActionId::SummaryTotalToCurrent, QStringLiteral("置总数量为当前量"),
            QStringLiteral("置总数量为当前量"), &SummaryPage::totalToCurrent),
        add(ActionId::SummaryCurrentToCompleted, QStringLiteral("至完成"),
            QStringLiteral("置当前量为已完量"), &SummaryPage::currentToCompleted)};
    m_actions.addSeparator(m_context);
    add(ActionId::SummaryPreview, QStringLiteral("预览..."), QStringLiteral("打印预览"),
        &SummaryPage::preview);
    add(ActionId::SummaryOutput, QStringLiteral("输出"), QStringLiteral("输出到Excel"),
        &SummaryPage::exportToExcel);
    m_actions.addSeparator(m_context);
    add(ActionId::SummaryReturn, QStringLiteral("返回"), QStringLiteral("返回到工程量明细表"),
        [this] { m_view.showDetailPage(); });
    // Preview and output, and the progress operations, are reachable from 计算 as well.
    QMenu* calc = m_menus.calcMenu();
    calc->addSeparator();
    connect(m_menus.add(calc, ActionId::PreviewSummary, QStringLiteral("预览汇总表...")),
            &QAction::triggered, this, &SummaryPage::preview);
    connect(m_menus.add(calc, ActionId::OutputSummary, QStringLiteral("输出汇总表")),
            &QAction::triggered, this, &SummaryPage::exportToExcel);
    // This separator is kept, so that applyMode can hide it together with the progress actions.
    m_progressSeparator = calc->addSeparator();
    m_progressSeparator->setObjectName(QStringLiteral("hzbprogresssep"));
    calc->addActions(progress);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_context->popup(m_grid->mapToGlobal(pos)); });
}

QString SummaryPage::pageCaption() const
{
    return m_model->progressMode() ? QStringLiteral("工程量汇总表(形象进度管理)")
                                   : QStringLiteral("工程量汇总表");
}

QString SummaryPage::captionText() const
{
    // The caption text comes from project parameter hzbbfscapstr in progress mode and from
    // hzbcapstr otherwise.
    return m_project.param(m_model->progressMode() ? QStringLiteral("hzbbfscapstr")
                                                   : QStringLiteral("hzbcapstr"));
}

bool SummaryPage::isCurrentPage() const
{
    return m_pages.currentWidget() == this;
}

// Columns, labels, captions and operations of the mode in use.
void SummaryPage::applyMode()
{
    const bool progress = m_model->progressMode();
    // The progress fields are hidden outside progress mode, and headerDataChanged covers every
    // column so the Quantity header's 当前量 label appears or goes away.
    for (const QString& field : SummaryModel::progressFields())
        m_grid->setColumnHidden(m_model->columnOfField(field), !progress);
    emit m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
    for (const QString& name : kProgressActions)
        m_actions.action(name)->setVisible(progress);
    m_progressSeparator->setVisible(progress);
    // The tab text is set only once the page has been added to the tabs, where indexOf no longer
    // returns -1.
    const int index = m_pages.indexOf(this);
    if (index >= 0)
        m_pages.setTabText(index, pageCaption());
    refreshCaption();
    m_grid->viewport()->update();
}

void SummaryPage::refreshCaption()
{
    m_caption->setText(captionText());
}

void SummaryPage::applyStates(const ActionStates& states)
{
    m_actions.apply(states);
}

// ---- showing the page ------------------------------------------------------------

void SummaryPage::showSummary()
{
    // As with the distribution list, the page is shown at once when the summary has rows or the
    // view has at most one row; otherwise the user is asked first.
    if (!m_project.summary().isEmpty() || m_view.rowCount() <= 1) {
        m_pages.setCurrentWidget(this);
        return;
    }
    const QString question = QStringLiteral(
        "当前工程量汇总表中没有记录,请在工程量明细表中点击\"汇总\"按钮.是否现在汇总?");
    if (m_prompter.ask(Prompter::Icon::Information, QStringLiteral("生成工程量汇总表"), question,
                       Prompter::YesButton | Prompter::NoButton) == Prompter::Answer::Yes)
        m_calculation.summarize(true);
}

void SummaryPage::showAfterSummary()
{
    // When the page is already current, no page change will follow, so only the caption and the
    // states are refreshed.
    if (isCurrentPage()) {
        refreshCaption();
        emit m_view.stateChanged();
        return;
    }
    // The flag must be set before setCurrentWidget, because the pageChanged that follows reads it.
    m_shownBySummary = true;
    m_pages.setCurrentWidget(this);
}

// The user shows the page: calculate and summarise again first, when the
// application switch asks for it.
void SummaryPage::pageChanged(int index)
{
    // The flag is cleared on every page change, so it applies only to the change it was set for.
    const bool bySummary = m_shownBySummary;
    m_shownBySummary = false;
    if (m_pages.widget(index) != this)
        return;
    // The saved inputs are cleared first, so a failed run forces another attempt next time. They
    // are saved again only when both calculation and summary succeed, and they are taken after the
    // run so the tables' new generations become the baseline.
    if (!bySummary && m_autoCalculate && lastRunInputs() != m_lastRun) {
        m_lastRun.clear();
        const bool calculated = m_calculation.calculate(false);
        if (m_calculation.summaryEnabled() && m_calculation.summarize(true, false) && calculated)
            m_lastRun = lastRunInputs();
    }
    // The summary table's cursor moves to its first row.
    m_project.summary().first();
    refreshCaption();
    emit m_view.stateChanged();
}

int SummaryPage::ductCategory() const
{
    const Document* document = m_view.document();
    // Without a document the category is 0.
    return document ? document->ductCategory() : 0;
}

std::vector<quint64> SummaryPage::lastRunInputs() const
{
    // The inputs are the duct category and the generations of six tables; a change in any of them
    // makes the vector differ from m_lastRun.
    std::vector<quint64> inputs{quint64(ductCategory())};
    for (Table* table : {&m_project.detail(), &m_project.categories(), &m_project.matchItems(),
                         &m_project.options(), &m_project.params(), &m_project.summary()})
        inputs.push_back(table->generation());
    // The view's filter decides which rows the summary covers, and options
    // and parameters live in the document until they are saved.
    const Table& detail = m_project.detail();
    // One is added to the filter hash, so a filter whose hash is 0 still differs from no filter at
    // all, which is stored as 0.
    inputs.push_back(detail.isFiltered() ? qHash(m_view.filterDescription()) + 1 : 0);
    if (const Document* document = m_view.document())
        inputs.push_back(quint64(document->history().index()) << 32 |
                         quint64(document->history().count()));
    return inputs;
}

// ---- the page's operations -----------------------------------------------------------

void SummaryPage::addRow()
{
    Table& summary = m_project.summary();
    // The selection is cleared before the append; as in the distribution page, the project is
    // marked modified even if the append throws.
    m_project.markModified();
    m_grid->clearSelection();
    try {
        summary.append();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
        return;
    }
    // The new row becomes current in column 3, which is 名称 in summaryColumns' order.
    const QModelIndex last = m_model->index(m_model->rowCount() - 1, 3);
    m_grid->setCurrentIndex(last);
    m_grid->scrollTo(last);
    emit m_view.stateChanged();
}

void SummaryPage::deleteRows()
{
    Table& summary = m_project.summary();
    const QList<qint64> selected = m_grid->selectedBookmarks();
    // With two or more rows selected, each is removed by its bookmark and bookmarks that no longer
    // resolve are skipped; otherwise only the table's current row is removed.
    const bool several = selected.size() >= 2;
    const QString question = several
                                 ? QStringLiteral("是否确认删除当前选择的 ") +
                                       QString::number(selected.size()) + QStringLiteral(" 条记录?")
                                 : QStringLiteral("是否确认删除当前记录?");
    // The question defaults to No.
    if (m_prompter.ask(Prompter::Icon::Warning, QStringLiteral("删除"), question,
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    try {
        // All the removals are committed together; when a Failure is thrown, commit is not reached
        // and the error is shown.
        Transaction transaction(m_project.database());
        if (several) {
            for (qint64 row : selected) {
                if (summary.gotoBookmark(row))
                    summary.remove();
            }
        } else if (!summary.isEmpty()) {
            summary.remove();
        }
        transaction.commit();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // Unless the user declined, the project is marked modified and the states are refreshed, even
    // after a failure.
    m_project.markModified();
    emit m_view.stateChanged();
}

// The operation arrives as an int and is cast back to ProgressOperation. It applies to the grid's
// selected bookmarks, and the viewport is repainted so the progress colours follow the new values.
void SummaryPage::applyOperation(int operation)
{
    try {
        ApplyProgressOperation(m_project, ProgressOperation(operation), m_grid->selectedBookmarks(),
                               m_prompter);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    m_grid->viewport()->update();
    emit m_view.stateChanged();
}

void SummaryPage::currentToTotal()
{
    applyOperation(int(ProgressOperation::CurrentToTotal));
}

void SummaryPage::totalToCurrent()
{
    applyOperation(int(ProgressOperation::TotalToCurrent));
}

void SummaryPage::currentToCompleted()
{
    applyOperation(int(ProgressOperation::CurrentToCompleted));
}

void SummaryPage::preview()
{
    if (Document* document = m_view.document())
        ReportPreview::showSummary(window(), *document);
}

void SummaryPage::exportToExcel()
{
    // The grid is passed along with the project, so the export works from the grid as it is shown.
    ExcelExportActions(m_prompter).exportSummary(m_grid, &m_project);
}

// ---- progress mode ---------------------------------------------------------------

void SummaryPage::switchProgressMode(bool on)
{
    // A progress window is created even when there is no document; in that case nothing is
    // switched.
    try {
        const std::unique_ptr<Progress> progress = m_prompter.createProgress();
        if (Document* document = m_view.document())
            SwitchProgressMode(*document, on, ActiveCategoryCode(ductCategory()), m_prompter,
                               *progress);
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // applyMode runs even after a failure, so the page matches whatever mode the project has ended
    // up in.
    applyMode();
    emit m_view.stateChanged();
}

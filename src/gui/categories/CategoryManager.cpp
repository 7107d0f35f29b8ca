/*
 * A tool window that stays on top and serves one ProjectView at a time. follow binds it to a view
 * by rebuilding a TableModel and the CategoryTree over that project's categories; showFor shows it
 * and selects the table's current row. Each action reads the current code through a
 * CategorySession built afresh over the project's categories, match items and document, so nothing
 * is cached between calls. Tagging, deleting, editing and creating change the project through that
 * session or the ParameterDialog, then refresh the tree and reselect a code. Saving copies a
 * Snapshot into a second session over the LibraryDialog's library.
 */
#include "gui/categories/CategoryManager.h"

#include "core/Failure.h"
#include "core/calc/CategoryEditing.h"
#include "core/calc/CategorySession.h"
#include "core/editing/RowCommands.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "gui/categories/CategoryTree.h"
#include "gui/categories/LibraryDialog.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/ProjectView.h"
#include "gui/project/TableModel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace CategoryEditing;

CategoryManager::CategoryManager(ParameterDialog& parameters, LibraryDialog& library,
                                 GuiPrompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_parameters(parameters),
      m_library(library), m_prompter(prompter)
{
    setObjectName(QStringLiteral("addlbdhform"));
    setWindowTitle(QStringLiteral("当前工程类别代号标识和管理"));
    auto* panel = new QGroupBox(QStringLiteral("分类查看"), this);
    panel->setFixedWidth(210);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* refresh = new QPushButton(QStringLiteral("刷新"), panel);
    refresh->setObjectName(QStringLiteral("btnrefresh"));
    refresh->setToolTip(QStringLiteral("刷新类别列表"));
    // false lists code prefixes directly under the root, without a discipline level.
    m_tree = new CategoryTree(false, panel);
    m_tree->setObjectName(QStringLiteral("tree"));
    panelLayout->addWidget(refresh, 0, Qt::AlignLeft);
    panelLayout->addWidget(m_tree, 1);

    m_grid = new DetailGrid(this);
    m_grid->setObjectName(QStringLiteral("lbgrid"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lbllb"));
    // Leaves room for two text lines, since updateCurrent writes the name and the material kind on
    // separate lines.
    m_label->setMinimumHeight(2 * m_label->fontMetrics().height() + 4);

    auto* buttons = new QVBoxLayout;
    auto addButton = [this, buttons](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    m_tag = addButton("btntag", QStringLiteral("标识代号(&A)"),
                      QStringLiteral("对工程量明细表所有(或选择)的记录标识代号"));
    m_edit = addButton("btnedit", QStringLiteral("修改类别设置..."),
                       QStringLiteral("修改类别的具体参数设置"));
    m_create = addButton("btnnew", QStringLiteral("新建类别(&N)..."),
                         QStringLiteral("从模板引进一个类别"));
    m_remove =
        addButton("btndelete", QStringLiteral("删除类别(&D)..."), QStringLiteral("删除一个类别"));
    m_save = addButton("btnsave", QStringLiteral("保存到模板"),
                       QStringLiteral("将类别保存到模板,以便使用到其它工程"));
    buttons->addStretch(1);
    QPushButton* close = addButton("btnclose", QStringLiteral("关闭(&C)"), QString());

    auto* middle = new QVBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_label);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(720, 400);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popmenu"));
    m_editAction =
        m_menu->addAction(QStringLiteral("修改类别设置..."), this, &CategoryManager::editCategory);
    m_editAction->setObjectName(QStringLiteral("popedit"));
    m_deleteAction =
        m_menu->addAction(QStringLiteral("删除类别..."), this, &CategoryManager::deleteCategory);
    m_deleteAction->setObjectName(QStringLiteral("popdelete"));
    QAction* newAction =
        m_menu->addAction(QStringLiteral("新建类别..."), this, &CategoryManager::newCategory);
    newAction->setObjectName(QStringLiteral("popnew"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For an item view the position arrives in viewport coordinates, so it is mapped through the
    // viewport to place the menu.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });

    connect(refresh, &QPushButton::clicked, this, &CategoryManager::refreshTree);
    connect(m_tag, &QPushButton::clicked, this, &CategoryManager::tagRows);
    connect(m_edit, &QPushButton::clicked, this, &CategoryManager::editCategory);
    connect(m_create, &QPushButton::clicked, this, &CategoryManager::newCategory);
    connect(m_remove, &QPushButton::clicked, this, &CategoryManager::deleteCategory);
    connect(m_save, &QPushButton::clicked, this, &CategoryManager::saveToLibrary);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A double-click tags only while the tag button is enabled, so it passes the same protected
    // and empty-code checks.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_tag->isEnabled())
            tagRows();
    });
    // Pressing a row keeps the label and buttons in step with the clicked category.
    connect(m_grid, &QAbstractItemView::pressed, this, &CategoryManager::updateCurrent);
}

QPushButton* CategoryManager::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void CategoryManager::showFor(ProjectView* view)
{
    if (!view || !view->project())
        return;
    // Rebinds only when the view changes or no model exists yet; otherwise the current model and
    // tree are kept.
    if (m_view != view || !m_model)
        follow(view);
    view->showDetailPage();
    show();
    raise();
    Table& categories = view->project()->categories();
    // currentIndex can be negative when no row is current; it is clamped, so -1 selects row 0. An
    // empty table selects nothing.
    if (m_model->rowCount() > 0) {
        const int row = std::max(categories.currentIndex(), 0);
        m_grid->setCurrentIndex(m_model->index(row, 0));
    }
    updateCurrent();
}

void CategoryManager::follow(ProjectView* view)
{
    // Calling again with the bound view and a model in place does nothing, so repeated activations
    // don't rebuild.
    if (!view || !view->project() || (view == m_view && m_model))
        return;
    // Drops every connection from the old view to this window, including its destroyed handler.
    // Otherwise, destroying the old view later would hide a window that now serves another view.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    // m_view is a QPointer and would clear itself anyway; the handler also hides the window, as it
    // has nothing left to serve.
    connect(view, &QObject::destroyed, this, [this] {
        m_view = nullptr;
        hide();
    });
    bindProject();
    if (isVisible())
        view->project()->markModified();
}

void CategoryManager::bindProject()
{
    Project& project = *m_view->project();
    // Each binding replaces the model; the grid receives the new one right after.
    delete m_model;
    m_model = new TableModel(
        project.categories(),
        {{columnName(CategoryColumn::Code), QStringLiteral("编码代号"), 90, true},
         {columnName(CategoryColumn::Name), QStringLiteral("名称"), 150, true},
         {columnName(CategoryColumn::MaterialKind), QStringLiteral("材料类别"), 70, true}},
        this);
    m_grid->setTableModel(m_model);
    m_grid->setReadOnly(true);
    m_tree->rebuild(project.categories());
    // A protected project disables tag, delete and new. updateCurrent below narrows tag and delete
    // further by the current code; new stays as set here.
    const bool writable = !project.container().isProtected;
    for (QPushButton* b : {m_tag, m_remove, m_create})
        b->setEnabled(writable);
    updateCurrent();
}

CategorySession CategoryManager::session(Project& project) const
{
    return CategorySession(project.categories(), project.matchItems(), m_view->document());
}

QString CategoryManager::currentCode() const
{
    if (!m_view || !m_view->project())
        return QString();
    // The code is trimmed, so a code of only blanks counts as no current category.
    return session(*m_view->project()).code().trimmed();
}

void CategoryManager::updateCurrent()
{
    Project* project = m_view ? m_view->project() : nullptr;
    const QString code = currentCode();
    // The label shows the name and material kind on two lines, and is cleared when the session has
    // no category.
    if (project && session(*project).hasCategory())
        m_label->setText(session(*project).text(CategoryColumn::Name) + QLatin1Char('\n') +
                         session(*project).text(CategoryColumn::MaterialKind));
    else
        m_label->clear();
    // Edit and save need only a current code. Tag and delete also need an unprotected project;
    // e.g. a protected project with a code enables edit and save only.
    const bool any = !code.isEmpty();
    const bool writable = any && project && !project->container().isProtected;
    m_edit->setEnabled(any);
    m_save->setEnabled(any);
    m_tag->setEnabled(writable);
    m_remove->setEnabled(writable);
    m_editAction->setEnabled(any);
    m_deleteAction->setEnabled(writable);
}

void CategoryManager::selectCode(const QString& code)
{
    Table& categories = m_view->project()->categories();
    // locate moves the table's current row to the match, and the grid follows. If no match is
    // found, the grid's selection is left unchanged.
    if (categories.locate(columnName(CategoryColumn::Code), code))
        m_grid->setCurrentIndex(m_model->index(categories.currentIndex(), 0));
    m_grid->setFocus();
    updateCurrent();
}

void CategoryManager::refreshTree()
{
    if (m_view && m_view->project())
        m_tree->rebuild(m_view->project()->categories());
    updateCurrent();
}

int CategoryManager::tagRows()
{
    Project* project = m_view ? m_view->project() : nullptr;
    const QString code = currentCode();
    // Returns 0 without doing anything when there is no project or code, or when the project is
    // protected.
    if (!project || code.isEmpty() || project->container().isProtected)
        return 0;
    const QString name = session(*project).text(CategoryColumn::Name);
    m_view->detailGrid()->setFocus();
    Table& detail = project->detail();
    const QList<qint64> selected = m_view->selectedBookmarks();
    int tagged = 0;
    try {
        // The whole tagging is one document edit step. If it throws before tagWithCategory
        // returns, tagged stays 0, so the error is shown and no refresh follows.
        m_view->document()->edit(QStringLiteral("标识代号"), [&] {
            tagged = tagWithCategory(detail, code, name, selected, m_prompter);
        });
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // The view is refreshed only when at least one row was tagged.
    if (tagged > 0)
        m_view->refreshAfterDialog();
    return tagged;
}

void CategoryManager::deleteCategory()
{
    Project* project = m_view ? m_view->project() : nullptr;
    const QString code = currentCode();
    if (!project || code.isEmpty() || project->container().isProtected)
        return;
    const QString text = QStringLiteral("本操作将删除编码代号“") + code +
                         QStringLiteral("”和此代号的匹配项列表，确实要删除吗?");
    // No is the default answer, so only an explicit Yes deletes.
    if (m_prompter.ask(Prompter::Icon::Question, QStringLiteral("删除"), text,
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    try {
        session(*project).deleteCategory(code);
        // Runs only if deleteCategory returned without a Failure.
        project->markModified();
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // Runs after success and failure alike, since a deletion changes which row is current.
    updateCurrent();
}

void CategoryManager::editCategory()
{
    Project* project = m_view ? m_view->project() : nullptr;
    if (!project || currentCode().isEmpty())
        return;
    const QString code = currentCode();
    Document& document = *m_view->document();
    // The dialog is bound editable only for unprotected projects, so a protected project opens it
    // read-only.
    m_parameters.bind(project->categories(), project->matchItems(),
                      !project->container().isProtected, &document);
    // Summaries are switched off and the project is marked modified before the dialog opens, even
    // if the user then changes nothing.
    document.setSummaryAllowed(false);
    project->markModified();
    {
        // What the dialog changes is one step.
        Document::Edit step(document, QStringLiteral("修改参数设置"));
        // The step's scope ends when exec returns, so everything the dialog changed forms one
        // step.
        m_parameters.exec();
    }
    // After the step, all rows are recalculated and the tree rebuilt. The code captured before
    // exec is then selected again.
    m_view->recalculateAll();
    refreshTree();
    selectCode(code);
}

void CategoryManager::saveToLibrary()
{
    Project* project = m_view ? m_view->project() : nullptr;
    const QString code = currentCode();
    if (!project || code.isEmpty())
        return;
    if (m_prompter.ask(Prompter::Icon::Question, QStringLiteral("保存到模板库"),
                       QStringLiteral("确实把代号为 ") + code +
                           QStringLiteral(" 的类别保存到类别模板库中吗?"),
                       Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return;
    // If the library cannot be opened, nothing is copied and no message is added here.
    if (!m_library.openLibrary())
        return;
    CategoryLibrary& library = m_library.library();
    try {
        const Snapshot snapshot = session(*project).copy();
        // This session is built without a document, unlike the project's sessions from session().
        CategorySession target(library.categories(), library.matchItems());
        // The success message appears only when insertCopy returns true; a false return ends the
        // copy quietly.
        if (target.insertCopy(snapshot, m_prompter)) {
            m_library.refreshTree();
            m_prompter.plain(QStringLiteral("保存到类别模板库成功!"));
        }
    } catch (const Failure& failure) {
        m_prompter.error(QString(), failure.message());
    }
    // The project's category is reselected after every outcome once the library was opened.
    selectCode(code);
}

void CategoryManager::newCategory()
{
    Project* project = m_view ? m_view->project() : nullptr;
    if (!project || project->container().isProtected)
        return;
    const QString text = QStringLiteral("是否需要从类别模板库中引用一个类别添加到当前工程中？\n") +
                         QStringLiteral("选择“否”将允许用户自定义类别。");
    // Yes copies a category from the library, No defines one in the parameter dialog, and any
    // other answer returns at the check below.
    const Prompter::Answer answer =
        m_prompter.ask(Prompter::Icon::Question, QStringLiteral("新建类别"), text,
                       Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton);
    Table& categories = project->categories();
    if (answer == Prompter::Answer::Yes) {
        // Pick mode; on acceptance, the library session's copy below supplies the category to
        // insert.
        if (m_library.execIn(LibraryDialog::Pick) != QDialog::Accepted)
            return;
        QString inserted;
        try {
            CategoryLibrary& source = m_library.library();
            const Snapshot snapshot =
                CategorySession(source.categories(), source.matchItems()).copy();
            // inserted receives the code the copy was stored under, and that code is selected
            // afterwards.
            if (!session(*project).insertCopy(snapshot, m_prompter, &inserted))
                return;
        } catch (const Failure& failure) {
            m_prompter.error(QString(), failure.message());
            return;
        }
        project->markModified();
        refreshTree();
        selectCode(inserted);
        return;
    }
    if (answer != Prompter::Answer::No)
        return;
    Document& document = *m_view->document();
    // Bound editable unconditionally, because protected projects already returned above.
    m_parameters.bind(categories, project->matchItems(), true, &document);
    {
        // The new category with its items is one step.
        Document::Edit step(document, QStringLiteral("新建类别"));
        try {
            // A Failure here is reported and ends the method before the dialog opens.
            m_parameters.beginNewCategory();
        } catch (const Failure& failure) {
            m_prompter.error(QString(), failure.message());
            return;
        }
        document.setSummaryAllowed(false);
        project->markModified();
        m_parameters.exec();
    }
    // The code is read after the dialog closes, so it reflects whatever category is current then.
    // An empty code skips the reselect.
    const QString code = currentCode();
    refreshTree();
    if (!code.isEmpty())
        selectCode(code);
}

void CategoryManager::closeEvent(QCloseEvent* event)
{
    // Closing clears the tree's filter, so the project's category table shows every category
    // again.
    m_tree->removeFilter();
    QWidget::closeEvent(event);
}

/*
 * Builds the template-library dialog, where a discipline tree on the left filters a read-only grid
 * of the library's categories and the buttons below edit, delete or pick the current category.
 * openLibrary opens the library lazily, binds the grid model once and rebuilds the tree, and
 * execIn calls it before exec so the grid always has data. Editing hands the library's category
 * and match-item tables to the shared ParameterDialog. After each edit or deletion the tree's
 * filter is applied again so the grid shows the changed rows. The form passed to execIn decides
 * which buttons show and what a double-click does.
 */
#include "gui/categories/LibraryDialog.h"

#include "core/Failure.h"
#include "core/calc/CategorySession.h"
#include "core/storage/CategoryLibrary.h"
#include "core/storage/Columns.h"
#include "core/storage/Table.h"
#include "gui/categories/CategoryTree.h"
#include "gui/categories/ParameterDialog.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/TableModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LibraryDialog::LibraryDialog(CategoryLibrary& library, ParameterDialog& parameters,
                             GuiPrompter& prompter, QWidget* parent)
    : QDialog(parent), m_library(library), m_parameters(parameters), m_prompter(prompter)
{
    setObjectName(QStringLiteral("lbsetform"));
    setWindowTitle(QStringLiteral("类别代号模板库管理"));
    auto* panel = new QGroupBox(QStringLiteral("分专业查看"), this);
    panel->setFixedWidth(210);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* treeButtons = new QHBoxLayout;
    // The tree buttons are added to the row in creation order and never become the default button,
    // so Enter in the panel does not close the dialog.
    auto small = [panel, treeButtons](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        treeButtons->addWidget(b);
        return b;
    };
    QPushButton* expand = small("btnexpand", QStringLiteral("展开"), QStringLiteral("全部展开"));
    QPushButton* collapse =
        small("btncollapse", QStringLiteral("收拢"), QStringLiteral("全部收拢"));
    QPushButton* refresh =
        small("btnrefresh", QStringLiteral("刷新"), QStringLiteral("刷新类别列表"));
    treeButtons->addStretch(1);
    // true builds discipline nodes with their name groups beneath them.
    m_tree = new CategoryTree(true, panel);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setToolTip(QStringLiteral("选择所要显示的项目"));
    panelLayout->addLayout(treeButtons);
    panelLayout->addWidget(m_tree, 1);

    m_grid = new DetailGrid(this);
    m_grid->setObjectName(QStringLiteral("lbgrid"));

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    QPushButton* edit = button("btnedit", QStringLiteral("修改类别设置..."));
    QPushButton* remove = button("btndelete", QStringLiteral("删除类别..."));
    QPushButton* add = button("btnaddto", QStringLiteral("添加到工程"));
    QPushButton* close = button("btnclose", QStringLiteral("关闭(&C)"));

    auto* top = new QHBoxLayout;
    top->addWidget(panel);
    top->addWidget(m_grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    connect(expand, &QPushButton::clicked, m_tree, &QTreeWidget::expandAll);
    // Folds the second level before each top node, so a top node expanded later shows its groups
    // folded as well.
    connect(collapse, &QPushButton::clicked, m_tree, [this] {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = m_tree->topLevelItem(i);
            for (int j = 0; j < top->childCount(); ++j)
                top->child(j)->setExpanded(false);
            top->setExpanded(false);
        }
    });
    connect(refresh, &QPushButton::clicked, this, &LibraryDialog::refreshTree);
    connect(edit, &QPushButton::clicked, this, &LibraryDialog::editCategory);
    connect(remove, &QPushButton::clicked, this, &LibraryDialog::deleteCategory);
    // Picking needs an open library with a current category row; otherwise the click is ignored
    // and the dialog stays open.
    connect(add, &QPushButton::clicked, this, [this] {
        if (m_library.isOpen() && m_library.categories().currentIndex() >= 0)
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // In the Manage form a double-click edits the current row; in the Pick form it accepts under
    // the same conditions as 添加到工程.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_form == Manage)
            editCategory();
        else if (m_library.isOpen() && m_library.categories().currentIndex() >= 0)
            accept();
    });
}

// Buttons are looked up by the object names given in the constructor (btnedit, btndelete,
// btnaddto, btnclose, btnexpand, btncollapse, btnrefresh), and callers must use those names.
QPushButton* LibraryDialog::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void LibraryDialog::bindGrid()
{
    // The model is created only once, so a second call keeps the grid on the categories table it
    // was first given.
    if (m_model)
        return;
    m_model = new TableModel(
        m_library.categories(),
        {{columnName(CategoryColumn::Code), QStringLiteral("编码代号"), 100, true},
         {columnName(CategoryColumn::Name), QStringLiteral("名称"), 180, true},
         {columnName(CategoryColumn::MaterialKind), QStringLiteral("材料类别"), 90, true}},
        this);
    m_grid->setTableModel(m_model);
    m_grid->setReadOnly(true);
}

bool LibraryDialog::openLibrary()
{
    if (m_library.isOpen())
        return true;
    // If opening fails, the failure's message is shown under the library's title, and the grid and
    // tree are left untouched.
    try {
        m_library.open(m_prompter);
    } catch (const Failure& failure) {
        m_prompter.error(CategoryLibrary::title(), failure.message());
        return false;
    }
    bindGrid();
    m_tree->rebuild(m_library.categories());
    return true;
}

int LibraryDialog::execIn(Form form)
{
    if (!openLibrary())
        return QDialog::Rejected;
    // The form is stored before exec because the double-click handler reads it while the dialog
    // runs.
    m_form = form;
    button(QStringLiteral("btnedit"))->setVisible(form == Manage);
    button(QStringLiteral("btndelete"))->setVisible(form == Manage);
    button(QStringLiteral("btnaddto"))->setVisible(form == Pick);
    return exec();
}

void LibraryDialog::refreshTree()
{
    if (m_library.isOpen())
        m_tree->rebuild(m_library.categories());
}

void LibraryDialog::editCategory()
{
    Table& categories = m_library.categories();
    if (!m_library.isOpen() || categories.currentIndex() < 0)
        return;
    // true makes the parameter dialog editable. While it runs, choosing a discipline there moves
    // the tree's filter to that discipline. The callback is cleared afterwards so a later use of
    // the shared dialog no longer reaches this tree.
    m_parameters.bind(categories, m_library.matchItems(), true);
    m_parameters.setDisciplineChosen(
        [this](const QString& discipline) { m_tree->setDiscipline(discipline); });
    m_parameters.exec();
    m_parameters.setDisciplineChosen(nullptr);
    // The filter is applied again because the edit may have changed the fields the tree groups by.
    m_tree->refilter();
}

void LibraryDialog::deleteCategory()
{
    if (!m_library.isOpen())
        return;
    // The session works on the library's current category row; without one, nothing is asked.
    CategorySession session(m_library.categories(), m_library.matchItems());
    if (!session.hasCategory())
        return;
    const QString code = session.code();
    const QString text = QStringLiteral("警告:本操作将从模板库中删除编码代号“") + code +
                         QStringLiteral("”和此代号的匹配项列表,且不可恢复，确实要删除吗?");
    // No is the default answer, so only an explicit Yes deletes the code and its match-item list.
    if (m_prompter.ask(Prompter::Icon::Warning, QStringLiteral("删除"), text,
                       Prompter::YesButton | Prompter::NoButton,
                       Prompter::Answer::No) != Prompter::Answer::Yes)
        return;
    try {
        session.deleteCategory(code);
    } catch (const Failure& failure) {
        // A failed deletion is reported, and the tree is refiltered either way.
        m_prompter.error(QString(), failure.message());
    }
    m_tree->refilter();
}

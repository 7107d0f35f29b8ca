/*
 * Binds the project view's menu and context-menu entries to the batch row commands. Each command
 * first checks that the window has a project whose container is not protected, then calls into the
 * editing core. Commands that read the grid first commit the cell being edited, so a typed value
 * is stored before the selection's bookmarks are taken and the change runs through the view's
 * runRowCommand. The find dialog is made on first use and kept in a guarded pointer, so a
 * destroyed dialog is made anew on the next find.
 */
#include "gui/project/BatchCommands.h"

#include "core/editing/BatchChanges.h"
#include "core/editing/PickLists.h"
#include "core/editing/ValueText.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/common/ActionIds.h"
#include "gui/common/GuiPrompter.h"
#include "gui/entry/CategoryChoiceDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/FindDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectView.h"

#include <QAction>

// Parented to the view, so it lives and is destroyed with that window.
BatchCommands::BatchCommands(ProjectView& view, const ProjectMenus& menus, GuiPrompter& prompter)
    : QObject(&view), m_view(view), m_prompter(prompter)
{
    // Connects one named menu action to a slot; each main-menu command and its context-menu twin
    // share one slot.
    auto on = [this, &menus](const QString& name, void (BatchCommands::*slot)()) {
        connect(menus.action(name), &QAction::triggered, this, slot);
    };
    on(ActionId::BatchEdit, &BatchCommands::batchEdit);
    on(ActionId::PopupBatchEdit, &BatchCommands::batchEdit);
    on(ActionId::QuantityFactor, &BatchCommands::multiplier);
    on(ActionId::PopupQuantityFactor, &BatchCommands::multiplier);
    on(ActionId::DeleteQuotaNumbers, &BatchCommands::clearQuota);
    on(ActionId::PopupDeleteQuotaNumbers, &BatchCommands::clearQuota);
    on(ActionId::PopupAddDeleteMark, &BatchCommands::addMarks);
    on(ActionId::PopupRemoveDeleteMark, &BatchCommands::removeMarks);
    on(ActionId::Find, &BatchCommands::find);
    on(ActionId::ChooseCategory, &BatchCommands::chooseCategory);
    on(ActionId::PopupChooseCategory, &BatchCommands::chooseCategory);
}

FindDialog* BatchCommands::findDialog() const
{
    return m_find;
}

void BatchCommands::batchEdit()
{
    if (!m_view.project() || m_view.project()->container().isProtected)
        return;
    emit batchEditRequested();
}

void BatchCommands::multiplier()
{
    // A protected container or an empty table makes the command do nothing; the selection itself
    // may be empty and is passed to the core as it is.
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    m_view.showDetailPage();
    // Commits the open editor first so its text is in the table before the multiplier reads the
    // rows.
    m_view.detailGrid()->commitPendingEdit();
    const QList<qint64> selected = m_view.selectedBookmarks();
    m_view.runRowCommand(
        [&] { BatchChanges::runMultiplier(*m_view.document(), m_prompter, selected); }, false);
}

// Shared by the column-clearing commands: field is a column name, resolved on the detail table
// inside the command.
void BatchCommands::clearColumn(const QString& field)
{
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    m_view.detailGrid()->commitPendingEdit();
    const QList<qint64> selected = m_view.selectedBookmarks();
    Table& detail = m_view.project()->detail();
    m_view.runRowCommand([&] {
        BatchChanges::runClearColumn(*m_view.document(), m_prompter, selected,
                                     detail.requireField(field));
    });
}

void BatchCommands::clearQuota()
{
    clearColumn(columnName(DetailColumn::QuotaCode));
}

void BatchCommands::addMarks()
{
    // Unlike the commands above, marking needs at least one selected posted row; with none,
    // nothing runs.
    const QList<qint64> selected = m_view.selectedBookmarks();
    if (!m_view.project() || m_view.project()->container().isProtected || selected.isEmpty())
        return;
    Table& detail = m_view.project()->detail();
    m_view.runRowCommand(
        [&] { m_view.document()->record(BatchChanges::addDeletionMarks(detail, selected)); });
}

void BatchCommands::removeMarks()
{
    const QList<qint64> selected = m_view.selectedBookmarks();
    if (!m_view.project() || m_view.project()->container().isProtected || selected.isEmpty())
        return;
    Table& detail = m_view.project()->detail();
    m_view.runRowCommand(
        [&] { m_view.document()->record(BatchChanges::removeDeletionMarks(detail, selected)); });
}

// The category choice dialog for the current row, its name box offering the
// window's names.
void BatchCommands::chooseCategory()
{
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    m_view.showDetailPage();
    m_view.detailGrid()->commitPendingEdit();
    // Drops a blank row being appended, so the current row checked below is a stored one.
    m_view.detailGrid()->dropBlankAppend();
    Table& detail = m_view.project()->detail();
    const int current = detail.currentIndex();
    // A current row outside the view, or one with rowid 0 (not yet posted), has nothing to assign
    // a category to.
    if (current < 0 || current >= detail.viewSize() || detail.viewRow(current).rowid == 0)
        return;
    // Rowid and name are taken before the dialog runs, so the choice applies to the row that was
    // current when it opened.
    const qint64 rowid = detail.viewRow(current).rowid;
    const QString name =
        valueText(detail.rowValue(detail.viewRow(current), detail.field(DetailColumn::Name)));
    CategoryChoiceDialog choice(name, &m_view, m_view.pickLists().names);
    // The project is checked again after the dialog's event loop returns.
    if (choice.exec() != QDialog::Accepted || !m_view.project())
        return;
    bool chosen = false;
    m_view.runRowCommand([&] {
        chosen = BatchChanges::chooseCategory(*m_view.document(), rowid, choice.name(),
                                              choice.category());
    });
    // The name joins the view's pick list only when the core reports that the category was set.
    if (chosen)
        m_view.addPickValue(columnName(DetailColumn::Name), choice.name());
}

void BatchCommands::find()
{
    // Find needs only a project; unlike the editing commands it also works on a protected
    // container.
    if (!m_view.project())
        return;
    m_view.showDetailPage();
    // Built on first use, or again after the previous dialog was destroyed and the guarded pointer
    // went null.
    if (!m_find)
        m_find = new FindDialog(m_view, m_prompter);
    m_find->showAndFocus();
}

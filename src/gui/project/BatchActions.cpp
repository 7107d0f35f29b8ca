/*
 * Connects the project view's batch menu and popup actions to slots that act on the detail table,
 * with each menu entry and its popup twin going to the same slot. Most slots return early when
 * there is no project or its container is protected, and some also when there are no rows or
 * nothing is selected. The slots that change rows commit any pending grid edit and run the change
 * through the view's runRowCommand. batchEdit only emits batchEditRequested, and find creates one
 * FindDialog on first use and shows that same dialog on every later call.
 */
#include "gui/project/BatchActions.h"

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

// The object is a child of the view, so it is destroyed with the view, and its connections, which
// use this as context, end then too.
BatchActions::BatchActions(ProjectView& view, const ProjectMenus& menus, GuiPrompter& prompter)
    : QObject(&view), m_view(view), m_prompter(prompter)
{
    // Each action's triggered signal goes straight to a member slot of this object.
    auto on = [this, &menus](const QString& name, void (BatchActions::*slot)()) {
        connect(menus.action(name), &QAction::triggered, this, slot);
    };
    on(ActionId::BatchEdit, &BatchActions::batchEdit);
    on(ActionId::PopupBatchEdit, &BatchActions::batchEdit);
    on(ActionId::QuantityFactor, &BatchActions::multiplier);
    on(ActionId::PopupQuantityFactor, &BatchActions::multiplier);
    on(ActionId::DeleteQuotaNumbers, &BatchActions::clearQuota);
    on(ActionId::PopupDeleteQuotaNumbers, &BatchActions::clearQuota);
    on(ActionId::PopupAddDeleteMark, &BatchActions::addMarks);
    on(ActionId::PopupRemoveDeleteMark, &BatchActions::removeMarks);
    on(ActionId::Find, &BatchActions::find);
    on(ActionId::ChooseCategory, &BatchActions::chooseCategory);
    on(ActionId::PopupChooseCategory, &BatchActions::chooseCategory);
}

FindDialog* BatchActions::findDialog() const
{
    return m_find;
}

void BatchActions::batchEdit()
{
    // Nothing is checked beyond the project and its protection; the listener of the signal does
    // the editing.
    if (!m_view.project() || m_view.project()->container().isProtected)
        return;
    emit batchEditRequested();
}

void BatchActions::multiplier()
{
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    m_view.showDetailPage();
    m_view.detailGrid()->commitPendingEdit();
    // The selection is read only after the pending edit is committed and the detail page is shown.
    const QList<qint64> selected = m_view.selectedBookmarks();
    m_view.runRowCommand(
        [&] { BatchChanges::runMultiplier(*m_view.document(), m_prompter, selected); }, false);
}

void BatchActions::clearColumn(const QString& field)
{
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    // Unlike multiplier, this does not switch to the detail page first.
    m_view.detailGrid()->commitPendingEdit();
    const QList<qint64> selected = m_view.selectedBookmarks();
    Table& detail = m_view.project()->detail();
    m_view.runRowCommand([&] {
        BatchChanges::runClearColumn(*m_view.document(), m_prompter, selected,
                                     detail.requireField(field));
    });
}

void BatchActions::clearQuota()
{
    clearColumn(columnName(DetailColumn::QuotaCode));
}

void BatchActions::addMarks()
{
    // The selection is read before the checks, and an empty selection ends the command, so no row
    // count check is needed.
    const QList<qint64> selected = m_view.selectedBookmarks();
    if (!m_view.project() || m_view.project()->container().isProtected || selected.isEmpty())
        return;
    Table& detail = m_view.project()->detail();
    m_view.runRowCommand(
        [&] { m_view.document()->record(BatchChanges::addDeletionMarks(detail, selected)); });
}

void BatchActions::removeMarks()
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
void BatchActions::chooseCategory()
{
    if (!m_view.project() || m_view.project()->container().isProtected || m_view.rowCount() == 0)
        return;
    m_view.showDetailPage();
    m_view.detailGrid()->commitPendingEdit();
    // The current row must be a stored row. An index outside the view, or a row whose rowid is 0,
    // ends the command before the dialog opens.
    m_view.detailGrid()->dropBlankAppend();
    Table& detail = m_view.project()->detail();
    const int current = detail.currentIndex();
    if (current < 0 || current >= detail.viewSize() || detail.viewRow(current).rowid == 0)
        return;
    const qint64 rowid = detail.viewRow(current).rowid;
    const QString name =
        valueText(detail.rowValue(detail.viewRow(current), detail.field(DetailColumn::Name)));
    CategoryChoiceDialog choice(name, &m_view, m_view.pickLists().names);
    // The project is checked again after the modal dialog returns, before anything is changed.
    if (choice.exec() != QDialog::Accepted || !m_view.project())
        return;
    bool chosen = false;
    m_view.runRowCommand([&] {
        chosen = BatchChanges::chooseCategory(*m_view.document(), rowid, choice.name(),
                                              choice.category());
    });
    // The name joins the window's pick list only when chooseCategory reports a change.
    if (chosen)
        m_view.addPickValue(columnName(DetailColumn::Name), choice.name());
}

void BatchActions::find()
{
    if (!m_view.project())
        return;
    m_view.showDetailPage();
    // Created on the first Find, with the view and prompter; every later Find shows that same
    // dialog.
    if (!m_find)
        m_find = new FindDialog(m_view, m_prompter);
    m_find->showAndFocus();
}

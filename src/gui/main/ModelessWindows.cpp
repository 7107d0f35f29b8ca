/*
 * Builds each of the frame's modeless dialogs on its first request, parented to the frame and held
 * through a QPointer. If a dialog is destroyed, the pointer resets and the next request builds a
 * new one. Before opening, the batch-edit dialog and the category manager close the entry dialog,
 * and they give up if it stays open. Each also closes the other. follow and release pass changes
 * of the active view on to the setup dialogs and the entry dialog.
 */
#include "gui/main/ModelessWindows.h"

#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/categories/CategoryManager.h"
#include "gui/entry/RecordEntryDialog.h"
#include "gui/excel/ImportDialog.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/ProjectView.h"
#include "gui/settings/SetupDialogs.h"

ModelessWindows::ModelessWindows(SetupDialogs& setup, GuiPrompter& prompter, QWidget* frame,
                                 ActiveView activeView)
    : QObject(frame), m_setup(setup), m_prompter(prompter), m_frame(frame),
      m_activeView(std::move(activeView))
{
}

RecordEntryDialog& ModelessWindows::entry()
{
    // A null QPointer means the dialog was never built or has been destroyed, so either way a
    // fresh one is made here.
    if (!m_entry)
        m_entry = new RecordEntryDialog(m_prompter, m_frame);
    return *m_entry;
}

RecordEntryDialog* ModelessWindows::existingEntry() const
{
    return m_entry;
}

BatchEditDialog& ModelessWindows::batchEdit()
{
    if (!m_batchEdit)
        m_batchEdit = new BatchEditDialog(m_prompter, m_frame, m_activeView);
    return *m_batchEdit;
}

ImportDialog& ModelessWindows::import()
{
    if (!m_import)
        m_import = new ImportDialog(m_prompter, m_frame);
    return *m_import;
}

void ModelessWindows::showEntry(ProjectView& view, bool editCurrent)
{
    entry().showFor(view, editCurrent);
}

bool ModelessWindows::closeEntry()
{
    if (!m_entry || !m_entry->isVisible())
        return true;
    m_entry->close(); // stores the row as closing it by hand does, or refuses
    // Visibility after close() shows whether the row was stored or refused.
    return !m_entry->isVisible();
}

void ModelessWindows::showBatchEdit(ProjectView& view)
{
    if (!view.project() || !closeEntry())
        return;
    if (m_setup.hasCategoryManager())
        m_setup.categoryManager().close();
    batchEdit().showFor(&view);
}

void ModelessWindows::showCategoryManager(ProjectView& view)
{
    if (!view.project() || !closeEntry())
        return;
    if (m_batchEdit)
        m_batchEdit->close();
    m_setup.showCategoryManager(&view);
}

int ModelessWindows::importInto(ProjectView& view)
{
    Project* project = view.project();
    if (!project)
        return -1;
    // The count is taken before the import, so the result is the number of rows added: 40 before
    // and 52 after returns 12.
    const int before = project->detail().orderSize();
    // The modal dialog may close the view's project, so it is checked again before the old pointer
    // is read.
    if (import().execFor(view) != QDialog::Accepted || !view.project())
        return -1;
    return project->detail().orderSize() - before;
}

void ModelessWindows::follow(ProjectView* view)
{
    m_setup.follow(view);
    // The setup dialogs follow even a null view; the entry dialog follows only a real one.
    if (m_entry && view)
        m_entry->follow(*view);
}

void ModelessWindows::release(ProjectView& view)
{
    if (m_entry)
        m_entry->release(view);
}

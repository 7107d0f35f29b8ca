#include "gui/project/BatchCommands.h"

#include "core/editing/BatchChanges.h"
#include "core/editing/Document.h"
#include "core/storage/Project.h"
#include "gui/common/GuiPrompter.h"
#include "gui/project/BatchEditDialog.h"
#include "gui/project/DetailGrid.h"
#include "gui/project/FindDialog.h"
#include "gui/project/ProjectMenus.h"
#include "gui/project/ProjectWindow.h"

#include <QAction>

BatchCommands::BatchCommands(ProjectWindow& window, GuiPrompter& prompter)
    : QObject(&window), m_window(window), m_prompter(prompter)
{
    auto on = [this](const char* name, void (BatchCommands::*slot)()) {
        connect(m_window.menus().action(QString::fromLatin1(name)), &QAction::triggered, this,
                slot);
    };
    on("mainbatchedit", &BatchCommands::batchEdit);
    on("popbatchedit", &BatchCommands::batchEdit);
    on("mainmengclbs", &BatchCommands::multiplier);
    on("popmengclbs", &BatchCommands::multiplier);
    on("mainmendeldeh", &BatchCommands::clearQuota);
    on("popdeldeh", &BatchCommands::clearQuota);
    on("popaddmark", &BatchCommands::addMarks);
    on("popdelmark", &BatchCommands::removeMarks);
    on("mainmenfind", &BatchCommands::find);
}

FindDialog* BatchCommands::findDialog() const
{
    return m_find;
}

void BatchCommands::batchEdit()
{
    if (!m_window.project() || m_window.project()->isProtected)
        return;
    BatchEditDialog::of(m_window.window(), m_prompter).showFor(&m_window);
}

void BatchCommands::multiplier()
{
    if (!m_window.project() || m_window.project()->isProtected || m_window.rowCount() == 0)
        return;
    m_window.showDetailPage();
    m_window.detailGrid()->commitPendingEdit();
    const QList<qint64> selected = m_window.selectedBookmarks();
    m_window.runRowCommand(
        [&] { BatchChanges::runMultiplier(*m_window.document(), m_prompter, selected); }, false);
}

void BatchCommands::clearColumn(const QString& field)
{
    if (!m_window.project() || m_window.project()->isProtected || m_window.rowCount() == 0)
        return;
    m_window.detailGrid()->commitPendingEdit();
    const QList<qint64> selected = m_window.selectedBookmarks();
    Table& detail = m_window.project()->detail();
    m_window.runRowCommand([&] {
        BatchChanges::runClearColumn(*m_window.document(), m_prompter, selected,
                                     detail.requireField(field));
    });
}

void BatchCommands::clearQuota()
{
    clearColumn(QStringLiteral("Deh"));
}

void BatchCommands::addMarks()
{
    const QList<qint64> selected = m_window.selectedBookmarks();
    if (!m_window.project() || m_window.project()->isProtected || selected.isEmpty())
        return;
    Table& detail = m_window.project()->detail();
    m_window.runRowCommand(
        [&] { m_window.document()->record(BatchChanges::addDeletionMarks(detail, selected)); });
}

void BatchCommands::removeMarks()
{
    const QList<qint64> selected = m_window.selectedBookmarks();
    if (!m_window.project() || m_window.project()->isProtected || selected.isEmpty())
        return;
    Table& detail = m_window.project()->detail();
    m_window.runRowCommand(
        [&] { m_window.document()->record(BatchChanges::removeDeletionMarks(detail, selected)); });
}

void BatchCommands::find()
{
    if (!m_window.project())
        return;
    m_window.showDetailPage();
    if (!m_find)
        m_find = new FindDialog(m_window, m_prompter);
    m_find->showAndFocus();
}

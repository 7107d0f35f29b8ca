#include "gui/project/BatchCommands.h"

#include "core/editing/BatchChanges.h"
#include "core/editing/ValueText.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"
#include "gui/common/GuiPrompter.h"
#include "gui/entry/CategoryChoiceDialog.h"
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
    on("mainmenxdlb", &BatchCommands::chooseCategory);
    on("popxdlb", &BatchCommands::chooseCategory);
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

// The category choice dialog for the current row, its name box offering the
// window's names.
void BatchCommands::chooseCategory()
{
    if (!m_window.project() || m_window.project()->isProtected || m_window.rowCount() == 0)
        return;
    m_window.showDetailPage();
    m_window.detailGrid()->commitPendingEdit();
    m_window.detailGrid()->dropBlankAppend();
    Table& detail = m_window.project()->detail();
    const int current = detail.currentIndex();
    if (current < 0 || current >= detail.viewSize() || detail.viewRow(current).rowid == 0)
        return;
    const qint64 rowid = detail.viewRow(current).rowid;
    const QString name = valueText(
        detail.rowValue(detail.viewRow(current), detail.requireField(QStringLiteral("Mc"))));
    CategoryChoiceDialog choice(name, &m_window, m_window.pickLists().names);
    if (choice.exec() != QDialog::Accepted || !m_window.project())
        return;
    bool chosen = false;
    m_window.runRowCommand([&] {
        chosen = BatchChanges::chooseCategory(*m_window.document(), rowid, choice.name(),
                                              choice.category());
    });
    if (chosen)
        m_window.addPickValue(QStringLiteral("Mc"), choice.name());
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

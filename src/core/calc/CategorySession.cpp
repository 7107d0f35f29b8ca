/*
 * Keeps dialog edits to the current category and its match items as held rows in the two tables,
 * and stores them through write(), which runs each change inside the document's edit step when a
 * document was given and runs it directly otherwise. setField() holds a value, commit() posts
 * whichever table is not browsing, and rollBack() cancels both. beginNewCategory() appends an
 * empty row that setCode() later posts. On a refused row, abandon() cancels and rereads the table.
 */
#include "core/calc/CategorySession.h"

#include "core/Failure.h"
#include "core/calc/CategoryEditing.h"
#include "core/storage/Document.h"
#include "core/storage/Table.h"

#include <utility>

namespace {

// Computed once. It names the code column in the category table and also the link column in the
// match-item table, as addItem() shows.
const QString kCodeField = columnName(CategoryColumn::Code);
// The step text for every write() called without its own text.
const QString kStepText = QStringLiteral("修改参数设置");

// Drops the row a table refused and reads the table again, so that the view
// shows what the file holds.
void abandon(Table& table)
{
    ViewSuspension views(table);
    // A Failure from cancel or refresh is swallowed, so the caller can still report the refusal it
    // caught (false or -1).
    try {
        table.cancel();
        table.refresh();
    } catch (const Failure&) {
    }
}

} // namespace

CategorySession::CategorySession(Table& categories, Table& matchItems, Document* document)
    : m_categories(categories), m_items(matchItems), m_document(document)
{
}

template <typename Work> void CategorySession::write(const QString& text, Work&& work)
{
    // Without a document the work runs at once and forms no undoable step.
    if (m_document)
        m_document->edit(text, std::forward<Work>(work));
    else
        work();
}

template <typename Work> void CategorySession::write(Work&& work)
{
    write(kStepText, std::forward<Work>(work));
}

bool CategorySession::hasCategory() const
{
    // An index of -1 means the table has no current row.
    return m_categories.currentIndex() >= 0;
}

QString CategorySession::code() const
{
    return text(kCodeField);
}

QVariant CategorySession::field(const QString& name) const
{
    // Without a current row this is a null QVariant, so text() and code() give an empty string.
    return hasCategory() ? m_categories.value(name) : QVariant();
}

void CategorySession::setField(const QString& name, const QVariant& value)
{
    // Setting a value puts a stored row into edit mode.
    m_categories.setValue(m_categories.requireField(name), value);
}

void CategorySession::setMaterialClass(const QString& materialClass)
{
    for (const auto& [name, value] : CategoryEditing::materialClassFields(materialClass))
        setField(name, value);
}

bool CategorySession::isPending() const
{
    // Any state other than Browse counts, such as a held edit or an insert, in either table.
    return m_categories.state() != Table::State::Browse || m_items.state() != Table::State::Browse;
}

void CategorySession::commit()
{
    // Returning early means nothing pending opens no step at all.
    if (!isPending())
        return;
    write([this] {
        // The category is posted before its items. If that post throws, the items are still held
        // for rollBack().
        if (m_categories.state() != Table::State::Browse)
            m_categories.post();
        if (m_items.state() != Table::State::Browse)
            m_items.post();
    });
}

void CategorySession::rollBack()
{
    // Items are cancelled first, then the category.
    m_items.cancel();
    m_categories.cancel();
}

void CategorySession::beginNewCategory()
{
    m_categories.setFiltered(false);
    write([this] { m_categories.append(); }); // a held edit is stored first
}

QStringList CategorySession::codesInUse() const
{
    const int dh = m_categories.requireField(kCodeField);
    QStringList codes;
    // Walks the table's full order, not only the visible rows. Example: codes " A", "A" and ""
    // give ["A"].
    for (int i = 0; i < m_categories.orderSize(); ++i) {
        const QString code = m_categories.orderRow(i).values[dh].toString().trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

bool CategorySession::setCode(const QString& code)
{
    try {
        // The code is set and the row posted in one step, so a refusal leaves no half-stored
        // category.
        write([&] {
            setField(kCodeField, code);
            m_categories.post();
        });
        // Inside the try, so a Failure from linking the items is handled like a refused row.
        showItems();
    } catch (const Failure&) {
        abandon(m_categories);
        return false;
    }
    return true;
}

void CategorySession::showItems()
{
    CategoryEditing::linkMatchItems(m_items, code());
}

int CategorySession::addItem()
{
    const QString category = code();
    // An empty code leaves the item table untouched and reports -1, just as a refusal does.
    if (category.isEmpty())
        return -1;
    try {
        write([&] {
            m_items.append(); // an item being edited is stored first
            m_items.setValue(m_items.requireField(kCodeField), category);
        });
    } catch (const Failure&) {
        abandon(m_items);
        return -1;
    }
    return m_items.currentIndex();
}

void CategorySession::removeItem()
{
    if (m_items.currentIndex() < 0)
        return;
    // A row still being inserted was never stored, so it is cancelled without opening a step.
    if (m_items.state() == Table::State::Insert)
        m_items.cancel();
    else
        write([this] { m_items.remove(); });
}

void CategorySession::deleteCategory(const QString& code)
{
    write(QStringLiteral("删除类别"),
          [&] { CategoryEditing::deleteCategory(m_categories, m_items, code); });
}

CategoryEditing::Snapshot CategorySession::copy() const
{
    return CategoryEditing::takeSnapshot(m_categories, m_items);
}

bool CategorySession::insertCopy(const CategoryEditing::Snapshot& snapshot, Prompter& prompter,
                                 QString* insertedCode)
{
    bool inserted = false;
    // The result is set inside the step. If insertSnapshot throws, the exception passes out of
    // insertCopy.
    write(QStringLiteral("新建类别"), [&] {
        inserted = CategoryEditing::insertSnapshot(snapshot, m_categories, m_items, prompter,
                                                   insertedCode);
    });
    return inserted;
}

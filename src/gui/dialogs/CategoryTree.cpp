/*
 * A tree of category name prefixes that filters a category table, either directly under one root
 * or grouped by discipline under it. rebuild fills the tree from the table's rows. Choosing a node
 * fires currentItemChanged, which calls applyNode; applyNode records a discipline and/or a prefix
 * and installs a matching predicate on the table through filter. Choosing the root lifts the
 * filter, and refilter re-applies the stored choice after the table has changed.
 */
#include "gui/dialogs/CategoryTree.h"

#include "core/calc/CategoryEditing.h"
#include "core/storage/Table.h"

#include <QApplication>

CategoryTree::CategoryTree(bool byDiscipline, QWidget* parent)
    : QTreeWidget(parent), m_byDiscipline(byDiscipline)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { applyNode(current); });
}

QString CategoryTree::disciplineNode(const QString& zy)
{
    // The three known disciplines keep their own node. Any other value, an empty one included, is
    // grouped under "其它".
    for (const char16_t* known : {u"电气", u"给排水采暖煤气", u"通风空调"}) {
        if (zy == QString::fromUtf16(known))
            return zy;
    }
    return QStringLiteral("其它");
}

void CategoryTree::rebuild(Table& categories)
{
    // Only a pointer is kept, so the table has to outlive any later filtering through the tree.
    m_table = &categories;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocks currentItemChanged while items are cleared and created. Otherwise applyNode would
    // filter the table in the middle of the loop that walks its view.
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this, {rootText()});
    // The old filter is lifted first, so that the loop below reads every row rather than only the
    // ones the previous node let through.
    removeFilter();
    const int mc = categories.requireField(QStringLiteral("Mc"));
    const int zy = categories.requireField(QStringLiteral("Zy"));
    // Returns an existing child with the same text, or makes a new one. Rows that share a prefix,
    // or a discipline, therefore share a single node.
    auto childOf = [](QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return new QTreeWidgetItem(parent, {text});
    };
    for (int i = 0; i < categories.viewSize(); ++i) {
        const Row& row = categories.viewRow(i);
        const QString prefix = CategoryEditing::namePrefix(row.values[mc].toString());
        QTreeWidgetItem* parent =
            m_byDiscipline ? childOf(root, disciplineNode(row.values[zy].toString())) : root;
        childOf(parent, prefix);
    }
    // Moves the table to its first row once the tree has been read from it.
    if (!categories.isEmpty())
        categories.first();
    // Sorting runs once, after all nodes exist, and orders every level of the tree.
    sortItems(0, Qt::AscendingOrder);
    setUpdatesEnabled(true);
    root->setExpanded(true);
    // Signals are still blocked here, so making the root current does not call applyNode. The
    // table is already unfiltered by removeFilter, which matches the root being current.
    setCurrentItem(root);
    QApplication::restoreOverrideCursor();
}

void CategoryTree::removeFilter()
{
    m_discipline.clear();
    m_prefix.clear();
    if (m_table && m_table->isFiltered())
        m_table->setFiltered(false);
}

void CategoryTree::setDiscipline(const QString& discipline)
{
    // A discipline is only noted while a filter is in force; the next refilter applies it.
    if (m_byDiscipline && m_table && m_table->isFiltered())
        m_discipline = disciplineNode(discipline);
}

void CategoryTree::refilter()
{
    if (m_table && m_table->isFiltered())
        filter();
}

void CategoryTree::applyNode(QTreeWidgetItem* node)
{
    if (!m_table || !node)
        return;
    // A node without a parent is the root.
    if (!node->parent()) {
        removeFilter();
        return;
    }
    // In discipline mode, the root's children are discipline nodes, so choosing one filters by
    // discipline alone. Their children, and in the other mode the root's own children, are
    // prefixes.
    if (m_byDiscipline && !node->parent()->parent()) {
        m_discipline = node->text(0);
        m_prefix.clear();
    } else {
        m_discipline = m_byDiscipline ? node->parent()->text(0) : QString();
        m_prefix = node->text(0);
    }
    filter();
}

void CategoryTree::filter()
{
    const int mc = m_table->requireField(QStringLiteral("Mc"));
    const int zy = m_table->requireField(QStringLiteral("Zy"));
    // Copies of the members are captured by value, so the predicate keeps the choice made now. A
    // later change takes effect only through another call to filter.
    const bool byDiscipline = m_byDiscipline;
    const QString discipline = m_discipline;
    const QString prefix = m_prefix;
    m_table->setFilterPredicate([=](const Table&, const Row& row) {
        if (byDiscipline && disciplineNode(row.values[zy].toString()) != discipline)
            return false;
        // An empty prefix (a discipline node) lets every row of that discipline through; otherwise
        // the row's Mc must start with the prefix.
        return prefix.isEmpty() || row.values[mc].toString().startsWith(prefix);
    });
    m_table->setFiltered(true);
}

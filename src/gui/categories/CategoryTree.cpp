/*
 * A QTreeWidget whose nodes filter a categories Table. rebuild lays out a root, optional
 * discipline nodes and prefix nodes from showAllGroups, and remembers the table. Selecting a node
 * stores a discipline/prefix pair and applies it with showGroup; selecting the root removes the
 * filter. Before the first rebuild m_table is null and every filter call does nothing.
 */
#include "gui/categories/CategoryTree.h"

#include "core/calc/CategoryEditing.h"
#include "core/storage/Table.h"

#include <QApplication>

using namespace CategoryEditing;

CategoryTree::CategoryTree(bool byDiscipline, QWidget* parent)
    : QTreeWidget(parent), m_byDiscipline(byDiscipline)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // rebuild blocks signals, so its own clear and setCurrentItem don't reach applyNode.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { applyNode(current); });
}

void CategoryTree::rebuild(Table& categories)
{
    m_table = &categories;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this, {rootText()});
    m_discipline.clear();
    m_prefix.clear();
    // An existing child with the same text is reused. Groups (A,x) and (A,y) share one A node with
    // children x and y, and repeated pairs collapse into one node.
    auto childOf = [](QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return new QTreeWidgetItem(parent, {text});
    };
    for (const CategoryGroup& group : showAllGroups(categories, m_byDiscipline))
        childOf(m_byDiscipline ? childOf(root, group.discipline) : root, group.prefix);
    sortItems(0, Qt::AscendingOrder);
    setUpdatesEnabled(true);
    root->setExpanded(true);
    setCurrentItem(root);
    QApplication::restoreOverrideCursor();
}

void CategoryTree::removeFilter()
{
    m_discipline.clear();
    m_prefix.clear();
    if (m_table)
        showAllCategories(*m_table);
}

void CategoryTree::setDiscipline(const QString& discipline)
{
    // Only stores the discipline group, and only while the table is filtered; refilter applies it.
    if (m_byDiscipline && m_table && m_table->isFiltered())
        m_discipline = disciplineGroup(discipline);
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
    if (!node->parent()) {
        removeFilter();
        return;
    }
    // In discipline mode, a child of the root is a discipline node and filters the whole
    // discipline with no prefix. Any deeper node is a prefix, whose parent gives the discipline.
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
    showGroup(*m_table, {m_discipline, m_prefix});
}

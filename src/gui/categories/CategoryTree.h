#pragma once

#include <QTreeWidget>

class Table;

// A tree of category groups over a category table: the root "全部类别" and
// either one node per name group, or discipline nodes with their name groups.
// Selecting a node lets the table show the categories it stands for.
class CategoryTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CategoryTree(bool byDiscipline, QWidget* parent = nullptr);

    // Rebuilds the tree from the table's categories and removes the filter.
    void rebuild(Table& categories);
    // Filters the table by the node: the root shows all.
    void applyNode(QTreeWidgetItem* node);
    void removeFilter();

    const QString& discipline() const { return m_discipline; }
    const QString& prefix() const { return m_prefix; }
    // The discipline the library filter follows while a category is edited.
    void setDiscipline(const QString& discipline);
    // Applies the filter again after the categories changed.
    void refilter();

    static QString rootText() { return QStringLiteral("全部类别"); }

private:
    void filter();

    bool m_byDiscipline;
    Table* m_table = nullptr;
    QString m_discipline;
    QString m_prefix;
};

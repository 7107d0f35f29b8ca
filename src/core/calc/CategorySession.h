#pragma once

#include "core/calc/CategoryEditing.h"
#include "core/storage/Columns.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Document;
class Prompter;
class Table;

// One use of the category dialogs on the current category of a category table
// (`tplb`) and its match items (`tphd`), a project's or the template
// library's. Fields set are held for the category until commit() stores them
// or rollBack() drops them. Over a project's document every write that
// changes rows (a commit, a new code, a removed item) is one undoable step,
// or joins the step that is open.
class CategorySession
{
public:
    CategorySession(Table& categories, Table& matchItems, Document* document = nullptr);

    Table& categories() const { return m_categories; }
    Table& matchItems() const { return m_items; }
    Document* document() const { return m_document; }

    // ---- the category -------------------------------------------------------

    bool hasCategory() const;
    QString code() const;
    // The held value, else the stored one; null without a category.
    QVariant field(const QString& name) const;
    QString text(const QString& name) const { return field(name).toString(); }
    // An empty text is held as null, as the table stores it.
    void setField(const QString& name, const QVariant& value);
    QVariant field(CategoryColumn column) const { return field(QString(columnName(column))); }
    QString text(CategoryColumn column) const { return field(column).toString(); }
    void setField(CategoryColumn column, const QVariant& value)
    {
        setField(QString(columnName(column)), value);
    }
    // The class with its matching and summary formulas and an empty `jsgs`.
    void setMaterialClass(const QString& materialClass);

    // Stores what is held for the category and its match items. Throws
    // Failure when a row is refused; what is held stays for rollBack().
    void commit();
    // Drops what is held, a new category without a code with it.
    void rollBack();
    bool isPending() const;

    // ---- a new category -----------------------------------------------------

    // An empty category row, held until setCode() stores it.
    void beginNewCategory();
    // Every code the category table holds, trimmed, each once.
    QStringList codesInUse() const;
    // Stores the new category under `code` and shows its (no) match items.
    // False when the row was refused; it is dropped then.
    bool setCode(const QString& code);

    // ---- match items --------------------------------------------------------

    // Lets the match-item table show the items of the current category only.
    void showItems();
    // Holds a new item of the category, current in the item table; its view
    // index, or -1 when the table refused it.
    int addItem();
    // Deletes the current item, or drops the one being added.
    void removeItem();

    // ---- whole categories ---------------------------------------------------

    // The category `code` and its match items, gone as one step.
    void deleteCategory(const QString& code);
    // The current category with its match items, for another category table.
    CategoryEditing::Snapshot copy() const;
    // Inserts a copied category with its items as one step; a code that
    // exists asks to replace it, rename the copy or cancel. True when it was
    // inserted: it is the current category then, its code in `insertedCode`.
    bool insertCopy(const CategoryEditing::Snapshot& snapshot, Prompter& prompter,
                    QString* insertedCode = nullptr);

private:
    template <typename Work> void write(const QString& text, Work&& work);
    template <typename Work> void write(Work&& work);
    static void drop(Table& table);

    Table& m_categories;
    Table& m_items;
    Document* m_document;
};

#pragma once

#include "core/Interaction.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class Table;

// What the category dialogs do to categories (`tplb`) and their match items
// (`tphd`), in a project or in the template library, and the tagging of
// detail rows with a category code.
namespace CategoryEditing {

// "水管类", "风管类", "电线类", "其它类": `Gdlbxh` is the position + 1.
const QStringList& materialClasses();
// "给排水采暖煤气", "通风空调", "电气", "其它".
const QStringList& disciplines();

// What choosing a material class writes into a category: `Gdlb`, `Gdlbxh`,
// an empty `jsgs` and the class's matching and summary formulas (field, value
// in that order); nothing for an unknown class.
QList<QPair<QString, QVariant>> materialClassFields(const QString& materialClass);

// The match-item fields shown for a category, in grid order.
QStringList visibleMatchFields(int materialNumber, const QString& matchFormula);
// The caption over `Ggs` and `Ggt`: the category's `Dependtip`, else "参照值".
QString sizeCaption(const QString& dependTip);

// The group of a category name in the trees: the name up to its first "-"
// (else its first "－") when that sign is not the first character.
QString namePrefix(const QString& name);

// The discipline group of a category's `Zy` in the trees: "电气",
// "给排水采暖煤气" or "通风空调", else "其它".
QString disciplineGroup(const QString& zy);

// A node of the category trees: categories of a discipline group whose name
// starts with a prefix; an empty part stands for all.
struct CategoryGroup
{
    QString discipline;
    QString prefix;
    bool operator==(const CategoryGroup&) const = default;
};
// Shows every category, the first one current, and returns their groups by
// name prefix (with the discipline group when `byDiscipline`), each once, in
// table order.
QList<CategoryGroup> showAllGroups(Table& categories, bool byDiscipline);
// Lets the category table show the categories of one group only.
void showGroup(Table& categories, const CategoryGroup& group);
// Shows every category again.
void showAllCategories(Table& categories);

// Lets the match-item table show the items of one category only.
void linkMatchItems(Table& matchItems, const QString& code);

// Deletes every match item of the category and then the category. The
// match items' link is set to the deleted code afterwards (none are left).
void deleteCategory(Table& categories, Table& matchItems, const QString& code);

// A category row and its match items, field by field in column order.
struct Snapshot
{
    QList<QVariant> category;
    QList<QList<QVariant>> items;
    QString code() const { return category.isEmpty() ? QString() : category.first().toString(); }
};

// The current category of `categories` with its match items in matching order.
Snapshot takeSnapshot(const Table& categories, const Table& matchItems);

// Inserts a snapshot: a code that exists asks to replace it, rename the copy
// or cancel. True when the category was inserted; `insertedCode` then holds
// its code, and it is the current category of `categories`.
bool insertSnapshot(const Snapshot& snapshot, Table& categories, Table& matchItems,
                    Prompter& prompter, QString* insertedCode = nullptr);

// Checks a formula typed by the user before it is stored: its bracketed codes
// are replaced by sample values and the result is evaluated. The message of a
// formula that fails (an unknown code, the evaluator's message), else empty.
// Arithmetic that only fails for the sample values (a division by 0) passes.
QString checkFormula(const QString& formula);

// Writes `code` into `Isjs` of the rows (bookmarks) as one change set, so a
// recording around it makes the tagging one step; the number of rows written.
int tagRows(Table& detail, const QString& code, const QList<qint64>& rows);
// Every row the detail table currently shows.
QList<qint64> shownRows(const Table& detail);

// "标识代号": asks about the selection as the management window does and
// tags the rows chosen; the number of rows tagged (0 when the user declined).
int tagWithCategory(Table& detail, const QString& code, const QString& name,
                    const QList<qint64>& selected, Prompter& prompter);

// "删除代号...": clears the code of the selected rows; "至少需要选择一条记录!"
// without a selection. The number of rows cleared.
int clearCodes(Table& detail, const QList<qint64>& selected, Prompter& prompter);

} // namespace CategoryEditing

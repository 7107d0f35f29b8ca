/*
 * Carries out what the category dialogs ask of categories and their match items: the defaults a
 * material class writes, grouping categories into tree nodes, deleting or copying a category with
 * its items, checking a typed formula, and writing a code into detail rows. The table objects'
 * filters and current rows are the state these functions share. linkMatchItems leaves the
 * match-item table filtered to one code; deleteCategory empties that filtered view, and
 * insertSnapshot sets the link again for the inserted code. insertSnapshot may call deleteCategory
 * on a clashing code before it appends anything, and both write inside one transaction with the
 * table views suspended.
 */
#include "core/calc/CategoryEditing.h"

#include "core/Failure.h"
#include "core/calc/ExpressionEvaluator.h"
#include "core/calc/RowContext.h"
#include "core/calc/SizeSpec.h"
#include "core/storage/Columns.h"
#include "core/storage/Database.h"
#include "core/storage/Table.h"

namespace CategoryEditing {

namespace {

// Used both to locate a category in `categories` and to build the match-item filter, so one name
// serves both tables.
const QString kCodeField = columnName(CategoryColumn::Code); // tphd spells it alike

// One entry per material class; an empty text here becomes a null field through textOrNull.
struct ClassDefaults
{
    const char16_t* matchFormula; // Dependgs
    const char16_t* matchTip;     // Dependtip
    const char16_t* summarySpec;  // Hzgggs
    const char16_t* summaryQty;   // Hzslgs
};

// In the order of materialClasses().
constexpr ClassDefaults kClassDefaults[] = {
    {u"[A]", u"DN", u"[A]", u"[sl]"},
    {u"[db]", u"δ", u"[jg1]", u"[jg2]"},
    {u"", u"平方", u"", u""},
    {u"[A]", u"规格[A]", u"[gg]", u"[sl]"},
};

// An empty default gives a null QVariant, so the field gets no value rather than an empty text.
QVariant textOrNull(const char16_t* text)
{
    const QString value = QString::fromUtf16(text);
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// A detail row and its surroundings with a value for every formula code, none of them 0.
RowContext sampleContext()
{
    RowContext sample;
    sample.name = QStringLiteral("空调风管");
    sample.size = QStringLiteral("1000*630");
    sample.unit = QStringLiteral("m");
    sample.location = QStringLiteral("一层");
    sample.system = QStringLiteral("K-1");
    sample.remark = QStringLiteral("备注");
    sample.categoryCode = QStringLiteral("空调风管");
    sample.quotaCode = QStringLiteral("9-1");
    sample.quantity = 10;
    sample.geometry = ParseSizeSpec(QStringLiteral("1000*630*500*400*300*200"), sample.quantity);
    sample.results = {0.75, 32.6, 1000};
    sample.extension = 1;
    sample.weight = 25.6;
    sample.wallThickness = 0.75;
    sample.insulationThickness = 30;
    sample.density = 7.85;
    sample.supportsPerMetre = 0.34;
    sample.supportWeight = 3.4;
    return sample;
}

} // namespace

// Built once; a class's position here indexes kClassDefaults and gives the stored class number, so
// the two lists must keep the same order.
const QStringList& materialClasses()
{
    static const QStringList list = {QStringLiteral("水管类"), QStringLiteral("风管类"),
                                     QStringLiteral("电线类"), QStringLiteral("其它类")};
    return list;
}

const QStringList& disciplines()
{
    static const QStringList list = {QStringLiteral("给排水采暖煤气"), QStringLiteral("通风空调"),
                                     QStringLiteral("电气"), QStringLiteral("其它")};
    return list;
}

// An unknown class makes indexOf return -1 and yields no fields. For example, "风管类" is index 1, so
// it writes order 2 and the formulas "[db]", "δ", "[jg1]" and "[jg2]". "电线类" writes null for every
// formula except its tip "平方".
QList<QPair<QString, QVariant>> materialClassFields(const QString& materialClass)
{
    const qsizetype index = materialClasses().indexOf(materialClass);
    if (index < 0)
        return {};
    const ClassDefaults& defaults = kClassDefaults[index];
    return {{columnName(CategoryColumn::MaterialKind), materialClass},
            {columnName(CategoryColumn::MaterialOrder), int(index + 1)},
            {columnName(CategoryColumn::Formula), QVariant()},
            {columnName(CategoryColumn::DependFormula), textOrNull(defaults.matchFormula)},
            {columnName(CategoryColumn::DependTip), textOrNull(defaults.matchTip)},
            {columnName(CategoryColumn::SizeFormula), textOrNull(defaults.summarySpec)},
            {columnName(CategoryColumn::QuantityFormula), textOrNull(defaults.summaryQty)}};
}

// Classes 1 to 3 get fixed sets. Any other number is decided by the match formula: an empty one
// shows only the support fields, and "[GG]" (trimmed, any case) shows SizeText plus supports.
// Anything else shows the range plus supports.
QStringList visibleMatchFields(int materialNumber, const QString& matchFormula)
{
    const QStringList range = {columnName(MatchItemColumn::SizeNumber),
                               columnName(MatchItemColumn::RangeFrom),
                               columnName(MatchItemColumn::RangeTo)};
    const QStringList supports = {columnName(MatchItemColumn::SupportCount),
                                  columnName(MatchItemColumn::SupportWeight)};
    const QStringList insulation = {columnName(MatchItemColumn::InsulationDepth),
                                    columnName(MatchItemColumn::Density)};
    const QStringList pipe = {columnName(MatchItemColumn::OuterDiameter),
                              columnName(MatchItemColumn::WallThickness)};
    QStringList shown;
    switch (materialNumber) {
    case 1:
        shown = range + pipe + insulation + supports;
        break;
    case 2:
        shown = range + insulation + supports;
        break;
    case 3:
        shown = range + supports;
        break;
    default:
        if (matchFormula.trimmed().isEmpty())
            shown = supports;
        else if (matchFormula.trimmed().compare(QStringLiteral("[GG]"), Qt::CaseInsensitive) == 0)
            shown = QStringList{columnName(MatchItemColumn::SizeText)} + supports;
        else
            shown = range + supports;
    }
    // In grid order.
    static const QStringList order = {
        columnName(MatchItemColumn::SizeNumber),    columnName(MatchItemColumn::SizeText),
        columnName(MatchItemColumn::RangeFrom),     columnName(MatchItemColumn::RangeTo),
        columnName(MatchItemColumn::QuotaCode),     columnName(MatchItemColumn::OuterDiameter),
        columnName(MatchItemColumn::WallThickness), columnName(MatchItemColumn::InsulationDepth),
        columnName(MatchItemColumn::Density),       columnName(MatchItemColumn::SupportCount),
        columnName(MatchItemColumn::SupportWeight), columnName(MatchItemColumn::ExtensionFormula)};
    // Walking the fixed grid order rather than `shown` makes the result follow the grid however
    // the sets were joined; fields outside the chosen set are dropped.
    QStringList ordered;
    for (const QString& field : order) {
        if (shown.contains(field))
            ordered.append(field);
    }
    return ordered;
}

QString sizeCaption(const QString& dependTip)
{
    return dependTip.isEmpty() ? QStringLiteral("参照值") : dependTip;
}

// An ASCII '-' wins over a full-width one anywhere in the name. A sign at position 0 keeps the
// whole name: "风管-镀锌" gives "风管", while "-风管" stays "-风管".
QString namePrefix(const QString& name)
{
    qsizetype cut = name.indexOf(QLatin1Char('-'));
    if (cut < 0)
        cut = name.indexOf(QChar(0xFF0D)); // "－"
    return cut > 0 ? name.left(cut) : name;
}

// Only an exact match keeps the value; an empty or any other value, including "其它" itself, falls
// to "其它".
QString disciplineGroup(const QString& zy)
{
    for (const char16_t* known : {u"电气", u"给排水采暖煤气", u"通风空调"}) {
        if (zy == QString::fromUtf16(known))
            return zy;
    }
    return QStringLiteral("其它");
}

// The filter is cleared first so every category is counted. Duplicates are found with a linear
// contains, keeping the first-seen order. Without `byDiscipline`, the empty discipline part means
// any discipline.
QList<CategoryGroup> showAllGroups(Table& categories, bool byDiscipline)
{
    showAllCategories(categories);
    const int mc = categories.field(CategoryColumn::Name);
    const int zy = categories.field(CategoryColumn::Trade);
    QList<CategoryGroup> groups;
    for (int i = 0; i < categories.viewSize(); ++i) {
        const Row& row = categories.viewRow(i);
        const CategoryGroup group{byDiscipline ? disciplineGroup(row.values[zy].toString())
                                               : QString(),
                                  namePrefix(row.values[mc].toString())};
        if (!groups.contains(group))
            groups.append(group);
    }
    if (!categories.isEmpty())
        categories.first();
    return groups;
}

// The predicate captures the group and column indexes by value, so it stays valid after this
// returns. An empty discipline or prefix accepts every row on that part, and the prefix is matched
// with startsWith.
void showGroup(Table& categories, const CategoryGroup& group)
{
    const int mc = categories.field(CategoryColumn::Name);
    const int zy = categories.field(CategoryColumn::Trade);
    categories.setFilterPredicate([=](const Table&, const Row& row) {
        if (!group.discipline.isEmpty() &&
            disciplineGroup(row.values[zy].toString()) != group.discipline)
            return false;
        return group.prefix.isEmpty() || row.values[mc].toString().startsWith(group.prefix);
    });
    categories.setFiltered(true);
}

// Only toggles the filter when one is set, so an unfiltered table is left untouched.
void showAllCategories(Table& categories)
{
    if (categories.isFiltered())
        categories.setFiltered(false);
}

// Single quotes are doubled so a code stays one quoted literal in the filter: O'K gives the filter
// text ='O''K' after the code field's name.
void linkMatchItems(Table& matchItems, const QString& code)
{
    QString escaped = code;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    matchItems.setFilterExpression(kCodeField + QStringLiteral("='") + escaped + QLatin1Char('\''));
    matchItems.setFiltered(true);
}

// The views are suspended before the transaction opens, and destruction in reverse order ends the
// transaction before the views resume. The item link makes isEmpty count only this code's items,
// so the loop removes the first item until none remain.
void deleteCategory(Table& categories, Table& matchItems, const QString& code)
{
    ViewSuspension itemViews(matchItems);
    ViewSuspension categoryViews(categories);
    Transaction transaction(*categories.database());
    linkMatchItems(matchItems, code);
    while (!matchItems.isEmpty()) {
        matchItems.first();
        matchItems.remove();
    }
    if (categories.locate(kCodeField, code))
        categories.remove();
    transaction.commit();
}

// No current category yields an empty snapshot. Item fields are read in the item table's column
// order, which insertSnapshot relies on when it appends them back.
Snapshot takeSnapshot(const Table& categories, const Table& matchItems)
{
    Snapshot snapshot;
    if (categories.currentIndex() < 0)
        return snapshot;
    for (int c = 0; c < categories.columnCount(); ++c)
        snapshot.category.append(categories.value(c));
    QStringList fields;
    for (int c = 0; c < matchItems.columnCount(); ++c)
        fields.append(matchItems.column(c).name);
    // Read from the file so that the item table's link and filter do not matter.
    auto query = matchItems.database()->prepare(
        QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
        matchItems.tableName() +
        QStringLiteral(" WHERE Dh = ? ORDER BY Ggs, Ggt, Fwx, Fwd, rowid"));
    // The code is the category's first field, the same field insertSnapshot overwrites.
    query->bind(1, snapshot.code());
    while (query->step()) {
        QList<QVariant> item;
        for (int c = 0; c < query->columnCount(); ++c)
            item.append(query->column(c));
        snapshot.items.append(item);
    }
    return snapshot;
}

// The category filter is cleared so locate sees every existing code. "是" deletes the clashing
// category and stops asking. "否" asks for a new name, trims and upper-cases it, and checks it
// again. Any other answer, a dismissed input or a blank name returns false with nothing written.
bool insertSnapshot(const Snapshot& snapshot, Table& categories, Table& matchItems,
                    Prompter& prompter, QString* insertedCode)
{
    QString code = snapshot.code();
    if (snapshot.category.isEmpty() || code.isEmpty())
        return false;
    if (categories.isFiltered())
        categories.setFiltered(false);
    while (categories.locate(kCodeField, code)) {
        const QString text = QStringLiteral("编码代号“") + code + QStringLiteral("”已经存在！\n") +
                             QStringLiteral("选择“是”，该代号将被替换为当前代号；\n") +
                             QStringLiteral("选择“否”，可以为当前代号重新命名；\n") +
                             QStringLiteral("选择“取消”不执行任何操作。");
        const Prompter::Answer answer =
            prompter.ask(Prompter::Icon::Information, QStringLiteral("增加代号"), text,
                         Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton,
                         Prompter::Answer::No);
        if (answer == Prompter::Answer::Yes) {
            deleteCategory(categories, matchItems, code);
            break;
        }
        if (answer != Prompter::Answer::No)
            return false;
        const std::optional<QString> renamed =
            prompter.input(QStringLiteral("重命名代号"),
                           QStringLiteral("请输入新代号编码(不超过16个字符长):"), code);
        if (!renamed || renamed->trimmed().isEmpty())
            return false;
        code = renamed->trimmed().toUpper();
    }
    {
        ViewSuspension itemViews(matchItems);
        ViewSuspension categoryViews(categories);
        Transaction transaction(*categories.database());
        // The row is cut or padded with nulls to the table's column count, so a snapshot with more
        // or fewer fields still fits; its first field becomes the final code.
        QList<QVariant> row = snapshot.category.mid(0, categories.columnCount());
        while (row.size() < categories.columnCount())
            row.append(QVariant());
        row[0] = code;
        categories.appendRecord(row);
        for (const QList<QVariant>& source : snapshot.items) {
            QList<QVariant> item = source.mid(0, matchItems.columnCount());
            while (item.size() < matchItems.columnCount())
                item.append(QVariant());
            // Each item takes the final code, so a renamed copy's items link to it rather than to
            // the source category.
            item[0] = code;
            matchItems.appendRecord(item);
        }
        transaction.commit();
    }
    // This runs after the views resume, making the inserted category current and showing its
    // items.
    categories.locate(kCodeField, code);
    linkMatchItems(matchItems, code);
    matchItems.first();
    if (insertedCode)
        *insertedCode = code;
    return true;
}

// A blank formula passes. A substitution failure, such as an unknown code, returns its own
// message. A parse failure returns LastParseMessage followed by the quoted formula.
QString checkFormula(const QString& formula)
{
    if (formula.trimmed().isEmpty())
        return QString();
    QString substituted;
    try {
        substituted = sampleContext().SubstituteCodes(formula);
    } catch (const Failure& failure) {
        return failure.message();
    }
    ExpressionEvaluator evaluator;
    try {
        evaluator.EvaluateExpression(substituted);
    } catch (const Failure&) {
        // Arithmetic may fail for the sample values alone.
        if (evaluator.failedInArithmetic())
            return QString();
        return LastParseMessage + QStringLiteral(" “") + formula + QStringLiteral("”");
    }
    return QString();
}

// View entries whose rowid is 0 are left out.
QList<qint64> shownRows(const Table& detail)
{
    QList<qint64> rows;
    rows.reserve(detail.viewSize());
    for (int i = 0; i < detail.viewSize(); ++i) {
        if (const qint64 rowid = detail.viewRow(i).rowid)
            rows.append(rowid);
    }
    return rows;
}

// An empty code writes null. Rowids that rowByRowid no longer finds are skipped, so the returned
// count is only the rows in the single change set.
int tagRows(Table& detail, const QString& code, const QList<qint64>& rows)
{
    const int field = detail.field(DetailColumn::Code);
    const QVariant value = code.isEmpty() ? QVariant() : QVariant(code);
    ChangeSet changes;
    changes.updates.reserve(rows.size());
    for (qint64 rowid : rows) {
        if (detail.rowByRowid(rowid))
            changes.updates.append({rowid, {field}, {value}});
    }
    detail.applyChanges(changes);
    return int(changes.updates.size());
}

// The code is trimmed before it is written. With no selection, only "是" tags every shown row. With
// a selection, "是" tags the selection, "否" tags every shown row, and any other answer tags
// nothing.
int tagWithCategory(Table& detail, const QString& code, const QString& name,
                    const QList<qint64>& selected, Prompter& prompter)
{
    const QString trimmedCode = code.trimmed();
    QList<qint64> rows;
    if (selected.isEmpty()) {
        if (prompter.ask(Prompter::Icon::Question, QStringLiteral("标识代号 ") + name,
                         QStringLiteral("确实要给当前明细表所有记录标识代号吗?"),
                         Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
            return 0;
        rows = shownRows(detail);
    } else {
        const QString n = QString::number(selected.size());
        const QString text = QStringLiteral("当前明细表中选择了 ") + n +
                             QStringLiteral(" 条记录,可以作以下选择进行标识.\n") +
                             QStringLiteral("点击\"是\":标识选择的 ") + n +
                             QStringLiteral(" 条记录.\n") +
                             QStringLiteral("点击\"否\":标识所有记录.\n") +
                             QStringLiteral("点击\"取消\":取消此操作.");
        const Prompter::Answer answer =
            prompter.ask(Prompter::Icon::Question, QStringLiteral("标识代号 ") + trimmedCode, text,
                         Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton);
        if (answer == Prompter::Answer::Yes)
            rows = selected;
        else if (answer == Prompter::Answer::No)
            rows = shownRows(detail);
        else
            return 0;
    }
    return tagRows(detail, trimmedCode, rows);
}

// An empty detail table returns 0 without a message, before the selection is checked.
int clearCodes(Table& detail, const QList<qint64>& selected, Prompter& prompter)
{
    if (detail.isEmpty())
        return 0;
    if (selected.isEmpty()) {
        prompter.plain(QStringLiteral("至少需要选择一条记录!"));
        return 0;
    }
    return tagRows(detail, QString(), selected);
}

} // namespace CategoryEditing

/*
 * Builds one-column changes over many rows of the project's detail table, and turns each into a
 * single undoable step. The planning code reads old values through rowByRowid and rowValue, and
 * keeps only the values that really change in a ChangeSet. Table::applyChanges writes that set and
 * returns its inverse, which stepOf wraps as a RowChangeCommand. The run* functions put Prompter
 * questions in front of this, pick rows with rowsToChange, and give the step to the Document.
 * Because planning only collects values, a Failure thrown while planning leaves the table
 * untouched.
 */
#include "core/editing/BatchChanges.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/ExpressionText.h"
#include "core/editing/RecordEntry.h"
#include "core/editing/RowCommands.h"
#include "core/editing/ValueText.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

#include <cmath>

namespace BatchChanges {

namespace {

// An empty inverse means applyChanges wrote nothing, so the caller gets nullptr; Document::record
// ignores a null step, so no empty history entry appears.
std::unique_ptr<RowChangeCommand> stepOf(const QString& text, Table& table, ChangeSet inverse)
{
    if (inverse.isEmpty())
        return nullptr;
    return std::make_unique<RowChangeCommand>(text, table, std::move(inverse));
}

// Every column type other than Text and Memo counts as numeric, so a replacement there must pass
// parseNumber.
bool isNumberColumn(const ColumnDef& column)
{
    return column.type != ColumnType::Text && column.type != ColumnType::Memo;
}

QString rowsText(int rows)
{
    return QString::number(rows) + QStringLiteral(" 条记录");
}

// Sets one text field of each row to what `change` makes of its old text;
// rows for which it gives nothing are left alone.
template <typename Change>
ChangeSet textChanges(const Table& detail, const QList<qint64>& rows, int field, Change change)
{
    ChangeSet changes;
    changes.updates.reserve(rows.size());
    for (qint64 rowid : rows) {
        // Rowids that are no longer in the table are skipped without error.
        const Row* row = detail.rowByRowid(rowid);
        if (!row)
            continue;
        const QString old = valueText(detail.rowValue(*row, field));
        const std::optional<QString> text = change(old);
        // Both nullopt and an unchanged text mean no update, so changes.updates.size() counts only
        // rows that really differ; callers use that number in their captions.
        if (!text || *text == old)
            continue;
        // An empty result is written as a null QVariant, not as an empty string, so clearing a
        // field stores null.
        changes.updates.append({rowid, {field}, {text->isEmpty() ? QVariant() : QVariant(*text)}});
    }
    return changes;
}

// The row is named by its number in the grid's "序号" column.
void checkExpression(const Project& project, int rowNumber, const QString& text)
{
    try {
        // The value is discarded; only a thrown Failure matters, and it is rethrown with the row's
        // number put in front of the evaluator's own message.
        project.evaluate(text);
    } catch (const Failure& failure) {
        throw Failure(QStringLiteral("序号 %1 的数量表达式不能计算，没有修改任何记录：\n%2")
                          .arg(QString::number(rowNumber), failure.message()));
    }
}

} // namespace

const QList<EditableColumn>& editableColumns()
{
    // Built once on first use; the list order is the order the dialog offers, pairing a shown
    // title with the stored field name.
    static const QList<EditableColumn> columns = {
        {QStringLiteral("名称"), columnName(DetailColumn::Name)},
        {QStringLiteral("规格"), columnName(DetailColumn::Size)},
        {QStringLiteral("数量表达式"), columnName(DetailColumn::Expression)},
        {QStringLiteral("倍数"), columnName(DetailColumn::Multiplier)},
        {QStringLiteral("所在位置"), columnName(DetailColumn::Location)},
        {QStringLiteral("所在系统"), columnName(DetailColumn::System)},
        {QStringLiteral("备注"), columnName(DetailColumn::Remark)},
    };
    return columns;
}

int editableField(const Table& detail, const QString& name)
{
    for (const EditableColumn& column : editableColumns()) {
        // The title must match exactly, while the field name ignores letter case; -1 is returned
        // only when no offered column matches either.
        if (name == column.title || name.compare(column.field, Qt::CaseInsensitive) == 0)
            return detail.fieldIndex(column.field);
    }
    return -1;
}

QList<qint64> rowsToChange(const Table& detail, const QList<qint64>& selected, int minimum)
{
    // With minimum 2, two selected rows are used as they are, but a single selected row falls back
    // to the whole current view.
    if (selected.size() >= minimum)
        return selected;
    QList<qint64> rows;
    rows.reserve(detail.viewSize());
    // Walks the view in display order, so rows hidden by the filter are not included.
    for (int i = 0; i < detail.viewSize(); ++i) {
        // a row being appended is not posted yet and has no key
        if (const qint64 rowid = detail.viewRow(i).rowid)
            rows.append(rowid);
    }
    return rows;
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// count is incremented before the no-change checks, so it includes matched rows whose value
// already equals the new one; the cells hold only real changes.
struct Planned
{
    ChangeSet changes;
    int count = 0;
};

Planned planReplacement(Project& project, const QList<qint64>& rows, int field,
                        const QString& target, const QString& condition)
{
    Table& detail = project.detail();
    const bool number = isNumberColumn(detail.column(field));
    // A stored expression that does not evaluate would fail every time the row is shown.
    const bool expression = detail.column(field).name.compare(columnName(DetailColumn::Expression),
                                                              Qt::CaseInsensitive) == 0;
    // Holds the last stored expression that passed the check; the next row skips evaluation when
    // its stored text is the same, so the plain form evaluates only once.
    std::optional<QString> checked; // the plain form gives every row the same text: checked once
    Planned planned;
    // One column of many rows: typed cells, written and undone without value lists.
    CellChanges& cells = planned.changes.cells;
    // Each row gets at most one cell, so rows.size() bounds both the row count and the cell count.
    cells.reserve(size_t(rows.size()), size_t(rows.size()));
    for (qint64 rowid : rows) {
        const Row* row = detail.rowByRowid(rowid);
        if (!row)
            continue;
        const QVariant old = detail.rowValue(*row, field);
        QString text = target;
        // With a condition, only the first case-sensitive occurrence is replaced: old "A-A",
        // condition "A", target "B" gives "B-A". Rows without the condition are skipped and not
        // counted.
        if (!condition.isEmpty()) {
            text = valueText(old);
            const qsizetype at = text.indexOf(condition, 0, Qt::CaseSensitive);
            if (at < 0)
                continue;
            text.replace(at, condition.size(), target);
        }
        // The conversion runs on the final text, before it is counted, compared or stored.
        if (expression)
            text = asciiExpression(text);
        ++planned.count;
        QVariant value;
        if (number) {
            const std::optional<double> n = parseNumber(text);
            // Throwing here is harmless to the table, because nothing has been applied yet; the
            // message quotes the text that failed.
            if (!n)
                throw Failure(QStringLiteral("“%1”不是有效的数字，没有修改任何记录").arg(text));
            // The comparison is numeric, so old 2 against the text "2.0" is no change; a null old
            // value is always replaced.
            if (!old.isNull() && old.toDouble() == *n)
                continue;
            value = *n;
        } else {
            // Text cells compare through valueText, so an empty target on a null cell is skipped.
            if (valueText(old) == text)
                continue;
            value = text.isEmpty() ? QVariant() : QVariant(text);
            if (expression) {
                // The check uses storedForm, the text the table will actually keep, so a row fails
                // on what would be written, not on what was typed.
                const QString stored = detail.storedForm(field, value).toString();
                if (stored != checked)
                    checkExpression(project, detail.rowNumber(*row), stored);
                checked = stored;
            }
        }
        // beginRow must come before add; together they give this row its single cell.
        cells.beginRow(rowid);
        cells.add(field, value);
    }
    return planned;
}

QString replacementText(const Planned& planned)
{
    // The caption counts rows with written cells, which can be fewer than planned.count.
    return QStringLiteral("批量修改 ") + rowsText(planned.changes.cells.rowCount());
}

// Rows that no longer pass the filter leave the view; an empty view shows all again.
void showAllWhenNoneIsSeen(Table& detail)
{
    // Only a filtered view that became empty is switched off; a view that still shows some rows
    // stays filtered.
    if (detail.isFiltered() && detail.viewSize() == 0)
        detail.setFiltered(false);
}

} // namespace

Replacement replace(Project& project, const QList<qint64>& rows, int field, const QString& target,
                    const QString& condition)
{
    // Planning may throw Failure; if it does, nothing below runs and the table is unchanged.
    const Planned planned = planReplacement(project, rows, field, target, condition);
    Table& detail = project.detail();
    // applyChanges runs inside the initializer, and its inverse becomes the step; stepOf gives
    // nullptr when no value changed.
    Replacement result{
        stepOf(replacementText(planned), detail, detail.applyChanges(planned.changes)),
        planned.count};
    // Runs after applying, since the edited rows may have dropped out of the filter.
    showAllWhenNoneIsSeen(detail);
    return result;
}

int replace(Document& document, const QList<qint64>& rows, int field, const QString& target,
            const QString& condition)
{
    const Planned planned = planReplacement(document.project(), rows, field, target, condition);
    Table& detail = document.project().detail();
    // Without changes, document.apply is not called, so no empty step enters the history.
    if (!planned.changes.isEmpty())
        document.apply(detail, planned.changes, replacementText(planned));
    showAllWhenNoneIsSeen(detail);
    return planned.count;
}

std::optional<int> runBatchEdit(Document& document, Prompter& prompter,
                                const QList<qint64>& selected, int field, const QString& target,
                                const std::optional<QString>& condition)
{
    // A condition that is empty or equal to the target would change nothing, so the function
    // returns before asking; a missing condition means the plain form.
    if (condition && (condition->isEmpty() || *condition == target))
        return std::nullopt;
    if (prompter.ask(Prompter::Icon::Question, QStringLiteral("批量修改"),
                     QStringLiteral("是否确认进行修改?"),
                     Prompter::YesButton | Prompter::NoButton) != Prompter::Answer::Yes)
        return std::nullopt;
    Table& detail = document.project().detail();
    // With minimum 2, a single selected row counts as no selection, and the whole view is edited.
    const QList<qint64> rows = rowsToChange(detail, selected, 2);
    int count = 0;
    try {
        // A missing condition becomes an empty string, which planReplacement treats as the plain
        // form.
        count = replace(document, rows, field, target, condition.value_or(QString()));
    } catch (const Failure& failure) {
        prompter.error(QString(), failure.message());
        return std::nullopt;
    }
    // A batch edit that finds rows marks the project, even when it changed nothing.
    if (!rows.isEmpty())
        document.project().markModified();
    prompter.plain(QStringLiteral("共进行了 ") + QString::number(count) +
                   QStringLiteral(" 处更改!"));
    return count;
}

std::unique_ptr<RowChangeCommand> setMultiplier(Table& detail, const QList<qint64>& rows,
                                                double value)
{
    // The caption counts the rows passed in, not the rows whose value actually differs.
    return RowCommands::setColumn(detail, rows, detail.field(DetailColumn::Multiplier), value,
                                  QStringLiteral("设置 ") + rowsText(int(rows.size())) +
                                      QStringLiteral("的工程量倍数"));
}

Outcome runMultiplier(Document& document, Prompter& prompter, const QList<qint64>& selected)
{
    Table& detail = document.project().detail();
    const int cs = detail.field(DetailColumn::Multiplier);
    // The proposal is the multiplier of the table's current row; an empty table proposes an empty
    // text.
    const QString proposed = detail.isEmpty() ? QString() : valueText(detail.value(cs));
    const QString prompt =
        selected.isEmpty() ? QStringLiteral("当前表中所有记录的工程量倍数更改为:")
                           : QStringLiteral("当前表中选择的 ") + QString::number(selected.size()) +
                                 QStringLiteral(" 条记录的工程量倍数更改为:");
    const std::optional<QString> answer =
        prompter.input(QStringLiteral("工程量倍数"), prompt, proposed);
    // A cancelled box and a blank answer both give Cancelled, and no error is shown.
    if (!answer || answer->trimmed().isEmpty())
        return Outcome::Cancelled;
    const std::optional<double> value = parseNumber(*answer);
    if (!value) {
        prompter.error(QStringLiteral("错误"), QStringLiteral("错误的数字输入!"));
        return Outcome::Refused;
    }
    // With minimum 1, any selection is used, and no selection means the whole view; a null step is
    // ignored by record.
    document.record(setMultiplier(detail, rowsToChange(detail, selected, 1), *value));
    return Outcome::Done;
}

std::unique_ptr<RowChangeCommand> clearColumn(Table& detail, const QList<qint64>& rows, int field)
{
    const QString& name = detail.column(field).name;
    QString what = detail.column(field).label;
    // The Code and QuotaCode columns get fixed words in the caption instead of their column
    // labels.
    if (name.compare(columnName(DetailColumn::Code), Qt::CaseInsensitive) == 0)
        what = QStringLiteral("代号");
    else if (name.compare(columnName(DetailColumn::QuotaCode), Qt::CaseInsensitive) == 0)
        what = QStringLiteral("定额号");
    // Returning an empty QString rather than nullopt empties every non-empty cell; cells that are
    // already empty compare equal and are skipped.
    ChangeSet changes = textChanges(detail, rows, field, [](const QString&) { return QString(); });
    // Counted before applying, so the caption names only the rows that will change.
    const int changed = int(changes.updates.size());
    return stepOf(QStringLiteral("删除 ") + rowsText(changed) + QStringLiteral("的") + what, detail,
                  detail.applyChanges(changes));
}

void runClearColumn(Document& document, Prompter& prompter, const QList<qint64>& selected,
                    int field)
{
    Table& detail = document.project().detail();
    // An empty table returns silently, before the selection message.
    if (detail.isEmpty())
        return;
    if (selected.isEmpty()) {
        prompter.plain(QStringLiteral("至少需要选择一条记录!"));
        return;
    }
    // Unlike the other commands, there is no fallback to the view: only the selected rows are
    // cleared.
    document.record(clearColumn(detail, selected, field));
}

std::unique_ptr<RowChangeCommand> addDeletionMarks(Table& detail, const QList<qint64>& rows)
{
    const int code = detail.field(DetailColumn::Code);
    // The new text never equals the old one, so every existing row gets a mark, even one that is
    // already marked.
    ChangeSet changes = textChanges(detail, rows, code, [](const QString& old) {
        return std::optional<QString>(deletionMark() + old);
    });
    // The mark goes in front of the whole code, so that taking it off gives the code back.
    changes.wholeTexts = true;
    const int changed = int(changes.updates.size());
    return stepOf(QStringLiteral("为 ") + rowsText(changed) + QStringLiteral("添加删除标记"),
                  detail, detail.applyChanges(changes));
}

std::unique_ptr<RowChangeCommand> removeDeletionMarks(Table& detail, const QList<qint64>& rows)
{
    const int code = detail.field(DetailColumn::Code);
    ChangeSet changes =
        textChanges(detail, rows, code, [](const QString& old) -> std::optional<QString> {
            // Unmarked rows give nullopt and are left alone; only one mark comes off per call, so
            // "××A" becomes "×A".
            if (!old.startsWith(deletionMark()))
                return std::nullopt;
            return old.mid(deletionMark().size());
        });
    // A stored value made shorter: whatever the table held of the code stays.
    changes.wholeTexts = true;
    const int changed = int(changes.updates.size());
    return stepOf(QStringLiteral("取消 ") + rowsText(changed) + QStringLiteral("的删除标记"),
                  detail, detail.applyChanges(changes));
}

bool chooseCategory(Document& document, qint64 rowid, const QString& name, const QString& category)
{
    // The name is trimmed before it is compared and stored.
    const QString chosen = name.trimmed();
    Table& detail = document.project().detail();
    const Row* row = detail.rowByRowid(rowid);
    if (chosen.isEmpty() || !row)
        return false;
    // The first entry of categoryChoices stands for no category; it and an empty category never
    // touch the code or prjparam.
    const bool tagged =
        !category.isEmpty() && category != RecordEntry::categoryChoices().constFirst();
    const int mc = detail.field(DetailColumn::Name);
    const int isjs = detail.field(DetailColumn::Code);
    ChangeSet::Update update;
    update.rowid = rowid;
    // Only fields that differ are updated; when neither differs, no step is recorded, but true is
    // still returned.
    if (valueText(detail.rowValue(*row, mc)) != chosen) {
        update.columns.append(mc);
        update.values.append(chosen);
    }
    if (tagged && valueText(detail.rowValue(*row, isjs)) != category) {
        update.columns.append(isjs);
        update.values.append(category);
    }
    // keepCategory runs even when the row's code already equals the category, and before the step
    // is recorded.
    if (tagged)
        RecordEntry::keepCategory(document.project(), chosen, category);
    if (!update.columns.isEmpty()) {
        ChangeSet changes;
        changes.updates.append(update);
        document.record(stepOf(QStringLiteral("选定类别"), detail, detail.applyChanges(changes)));
    }
    return true;
}

QChar fullWidthOf(QChar typed)
{
    // The two strings are matched by position, so they must keep the same length and order; a
    // character not in ascii gives a null QChar.
    static const QString ascii = QStringLiteral("<>?+-=\\!%&()[]{};,:./");
    static const QString wide = QStringLiteral("＜＞？＋－＝＼！％＆（）［］｛｝；，：。／");
    const qsizetype at = ascii.indexOf(typed);
    return at < 0 ? QChar() : wide[at];
}

} // namespace BatchChanges

/*
 * Implements the logic of the record entry dialog over the detail table of the bound Document's
 * project. Each field's text lives in m_texts, while m_original holds the texts as last loaded or
 * stored, so isChanged and store can tell what was edited. startAppend and startEdit load a row.
 * add and settle validate it, call store to write it (as an append or as a ChangeSet of changed
 * columns), and then start the next row. moveBy settles the row before moving in the view. The
 * order of the fields table must follow EntryField, because def and nextStop index it by the enum
 * value.
 */
#include "core/editing/RecordEntry.h"

#include "core/Failure.h"
#include "core/Interaction.h"
#include "core/calc/ExpressionText.h"
#include "core/calc/NumberText.h"
#include "core/storage/Columns.h"
#include "core/storage/Document.h"
#include "core/storage/EditCommand.h"
#include "core/storage/Project.h"
#include "core/storage/Table.h"

namespace {

// The two strings pair by position: the character at index i of kHalfWidth is replaced by the one
// at index i of kFullWidth, so both must keep the same length and order.
const QString kHalfWidth = QStringLiteral("<>?+-=\\!%&()[]{};,:./");
const QString kFullWidth = QStringLiteral("＜＞？＋－＝＼！％＆（）［］｛｝；，：。／");

// A number field's text: its value, nothing when empty, or a failure.
std::optional<double> numberOf(const QString& text, bool* ok)
{
    // Blank text is valid and yields no value with ok set. For example, "  " gives nullopt with ok
    // true, "2.5" gives 2.5, and "x" gives nullopt with ok false.
    const QString trimmed = text.trimmed();
    *ok = true;
    if (trimmed.isEmpty())
        return std::nullopt;
    const double value = trimmed.toDouble(ok);
    return *ok ? std::optional<double>(value) : std::nullopt;
}

QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Doubles go through formatNumber, so a loaded value shows the same text the dialog would
    // write back; other types use QVariant's own text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return formatNumber(value.toDouble());
    return value.toString();
}

} // namespace

RecordEntry::RecordEntry(EntryOptions options) : m_options(options)
{
    for (const EntryFieldDef& d : fields()) {
        // Both arrays are indexed by the enum value, matching the order of fields().
        m_stopOptions[index(d.field)] = d.stopOption;
        // The name starts without a stop although its option is on.
        m_stops[index(d.field)] = d.stopOption && d.field != EntryField::Name;
    }
    // Only these six fields get a list, and hasList relies on exactly these keys being present.
    for (EntryField f : {EntryField::Name, EntryField::Size, EntryField::Location, EntryField::Code,
                         EntryField::System, EntryField::Remark})
        m_lists.insert(index(f), {});
    startAppend();
}

const QList<EntryFieldDef>& RecordEntry::fields()
{
    static const QList<EntryFieldDef> defs = {
        {EntryField::Name, columnName(DetailColumn::Name), QString(), true, true, true},
        {EntryField::Size, columnName(DetailColumn::Size), QStringLiteral("规格 "), true, true,
         true},
        {EntryField::Expression, columnName(DetailColumn::Expression),
         QStringLiteral("数量表达式,如:(5+6)*8"), true, true, true},
        {EntryField::Multiplier, columnName(DetailColumn::Multiplier), QStringLiteral("倍数"),
         false, false, false},
        {EntryField::Quantity, columnName(DetailColumn::Quantity), QStringLiteral("数量"), false,
         false, false},
        {EntryField::UnitMultiplier, columnName(DetailColumn::UnitMultiplier),
         QStringLiteral("单位倍数"), false, false, false},
        {EntryField::Unit, columnName(DetailColumn::Unit), QStringLiteral("单位"), false, false,
         true},
        {EntryField::Location, columnName(DetailColumn::Location), QStringLiteral("所在位置"), true,
         false, true},
        {EntryField::Code, columnName(DetailColumn::Code), QStringLiteral("代号"), false, false,
         false},
        {EntryField::System, columnName(DetailColumn::System), QStringLiteral("所在系统"), true,
         false, true},
        {EntryField::Quota, columnName(DetailColumn::QuotaCode), QStringLiteral("定额号"), false,
         false, false},
        {EntryField::Remark, columnName(DetailColumn::Remark), QStringLiteral("备注"), true, false,
         true},
        {EntryField::Add, QString(), QStringLiteral("增加(&A)"), true, true, false},
    };
    return defs;
}

const EntryFieldDef& RecordEntry::def(EntryField field)
{
    return fields()[index(field)];
}

const QString& RecordEntry::substitutedCharacters()
{
    return kHalfWidth;
}

QChar RecordEntry::fullWidthOf(QChar c)
{
    const qsizetype at = kHalfWidth.indexOf(c);
    // A character not found in kHalfWidth passes through unchanged.
    return at < 0 ? c : kFullWidth[at];
}

QString RecordEntry::typedText(EntryField field, const QString& text, bool upperCase)
{
    // Upper-casing applies to every field, while full-width substitution applies only to the
    // location and the system.
    QString result = upperCase ? text.toUpper() : text;
    if (field == EntryField::Location || field == EntryField::System) {
        for (QChar& c : result)
            c = fullWidthOf(c);
    }
    return result;
}

bool RecordEntry::addToTop(QStringList& list, const QString& value)
{
    // The check ignores letter case, so "abc" is not added when "ABC" is already listed.
    if (list.contains(value, Qt::CaseInsensitive))
        return false;
    list.prepend(value);
    return true;
}

const QStringList& RecordEntry::categoryChoices()
{
    static const QStringList choices = {
        QStringLiteral("无"),         QStringLiteral("空调风管"),   QStringLiteral("送排风风管"),
        QStringLiteral("防排烟风管"), QStringLiteral("不锈钢风管"), QStringLiteral("普通钢板风管"),
        QStringLiteral("复合风管"),   QStringLiteral("无缝钢管"),   QStringLiteral("焊接钢管"),
        QStringLiteral("镀锌钢管"),   QStringLiteral("螺旋钢管"),   QStringLiteral("静压箱")};
    return choices;
}

void RecordEntry::bind(Document* document)
{
    m_document = document;
    startAppend();
}

Table* RecordEntry::detail() const
{
    // Returns null until bind gives a document, and every storing and evaluating path checks for
    // that first.
    return m_document ? &m_document->project().detail() : nullptr;
}

// ---- the row being entered ----------------------------------------------------

void RecordEntry::startAppend()
{
    m_rowid = 0;
    m_texts.fill(QString());
    // A new row starts with both multipliers at "1". m_original is set equal to it, so an
    // untouched new row does not count as changed.
    m_texts[index(EntryField::Multiplier)] = QStringLiteral("1");
    m_texts[index(EntryField::UnitMultiplier)] = QStringLiteral("1");
    m_original = m_texts;
}

void RecordEntry::startEdit(qint64 rowid)
{
    Table* table = detail();
    const Row* row = table ? table->rowByRowid(rowid) : nullptr;
    // A rowid that no longer names a row falls back to a new row instead of failing.
    if (!row) {
        startAppend();
        return;
    }
    m_rowid = rowid;
    for (const EntryFieldDef& d : fields()) {
        // The quantity is computed rather than loaded, and the Add button has no column.
        if (d.column.isEmpty() || d.field == EntryField::Quantity)
            continue;
        m_texts[index(d.field)] = textOf(table->rowValue(*row, table->requireField(d.column)));
    }
    m_original = m_texts;
}

void RecordEntry::setText(EntryField field, const QString& text)
{
    // Quantity and Add hold no typed text, so writes to them are ignored.
    if (field != EntryField::Quantity && field != EntryField::Add)
        m_texts[index(field)] = text;
}

QString RecordEntry::quantityText() const
{
    const QString expression = asciiExpression(text(EntryField::Expression).trimmed());
    if (!m_document || expression.isEmpty())
        return QString();
    bool ok = false;
    const std::optional<double> multiplier = numberOf(text(EntryField::Multiplier), &ok);
    // A non-numeric multiplier shows an empty quantity, while an empty multiplier counts as 0, so
    // the quantity shows 0.
    if (!ok)
        return QString();
    try {
        // Example: multiplier "2" and an expression that evaluates to 88 show "176". An evaluation
        // failure leaves the box empty instead of propagating.
        return formatNumber(multiplier.value_or(0) * m_document->project().evaluate(expression));
    } catch (const Failure&) {
        return QString();
    }
}

// ---- stops and navigation -----------------------------------------------------

void RecordEntry::toggleStop(EntryField field)
{
    if (!def(field).toggles)
        return;
    const int i = index(field);
    // Option and stop are set together. The name starts with its option on but no stop, so its
    // first toggle turns the option off, and it only stops after a second toggle.
    m_stopOptions[i] = !m_stopOptions[i];
    m_stops[i] = m_stopOptions[i];
}

EntryField RecordEntry::nextStop(EntryField from) const
{
    for (int step = 1; step <= EntryFieldCount; ++step) {
        // Steps wrap from Add back to Name. At step EntryFieldCount the index returns to `from`
        // itself, and `from` is also the result when no other shown field stops. For example, from
        // Remark the next index is Add, which is shown and stops.
        const int i = (index(from) + step) % EntryFieldCount;
        if (m_stops[i] && fields()[i].shown)
            return EntryField(i);
    }
    return from;
}

bool RecordEntry::movesOnEnter(EntryField field, const QString& text) const
{
    switch (field) {
    case EntryField::Quota:
    case EntryField::Multiplier:
    case EntryField::UnitMultiplier:
    case EntryField::Unit:
    case EntryField::Quantity:
        // These fields move on Enter even when empty; every other field needs some non-blank text.
        return true;
    default:
        return !text.trimmed().isEmpty();
    }
}

std::optional<EntryField> RecordEntry::backspaceTarget(EntryField field) const
{
    switch (field) {
    case EntryField::Size:
        return EntryField::Name;
    case EntryField::Expression:
        return EntryField::Size;
    case EntryField::Location:
        return EntryField::Expression;
    case EntryField::System:
        return EntryField::Location;
    case EntryField::Remark:
        return EntryField::System;
    default:
        // Name, Multiplier, UnitMultiplier, Unit, Quantity, Code, Quota and Add have no Backspace
        // target.
        return std::nullopt;
    }
}

// ---- storing ------------------------------------------------------------------

bool RecordEntry::validate(Prompter& prompter) const
{
    const QString expression = asciiExpression(text(EntryField::Expression).trimmed());
    // Either a name or a size is enough, but an expression is always required, and it is tested
    // after asciiExpression has converted it.
    if ((text(EntryField::Name).trimmed().isEmpty() &&
         text(EntryField::Size).trimmed().isEmpty()) ||
        expression.isEmpty()) {
        prompter.inform(QStringLiteral("计算"), QStringLiteral("数据输入不全!"));
        return false;
    }
    for (EntryField f : {EntryField::Multiplier, EntryField::UnitMultiplier}) {
        bool ok = false;
        // Empty multipliers pass, because numberOf reports ok for blank text.
        numberOf(text(f), &ok);
        if (!ok) {
            prompter.error(QString(), QStringLiteral("“") + def(f).caption +
                                          QStringLiteral("”须是一个数,而不是“") +
                                          text(f).trimmed() + QStringLiteral("”"));
            return false;
        }
    }
    // Without a bound document the expression cannot be evaluated, so only the checks above apply.
    if (m_document) {
        try {
            m_document->project().evaluate(expression);
        } catch (const Failure& failure) {
            prompter.error(QString(), failure.message());
            return false;
        }
    }
    return true;
}

QList<QVariant> RecordEntry::rowValues(const Table& table) const
{
    // Columns not covered by the fields table stay null QVariants.
    QList<QVariant> values(table.columnCount());
    for (const EntryFieldDef& d : fields()) {
        if (d.column.isEmpty() || d.field == EntryField::Quantity)
            continue;
        const QString typed = d.field == EntryField::Expression
                                  ? asciiExpression(text(d.field).trimmed())
                                  : text(d.field).trimmed();
        QVariant value;
        // Multipliers are stored as numbers, with blank or unparsable ones stored as null. Other
        // fields store their trimmed text, or null when it is empty.
        if (d.field == EntryField::Multiplier || d.field == EntryField::UnitMultiplier) {
            bool ok = false;
            if (const std::optional<double> number = numberOf(typed, &ok))
                value = *number;
        } else if (!typed.isEmpty()) {
            value = typed;
        }
        values[table.requireField(d.column)] = value;
    }
    return values;
}

void RecordEntry::store()
{
    Table* table = detail();
    // Without a bound document nothing is written.
    if (!table)
        return;
    if (isAppending()) {
        // Posted as an appended row: after the last row the table and its views
        // take it without a reset, so typing never waits on a large grid.
        Document::Edit step(*m_document, QStringLiteral("增加记录"));
        try {
            table->appendRecord(rowValues(*table));
        } catch (...) {
            // A failed append is cancelled only while the table is still inserting, and the
            // exception then goes on to the caller. m_rowsAdded counts only appends that
            // succeeded. m_rowid stays 0, so a caller's isAppending check still holds after
            // storing.
            if (table->state() == Table::State::Insert)
                table->cancel(); // the row as typed stays in the dialog
            throw;
        }
        ++m_rowsAdded;
        return;
    }
    // Only the values that changed are written, so that a row changed
    // elsewhere meanwhile keeps the rest.
    const QList<QVariant> values = rowValues(*table);
    QList<int> columns;
    QList<QVariant> changed;
    for (const EntryFieldDef& d : fields()) {
        // Fields are compared as typed text against m_original, so retyping the same text writes
        // nothing.
        if (d.column.isEmpty() || d.field == EntryField::Quantity ||
            m_texts[index(d.field)] == m_original[index(d.field)])
            continue;
        const int column = table->requireField(d.column);
        columns.append(column);
        changed.append(values[column]);
    }
    if (columns.isEmpty())
        return;
    ChangeSet changes;
    changes.updates.append({m_rowid, columns, changed});
    m_document->apply(*table, changes, QStringLiteral("修改记录"));
    // The stored texts become the new baseline, so settling the same row again reports Unchanged.
    m_original = m_texts;
}

bool RecordEntry::add(Prompter& prompter)
{
    if (!validate(prompter))
        return false;
    // An edited row that is unchanged is not written, but the dialog still moves on to a new row.
    if (isAppending() || isChanged())
        store();
    // The next row: what the options copy, the quota number and the multiplier always.
    const std::array<QString, EntryFieldCount> last = m_texts;
    startAppend();
    auto copy = [&](EntryField f, bool on) {
        if (on)
            m_texts[index(f)] = last[index(f)].trimmed();
    };
    copy(EntryField::Name, m_options.copyName);
    copy(EntryField::Size, m_options.copySize);
    copy(EntryField::Location, m_options.copyLocation);
    copy(EntryField::System, m_options.copySystem);
    copy(EntryField::Unit, m_options.copyUnit);
    copy(EntryField::Code, m_options.copyCode);
    copy(EntryField::Remark, m_options.copyRemark);
    copy(EntryField::Quota, true);
    bool ok = false;
    const std::optional<double> multiplier = numberOf(last[index(EntryField::Multiplier)], &ok);
    // The multiplier is carried over after being normalised through formatNumber, so a blank
    // multiplier becomes the text of 0 rather than "1".
    m_texts[index(EntryField::Multiplier)] = formatNumber(multiplier.value_or(0));
    // The copied values become the new baseline, so they alone do not make the row changed.
    m_original = m_texts;
    return true;
}

RecordEntry::Settled RecordEntry::settle(Prompter& prompter, bool check)
{
    // The empty-expression check comes before validation, so leaving a fresh row that holds only
    // copied values drops it without a prompt.
    if (isAppending() && text(EntryField::Expression).trimmed().isEmpty()) {
        startAppend();
        return Settled::Dropped;
    }
    if (!isAppending() && !isChanged())
        return Settled::Unchanged;
    if (check && !validate(prompter))
        return Settled::Refused;
    store();
    // store leaves m_rowid at 0 for an appended row, so a fresh row is started after it.
    if (isAppending())
        startAppend();
    return Settled::Stored;
}

bool RecordEntry::moveBy(int delta, Prompter& prompter)
{
    Table* table = detail();
    if (!table)
        return false;
    // The mode and the rowid are captured before settle, because settling an appended row resets
    // the entry.
    const bool wasAppending = isAppending();
    const qint64 from = m_rowid;
    if (settle(prompter, true) == Settled::Refused)
        return false;
    const Row* current = wasAppending ? nullptr : table->rowByRowid(from);
    // From a new row, or when the edited row is no longer found, a backward move goes to the last
    // view row and a forward move fails. For example, with 10 rows and delta -1, at is 9.
    int at = current ? current->viewIndex + delta : (delta < 0 ? table->viewSize() - 1 : -1);
    // A view row with rowid 0 is never moved to.
    if (at < 0 || at >= table->viewSize() || table->viewRow(at).rowid == 0)
        return false;
    // The table's current index is moved before the row is loaded for editing.
    table->setCurrentIndex(at);
    startEdit(table->viewRow(at).rowid);
    return true;
}

// ---- lists --------------------------------------------------------------------

QStringList& RecordEntry::list(EntryField field)
{
    // QHash's operator[] inserts an empty list for a field without one; the const overload below
    // never inserts.
    return m_lists[index(field)];
}

const QStringList& RecordEntry::list(EntryField field) const
{
    static const QStringList none;
    const auto at = m_lists.constFind(index(field));
    return at == m_lists.constEnd() ? none : *at;
}

bool RecordEntry::hasList(EntryField field) const
{
    return m_lists.contains(index(field));
}

bool RecordEntry::noteValue(EntryField field, const QString& text)
{
    const QString value = text.trimmed();
    // An empty value is offered by no list the user picks from.
    if (!hasList(field) || value.isEmpty())
        return false;
    return addToTop(list(field), value);
}

bool RecordEntry::chooseName(const QString& name, const QString& category)
{
    const QString chosen = name.trimmed();
    if (chosen.isEmpty())
        return false;
    addToTop(list(EntryField::Name), chosen);
    // A category is kept only when a document is bound and the category is neither empty nor the
    // first choice, "无". The name still joins the list and the row either way.
    if (m_document && !category.isEmpty() && category != categoryChoices().constFirst())
        keepCategory(m_document->project(), chosen, category);
    m_texts[index(EntryField::Name)] = chosen;
    return true;
}

void RecordEntry::keepCategory(Project& project, const QString& name, const QString& category)
{
    Table& params = project.params();
    if (!params.isOpen())
        return;
    // When a row whose data column equals the name is located, that row is updated instead of a
    // second row being appended.
    if (params.locate(columnName(ParamColumn::Data), name)) {
        params.edit();
    } else {
        params.append();
        params.setValue(params.field(ParamColumn::Data), name);
    }
    params.setValue(params.field(ParamColumn::Name), category);
    // The row is posted straight to the parameter table rather than through a ChangeSet, and the
    // project is then marked modified.
    params.post();
    project.markModified();
}

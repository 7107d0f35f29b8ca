/*
 * Turns the filter panel's choices into a row test for the detail table, a caption text, and the
 * act of switching the filter on. mode() picks one of three tests: remark membership, membership
 * of rowids in selectedKeys, or three field memberships combined left to right with the two
 * operators. reverse inverts whichever test is built. apply always clears the filter with showAll
 * first, then installs the test and turns filtering on. The Membership objects live in shared_ptrs
 * captured by the test, so their caches last as long as the installed test.
 */
#include "core/editing/DetailFilter.h"

#include "core/Interaction.h"
#include "core/storage/Columns.h"
#include "core/storage/Table.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace {

// Items are trimmed and case-folded, so stored values match regardless of surrounding blanks or
// letter case.
QSet<QString> keysOf(const QStringList& items)
{
    QSet<QString> keys;
    keys.reserve(items.size());
    for (const QString& item : items)
        keys.insert(item.trimmed().toCaseFolded());
    return keys;
}

// Membership of one column's values in a checked set. Most values repeat, so
// each distinct stored text is folded once.
class Membership
{
public:
    Membership(int column, const QStringList& items) : m_column(column), m_keys(keysOf(items)) {}

    // Not const, because each new text is added to the m_seen cache.
    bool contains(const Row& row)
    {
        if (m_keys.isEmpty())
            return false; // an empty set is false for every row
        const QVariant& value = row.values[m_column];
        // A QString value is read in place without conversion; any other type goes through
        // toString.
        const QString text = value.typeId() == QMetaType::QString
                                 ? *static_cast<const QString*>(value.constData())
                                 : value.toString();
        // The cache is keyed on the raw stored text, so " Pump" and "pump" get separate entries
        // but the same answer.
        auto known = m_seen.constFind(text);
        if (known == m_seen.constEnd())
            known = m_seen.insert(text, m_keys.contains(text.trimmed().toCaseFolded()));
        return *known;
    }

private:
    int m_column;
    QSet<QString> m_keys;
    QHash<QString, bool> m_seen;
};

bool combine(bool a, DetailFilter::Operator op, bool b)
{
    return op == DetailFilter::Operator::And ? a && b : a || b;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

void DetailFilter::chooseField(int slot, Field field)
{
    // A slot outside 0 to 2 is ignored.
    if (slot < 0 || slot >= int(fields.size()))
        return;
    // Swaps to keep the three fields different: {Location, System, Name} with chooseField(0, Name)
    // becomes {Name, System, Location}.
    for (size_t other = 0; other < fields.size(); ++other) {
        if (int(other) != slot && fields[other] == field)
            fields[other] = fields[size_t(slot)];
    }
    fields[size_t(slot)] = field;
}

const QStringList& DetailFilter::checked(Field field) const
{
    switch (field) {
    case Location:
        return locations;
    case System:
        return systems;
    case Name:
        break;
    }
    return names;
}

DetailFilter::Mode DetailFilter::mode() const
{
    // remarkOnly is tested first, so it takes precedence over selectedOnly.
    if (remarkOnly)
        return Mode::Remarks;
    return selectedOnly ? Mode::Selected : Mode::Fields;
}

Table::RowPredicate DetailFilter::predicate(const Table& detail) const
{
    // Copied by value into the lambdas, so later edits to this filter do not change an installed
    // test.
    const bool invert = reverse;
    switch (mode()) {
    case Mode::Remarks: {
        auto remark = std::make_shared<Membership>(detail.field(DetailColumn::Remark), remarks);
        return [remark, invert](const Table&, const Row& row) {
            return remark->contains(row) != invert;
        };
    }
    case Mode::Selected: {
        // Copies the keys into a set for constant-time lookups per row.
        auto keys = std::make_shared<QSet<qint64>>(selectedKeys.cbegin(), selectedKeys.cend());
        return [keys, invert](const Table&, const Row& row) {
            return keys->contains(row.rowid) != invert;
        };
    }
    case Mode::Fields:
        break;
    }
    // columns is indexed by the Field value, so its order must follow the enum: Location, System,
    // Name.
    auto membership = [&](Field field) {
        static const DetailColumn columns[] = {DetailColumn::Location, DetailColumn::System,
                                               DetailColumn::Name};
        return std::make_shared<Membership>(detail.field(columns[field]), checked(field));
    };
    auto a = membership(fields[0]), b = membership(fields[1]), c = membership(fields[2]);
    const Operator op1 = operators[0], op2 = operators[1];
    return [a, b, c, op1, op2, invert](const Table&, const Row& row) {
        // Evaluated strictly as (a op1 b) op2 c, with no precedence of And over Or: a true, Or, b
        // false, then And, c false gives false.
        const bool passes =
            combine(combine(a->contains(row), op1, b->contains(row)), op2, c->contains(row));
        return passes != invert;
    };
}

QString DetailFilter::description() const
{
    switch (mode()) {
    case Mode::Remarks:
        return commaText(remarks);
    case Mode::Selected:
        return QStringLiteral("选择的 ") + QString::number(selectedKeys.size()) +
               QStringLiteral(" 条记录");
    case Mode::Fields:
        break;
    }
    // An empty list adds nothing, and an operator label is written only between two adjacent
    // non-empty texts.
    QString texts[3];
    for (int i = 0; i < 3; ++i) {
        const QStringList& items = checked(fields[size_t(i)]);
        if (!items.isEmpty())
            texts[i] = quoted(commaText(items));
    }
    QString text = texts[0];
    if (!texts[0].isEmpty() && !texts[1].isEmpty())
        text += QLatin1Char(' ') + operatorLabel(operators[0]) + QLatin1Char(' ');
    text += texts[1];
    if (!texts[1].isEmpty() && !texts[2].isEmpty())
        text += QLatin1Char(' ') + operatorLabel(operators[1]) + QLatin1Char(' ');
    return text + texts[2];
}

std::optional<QString> DetailFilter::apply(Table& detail, Prompter& prompter) const
{
    ViewSuspension suspension(detail);
    showAll(detail);
    // The filter is already cleared at this point, so this path leaves every row shown.
    if (mode() == Mode::Selected && selectedKeys.isEmpty()) {
        prompter.inform(QString(), QStringLiteral("当前工程量明细表中没有选择任何记录！"));
        return std::nullopt;
    }
    detail.setFilterPredicate(predicate(detail));
    detail.setFiltered(true);
    return description();
}

void DetailFilter::showAll(Table& detail)
{
    // The bookmark is taken before the filter is cleared and restored afterwards, so the current
    // row stays current.
    const Table::Bookmark current = detail.bookmark();
    detail.setFiltered(false);
    detail.setFilterPredicate(nullptr);
    detail.gotoBookmark(current);
}

QString DetailFilter::fieldLabel(Field field)
{
    switch (field) {
    case Location:
        return QStringLiteral("所在位置");
    case System:
        return QStringLiteral("所在系统");
    case Name:
        break;
    }
    return QStringLiteral("名称");
}

QString DetailFilter::operatorLabel(Operator op)
{
    return op == Operator::And ? QStringLiteral("与") : QStringLiteral("或");
}

QString DetailFilter::commaText(const QStringList& items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        bool needsQuotes = false;
        for (const QChar ch : item) {
            // Any code unit up to 0x20, a comma or a double quote forces quoting; a"b becomes
            // "a""b".
            if (ch.unicode() <= 0x20 || ch == QLatin1Char(',') || ch == QLatin1Char('"')) {
                needsQuotes = true;
                break;
            }
        }
        parts.append(needsQuotes
                         ? quoted(QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\"")))
                         : item);
    }
    return parts.join(QLatin1Char(','));
}

/*
 * Builds the change sets that undo a table's writes. ChangeRecorder is told of every update,
 * insert and delete, and accumulates their reversal in m_inverse. m_updated and m_inserted merge
 * repeated touches of one row so that it is undone to its first state. take() finishes the set and
 * resets the recorder for the next step. cost() estimates a set's memory for the history budget.
 */
#include "core/storage/ChangeSet.h"

namespace {

// A string adds two bytes per UTF-16 unit on top of the variant; every other type counts only the
// variant.
qint64 valueCost(const QVariant& value)
{
    constexpr qint64 variantSize = sizeof(QVariant);
    if (value.typeId() == QMetaType::QString)
        return variantSize + 32 + 2 * static_cast<const QString*>(value.constData())->size();
    return variantSize;
}

qint64 valuesCost(const QList<QVariant>& values)
{
    qint64 total = 32;
    for (const QVariant& v : values)
        total += valueCost(v);
    return total;
}

} // namespace

qint64 ChangeSet::cost() const
{
    // A delete is held as its key alone.
    qint64 total = sizeof(ChangeSet) + deletes.size() * qint64(sizeof(qint64));
    for (const Update& u : updates)
        total += sizeof(Update) + u.columns.size() * qint64(sizeof(int)) + valuesCost(u.values);
    for (const Insert& i : inserts)
        total += sizeof(Insert) + valuesCost(i.values);
    return total + packed.cost() + cells.cost();
}

void ChangeRecorder::rowUpdated(qint64 rowid, const QList<QVariant>& before,
                                const QList<QVariant>& after, const QList<int>& columns)
{
    QList<int> changed;
    QList<QVariant> old;
    for (int c : columns) {
        // A change of type alone is recorded too; an int 1 overwritten by a double 1.0 counts.
        if (differs(before[c], after[c])) {
            changed.append(c);
            old.append(before[c]);
        }
    }
    rowUpdated(rowid, changed, old);
}

void ChangeRecorder::rowUpdated(qint64 rowid, const QList<int>& columns,
                                const QList<QVariant>& before)
{
    // An empty column list stores nothing, so no empty update is created.
    if (columns.isEmpty() || m_inserted.contains(rowid))
        return; // undoing the insert removes the row whatever it holds now
    auto found = m_updated.constFind(rowid);
    if (found == m_updated.constEnd()) {
        m_updated.insert(rowid, int(m_inverse.updates.size()));
        m_inverse.updates.append({rowid, columns, before});
        return;
    }
    ChangeSet::Update& update = m_inverse.updates[*found];
    // Example: column 2 is written first with before A, then columns 2 and 5 with before B and C;
    // the update keeps 2:A and 5:C.
    for (int i = 0; i < columns.size(); ++i) {
        if (!update.columns.contains(columns[i])) { // else the first value before is restored
            update.columns.append(columns[i]);
            update.values.append(before[i]);
        }
    }
}

void ChangeRecorder::rowInserted(qint64 rowid)
{
    m_inserted.insert(rowid, true);
    m_inverse.deletes.append(rowid);
}

void ChangeRecorder::rowDeleted(qint64 rowid, const QList<QVariant>& values)
{
    auto inserted = m_inserted.find(rowid);
    if (inserted != m_inserted.end()) {
        *inserted = false; // inserted and deleted again: nothing to undo
        return;
    }
    ChangeSet::Insert insert{rowid, values};
    auto updated = m_updated.find(rowid);
    // A row updated and then deleted is reinserted with its earliest values, since the update's
    // saved before-values overwrite the deleted values.
    if (updated != m_updated.end()) {
        ChangeSet::Update& update = m_inverse.updates[*updated];
        for (int i = 0; i < update.columns.size(); ++i)
            insert.values[update.columns[i]] = update.values[i];
        update.columns.clear(); // dropped in take()
        m_updated.erase(updated);
    }
    m_inverse.inserts.append(std::move(insert));
}

ChangeSet ChangeRecorder::take()
{
    ChangeSet result = std::move(m_inverse);
    result.wholeTexts = true;
    result.updates.removeIf([](const ChangeSet::Update& u) { return u.columns.isEmpty(); });
    // A row inserted and then deleted is marked false and loses its delete. Any other row defaults
    // to true and keeps it.
    result.deletes.removeIf([this](qint64 rowid) { return !m_inserted.value(rowid, true); });
    // Reset so the next step starts from an empty set.
    m_inverse = ChangeSet();
    m_updated.clear();
    m_inserted.clear();
    return result;
}

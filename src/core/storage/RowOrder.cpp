/*
 * Keeps a table's posted rows in sort order and derives the filtered view and the shown row
 * numbers from that order. `m_order` owns each Row, and `m_view` points into it, plus possibly a
 * row being appended that stands last. Each Row carries its `orderIndex` and `viewIndex`, so every
 * change to either list must renumber or rebuild the other. Bulk edits follow a fixed sequence:
 * mark rows moved (-1) or removed (kRemoved), call `removeMarked()`, then call `repair()`. The
 * rowid hash is built only on the first look-up. Cells are compared through the RowStore, which
 * ranks collated texts once per sort.
 */
#include "core/storage/RowOrder.h"

#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/TableColumns.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Order of stored values: empty first, then numbers, then texts.
int typeRank(const QVariant& v)
{
    // An invalid variant ranks below everything, and every type other than a string counts as a
    // number, which matches the store's ranking of cells.
    if (!v.isValid())
        return 0;
    return v.typeId() == QMetaType::QString ? 2 : 1;
}

double numberOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double*>(v.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qint64*>(v.constData()));
    default:
        return v.toDouble();
    }
}

// Equality of stored values (locate, changed sort keys): texts exactly.
int compareValues(const QVariant& a, const QVariant& b)
{
    // The rank decides first, so an empty cell never equals 0. Within numbers a NaN is neither
    // less nor greater, so it compares equal to any number.
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const double x = numberOf(a), y = numberOf(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Texts are compared exactly and case-sensitively. This differs from the case-insensitive
    // equality filter and from collated sorting.
    if (ra == 2)
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()), Qt::CaseSensitive);
    return 0;
}

} // namespace

// ---- rows ------------------------------------------------------------------

void RowOrder::clear()
{
    // Only the row lists and the index are dropped. The sort columns, the filter and the collation
    // setting stay as they were.
    m_view.clear();
    m_order.clear();
    m_byRowid.clear();
    m_indexValid = false;
}

void RowOrder::load(Statement& query, const TableColumns& columns)
{
    // Rows are appended to whatever is already held, and the index is not updated. Their
    // `orderIndex` and `viewIndex` stay -1 until `sort()` and `rebuildView()` are called.
    while (query.step()) {
        auto row = std::make_unique<Row>();
        const quint32 slot = m_store.allocate();
        row->rowid = columns.readRow(query, m_store, slot);
        row->values = RowValues(&m_store, slot);
        m_order.push_back(std::move(row));
    }
}

Row* RowOrder::find(qint64 rowid) const
{
    // The first look-up after a load or a clear builds the whole hash. After that, an unknown
    // rowid gives nullptr.
    ensureIndex();
    return m_byRowid.value(rowid, nullptr);
}

void RowOrder::ensureIndex() const
{
    if (m_indexValid)
        return;
    // The hash is built from `m_order` only, so a row being appended and not yet posted is never
    // found.
    m_byRowid.clear();
    m_byRowid.reserve(qsizetype(m_order.size()));
    for (const auto& r : m_order)
        m_byRowid.insert(r->rowid, r.get());
    m_indexValid = true;
}

void RowOrder::addToIndex(Row* row)
{
    // While the index is unbuilt there is nothing to update; the next `ensureIndex()` picks the
    // row up from `m_order`.
    if (m_indexValid)
        m_byRowid.insert(row->rowid, row);
}

void RowOrder::reserveIndex(qsizetype more)
{
    m_byRowid.reserve(m_byRowid.size() + more);
}

// ---- order -----------------------------------------------------------------

void RowOrder::setCollated(bool on)
{
    m_collated = on;
    // The store drops its cached text ranks here, so the next sort ranks the texts again under the
    // new setting.
    m_store.setCollated(on);
}

bool RowOrder::lessThan(const Row& a, const Row& b) const
{
    // The first sort column whose cells differ decides. Equal keys fall back to the rowid, which
    // makes the order total: two rows equal in every sort column go rowid 7 before rowid 9.
    for (int c : m_sortColumns) {
        if (const int r = m_store.compare(a.values.slot(), b.values.slot(), c))
            return r < 0;
    }
    return a.rowid < b.rowid;
}

bool RowOrder::sortsBy(const QList<int>& columns) const
{
    return std::any_of(columns.begin(), columns.end(),
                       [this](int c) { return m_sortColumns.contains(c); });
}

bool RowOrder::sortKeyChanges(const Row& row, const QList<QVariant>& values) const
{
    bool changes = false;
    // This uses `compareValues`, not the store's collation. A change from "a" to "A" therefore
    // counts as a key change even when the two collate equal. `values` must have an entry at every
    // sort column.
    for (int c : m_sortColumns)
        changes |= compareValues(row.values[c], values[c]) != 0;
    return changes;
}

void RowOrder::sort()
{
    // Ranking the texts first lets each comparison use integer ranks instead of collating strings.
    if (m_collated)
        m_store.rankTexts();
    const auto less = [this](const auto& a, const auto& b) { return lessThan(*a, *b); };
    // Rows come from the file in input order, which is usually the order wanted.
    if (!std::is_sorted(m_order.begin(), m_order.end(), less))
        std::sort(m_order.begin(), m_order.end(), less);
    renumber();
}

// The rows not moved are still in order among themselves, so sorting the few
// and merging them costs O(n + k log k) instead of sorting everything again.
void RowOrder::mergeMoved()
{
    // Rows with `orderIndex` -1 are moved to the back. Rows marked kRemoved would land there too,
    // so `removeMarked()` must run before this. `stable_partition` keeps the unmoved rows in their
    // sorted relative order, which is what `inplace_merge` needs. For example, keys [1,3,(5
    // moved),7] become [1,3,7 | 5], and the merge gives [1,3,5,7].
    if (m_collated)
        m_store.rankTexts();
    const auto less = [this](const auto& a, const auto& b) { return lessThan(*a, *b); };
    const auto moved = std::stable_partition(m_order.begin(), m_order.end(),
                                             [](const auto& r) { return r->orderIndex >= 0; });
    if (!std::is_sorted(moved, m_order.end(), less)) // rows put back come in order
        std::sort(moved, m_order.end(), less);
    std::inplace_merge(m_order.begin(), moved, m_order.end(), less);
    renumber();
}

void RowOrder::renumber()
{
    for (int i = 0; i < int(m_order.size()); ++i)
        m_order[i]->orderIndex = i;
}

void RowOrder::repair(bool moved)
{
    // Without moved rows, only removals or appends that fit last happened, so renumbering is
    // enough. The view is rebuilt in either case.
    if (moved)
        mergeMoved();
    else
        renumber();
    rebuildView();
}

// ---- filter ----------------------------------------------------------------

void RowOrder::setPredicate(Predicate predicate)
{
    m_predicate = std::move(predicate);
    // A predicate replaces any equality filter. Whether filtering applies at all is still up to
    // `setFiltered()`.
    m_filterColumn = -1;
}

void RowOrder::setEquality(int column, const QString& value)
{
    // Clearing the predicate makes `hasPredicateFilter()` false, which switches row numbering and
    // counting to view positions.
    m_predicate = nullptr;
    m_filterColumn = column;
    m_filterValue = value;
}

std::pair<QString, QString> RowOrder::parseEquality(const QString& expression)
{
    // The pattern matches a word name, "=", and text in single quotes, with optional spaces. The
    // greedy capture runs to the last quote and may span lines. For example, "wz = 'O''Brien'"
    // gives ("wz", "O'Brien"). Anything else, such as "wz=1", throws.
    static const QRegularExpression equality(QStringLiteral("^\\s*(\\w+)\\s*=\\s*'(.*)'\\s*$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto match = equality.match(expression);
    if (!match.hasMatch())
        throw Failure(QStringLiteral("无法识别的筛选条件: ") + expression);
    return {match.captured(1),
            match.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"))};
}

bool RowOrder::accepts(const Row& row) const
{
    // The checks run in this order: filtering off, then the predicate, then no column set, then
    // the equality filter. An empty cell's text is "", so it matches an empty filter value.
    if (!m_filtered)
        return true;
    if (m_predicate)
        return m_predicate(row);
    if (m_filterColumn < 0)
        return true;
    const QVariant& v = row.values[m_filterColumn];
    return v.toString().compare(m_filterValue, Qt::CaseInsensitive) == 0;
}

void RowOrder::rebuildView()
{
    // A row being appended is not in `m_order`, so a rebuild leaves it out. The extra reserved
    // slot lets `showAppending()` push it without reallocating.
    m_view.clear();
    m_view.reserve(m_order.size() + 1);
    for (const auto& row : m_order) {
        if (accepts(*row)) {
            row->viewIndex = int(m_view.size());
            m_view.push_back(row.get());
        } else {
            row->viewIndex = -1;
        }
    }
}

// ---- numbering -------------------------------------------------------------

int RowOrder::recordCount(bool appending) const
{
    // Under a predicate, every posted row counts, hidden or not. Otherwise the count is the view's
    // size less the row being appended: 10 shown rows plus an append gives 10.
    if (hasPredicateFilter())
        return int(m_order.size());
    return int(m_view.size()) - (appending ? 1 : 0);
}

int RowOrder::rowNumber(const Row& row) const
{
    // A rowid of 0 marks a row not yet posted. Under a predicate, a row at `orderIndex` 4 shows as
    // 5 even if the filter hides it.
    if (row.rowid == 0)
        return -1;
    return (hasPredicateFilter() ? row.orderIndex : row.viewIndex) + 1;
}

int RowOrder::findInView(int column, const QVariant& value) const
{
    // This is a linear scan in view order that returns the first exact match. A text must match in
    // case, while 3 matches 3.0.
    for (int i = 0; i < int(m_view.size()); ++i) {
        if (compareValues(m_view[i]->values[column], value) == 0)
            return i;
    }
    return -1;
}

// ---- one row at a time -----------------------------------------------------

int RowOrder::showAppending(Row* row)
{
    // The row being appended takes the next view position. `hideAppending()` renumbers nothing,
    // which holds only while that row is the last one in the view.
    row->viewIndex = int(m_view.size());
    m_view.push_back(row);
    return row->viewIndex;
}

void RowOrder::hideAppending(int viewIndex)
{
    m_view.erase(m_view.begin() + viewIndex);
}

bool RowOrder::fitsLast(const Row& row) const
{
    // An empty order accepts any row. A row whose key equals the last row's key fits, as long as
    // its rowid is not smaller.
    return m_order.empty() || !lessThan(row, *m_order.back());
}

RowOrder::Placed RowOrder::addPosted(std::unique_ptr<Row> row)
{
    // This requires that the row was shown by `showAppending()` and is still last in the view,
    // because `pop_back()` removes it unconditionally.
    Row* added = row.get();
    m_view.pop_back(); // an unposted row always stands last
    addToIndex(added);
    if (!fitsLast(*added)) {
        // An out-of-place row costs a full renumbering and view rebuild. A row that fits last is
        // placed at the end in constant time.
        insertInPlace(std::move(row));
        return Placed::InPlace;
    }
    added->orderIndex = int(m_order.size());
    m_order.push_back(std::move(row));
    if (!accepts(*added)) {
        added->viewIndex = -1;
        return Placed::HiddenLast;
    }
    added->viewIndex = int(m_view.size());
    m_view.push_back(added);
    return Placed::ShownLast;
}

void RowOrder::insertInPlace(std::unique_ptr<Row> row)
{
    // The comparator takes (value, element) as `upper_bound` requires. The rowid tie-break makes
    // the found position unique.
    auto place =
        std::upper_bound(m_order.begin(), m_order.end(), row.get(),
                         [this](const Row* r, const auto& other) { return lessThan(*r, *other); });
    m_order.insert(place, std::move(row));
    renumber();
    rebuildView();
}

void RowOrder::moveToPlace(Row* row)
{
    // The row must be owned by `m_order`. Holding it in `held` keeps it alive across the erase and
    // the reinsertion.
    auto owner = std::find_if(m_order.begin(), m_order.end(),
                              [row](const auto& r) { return r.get() == row; });
    std::unique_ptr<Row> held = std::move(*owner);
    m_order.erase(owner);
    insertInPlace(std::move(held));
}

void RowOrder::remove(int viewIndex)
{
    // The row must be a posted row in the view, not a row being appended, whose `orderIndex` does
    // not point into `m_order`.
    const Row* row = m_view[size_t(viewIndex)];
    m_store.release(row->values.slot());
    if (m_indexValid)
        m_byRowid.remove(row->rowid);
    m_view.erase(m_view.begin() + viewIndex);
    for (int i = viewIndex; i < int(m_view.size()); ++i)
        m_view[i]->viewIndex = i;
    // `orderIndex` is read before the erase, because erasing the `unique_ptr` destroys the Row.
    // Only the positions after the removed row are renumbered in each list.
    const int orderIndex = row->orderIndex;
    m_order.erase(m_order.begin() + orderIndex);
    for (int i = orderIndex; i < int(m_order.size()); ++i)
        m_order[i]->orderIndex = i;
}

// ---- many rows at a time ---------------------------------------------------

void RowOrder::markRemoved(Row& row)
{
    // The row leaves the index at once, so `find()` no longer returns it. It stays owned in
    // `m_order`, and its store slot is not released here.
    if (m_indexValid)
        m_byRowid.remove(row.rowid);
    row.orderIndex = kRemoved;
}

void RowOrder::removeMarked()
{
    // The erase destroys the marked rows. The remaining rows' `orderIndex` values stay stale until
    // `repair()` renumbers them.
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [](const auto& r) { return r->orderIndex == kRemoved; }),
                  m_order.end());
}

bool RowOrder::addInserted(std::unique_ptr<Row> row, bool inOrder)
{
    // A row is in place only if the caller says the order still holds and its key is not below the
    // current last row. For example, with a last key of 10, a key of 12 gets the next index and a
    // key of 8 gets -1, to be merged by `repair(true)`. The index and the view are left untouched.
    const bool inPlace = inOrder && fitsLast(*row);
    row->orderIndex = inPlace ? int(m_order.size()) : -1;
    m_order.push_back(std::move(row));
    return inPlace;
}

int RowOrder::showLast(int count, const ViewNotice& aboutToShow, const ViewNotice& shown)
{
    int last = -1;
    // `count` must not exceed `orderSize()`, since the unsigned subtraction would wrap. Rows the
    // filter rejects get `viewIndex` -1 and raise no notice.
    for (size_t i = m_order.size() - size_t(count); i < m_order.size(); ++i) {
        Row* row = m_order[i].get();
        row->viewIndex = -1;
        if (!accepts(*row))
            continue;
        last = int(m_view.size());
        aboutToShow(last);
        row->viewIndex = last;
        m_view.push_back(row);
        shown(last);
    }
    return last;
}

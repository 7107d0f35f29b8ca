/*
 * Holds every row's cells as 64-bit words in chunked arrays addressed by slot number. A cell is
 * either a plain double or a tagged value: empty, an inline integer or bool, or an id into a text
 * table or a table of other values. Texts are interned with use counts and free lists, and `put`
 * keeps those counts right whenever a cell is overwritten. Values enter through `encode`,
 * `setFromStatement` or `unpack`, and leave through `decode`, `bind` and `compare`. PackedRows
 * copies rows out with its own text table, and CellChanges records per-row edits in the same
 * encoding, which `put` can apply while recording their inverse.
 */
#include "core/storage/RowStore.h"

#include "core/storage/Database.h"
#include "core/storage/TextCollation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <sys/mman.h>

namespace {

// A tagged cell has its 13 highest bits set (a negative quiet NaN), a tag in
// the next 3 bits and a 48-bit payload. Doubles that are NaN are kept as the
// positive quiet NaN, so no double is ever read as a tag.
constexpr quint64 kTagged = 0xFFF8000000000000ull;
// The payload holds a signed 48-bit range. For example, 2^47 lies outside it, so `encodeValue`
// keeps it as an "other" value in the side table.
constexpr quint64 kPayload = 0x0000FFFFFFFFFFFFull;
constexpr quint64 kCanonicalNan = 0x7FF8000000000000ull;
constexpr qint64 kPayloadMin = -(qint64(1) << 47);
constexpr qint64 kPayloadMax = (qint64(1) << 47) - 1;

// Tags must fit the 3 tag bits. Empty is 0, so `kEmpty` equals `kTagged` with a zero payload.
enum Tag : quint64
{
    Empty = 0,
    TextTag = 1,
    LongLongTag = 2,
    IntTag = 3,
    BoolTag = 4,
    OtherTag = 5
};

constexpr quint64 tagged(Tag tag, quint64 payload)
{
    // Masking keeps the low 48 bits of a negative integer's two's complement. `signedPayload`
    // restores the sign by shifting left 16 bits and arithmetically back: -1 gives payload
    // 0xFFFFFFFFFFFF and reads back as -1.
    return kTagged | (quint64(tag) << 48) | (payload & kPayload);
}
constexpr quint64 kEmpty = tagged(Empty, 0);

bool isTagged(quint64 cell)
{
    return (cell & kTagged) == kTagged;
}
Tag tagOf(quint64 cell)
{
    return Tag((cell >> 48) & 7);
}
quint64 payloadOf(quint64 cell)
{
    return cell & kPayload;
}
qint64 signedPayload(quint64 cell)
{
    return qint64(cell << 16) >> 16;
}

quint64 fromDouble(double d)
{
    // Every NaN is replaced by the positive quiet NaN, since a negative NaN's bits could match the
    // tag pattern. Negative infinity's bits lack the quiet bit, so they are never read as tagged.
    if (std::isnan(d))
        return kCanonicalNan;
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double toDouble(quint64 cell)
{
    double d;
    std::memcpy(&d, &cell, sizeof d);
    return d;
}

// Rank in the table's order: empty, numbers, texts.
int rankOf(quint64 cell)
{
    // Untagged doubles and every inline or "other" tag count as numbers, matching `typeRank` in
    // RowOrder.
    if (!isTagged(cell))
        return 1;
    switch (tagOf(cell)) {
    case Empty:
        return 0;
    case TextTag:
        return 2;
    default:
        return 1;
    }
}

// A cell as a value; texts and other values are looked up by their payload.
template <typename TextOf, typename OtherOf>
QVariant decodeCell(quint64 cell, TextOf textOf, OtherOf otherOf)
{
    // The lookups are passed in so that the store, PackedRows and CellChanges share one decoder
    // over their own tables. `IntTag` decodes back to int and `LongLongTag` to qint64, so the
    // stored QVariant type is preserved.
    if (!isTagged(cell))
        return QVariant(toDouble(cell));
    switch (tagOf(cell)) {
    case Empty:
        return QVariant();
    case TextTag:
        return QVariant(textOf(payloadOf(cell)));
    case LongLongTag:
        return QVariant(qint64(signedPayload(cell)));
    case IntTag:
        return QVariant(int(signedPayload(cell)));
    case BoolTag:
        return QVariant(payloadOf(cell) != 0);
    case OtherTag:
        return otherOf(payloadOf(cell));
    }
    return QVariant();
}

// A value as a cell; texts and other values are kept by the callbacks, which
// give their cells.
template <typename TextCell, typename OtherCell>
quint64 encodeValue(const QVariant& value, TextCell textCell, OtherCell otherCell)
{
    // An int always fits the payload. A qint64 outside it and every type not listed here (dates,
    // blobs) are handed to `otherCell`.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return kEmpty;
    case QMetaType::Double:
        return fromDouble(*static_cast<const double*>(value.constData()));
    case QMetaType::QString:
        return textCell(*static_cast<const QString*>(value.constData()));
    case QMetaType::LongLong: {
        const qint64 v = *static_cast<const qint64*>(value.constData());
        if (v >= kPayloadMin && v <= kPayloadMax)
            return tagged(LongLongTag, quint64(v));
        break;
    }
    case QMetaType::Int:
        return tagged(IntTag, quint64(qint64(*static_cast<const int*>(value.constData()))));
    case QMetaType::Bool:
        return tagged(BoolTag, *static_cast<const bool*>(value.constData()) ? 1 : 0);
    default:
        break;
    }
    return otherCell(value);
}

bool isTextCell(quint64 cell)
{
    return isTagged(cell) && tagOf(cell) == TextTag;
}

bool isOtherCell(quint64 cell)
{
    return isTagged(cell) && tagOf(cell) == OtherTag;
}

} // namespace

void RowStore::reset(int width, const std::vector<bool>& empty)
{
    static_assert(kEmptyCell == kEmpty);
    // A column marked empty gets cell index -1 and no storage; columns past the end of `empty` are
    // stored. For example, width 4 with empty {false,true,false} gives `cellOf` [0,-1,1,2] and
    // `m_held` 3. All slots, texts and others are dropped, so earlier slot numbers become
    // meaningless.
    m_width = width;
    m_cellOf.assign(size_t(width), -1);
    m_held = 0;
    for (int c = 0; c < width; ++c) {
        if (size_t(c) >= empty.size() || !empty[size_t(c)])
            m_cellOf[size_t(c)] = m_held++;
    }
    m_chunks.clear();
    m_blocks.clear();
    m_slabNext = nullptr;
    m_slabLeft = 0;
    m_slots = 0;
    m_freeSlots.clear();
    m_textIds.clear();
    m_texts.clear();
    m_freeTexts.clear();
    m_ranked = false;
    m_ranks.clear();
    m_others.clear();
    m_freeOthers.clear();
}

quint32 RowStore::allocate()
{
    quint32 slot;
    // Freed slots are reused last-in first-out. A fresh slot that crosses into a new chunk
    // allocates it. The fill is needed because chunk memory comes from `malloc` uninitialised.
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = m_slots++;
        if (slot / kChunkRows >= m_chunks.size())
            m_chunks.push_back(newChunk()); // cells filled as slots are handed out
    }
    Cell* cells = rowCells(slot);
    std::fill(cells, cells + m_held, kEmpty);
    return slot;
}

void* allocateLargeBlock(size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    // A zero-byte `malloc` may return null, which would read as failure, so at least 1 byte is
    // requested.
    if (bytes < kHugePage) {
        void* block = std::malloc(std::max<size_t>(bytes, 1));
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    // `aligned_alloc` needs a size that is a multiple of the alignment, so the request is rounded
    // up to whole 2 MB units. The result of the `madvise` hint is ignored.
    void* block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

// Small tables take their chunks from the heap. A large one takes them from
// 2 MB blocks that the kernel may back with huge pages: a million rows then
// cost a few hundred page faults instead of tens of thousands.
RowStore::Cell* RowStore::newChunk()
{
    constexpr size_t kSlab = size_t(2) << 20;
    constexpr size_t kSmallChunks = 16;
    // `std::max` gives a store with no held columns nonzero chunks. The first 16 chunks, and any
    // chunk bigger than a slab, get a block of their own. Later chunks are carved from 2 MB slabs,
    // and a slab tail too small for a chunk is left unused. Each carved offset is a multiple of
    // `bytes` and therefore of 8, so every Cell stays aligned.
    const size_t bytes = size_t(kChunkRows) * std::max(m_held, 1) * sizeof(Cell);
    if (m_chunks.size() < kSmallChunks || bytes > kSlab) {
        m_blocks.emplace_back(allocateLargeBlock(bytes));
        return static_cast<Cell*>(m_blocks.back().get());
    }
    if (m_slabLeft < bytes) {
        m_blocks.emplace_back(allocateLargeBlock(kSlab));
        m_slabNext = static_cast<char*>(m_blocks.back().get());
        m_slabLeft = kSlab;
    }
    Cell* chunk = reinterpret_cast<Cell*>(m_slabNext);
    m_slabNext += bytes;
    m_slabLeft -= bytes;
    return chunk;
}

void RowStore::release(quint32 slot)
{
    // Each held cell gives back its text use or its "other" entry before being emptied. A slot
    // must be released only once, or its texts would be dropped twice.
    Cell* cells = rowCells(slot);
    for (int c = 0; c < m_held; ++c) {
        drop(cells[c]);
        cells[c] = kEmpty;
    }
    m_freeSlots.push_back(slot);
}

QVariant RowStore::decode(Cell cell) const
{
    return decodeCell(
        cell, [this](quint64 id) -> const QString& { return m_texts[id].text; },
        [this](quint64 id) -> const QVariant& { return m_others[id]; });
}

QList<QVariant> RowStore::values(quint32 slot) const
{
    QList<QVariant> list;
    list.reserve(m_width);
    for (int c = 0; c < m_width; ++c)
        list.append(decode(cell(slot, c)));
    return list;
}

RowStore::Cell RowStore::encode(const QVariant& value)
{
    return encodeValue(
        value, [this](const QString& t) { return text(t); },
        [this](const QVariant& v) { return other(v); });
}

RowStore::Cell RowStore::text(QStringView view)
{
    // A known text is found through a view without allocating a QString. A new entry reuses a
    // freed id and is keyed by a view of the entry's own string. That view stays valid when the
    // table grows, because moving a QString keeps its character buffer. `m_ranked` is cleared
    // because the new text has no rank. Every call adds one use, which the returned cell then
    // owns.
    auto found = m_textIds.constFind(view);
    quint32 id;
    if (found != m_textIds.constEnd()) {
        id = *found;
    } else {
        if (!m_freeTexts.empty()) {
            id = m_freeTexts.back();
            m_freeTexts.pop_back();
        } else {
            id = quint32(m_texts.size());
            m_texts.emplace_back();
        }
        m_texts[id].text = view.toString();
        m_textIds.insert(QStringView(m_texts[id].text), id);
        m_ranked = false;
    }
    ++m_texts[id].uses;
    return tagged(TextTag, id);
}

RowStore::Cell RowStore::other(const QVariant& value)
{
    // Other values are not shared, so each cell owns its own entry, and `drop` frees it
    // unconditionally.
    quint32 id;
    if (!m_freeOthers.empty()) {
        id = m_freeOthers.back();
        m_freeOthers.pop_back();
        m_others[id] = value;
    } else {
        id = quint32(m_others.size());
        m_others.push_back(value);
    }
    return tagged(OtherTag, id);
}

void RowStore::drop(Cell cell)
{
    // Doubles and inline integers and bools own nothing, so there is nothing to free for them.
    if (!isTagged(cell))
        return;
    const quint32 id = quint32(payloadOf(cell));
    if (tagOf(cell) == TextTag) {
        Text& entry = m_texts[id];
        // When the last use goes, the hash key is removed before the string is cleared, because
        // the key is a view of that string. The cached UTF-8 goes with it.
        if (--entry.uses == 0) {
            m_textIds.remove(QStringView(entry.text));
            entry.text = QString();
            entry.utf8 = QByteArray();
            m_freeTexts.push_back(id);
        }
    } else if (tagOf(cell) == OtherTag) {
        m_others[id] = QVariant();
        m_freeOthers.push_back(id);
    }
}

void RowStore::put(Cell& target, Cell value)
{
    const Cell old = target;
    target = value;
    // The target takes over the reference `value` holds, and the reference `old` held is given
    // back.
    drop(old); // after the store: a text set to itself keeps its entry
}

void RowStore::setValue(quint32 slot, int column, const QVariant& value)
{
    // Encoding happens only when the column is held. Otherwise a text would gain a use that no
    // cell owns.
    if (Cell* target = cellAt(slot, column))
        put(*target, encode(value));
}

void RowStore::setValues(quint32 slot, const QList<QVariant>& values)
{
    // Columns beyond the given list become empty, and their old texts are released.
    for (int c = 0; c < m_width; ++c) {
        if (Cell* target = cellAt(slot, c))
            put(*target, c < values.size() ? encode(values[c]) : kEmpty);
    }
}

void RowStore::setInteger(quint32 slot, int column, qint64 value)
{
    // An integer in range is written inline without a QVariant round trip. An out-of-range one is
    // stored as an "other" value through `setValue`.
    if (value < kPayloadMin || value > kPayloadMax)
        setValue(slot, column, QVariant(value));
    else if (Cell* target = cellAt(slot, column))
        put(*target, tagged(LongLongTag, quint64(value)));
}

void RowStore::setFromStatement(quint32 slot, int column, sqlite3_stmt* statement, int index,
                                bool asDouble)
{
    Cell* target = cellAt(slot, column);
    if (!target)
        return;
    Cell value = kEmpty;
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        // With `asDouble` set, an integer column is stored as a double (3 becomes 3.0), so it then
        // compares and binds as a real.
        if (asDouble) {
            value = fromDouble(double(sqlite3_column_int64(statement, index)));
        } else {
            const qint64 v = sqlite3_column_int64(statement, index);
            value = v >= kPayloadMin && v <= kPayloadMax ? tagged(LongLongTag, quint64(v))
                                                         : other(QVariant(v));
        }
        break;
    case SQLITE_FLOAT:
        value = fromDouble(sqlite3_column_double(statement, index));
        break;
    default: {
        // Texts (and blobs, read as text) are decoded into scratch space and
        // interned: a text seen before costs no allocation.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, index));
        const int size = sqlite3_column_bytes(statement, index);
        m_decoded.resize(size_t(m_decoder.requiredSpace(size)));
        m_decoder.resetState();
        const QChar* end = m_decoder.appendToBuffer(m_decoded.data(), QByteArrayView(bytes, size));
        value = text(QStringView(m_decoded.data(), end - m_decoded.data()));
    }
    }
    put(*target, value);
}

void RowStore::bind(Statement& statement, int parameter, quint32 slot, int column) const
{
    const Cell value = cell(slot, column);
    // Doubles bind as reals and empty cells as NULL. A text's UTF-8 is cached on its entry, so
    // binding the same text many times converts it once.
    if (!isTagged(value)) {
        statement.bindDouble(parameter, toDouble(value));
        return;
    }
    switch (tagOf(value)) {
    case Empty:
        statement.bindNull(parameter);
        return;
    case TextTag: {
        const Text& entry = m_texts[payloadOf(value)];
        if (entry.utf8.isNull())
            entry.utf8 = entry.text.toUtf8();
        statement.bindUtf8(parameter, entry.utf8);
        return;
    }
    case LongLongTag:
    case IntTag:
        statement.bindInteger(parameter, signedPayload(value));
        return;
    // A bool binds as the integer 0 or 1.
    case BoolTag:
        statement.bindInteger(parameter, qint64(payloadOf(value)));
        return;
    default:
        statement.bind(parameter, decode(value));
    }
}

int RowStore::compare(quint32 a, quint32 b, int column) const
{
    const Cell x = cell(a, column), y = cell(b, column);
    // Identical cells are equal at once. This covers two empties, the canonical NaN, and the same
    // interned text, since equal texts share an id.
    if (x == y)
        return 0;
    const int rx = rankOf(x), ry = rankOf(y);
    if (rx != ry)
        return rx < ry ? -1 : 1;
    // Uncollated texts compare by UTF-16 units with case. Collated texts use the cached ranks when
    // `rankTexts()` has run since the last new text, and otherwise collate on each call.
    if (rx == 2) {
        const quint32 p = quint32(payloadOf(x)), q = quint32(payloadOf(y));
        if (!m_collated)
            return QStringView(m_texts[p].text)
                .compare(QStringView(m_texts[q].text), Qt::CaseSensitive);
        if (m_ranked)
            return m_ranks[p] < m_ranks[q] ? -1 : (m_ranks[q] < m_ranks[p] ? 1 : 0);
        return TextCollation::compare(m_texts[p].text, m_texts[q].text);
    }
    if (rx == 0)
        return 0;
    // Numbers compare by value across kinds: int 3, qint64 3 and double 3.0 are equal. A NaN
    // against a number gives 0.
    const double dx = numberOf(x), dy = numberOf(y);
    return dx < dy ? -1 : (dy < dx ? 1 : 0);
}

bool RowStore::differs(quint32 slot, int column, const CellChanges& changes, int index) const
{
    const Cell now = cell(slot, column), next = changes.m_cells[size_t(index)];
    // Text ids belong to different tables, so the strings themselves are compared.
    if (isTextCell(next))
        return !isTextCell(now) || m_texts[payloadOf(now)].text != changes.m_texts[payloadOf(next)];
    // When an "other" value is involved, the decoded values must match in both value and type.
    if (isOtherCell(now) || isOtherCell(next)) {
        const QVariant a = decode(now), b = changes.value(index);
        return a != b || a.typeId() != b.typeId();
    }
    // Two doubles compare numerically, so 0.0 and -0.0 do not differ but NaN always does. Any
    // other pair is compared bit for bit, so IntTag 1 and LongLongTag 1 differ, and so do a double
    // 1.0 and an integer 1.
    if (!isTagged(now) && !isTagged(next))
        return toDouble(now) != toDouble(next);
    return now != next;
}

void RowStore::put(quint32 slot, int column, const CellChanges& changes, int index,
                   CellChanges* inverse)
{
    Cell* target = cellAt(slot, column);
    if (!target)
        return;
    // Ids in `changes` index its own tables, so texts are interned and other values copied into
    // this store before writing.
    Cell next = changes.m_cells[size_t(index)];
    if (isTextCell(next))
        next = text(changes.m_texts[payloadOf(next)]);
    else if (isOtherCell(next))
        next = other(changes.m_others[payloadOf(next)]);
    // The old cell is translated into the inverse's own tables before being overwritten, and
    // appended to the inverse's current row. Applying the inverse therefore writes the old values
    // back. An unheld column writes nothing and records nothing.
    if (inverse) {
        Cell before = *target;
        if (isTextCell(before))
            before = inverse->textCell(m_texts[payloadOf(before)].text);
        else if (isOtherCell(before))
            before = inverse->otherCell(m_others[payloadOf(before)]);
        inverse->addCell(column, before);
    }
    put(*target, next);
}

PackedRows RowStore::pack(const std::vector<SlotKey>& rows, int first, int last) const
{
    // A negative `last`, or one past the width, means through the last column. Columns outside
    // `first..last` stay empty in the copy.
    if (last < 0 || last >= m_width)
        last = m_width - 1;
    PackedRows packed;
    packed.m_width = m_width;
    packed.m_rowids.reserve(rows.size());
    packed.m_cells.assign(rows.size() * size_t(m_width), kEmpty);
    // `local` maps a store text id to its packed position plus one, so that 0 means "not copied
    // yet". Two rows sharing "abc" get a single packed text, and both cells become TextTag 0.
    std::vector<quint32> local(m_texts.size(), 0); // text id -> 1 + index in the packed texts
    Cell* out = packed.m_cells.data();
    for (const SlotKey& row : rows) {
        packed.m_rowids.push_back(row.rowid);
        for (int c = first; c <= last; ++c) {
            const Cell value = cell(row.slot, c);
            if (!isTagged(value) || (tagOf(value) != TextTag && tagOf(value) != OtherTag)) {
                out[c] = value;
            } else if (tagOf(value) == TextTag) {
                quint32& id = local[payloadOf(value)];
                if (id == 0) {
                    packed.m_texts.push_back(m_texts[payloadOf(value)].text);
                    id = quint32(packed.m_texts.size());
                }
                out[c] = tagged(TextTag, id - 1);
            } else {
                // Other values are copied once per cell and are not shared.
                packed.m_others.push_back(m_others[payloadOf(value)]);
                out[c] = tagged(OtherTag, packed.m_others.size() - 1);
            }
        }
        out += m_width;
    }
    return packed;
}

void RowStore::unpack(const PackedRows& rows, const std::vector<quint32>& targets)
{
    // Only the columns both widths have are copied. `targets` must not list more slots than `rows`
    // holds.
    const int n = std::min(m_width, rows.m_width);
    std::vector<Cell> texts(rows.m_texts.size(), kEmpty); // packed text -> cell of ours
    for (size_t index = 0; index < targets.size(); ++index) {
        const Cell* in = rows.m_cells.data() + index * size_t(rows.m_width);
        for (int c = 0; c < n; ++c) {
            Cell* target = cellAt(targets[index], c);
            if (!target)
                continue;
            Cell value = in[c];
            if (isTagged(value) && tagOf(value) == TextTag) {
                // The first use of a packed text interns it through `text()`, which counts that
                // use. Later uses add their counts directly. Since no text cell equals `kEmpty`,
                // `kEmpty` serves as "not yet interned".
                Cell& known = texts[payloadOf(value)];
                if (known == kEmpty)
                    known = text(rows.m_texts[payloadOf(value)]);
                else
                    ++m_texts[payloadOf(known)].uses;
                value = known;
            } else if (isTagged(value) && tagOf(value) == OtherTag) {
                value = other(rows.m_others[payloadOf(value)]);
            }
            put(*target, value);
        }
    }
}

QVariant PackedRows::value(int index, int column) const
{
    return decodeCell(
        m_cells[size_t(index) * m_width + column],
        [this](quint64 id) -> const QString& { return m_texts[id]; },
        [this](quint64 id) -> const QVariant& { return m_others[id]; });
}

qint64 PackedRows::cost() const
{
    // The cost is an estimate from fixed sizes per entry: 8 bytes per rowid and cell, 32 per
    // "other" value, and 32 plus 2 per UTF-16 unit per text.
    qint64 total = qint64(sizeof(PackedRows)) + qint64(m_rowids.size()) * 8 +
                   qint64(m_cells.size()) * 8 + qint64(m_others.size()) * 32;
    for (const QString& t : m_texts)
        total += 32 + 2 * t.size();
    return total;
}

double RowStore::numberOf(Cell cell) const
{
    if (!isTagged(cell))
        return toDouble(cell);
    switch (tagOf(cell)) {
    case LongLongTag:
    case IntTag:
        return double(signedPayload(cell));
    case BoolTag:
        return double(payloadOf(cell));
    default:
        return decode(cell).toDouble();
    }
}

void RowStore::setCollated(bool on)
{
    m_collated = on;
    // Changing the setting invalidates any ranks computed under the old one.
    m_ranked = false;
}

void RowStore::rankTexts()
{
    if (!m_collated || m_ranked)
        return;
    // A collation key is computed once per text id, including freed entries with empty strings.
    // The ids are then sorted by key.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_texts.size());
    for (const Text& t : m_texts)
        keys.push_back(TextCollation::sortKey(t.text));
    std::vector<quint32> ids(m_texts.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(),
              [&keys](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
    // Texts that collate equal (letters differing in case) share a rank.
    m_ranks.assign(m_texts.size(), 0);
    // Ranks increase only where the key changes. For keys sorted a, A, b with a equal to A, the
    // ranks are 0, 0, 1.
    for (size_t i = 1; i < ids.size(); ++i) {
        const bool same = keys[ids[i - 1]].compare(keys[ids[i]]) == 0;
        m_ranks[ids[i]] = m_ranks[ids[i - 1]] + (same ? 0 : 1);
    }
    m_ranked = true;
}

qint64 RowStore::memoryUse() const
{
    // This is an estimate. Chunk bytes are counted for allocated chunks only, not the unused slab
    // tails, and each hash entry is taken as 48 bytes.
    qint64 total = qint64(m_chunks.size()) * kChunkRows * m_held * qint64(sizeof(Cell));
    for (const Text& t : m_texts)
        total += qint64(sizeof(Text)) + 32 + 2 * t.text.size() + t.utf8.size();
    total += qint64(m_textIds.size()) * 48;
    return total;
}

// ---- cell changes --------------------------------------------------------------

void CellChanges::beginRow(qint64 rowid)
{
    // A row that received no cell is replaced rather than kept. For example, `beginRow(5)`
    // followed by `beginRow(8)` leaves rowids [8]. `m_starts` holds each row's first cell index.
    if (!m_rowids.empty() && m_starts.back() == m_cells.size()) {
        m_rowids.back() = rowid; // the row before got no cell
        return;
    }
    m_rowids.push_back(rowid);
    m_starts.push_back(quint32(m_cells.size()));
}

void CellChanges::reserve(size_t rows, size_t cells)
{
    m_rowids.reserve(rows);
    m_starts.reserve(rows);
    m_cells.reserve(cells);
    m_columns.reserve(cells);
}

void CellChanges::add(int column, const QVariant& value)
{
    // The value is encoded against the change set's own text and other tables, not the store's.
    addCell(column, encodeValue(
                        value, [this](const QString& t) { return textCell(t); },
                        [this](const QVariant& v) { return otherCell(v); }));
}

void CellChanges::addCell(int column, Cell cell)
{
    m_cells.push_back(cell);
    m_columns.push_back(quint16(column));
}

CellChanges::Cell CellChanges::textCell(const QString& text)
{
    // Texts are shared within one change set and are kept, without use counts, for the set's
    // lifetime.
    auto found = m_textIds.constFind(text);
    if (found != m_textIds.constEnd())
        return tagged(TextTag, *found);
    const auto id = quint32(m_texts.size());
    m_texts.push_back(text);
    m_textIds.insert(text, id);
    return tagged(TextTag, id);
}

CellChanges::Cell CellChanges::otherCell(const QVariant& value)
{
    m_others.push_back(value);
    return tagged(OtherTag, m_others.size() - 1);
}

QVariant CellChanges::value(int index) const
{
    return decodeCell(
        m_cells[size_t(index)], [this](quint64 id) -> const QString& { return m_texts[id]; },
        [this](quint64 id) -> const QVariant& { return m_others[id]; });
}

void CellChanges::bind(Statement& statement, int parameter, int index) const
{
    const Cell cell = m_cells[size_t(index)];
    if (!isTagged(cell)) {
        statement.bindDouble(parameter, toDouble(cell));
        return;
    }
    switch (tagOf(cell)) {
    case Empty:
        statement.bindNull(parameter);
        return;
    case TextTag: {
        // The UTF-8 cache grows lazily to the number of texts, and each text is converted once on
        // its first bind.
        if (m_utf8.size() < m_texts.size())
            m_utf8.resize(m_texts.size());
        QByteArray& utf8 = m_utf8[payloadOf(cell)];
        if (utf8.isNull())
            utf8 = m_texts[payloadOf(cell)].toUtf8();
        statement.bindUtf8(parameter, utf8);
        return;
    }
    case LongLongTag:
    case IntTag:
        statement.bindInteger(parameter, signedPayload(cell));
        return;
    case BoolTag:
        statement.bindInteger(parameter, qint64(payloadOf(cell)));
        return;
    default:
        statement.bind(parameter, value(index));
    }
}

qint64 CellChanges::cost() const
{
    // The cost is an estimate: 12 bytes per row (an 8-byte rowid and a 4-byte start), 10 per cell
    // (the word and a 2-byte column), plus fixed per-entry overheads.
    qint64 total = qint64(sizeof(CellChanges)) + qint64(m_rowids.size()) * 12 +
                   qint64(m_cells.size()) * 10 + qint64(m_others.size()) * 32;
    for (const QString& t : m_texts)
        total += 64 + 2 * t.size();
    return total;
}

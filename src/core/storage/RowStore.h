#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <cstdlib>
#include <memory>
#include <vector>

struct sqlite3_stmt;
class CellChanges;
class PackedRows;
class Statement;

// Memory from malloc, or for 2 MB and more aligned to huge pages and advised
// as such; freed with std::free. Throws std::bad_alloc.
void* allocateLargeBlock(size_t bytes);

// The rows of one table held compactly: eight bytes per cell in fixed-width
// slots, texts interned once per table (names, sizes, locations and units
// repeat across thousands of rows). A cell holds a double as itself; empty,
// texts, integers and booleans are tagged in the space of negative quiet NaNs;
// any other value waits in a side pool. Reading a cell gives back the value
// that was stored, with its type.
class RowStore
{
public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every slot and text. Columns marked in `empty` (computed ones)
    // take no cell: they read empty and ignore writes.
    void reset(int width, const std::vector<bool>& empty = {});
    int width() const { return m_width; }

    quint32 allocate(); // a slot with every cell empty
    void release(quint32 slot);

    QVariant value(quint32 slot, int column) const { return decode(cell(slot, column)); }
    QList<QVariant> values(quint32 slot) const;
    void setValue(quint32 slot, int column, const QVariant& value);
    void setValues(quint32 slot, const QList<QVariant>& values);
    // Binds a cell to a statement's parameter, a text as UTF-8 made once per
    // distinct text and kept until the text leaves the store.
    void bind(Statement& statement, int parameter, quint32 slot, int column) const;
    // Stores result column `index` of a stepped statement as a cell: numbers
    // as doubles when `asDouble`, texts straight from SQLite's UTF-8.
    void setFromStatement(quint32 slot, int column, sqlite3_stmt* statement, int index,
                          bool asDouble);
    void setInteger(quint32 slot, int column, qint64 value);

    // The rows in these slots with their keys, cells as they are: no value is
    // converted. Columns outside [first, last] are left empty.
    struct SlotKey
    {
        quint32 slot;
        qint64 rowid;
    };
    PackedRows pack(const std::vector<SlotKey>& rows, int first = 0, int last = -1) const;
    // Gives each slot the cells of the packed row of the same index.
    void unpack(const PackedRows& rows, const std::vector<quint32>& targets);

    // Whether cell `index` of `changes` would change the slot's cell: another
    // value or another type (texts by their characters).
    bool differs(quint32 slot, int column, const CellChanges& changes, int index) const;
    // Puts cell `index` of `changes` into the slot's column. The cell it
    // replaces joins `inverse`, when given, in the row last begun there.
    void put(quint32 slot, int column, const CellChanges& changes, int index, CellChanges* inverse);

    // Compares two cells of one column as the table orders values: empty,
    // then numbers, then texts (code units, case-sensitive, or collated).
    int compare(quint32 a, quint32 b, int column) const;

    // Texts compare through the program's collation (pinyin) instead of by
    // code units. Sorting many rows should rank the texts first: each distinct
    // text is then collated once and rows compare integers.
    void setCollated(bool on);
    void rankTexts();

    // Bytes held, roughly: cells, texts and the lookup of texts.
    qint64 memoryUse() const;
    int textCount() const { return int(m_texts.size() - m_freeTexts.size()); }

private:
    static constexpr int kChunkRows = 1024;
    using Cell = quint64;

    static constexpr Cell kEmptyCell = 0xFFF8000000000000ull; // the tagged empty value

    Cell* rowCells(quint32 slot) const
    {
        return m_chunks[slot / kChunkRows] + size_t(slot % kChunkRows) * m_held;
    }
    Cell* cellAt(quint32 slot, int column) // nullptr for a column without cells
    {
        const int index = m_cellOf[size_t(column)];
        return index < 0 ? nullptr : rowCells(slot) + index;
    }
    Cell cell(quint32 slot, int column) const
    {
        const int index = m_cellOf[size_t(column)];
        return index < 0 ? kEmptyCell : rowCells(slot)[index];
    }
    QVariant decode(Cell cell) const;
    double numberOf(Cell cell) const; // a cell of rank 1 (a number of any kind)
    Cell encode(const QVariant& value);
    void put(Cell& target, Cell value); // releases what the cell held
    void drop(Cell cell);
    Cell text(QStringView text);
    Cell other(const QVariant& value);

    struct Text
    {
        QString text;
        quint32 uses = 0;
        mutable QByteArray utf8; // made when first bound
    };

    int m_width = 0;
    int m_held = 0;            // cells per row
    std::vector<int> m_cellOf; // column -> index among a row's cells, -1 for none
    Cell* newChunk();
    struct FreeBlock
    {
        void operator()(void* block) const { std::free(block); }
    };
    std::vector<Cell*> m_chunks; // kChunkRows targets each, in the blocks below
    std::vector<std::unique_ptr<void, FreeBlock>> m_blocks;
    char* m_slabNext = nullptr; // room left in the last large block
    size_t m_slabLeft = 0;
    quint32 m_slots = 0; // targets handed out so far, released ones included
    std::vector<quint32> m_freeSlots;
    std::vector<Text> m_texts;
    std::vector<quint32> m_freeTexts;
    QHash<QStringView, quint32> m_textIds; // views into m_texts
    bool m_collated = false;
    bool m_ranked = false;    // m_ranks holds the collation order of every text
    std::vector<int> m_ranks; // by text id
    std::vector<QVariant> m_others;
    std::vector<quint32> m_freeOthers;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    std::vector<QChar> m_decoded; // scratch for texts read from SQLite
};

// Memory for many cells at once. A block of 2 MB or more is advised to the
// kernel as huge pages: filling it then costs a few page faults instead of
// one per 4 KB, which is most of the first deletion of 100,000 rows.
template <typename T> struct LargeBlockAllocator
{
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(allocateLargeBlock(count * sizeof(T))); }
    void deallocate(T* block, size_t) { std::free(block); }
    bool operator==(const LargeBlockAllocator&) const { return true; }
};

// Rows taken out of a table's store as its cells (eight bytes each), with
// their keys and their own copy of the texts they use: what the history
// keeps of deleted rows and what moves them back, without a variant per cell.
class PackedRows
{
public:
    int size() const { return int(m_rowids.size()); }
    bool isEmpty() const { return m_rowids.empty(); }
    int width() const { return m_width; }
    qint64 rowid(int index) const { return m_rowids[size_t(index)]; }
    QVariant value(int index, int column) const;
    qint64 cost() const; // bytes held, roughly

private:
    friend class RowStore;
    using Cell = quint64;
    int m_width = 0;
    std::vector<qint64> m_rowids;
    std::vector<Cell, LargeBlockAllocator<Cell>> m_cells; // row after row; texts index m_texts
    std::vector<QString> m_texts;
    std::vector<QVariant> m_others;
};

// Typed cell updates: per row, the new cells of some of its columns, eight
// bytes each as a table's store holds them, with their own copy of the texts
// they use. What a pass writes into a table's rows, and what undoes it,
// without a variant list per row.
class CellChanges
{
public:
    // Cells added next belong to this row; a row given no cell is dropped.
    void beginRow(qint64 rowid);
    void add(int column, const QVariant& value);
    void reserve(size_t rows, size_t cells);

    bool isEmpty() const { return m_cells.empty(); }
    int rowCount() const { return int(m_rowids.size()); }
    int size() const { return int(m_cells.size()); } // cells
    qint64 rowid(int row) const { return m_rowids[size_t(row)]; }
    // The cells of a row are [first(row), end(row)).
    int first(int row) const { return int(m_starts[size_t(row)]); }
    int end(int row) const
    {
        return size_t(row) + 1 < m_starts.size() ? int(m_starts[size_t(row) + 1]) : size();
    }
    int column(int index) const { return m_columns[size_t(index)]; }
    QVariant value(int index) const;
    void bind(Statement& statement, int parameter, int index) const;
    qint64 cost() const; // bytes held, roughly

private:
    friend class RowStore;
    using Cell = quint64;
    void addCell(int column, Cell cell);
    Cell textCell(const QString& text);
    Cell otherCell(const QVariant& value);

    std::vector<qint64> m_rowids;
    std::vector<quint32> m_starts; // first cell of each row
    std::vector<Cell> m_cells;
    std::vector<quint16> m_columns; // of each cell
    std::vector<QString> m_texts;
    QHash<QString, quint32> m_textIds; // each text is kept once
    std::vector<QVariant> m_others;
    mutable std::vector<QByteArray> m_utf8; // by text, made when first bound
};

// The values of one row, read through its table's store (or, for a row being
// edited, from a list that outlives it). Reads like a list of variants. Every
// row of a table holds one: sixteen bytes.
class RowValues
{
public:
    RowValues() = default;
    explicit RowValues(const QList<QVariant>& values) : m_source(&values), m_isList(true) {}
    RowValues(QList<QVariant>&&) = delete; // would outlive its list
    RowValues(const RowStore* store, quint32 slot) : m_source(store), m_slot(slot) {}

    // A copy: cells change only through the table.
    const QVariant operator[](int column) const
    {
        if (!m_isList)
            return m_source ? store()->value(m_slot, column) : QVariant();
        return list().value(column);
    }
    QVariant at(int column) const { return (*this)[column]; }
    int size() const { return m_isList ? int(list().size()) : (m_source ? store()->width() : 0); }
    QList<QVariant> toList() const
    {
        if (m_isList)
            return list();
        return m_source ? store()->values(m_slot) : QList<QVariant>();
    }
    operator QList<QVariant>() const { return toList(); }

    class const_iterator
    {
    public:
        using value_type = QVariant;
        using difference_type = int;
        const_iterator(const RowValues* values, int index) : m_values(values), m_index(index) {}
        QVariant operator*() const { return (*m_values)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const RowValues* m_values;
        int m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    const RowStore* store() const
    {
        return m_isList ? nullptr : static_cast<const RowStore*>(m_source);
    }
    quint32 slot() const { return m_slot; }

private:
    const QList<QVariant>& list() const { return *static_cast<const QList<QVariant>*>(m_source); }

    const void* m_source = nullptr; // the store, or the list
    quint32 m_slot = 0;
    bool m_isList = false;
};

/*
 * Turns column enumerations into a table's field indexes. Table::field resolves one column by its
 * name. ColumnPositions resolves every column of an enumeration at once, in the schema order of
 * its first listed table. Both are explicitly instantiated below for each enumeration.
 */
#include "core/storage/Columns.h"

#include "core/storage/Table.h"

template <typename Column> int Table::field(Column column) const
{
    return requireField(columnName(column));
}

template <typename Column> ColumnPositions<Column>::ColumnPositions(const Table& table)
{
    // Index i of the enumeration is taken to be column i of this table definition.
    const TableDef* def = Schema::find(QLatin1String(ColumnsOf<Column>::tables[0]));
    for (int i = 0; i < columnCount<Column>(); ++i) {
        const auto column = Column(i);
        // AutoIncrement key columns are looked up with fieldIndex, while every other column goes
        // through field and so through requireField.
        m_positions[std::size_t(i)] = def->columns[i].type == ColumnType::AutoIncrement
                                          ? table.fieldIndex(columnName(column))
                                          : table.field(column);
    }
}

// The enumerations of Columns.h, the only ones a table is asked by.
template int Table::field(DetailColumn) const;
template int Table::field(SummaryColumn) const;
template int Table::field(DistributionColumn) const;
template int Table::field(ScratchColumn) const;
template int Table::field(CategoryColumn) const;
template int Table::field(MatchItemColumn) const;
template int Table::field(ParamColumn) const;
template int Table::field(OptionColumn) const;

// Explicit instantiation keeps these template definitions in this file. An enumeration missing
// from this list would fail at link time.
template class ColumnPositions<DetailColumn>;
template class ColumnPositions<SummaryColumn>;
template class ColumnPositions<DistributionColumn>;
template class ColumnPositions<ScratchColumn>;
template class ColumnPositions<CategoryColumn>;
template class ColumnPositions<MatchItemColumn>;
template class ColumnPositions<ParamColumn>;
template class ColumnPositions<OptionColumn>;

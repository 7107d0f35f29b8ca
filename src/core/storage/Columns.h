#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <iterator>

class Table;

// The columns of the project's tables by name: one enumeration per table, in
// the schema's order, with the name each column has in the file. Code names a
// column by its enumerator; the names are spelled here and in the schema only
// (a test holds the two together).

enum class DetailColumn // tpgcl
{
    RowNumber,      // xh
    Code,           // Isjs
    QuotaCode,      // Deh
    Name,           // Mc
    Size,           // Gg
    Expression,     // Slmx
    Multiplier,     // Cs
    Quantity,       // sl
    UnitMultiplier, // Dwbs
    Unit,           // Dw
    Location,       // Wz
    System,         // Xt
    Remark,         // Bz
    Label,          // Jslb
    Thickness,      // Jssl1
    Area,           // Jssl2
    Insulation,     // Jssl3
    Extension,      // Ext
    Color,          // color
    Key,            // Master
};

enum class SummaryColumn // gclhz and, in progress mode, gclhzbfs
{
    RowNumber, // xh
    ItemCode,  // Xmbm
    QuotaCode, // Deh
    Name,      // Zmm
    Size,      // Gg
    Quantity,  // Sl (the current quantity in progress mode)
    Unit,      // Dw
    Extension, // Ext
    Group,     // px
    SizeOrder, // Pxgg
    Total,     // Zsl
    Done,      // Wcsl
    Percent,   // bfs
};

enum class DistributionColumn // gclylb, then a column per location or system
{
    RowNumber, // xh
    ItemCode,  // Xmbm
    QuotaCode, // deh
    Name,      // zmm
    Size,      // gg
    Quantity,  // sl
    Unit,      // dw
    Extension, // ext
    Group,     // px
    SizeOrder, // pxgg
    Key,       // iID
};

enum class ScratchColumn // tpgclls, the statistics of a summary run
{
    Size,     // Gg
    Quantity, // Sl
    Unit,     // Dw
    Order,    // Px
};

enum class CategoryColumn // tplb
{
    Code,            // Dh
    Name,            // Mc
    MaterialKind,    // Gdlb
    MaterialOrder,   // Gdlbxh
    Trade,           // Zy
    Formula,         // jsgs
    DependFormula,   // Dependgs
    DependTip,       // Dependtip
    SizeFormula,     // Hzgggs
    QuantityFormula, // Hzslgs
    ExtensionFormula // Extgs
};

enum class MatchItemColumn // tphd
{
    Code,             // Dh
    SizeNumber,       // Ggs
    SizeText,         // Ggt
    RangeFrom,        // Fwx
    RangeTo,          // Fwd
    QuotaCode,        // Deh
    OuterDiameter,    // Wj
    WallThickness,    // Bh
    InsulationDepth,  // Bwhd
    Density,          // Md
    SupportCount,     // Zjsl
    SupportWeight,    // Zjzl
    ExtensionFormula, // Extgs
};

enum class ParamColumn // prjparam
{
    Name,  // name
    Data,  // data
    Intro, // intro
};

enum class OptionColumn // userset
{
    Name, // name
    Data, // data
};

// One enumerator's name in the file.
template <typename Column> struct ColumnName
{
    Column column;
    const char* name;
};

// An enumeration's tables and its columns' names, in the enumeration's order.
template <typename Column> struct ColumnsOf;

template <> struct ColumnsOf<DetailColumn>
{
    using C = DetailColumn;
    static constexpr const char* tables[] = {"tpgcl"};
    static constexpr ColumnName<C> names[] = {
        {C::RowNumber, "xh"},  {C::Code, "Isjs"},        {C::QuotaCode, "Deh"},
        {C::Name, "Mc"},       {C::Size, "Gg"},          {C::Expression, "Slmx"},
        {C::Multiplier, "Cs"}, {C::Quantity, "sl"},      {C::UnitMultiplier, "Dwbs"},
        {C::Unit, "Dw"},       {C::Location, "Wz"},      {C::System, "Xt"},
        {C::Remark, "Bz"},     {C::Label, "Jslb"},       {C::Thickness, "Jssl1"},
        {C::Area, "Jssl2"},    {C::Insulation, "Jssl3"}, {C::Extension, "Ext"},
        {C::Color, "color"},   {C::Key, "Master"},
    };
};

template <> struct ColumnsOf<SummaryColumn>
{
    using C = SummaryColumn;
    static constexpr const char* tables[] = {"gclhz", "gclhzbfs"};
    static constexpr ColumnName<C> names[] = {
        {C::RowNumber, "xh"}, {C::ItemCode, "Xmbm"},  {C::QuotaCode, "Deh"}, {C::Name, "Zmm"},
        {C::Size, "Gg"},      {C::Quantity, "Sl"},    {C::Unit, "Dw"},       {C::Extension, "Ext"},
        {C::Group, "px"},     {C::SizeOrder, "Pxgg"}, {C::Total, "Zsl"},     {C::Done, "Wcsl"},
        {C::Percent, "bfs"},
    };
};

template <> struct ColumnsOf<DistributionColumn>
{
    using C = DistributionColumn;
    static constexpr const char* tables[] = {"gclylb"};
    static constexpr ColumnName<C> names[] = {
        {C::RowNumber, "xh"}, {C::ItemCode, "Xmbm"},  {C::QuotaCode, "deh"}, {C::Name, "zmm"},
        {C::Size, "gg"},      {C::Quantity, "sl"},    {C::Unit, "dw"},       {C::Extension, "ext"},
        {C::Group, "px"},     {C::SizeOrder, "pxgg"}, {C::Key, "iID"},
    };
};

template <> struct ColumnsOf<ScratchColumn>
{
    using C = ScratchColumn;
    static constexpr const char* tables[] = {"tpgclls"};
    static constexpr ColumnName<C> names[] = {
        {C::Size, "Gg"}, {C::Quantity, "Sl"}, {C::Unit, "Dw"}, {C::Order, "Px"}};
};

template <> struct ColumnsOf<CategoryColumn>
{
    using C = CategoryColumn;
    static constexpr const char* tables[] = {"tplb"};
    static constexpr ColumnName<C> names[] = {
        {C::Code, "Dh"},
        {C::Name, "Mc"},
        {C::MaterialKind, "Gdlb"},
        {C::MaterialOrder, "Gdlbxh"},
        {C::Trade, "Zy"},
        {C::Formula, "jsgs"},
        {C::DependFormula, "Dependgs"},
        {C::DependTip, "Dependtip"},
        {C::SizeFormula, "Hzgggs"},
        {C::QuantityFormula, "Hzslgs"},
        {C::ExtensionFormula, "Extgs"},
    };
};

template <> struct ColumnsOf<MatchItemColumn>
{
    using C = MatchItemColumn;
    static constexpr const char* tables[] = {"tphd"};
    static constexpr ColumnName<C> names[] = {
        {C::Code, "Dh"},
        {C::SizeNumber, "Ggs"},
        {C::SizeText, "Ggt"},
        {C::RangeFrom, "Fwx"},
        {C::RangeTo, "Fwd"},
        {C::QuotaCode, "Deh"},
        {C::OuterDiameter, "Wj"},
        {C::WallThickness, "Bh"},
        {C::InsulationDepth, "Bwhd"},
        {C::Density, "Md"},
        {C::SupportCount, "Zjsl"},
        {C::SupportWeight, "Zjzl"},
        {C::ExtensionFormula, "Extgs"},
    };
};

template <> struct ColumnsOf<ParamColumn>
{
    using C = ParamColumn;
    static constexpr const char* tables[] = {"prjparam"};
    static constexpr ColumnName<C> names[] = {
        {C::Name, "name"}, {C::Data, "data"}, {C::Intro, "intro"}};
};

template <> struct ColumnsOf<OptionColumn>
{
    using C = OptionColumn;
    static constexpr const char* tables[] = {"userset"};
    static constexpr ColumnName<C> names[] = {{C::Name, "name"}, {C::Data, "data"}};
};

// True when the name table lists each enumerator at its own position, so
// that a column's name is found by its value.
template <typename Column> constexpr bool namesInOrder()
{
    std::size_t at = 0;
    for (const ColumnName<Column>& entry : ColumnsOf<Column>::names) {
        if (std::size_t(entry.column) != at++)
            return false;
    }
    return true;
}

static_assert(namesInOrder<DetailColumn>() && namesInOrder<SummaryColumn>() &&
              namesInOrder<DistributionColumn>() && namesInOrder<ScratchColumn>() &&
              namesInOrder<CategoryColumn>() && namesInOrder<MatchItemColumn>() &&
              namesInOrder<ParamColumn>() && namesInOrder<OptionColumn>());

template <typename Column> constexpr int columnCount()
{
    return int(std::size(ColumnsOf<Column>::names));
}

// The column's name in the file.
template <typename Column> QLatin1String columnName(Column column)
{
    return QLatin1String(ColumnsOf<Column>::names[std::size_t(column)].name);
}

// The positions of all of a table's columns, resolved once so that passes
// over 100,000 rows never look a column up by name per row. Throws Failure
// when the table lacks one of them; a key column the file names otherwise is -1.
template <typename Column> class ColumnPositions
{
public:
    explicit ColumnPositions(const Table& table);
    int operator[](Column column) const { return m_positions[std::size_t(column)]; }

private:
    std::array<int, columnCount<Column>()> m_positions;
};

using DetailColumns = ColumnPositions<DetailColumn>;

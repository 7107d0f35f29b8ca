#include "core/storage/Columns.h"
#include "core/Failure.h"
#include "core/storage/Database.h"
#include "core/storage/Schema.h"
#include "core/storage/Table.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// Every enumeration names the columns of its tables exactly as the schema
// does, at the same positions, none left out: code that names a column by its
// enumerator reads the column the schema defines.
template <typename Column> class ColumnEnumeration : public ::testing::Test
{
};

using Enumerations =
    ::testing::Types<DetailColumn, SummaryColumn, DistributionColumn, ScratchColumn, CategoryColumn,
                     MatchItemColumn, ParamColumn, OptionColumn>;
TYPED_TEST_SUITE(ColumnEnumeration, Enumerations);

TYPED_TEST(ColumnEnumeration, MatchesTheSchemaColumnByColumn)
{
    using Column = TypeParam;
    for (const char* table : ColumnsOf<Column>::tables) {
        SCOPED_TRACE(table);
        const TableDef* def = Schema::find(QLatin1String(table));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, QLatin1String(table)); // the spelling, not only the table
        ASSERT_EQ(def->columns.size(), columnCount<Column>());
        for (int i = 0; i < columnCount<Column>(); ++i)
            EXPECT_EQ(QString(columnName(Column(i))), def->columns[i].name) << "position " << i;
    }
}

TEST(ColumnEnumeration, EveryTableOfTheSchemaHasOne)
{
    QStringList described;
    auto add = [&described](const auto& tables) {
        for (const char* table : tables)
            described.append(QLatin1String(table));
    };
    add(ColumnsOf<DetailColumn>::tables);
    add(ColumnsOf<SummaryColumn>::tables);
    add(ColumnsOf<DistributionColumn>::tables);
    add(ColumnsOf<ScratchColumn>::tables);
    add(ColumnsOf<CategoryColumn>::tables);
    add(ColumnsOf<MatchItemColumn>::tables);
    add(ColumnsOf<ParamColumn>::tables);
    add(ColumnsOf<OptionColumn>::tables);
    for (const TableDef& def : Schema::projectTables())
        EXPECT_TRUE(described.contains(def.name)) << def.name.toStdString();
}

// Positions come from the table as opened, not from the schema: files from
// older versions hold their columns in their own order, and may lack the key.
class ColumnPositionsInAFile : public ::testing::Test
{
protected:
    Table& openDetail(const QString& create)
    {
        db = std::make_unique<Database>(folder.file(QStringLiteral("t.db")));
        db->exec(create);
        detail.open(*db, QStringLiteral("tpgcl"));
        return detail;
    }

    TestFolder folder;
    std::unique_ptr<Database> db;
    Table detail;
};

TEST_F(ColumnPositionsInAFile, FollowTheTableAndFindEachColumnByName)
{
    openDetail(QStringLiteral("CREATE TABLE tpgcl (Bz TEXT(40), WZ TEXT(40), Mc TEXT(50), "
                              "Isjs TEXT(22), Deh TEXT(110), Gg TEXT(40), Slmx TEXT(80), "
                              "Cs DOUBLE, Dwbs DOUBLE, Dw TEXT(10), Xt TEXT(40), Jslb TEXT(24), "
                              "Jssl1 DOUBLE, Jssl2 DOUBLE, Jssl3 DOUBLE, Ext DOUBLE, color WORD, "
                              "Extra TEXT(5))"));
    const DetailColumns positions(detail);
    for (int i = 0; i < columnCount<DetailColumn>(); ++i) {
        const auto column = DetailColumn(i);
        SCOPED_TRACE(columnName(column).data());
        if (column == DetailColumn::Key) { // this file keys its rows by SQLite's rowid
            EXPECT_EQ(positions[column], -1);
            continue;
        }
        EXPECT_EQ(positions[column], detail.field(column));
        EXPECT_EQ(
            detail.column(positions[column]).name.compare(columnName(column), Qt::CaseInsensitive),
            0);
    }
}

TEST_F(ColumnPositionsInAFile, RefuseATableThatLacksAColumn)
{
    openDetail(QStringLiteral("CREATE TABLE tpgcl (Mc TEXT(50), Master INTEGER PRIMARY KEY)"));
    EXPECT_EQ(detail.field(DetailColumn::Name), detail.fieldIndex(QStringLiteral("Mc")));
    try {
        detail.field(DetailColumn::Location);
        FAIL() << "no error for a missing column";
    } catch (const Failure& failure) {
        EXPECT_EQ(QString::fromUtf8(failure.what()), QStringLiteral("表 tpgcl 没有字段 Wz"));
    }
    EXPECT_THROW(DetailColumns{detail}, Failure);
}

} // namespace

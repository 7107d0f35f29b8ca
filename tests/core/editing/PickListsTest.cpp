#include "core/editing/PickLists.h"
#include "../calc/CalcProjectFixture.h"

namespace {

class PickListsTest : public CalcProject
{
};

// The lists come from every posted row, whatever the view hides, and leave
// the view and the current row where they were.
TEST_F(PickListsTest, RebuildWalksEveryRowPastTheFilter)
{
    addRow({QStringLiteral("500"), QStringLiteral("1"), 1.0, 1.0, {}, QStringLiteral("一层")});
    addRow({QStringLiteral("630"),
            QStringLiteral("2"),
            1.0,
            1.0,
            {},
            QStringLiteral("二层"),
            9,
            QStringLiteral("消声器")});
    Table& detail = project->detail();
    detail.setFilterExpression(QStringLiteral("wz='一层'"));
    detail.setFiltered(true);
    ASSERT_EQ(detail.viewSize(), 1);
    const int current = detail.currentIndex();

    PickLists lists;
    lists.rebuild(detail);
    EXPECT_EQ(lists.locations, (QStringList{QStringLiteral("一层"), QStringLiteral("二层")}));
    EXPECT_EQ(lists.sizes, (QStringList{QStringLiteral("500"), QStringLiteral("630")}));
    EXPECT_EQ(lists.names, (QStringList{QStringLiteral("风管"), QStringLiteral("消声器")}));
    // New names stand before the predefined ones, the later rows' first.
    EXPECT_EQ(lists.entryNames, (QStringList{QStringLiteral("消声器"), QStringLiteral("风管")} +
                                 PickLists::predefinedNames()));
    EXPECT_EQ(detail.viewSize(), 1);
    EXPECT_EQ(detail.currentIndex(), current);
}

struct TopCase
{
    const char* column;
    QString value;
    QStringList PickLists::*list;
    bool joinsEntryNames;
};

// A value met for the first time goes to the top of its column's list, one
// already there (in any letter case) stays where it is.
TEST_F(PickListsTest, AddToTopByColumn)
{
    const TopCase cases[] = {{"Mc", QStringLiteral("消声器"), &PickLists::names, true},
                             {"wz", QStringLiteral("屋面"), &PickLists::locations, false},
                             {"Xt", QStringLiteral("排烟"), &PickLists::systems, false},
                             {"Isjs", QStringLiteral("FG"), &PickLists::codes, false},
                             {"Bz", QStringLiteral("暂估"), &PickLists::remarks, false},
                             {"Gg", QStringLiteral("320*200"), &PickLists::sizes, false}};
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.column);
        PickLists lists;
        (lists.*c.list) = {QStringLiteral("Old")};
        lists.addToTop(QLatin1String(c.column), c.value);
        EXPECT_EQ(lists.*c.list, (QStringList{c.value, QStringLiteral("Old")}));
        EXPECT_EQ(lists.entryNames.first() == c.value, c.joinsEntryNames);
        lists.addToTop(QLatin1String(c.column), QStringLiteral("old"));
        EXPECT_EQ((lists.*c.list).size(), 2);
    }
}

} // namespace

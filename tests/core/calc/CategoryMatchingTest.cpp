/*
 * Checks how a duct row finds its match item and formulas. FindMatchItem picks the first item
 * whose size band holds a value, and ExtensionFormula chooses between an item's formula and the
 * category's. FindCategory and LoadMatchItems read a category and its ordered items, and
 * MatchValue evaluates the category's match formula on a row's geometry. MatchCache combines these
 * and evaluates once per distinct set of values of the codes the formula reads. Name-to-category
 * choices stored in prjparam decide which duct category a detail row counts toward. The item and
 * matchedThickness helpers cut items and lookups down to thickness and band.
 */
#include "core/calc/CategoryMatching.h"
#include "CalcProjectFixture.h"
#include "core/Failure.h"
#include "core/calc/ExpressionEvaluator.h"
#include "core/calc/NameCategories.h"
#include "core/calc/RowContext.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds an item with only thickness, band and extension formula set; every other field keeps its
// default.
MatchItem item(double thickness, double above, double upTo, const QString& extension = QString())
{
    MatchItem result;
    result.thickness = thickness;
    result.above = above;
    result.upTo = upTo;
    result.extensionFormula = extension;
    return result;
}

// Turns the lookup into the matched thickness, or nullopt when no band holds the value.
std::optional<double> matchedThickness(const QList<MatchItem>& items, double value)
{
    const MatchItem* found = FindMatchItem(items, value);
    return found ? std::optional<double>(found->thickness) : std::nullopt;
}

// A band is open below and closed above: 320 falls in (0, 320] and 320.5 in (320, 450], while 0
// and negative values match nothing. An item whose bounds are equal, 500 to 500, still matches
// exactly 500 and nothing else.
TEST(FindMatchItem, RangesAreOpenBelowAndClosedAbove)
{
    const QList<MatchItem> bands = {item(0.5, 0, 320), item(0.6, 320, 450), item(0.75, 450, 630)};
    const QList<MatchItem> exact = {item(1.0, 500, 500)};
    const QList<std::tuple<const QList<MatchItem>*, double, std::optional<double>>> cases = {
        {&bands, 320, 0.5},
        {&bands, 320.5, 0.6},
        {&bands, 0.001, 0.5},
        {&bands, 630, 0.75},
        {&bands, 450, 0.6},
        {&bands, 0, std::nullopt},
        {&bands, 630.01, std::nullopt},
        {&bands, -5, std::nullopt},
        {&exact, 500, 1.0},
        {&exact, 499.99, std::nullopt},
        {&exact, 500.01, std::nullopt},
    };
    for (const auto& [items, value, thickness] : cases)
        EXPECT_EQ(matchedThickness(*items, value), thickness) << value;
}

// The item's formula replaces the category's unless there is no item (nullptr), its formula is
// empty, or it is exactly "0". "00" is kept, so the test on "0" compares text and not value.
TEST(ExtensionFormula, AnItemFormulaReplacesTheCategoryOnesUnlessEmptyOrZero)
{
    const Category category{QStringLiteral("空调风管"), QStringLiteral("[db]"),
                            QStringLiteral("[SL]*2")};
    const QList<std::pair<std::optional<QString>, QString>> cases = {
        {std::nullopt, QStringLiteral("[SL]*2")},
        {QString(), QStringLiteral("[SL]*2")},
        {QStringLiteral("0"), QStringLiteral("[SL]*2")},
        {QStringLiteral("[JG1]*100"), QStringLiteral("[JG1]*100")},
        {QStringLiteral("00"), QStringLiteral("00")},
    };
    for (const auto& [itemFormula, expected] : cases) {
        // An item is built in every case, but it is only passed when the case gives a formula, so
        // nullopt tests the call without an item.
        const MatchItem matched = item(0.5, 0, 1, itemFormula.value_or(QString()));
        EXPECT_EQ(ExtensionFormula(category, itemFormula ? &matched : nullptr), expected);
    }
}

// The radio index picks the duct category: 0 is 空调风管 and 1 is 防排烟风管.
TEST(ActiveCategoryCode, FollowsTheRadioGroup)
{
    EXPECT_EQ(ActiveCategoryCode(0), QStringLiteral("空调风管"));
    EXPECT_EQ(ActiveCategoryCode(1), QStringLiteral("防排烟风管"));
}

using CategoryTables = CalcProject;

// Only 防排烟风管 is shown at first. FindCategory must still find 空调风管: it clears the filter, makes the
// row current and returns its code and both formulas. An unknown code gives nullopt.
TEST_F(CategoryTables, FindCategoryRemovesTheDisplayFilterAndMakesItCurrent)
{
    addCategory(QStringLiteral("空调风管"), QStringLiteral("[db]"), QStringLiteral("[SL]"));
    addCategory(QStringLiteral("防排烟风管"), QStringLiteral("[xb]"));
    Table& categories = project->categories();
    categories.setFilterExpression(QStringLiteral("Dh='防排烟风管'"));
    categories.setFiltered(true);

    const std::optional<Category> found = FindCategory(categories, QStringLiteral("空调风管"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, QStringLiteral("空调风管"));
    EXPECT_EQ(found->matchFormula, QStringLiteral("[db]"));
    EXPECT_EQ(found->extensionFormula, QStringLiteral("[SL]"));
    EXPECT_FALSE(categories.isFiltered());
    EXPECT_EQ(categories.value(QStringLiteral("Dh")).toString(), QStringLiteral("空调风管"));

    EXPECT_FALSE(FindCategory(categories, QStringLiteral("水管")));
}

// Items are added out of order and mixed with another category's, and only this category's four
// come back. Their order is thickness first, then Ggt with empty before "x", then Fwx, so b1
// (0–320) precedes b2 (320–450).
TEST_F(CategoryTables, MatchItemsOfOneCategoryComeInThicknessThenRangeOrder)
{
    const QString code = QStringLiteral("空调风管");
    addItem({code, 0.75, 630, 1000, QStringLiteral("c")});
    addItem({QStringLiteral("防排烟风管"), 0.1, 0, 5000, QStringLiteral("other")});
    addItem({code, 0.5, 320, 450, QStringLiteral("b2")});
    addItem({code, 0.5, 0, 320, QStringLiteral("b1"), 30, 0.25, QStringLiteral("[SL]")});
    addItem({code, 0.5, 0, 320, QStringLiteral("a"), 0, 0, QString(), QStringLiteral("x")});
    // the item grid shows another category; matching does not depend on it
    project->matchItems().setFilterExpression(QStringLiteral("Dh='防排烟风管'"));
    project->matchItems().setFiltered(true);

    // LoadMatchItems reads the database, so the grid's filter on the other category has no effect
    // on the result.
    const QList<MatchItem> items = LoadMatchItems(project->database(), code);
    QStringList order;
    for (const MatchItem& loaded : items)
        order.append(loaded.quotaCode);
    // Ggt "x" sorts after the empty ones, then Fwx decides
    EXPECT_EQ(order, (QStringList{QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("a"),
                                  QStringLiteral("c")}));
    const MatchItem& first = items.first();
    EXPECT_EQ(first.thickness, 0.5);
    EXPECT_EQ(first.above, 0);
    EXPECT_EQ(first.upTo, 320);
    EXPECT_EQ(first.insulationThickness, 30);
    EXPECT_EQ(first.density, 7.85);
    EXPECT_EQ(first.supportsPerMetre, 0.25);
    EXPECT_EQ(first.supportWeight, 1.7);
    EXPECT_EQ(first.extensionFormula, QStringLiteral("[SL]"));
}

// Because thinner sheets load first, 700 falls in both bands but meets the 0.6 item first, while
// 300 lies only in the wide 0.8 band.
TEST_F(CategoryTables, OverlappingItemsMatchTheThinnerSheetFirst)
{
    const QString code = QStringLiteral("空调风管");
    addItem({code, 0.8, 0, 1000, QStringLiteral("wide")});
    addItem({code, 0.6, 500, 1000, QStringLiteral("narrow")});
    const QList<MatchItem> items = LoadMatchItems(project->database(), code);
    EXPECT_EQ(matchedThickness(items, 700), 0.6);
    EXPECT_EQ(matchedThickness(items, 300), 0.8);
}

// The geometry comes from "1000*630" with quantity 10. [db] and [DB] both give 1000, so codes are
// case-insensitive. 2*[ZC]/1000 = 6.52 means [ZC] is 3260, which is 2*(1000+630). An empty formula
// gives 0.
TEST_F(CategoryTables, MatchValueEvaluatesTheCategoryFormulaWithTheRowsCodes)
{
    RowContext context;
    context.geometry = ParseSizeSpec(QStringLiteral("1000*630"), 10);
    const QList<std::pair<QString, double>> cases = {
        {QStringLiteral("[db]"), 1000},
        {QStringLiteral("[DB]"), 1000},
        {QStringLiteral("2*[ZC]/1000"), 6.52},
        {QString(), 0},
    };
    for (const auto& [formula, value] : cases) {
        const Category category{QStringLiteral("空调风管"), formula, QString()};
        EXPECT_DOUBLE_EQ(MatchValue(*project, category, context), value) << formula.toStdString();
    }
}

// Rows that give the formula's codes the same values share one evaluation;
// any other value of a code it reads, text or number, is matched on its own.
TEST_F(CategoryTables, AMatchCacheEvaluatesEachDistinctSetOfTheCodesItReadsOnce)
{
    // The evaluator is wrapped so that every text actually evaluated is recorded, and the count of
    // evaluations shows which rows were served from the cache.
    QStringList evaluated;
    ExpressionEvaluator evaluator;
    project->setEvaluator([&evaluated, &evaluator](const QString& text) {
        evaluated.append(text);
        return evaluator.EvaluateExpression(text);
    });
    // The formula reads db, SL and mc. [SL]*0 adds nothing to the value but still makes the
    // quantity part of the cache key.
    const Category category{QStringLiteral("空调风管"), QStringLiteral("[db]+[SL]*0+[mc]"),
                            QString()};
    const QList<MatchItem> items = {item(0.5, 0, 1000), item(0.75, 1000, 2000)};
    MatchCache cache(*project, category, items);
    auto context = [](const QString& size, double quantity, const QString& name) {
        RowContext row;
        row.geometry = ParseSizeSpec(size, quantity);
        row.quantity = quantity;
        row.name = name;
        return row;
    };
    // Trace of the cases: 1000*500 shares the first result because db is still 1000; quantity 3
    // evaluates again although the value is the same. Name "0" gives 1000, which lies in (0, 1000]
    // and so matches 0.5. Repeating the first row is a cache hit, and "3000" gives 3001, which
    // lies beyond both bands.
    const QList<std::tuple<RowContext, double, std::optional<double>, int>> cases = {
        // context, match value, thickness matched, evaluations so far
        {context(QStringLiteral("1000*630"), 2, QStringLiteral("1")), 1001, 0.75, 1},
        {context(QStringLiteral("1000*500"), 2, QStringLiteral("1")), 1001, 0.75, 1},
        {context(QStringLiteral("1000*630"), 3, QStringLiteral("1")), 1001, 0.75, 2},
        {context(QStringLiteral("1000*630"), 2, QStringLiteral("0")), 1000, 0.5, 3},
        {context(QStringLiteral("1000*630"), 2, QStringLiteral("1")), 1001, 0.75, 3},
        {context(QStringLiteral("3000"), 2, QStringLiteral("1")), 3001, std::nullopt, 4},
    };
    for (const auto& [row, value, thickness, evaluations] : cases) {
        const MatchCache::Match match = cache.find(row);
        EXPECT_EQ(match.value, value) << row.size.toStdString();
        EXPECT_EQ(match.item ? std::optional<double>(match.item->thickness) : std::nullopt,
                  thickness);
        EXPECT_EQ(evaluated.size(), evaluations) << row.size.toStdString();
    }
}

// The unknown code throws a Failure on both calls, so a failed evaluation is not stored as a
// result. No items are needed for that.
TEST_F(CategoryTables, AMatchCacheOfAFormulaWithAnUnknownCodeFailsAtEveryRow)
{
    const Category category{QStringLiteral("空调风管"), QStringLiteral("[db]+[XYZ]"), QString()};
    const QList<MatchItem> items;
    MatchCache cache(*project, category, items);
    RowContext row;
    row.geometry = ParseSizeSpec(QStringLiteral("1000*630"), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cache.find(row);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("未定义的系统变量: [XYZ]"));
        }
    }
}

} // namespace

// A name belongs to a duct category by the choice kept for it in `prjparam`
// (which wins) or by being one of the two duct category names.
TEST_F(CategoryTables, RowsOfTheOtherDuctCategoryAreCountedByTheirNames)
{
    Table& params = project->params();
    // Each prjparam row maps a name (data) to a category (name). 水管 maps to 镀锌钢管, which is neither
    // duct category.
    for (const auto& [name, category] :
         {std::pair{"排烟管", "防排烟风管"}, {"送风管", "空调风管"}, {"水管", "镀锌钢管"}}) {
        params.append();
        params.setValue(QStringLiteral("data"), QString::fromUtf8(name));
        params.setValue(QStringLiteral("name"), QString::fromUtf8(category));
        params.post();
    }
    // Seven detail rows: two 排烟管 and 防排烟风管 belong to category 1, 送风管 and 空调风管 to category 0, and
    // 水管 and 风管 to neither.
    for (const char* name :
         {"排烟管", "排烟管", "防排烟风管", "送风管", "空调风管", "水管", "风管"})
        addRow({QStringLiteral("630*400"), QStringLiteral("1"), 1.0, 1.0, QVariant(), QString(), 9,
                QString::fromUtf8(name)});

    const NameCategories names(*project);
    EXPECT_EQ(names.ductCategoryOf(QStringLiteral("排烟管")), 1);
    EXPECT_EQ(names.ductCategoryOf(QStringLiteral("空调风管")), 0);
    EXPECT_EQ(names.ductCategoryOf(QStringLiteral("水管")), -1);
    // For category 0 the other category's rows are the two 排烟管 plus 防排烟风管, which makes 3. For
    // category 1 they are 送风管 and 空调风管, which makes 2.
    EXPECT_EQ(CountRowsOfOtherDuctCategory(*project, 0), 3);
    EXPECT_EQ(CountRowsOfOtherDuctCategory(*project, 1), 2);
    // The notice gives the count together with both category names.
    EXPECT_EQ(MixedCategoryNotice(*project, 0),
              QStringLiteral("有 3 条记录的名称属于防排烟风管，当前按空调风管计算"));
    // Rows that follow their names are computed as they belong: nothing to tell.
    project->setOption(Option::mclbjs, true);
    EXPECT_EQ(MixedCategoryNotice(*project, 0), QString());
}

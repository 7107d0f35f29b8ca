#include "core/calc/SizeSpec.h"
#include "core/Failure.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SizeCase
{
    QString text;
    double quantity;
    int count;
    std::array<double, 6> numbers;
    double bigSide, smallSide, perimeter, sectionArea, surfaceArea;
};

// Expected values worked out by hand from the shape formulas.
TEST(SizeSpec, ReadsNumbersAndDerivesTheShape)
{
    const QList<SizeCase> cases = {
        // rectangular: ZC (A+B)*2, JMJ A*B/1e6 to 3 places, BMJ (A+B)*2/1000*SL to 2
        {QStringLiteral("1000*630"), 10, 2, {1000, 630}, 1000, 630, 3260, 0.63, 32.6},
        {QStringLiteral("630X1000"), 1, 2, {630, 1000}, 1000, 630, 3260, 0.63, 3.26},
        // 3750/1e6 = 0.00375 -> 0.004; 625/1000*2 = 1.25; the minus only separates
        {QStringLiteral("12.5*-300"), 2, 2, {12.5, 300}, 300, 12.5, 625, 0.004, 1.25},
        // "5." and ".5" are numbers; 2.5/1e6 -> 0; 11/1000 = 0.011 -> 0.01
        {QStringLiteral("5.×.5"), 1, 2, {5, 0.5}, 5, 0.5, 11, 0, 0.01},
        // round: ZC 3.14159*A to 0 places, JMJ 3.14159*A*A/4e6 to 3, BMJ 3.1416*A/1000*SL to 2
        {QStringLiteral("Φ800"), 10, 1, {800}, 800, 800, 2513, 0.503, 25.13},
        // 314.159 -> 314; 0.00785397 -> 0.008; 0.94248 -> 0.94
        {QStringLiteral("DN100"), 3, 1, {100}, 100, 100, 314, 0.008, 0.94},
        // 1570.795 -> 1571; 0.196349375 -> 0.196; 1.5708 -> 1.57
        {QStringLiteral("Φ500"), 1, 1, {500}, 500, 500, 1571, 0.196, 1.57},
        // plenum box: (1.26 + 0.63 + 1.0) * 2 = 5.78
        {QStringLiteral("1000*630*500"), 2, 3, {1000, 630, 500}, 1000, 500, 0, 0, 5.78},
        // four to six numbers: only the sides
        {QStringLiteral("3*25+1*16"), 5, 4, {3, 25, 1, 16}, 25, 1, 0, 0, 0},
        {QStringLiteral("1*2*3*4*5*6"), 1, 6, {1, 2, 3, 4, 5, 6}, 6, 1, 0, 0, 0},
        // nothing to read, or too much: everything stays 0
        {QString(), 10, 0, {}, 0, 0, 0, 0, 0},
        {QStringLiteral("无"), 10, 0, {}, 0, 0, 0, 0, 0},
        {QStringLiteral("1*2*3*4*5*6*7"), 10, 7, {}, 0, 0, 0, 0, 0},
        {QStringLiteral("1.2.3*4*5*6*7*8*9"), 10, 7, {}, 0, 0, 0, 0, 0},
    };
    // A walk's reader keeps each text's shape; the surface follows each row's quantity.
    SizeSpecReader reader;
    for (const SizeCase& c : cases)
        reader.read(c.text, c.quantity + 7);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (const SizeSpec& size :
             {ParseSizeSpec(c.text, c.quantity), reader.read(c.text, c.quantity)}) {
            EXPECT_EQ(size.count, c.count);
            EXPECT_EQ(size.numbers, c.numbers);
            EXPECT_EQ(size.bigSide, c.bigSide);
            EXPECT_EQ(size.smallSide, c.smallSide);
            EXPECT_EQ(size.perimeter, c.perimeter);
            EXPECT_EQ(size.sectionArea, c.sectionArea);
            EXPECT_EQ(size.surfaceArea, c.surfaceArea);
        }
    }
}

TEST(SizeSpec, ARunThatIsNoNumberFailsNamingTheText)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("1.2.3*5"), QStringLiteral("规格“1.2.3*5”中的“1.2.3”不是有效的数字")},
        {QStringLiteral("Φ."), QStringLiteral("规格“Φ.”中的“.”不是有效的数字")},
        {QStringLiteral("800*3..5"), QStringLiteral("规格“800*3..5”中的“3..5”不是有效的数字")},
    };
    SizeSpecReader reader; // fails at every read of the text, not only the first
    const std::function<void(const QString&)> reads[] = {
        [](const QString& text) { ParseSizeSpec(text, 1); },
        [&](const QString& text) { reader.read(text, 1); },
        [&](const QString& text) { reader.read(text, 1); },
    };
    for (const auto& [text, message] : cases) {
        for (const auto& read : reads) {
            try {
                read(text);
                ADD_FAILURE() << "no failure for " << text.toStdString();
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.message(), message);
            }
        }
    }
}

} // namespace

// The compact row store: every value comes back as it went in (type
// included), texts are shared and dropped with their last use, and cells order
// as the table orders values.
#include "core/storage/RowStore.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A label printed on failure, and the value to store.
struct Case
{
    const char* what;
    QVariant value;
};

TEST(RowStore, ValuesComeBackWithTheirType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases set apart types that hold equal or similar values: a double versus qint64, int and
    // bool, signed zeros and NaN, and an empty variant versus an empty text.
    const Case cases[] = {
        {"empty", QVariant()},
        {"zero", QVariant(0.0)},
        {"negative zero", QVariant(-0.0)},
        {"fraction", QVariant(98.175)},
        {"huge", QVariant(1e308)},
        {"infinity", QVariant(-std::numeric_limits<double>::infinity())},
        {"negative NaN bits", QVariant(-nan)},
        {"small integer", QVariant(qint64(-12))},
        {"integer at the tag limit", QVariant(qint64(1) << 47)},
        {"largest integer", QVariant(std::numeric_limits<qint64>::max())},
        {"int", QVariant(int(-2147483647 - 1))},
        {"true", QVariant(true)},
        {"false", QVariant(false)},
        {"text", QVariant(QStringLiteral("空调风管"))},
        {"empty text", QVariant(QString(QLatin1String("")))},
        {"date", QVariant(QDate(2024, 2, 29))},
    };
    RowStore store;
    // reset gives every slot one column per case, so a single slot holds all the cases side by
    // side.
    store.reset(int(std::size(cases)));
    const quint32 slot = store.allocate();
    for (int c = 0; c < int(std::size(cases)); ++c)
        store.setValue(slot, c, cases[c].value);
    for (int c = 0; c < int(std::size(cases)); ++c) {
        const QVariant& want = cases[c].value;
        const QVariant got = store.value(slot, c);
        EXPECT_EQ(got.typeId(), want.typeId()) << cases[c].what;
        // NaN never equals itself, so for NaN only NaN-ness is checked.
        if (want.typeId() == QMetaType::Double && std::isnan(want.toDouble()))
            EXPECT_TRUE(std::isnan(got.toDouble())) << cases[c].what;
        else if (want.typeId() == QMetaType::Double)
            EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble())) << cases[c].what;
        else
            EXPECT_EQ(got, want) << cases[c].what;
    }
    EXPECT_EQ(store.values(slot).size(), qsizetype(std::size(cases)));
}

TEST(RowStore, TextsAreSharedAndDroppedWithTheirLastUse)
{
    RowStore store;
    store.reset(2);
    const QString name = QStringLiteral("送风管");
    const quint32 a = store.allocate(), b = store.allocate();
    store.setValue(a, 0, name);
    store.setValue(b, 0, QString(name)); // an equal text from elsewhere
    store.setValue(b, 1, QStringLiteral("A-1 区"));
    // The equal texts in a and b are stored once, giving two distinct texts.
    EXPECT_EQ(store.textCount(), 2);
    // Setting a cell to its own text must not drop that text while it is being replaced.
    store.setValue(a, 0, store.value(a, 0)); // set to itself
    EXPECT_EQ(store.value(a, 0).toString(), name);
    // Releasing b drops its texts. "A-1 区" goes, and the shared one stays alive through a.
    store.release(b);
    EXPECT_EQ(store.textCount(), 1);
    EXPECT_EQ(store.value(a, 0).toString(), name);
    store.setValue(a, 0, 3.5);
    EXPECT_EQ(store.textCount(), 0);
    // A released slot comes back empty.
    const quint32 c = store.allocate();
    // allocate reuses the released slot, and its cells start empty.
    EXPECT_EQ(c, b);
    EXPECT_FALSE(store.value(c, 1).isValid());
    // Many rows (large tables take their cells from bigger blocks): every
    // slot keeps its own cells.
    for (int i = 0; i < 40000; ++i) {
        const quint32 slot = store.allocate();
        store.setValue(slot, 0, double(i));
        store.setValue(slot, 1, QStringLiteral("r%1").arg(i % 7));
    }
    for (quint32 slot : {quint32(1000), quint32(20000), quint32(40001)}) {
        EXPECT_EQ(store.value(slot, 0).toDouble(), double(slot - 2));
        EXPECT_EQ(store.value(slot, 1).toString(), QStringLiteral("r%1").arg((slot - 2) % 7));
    }
    // Only the seven texts r0 to r6 remain. Slot a now holds 3.5, and slot c holds no text.
    EXPECT_EQ(store.textCount(), 7);
}

TEST(RowStore, CellsOrderEmptyThenNumbersThenTexts)
{
    // The values are in ascending order. Empty comes first, then numbers of every type by value,
    // with false as 0 and true as 1, then texts, with "A" before "a".
    const QVariant ordered[] = {QVariant(),
                                QVariant(-1e9),
                                QVariant(qint64(-3)),
                                QVariant(false),
                                QVariant(0.5),
                                QVariant(true),
                                QVariant(int(2)),
                                QVariant(qint64(1) << 50),
                                QVariant(QStringLiteral("A")),
                                QVariant(QStringLiteral("a")),
                                QVariant(QStringLiteral("风管"))};
    RowStore store;
    store.reset(1);
    std::vector<quint32> places;
    for (const QVariant& v : ordered) {
        places.push_back(store.allocate());
        store.setValue(places.back(), 0, v);
    }
    // Every ordered pair is compared, and only the sign of the result is checked.
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = 0; j < places.size(); ++j) {
            const int want = i < j ? -1 : (i > j ? 1 : 0);
            const int got = store.compare(places[i], places[j], 0);
            EXPECT_EQ((got > 0) - (got < 0), want) << i << " against " << j;
        }
    }
    // Zero and negative zero, equal numbers of different types.
    const quint32 x = store.allocate(), y = store.allocate();
    store.setValue(x, 0, -0.0);
    store.setValue(y, 0, qint64(0));
    // Negative zero and an integer zero compare equal across types.
    EXPECT_EQ(store.compare(x, y, 0), 0);
}

} // namespace

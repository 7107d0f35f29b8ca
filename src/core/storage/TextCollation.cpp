/*
 * Orders texts through one collator that is built on first use and shared by every call: the zh_CN
 * locale, case ignored, digit runs compared by value. sort makes one sort key per text and stably
 * sorts an index list by those keys.
 */
#include "core/storage/TextCollation.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <vector>

namespace TextCollation {

namespace {

const QCollator& collator()
{
    static const QCollator instance = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        // Numeric mode puts "item2" before "item10", where plain text order would give the
        // reverse.
        c.setNumericMode(true);
        return c;
    }();
    return instance;
}

} // namespace

int compare(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

QCollatorSortKey sortKey(const QString& text)
{
    return collator().sortKey(text);
}

void sort(QStringList& texts)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(texts.size()));
    for (const QString& text : std::as_const(texts))
        keys.push_back(sortKey(text));
    std::vector<qsizetype> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices keeps each key beside its text, and the stable sort keeps equal texts in
    // their given order: "b", "A", "a" becomes "A", "a", "b".
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (qsizetype i : order)
        sorted.append(texts[i]);
    texts = std::move(sorted);
}

bool ordersTable(const QString& tableName)
{
    static const QStringList names = {QStringLiteral("tpgcl"), QStringLiteral("gclhz"),
                                      QStringLiteral("gclhzbfs"), QStringLiteral("gclylb")};
    // Names match without regard to case, so "TPGCL" counts as well.
    return names.contains(tableName, Qt::CaseInsensitive);
}

} // namespace TextCollation

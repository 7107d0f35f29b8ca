/*
 * Normalizes expressions typed with a Chinese input method. Each listed full-width or × ÷
 * character becomes one ASCII character, so the length and positions are kept. enteredValue
 * applies this only to string values entered into the expression column.
 */
#include "core/calc/ExpressionText.h"
#include "core/storage/Columns.h"

QString asciiExpression(const QString& typed)
{
    QString ascii = typed;
    for (QChar& c : ascii) {
        const char16_t u = c.unicode();
        // For example '（' U+FF08 minus 0xFEE0 gives '(' U+0028.
        if ((u >= u'０' && u <= u'９') || u == u'（' || u == u'）' || u == u'＋' || u == u'－' ||
            u == u'＊' || u == u'／' || u == u'．')
            c = QChar(char16_t(u - 0xFEE0)); // the full-width forms mirror ASCII at this offset
        else if (u == u'×')
            c = QLatin1Char('*');
        else if (u == u'÷')
            c = QLatin1Char('/');
    }
    return ascii;
}

QVariant enteredValue(const QString& column, const QVariant& value)
{
    // The column name is matched regardless of case; values that are not strings, and other
    // columns, pass through unchanged.
    if (value.typeId() != QMetaType::QString ||
        column.compare(columnName(DetailColumn::Expression), Qt::CaseInsensitive) != 0)
        return value;
    return asciiExpression(value.toString());
}

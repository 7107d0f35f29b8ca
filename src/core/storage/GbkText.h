#pragma once

#include <QString>

// Widths of the detail and summary tables count bytes of code page 936 (GBK):
// ASCII and the euro sign take one byte, every other character two. A character
// outside GBK (such as "²" or an emoji) is counted as two bytes too, the width
// of the "?" pair it would become in a double-byte slot, so a stored value
// never exceeds its column however it is later encoded.
int gbkByteLength(QStringView text);

// The longest prefix of `text` that fits in `maxBytes`, never cutting a
// character (or a surrogate pair) in half.
QString truncateToGbkBytes(const QString& text, int maxBytes);

/*
 * Measures and cuts text by its GBK byte width; both functions take a surrogate pair as one
 * two-byte character, judged by its high half.
 */
#include "core/storage/GbkText.h"

namespace {

int byteWidth(char16_t c)
{
    return (c < 0x80 || c == 0x20AC) ? 1 : 2;
}

} // namespace

int gbkByteLength(QStringView text)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes += byteWidth(c);
    }
    return bytes;
}

QString truncateToGbkBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        bytes += byteWidth(c);
        // Example: "a中b" with maxBytes 2 reaches 1 at "a", then 3 at "中", which exceeds 2, so "a"
        // is returned.
        if (bytes > maxBytes)
            return text.left(i);
        if (pair)
            ++i;
    }
    return text;
}

#pragma once

#include <QString>

// User text quoted in a message, cut to a length a message box can show: the
// head and the tail stay (a path's tail names the file), "…" stands between.
inline QString shortenedForMessage(const QString& text, qsizetype limit = 120)
{
    if (text.size() <= limit)
        return text;
    const qsizetype head = limit * 2 / 3;
    const qsizetype tail = limit - head - 1;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

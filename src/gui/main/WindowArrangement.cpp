#include "gui/main/WindowArrangement.h"

#include <algorithm>
#include <cmath>

namespace {

// Splits `length` starting at `start` into `parts` spans whose sizes differ by
// at most one pixel and together fill it exactly.
QList<std::pair<int, int>> split(int start, int length, int parts)
{
    QList<std::pair<int, int>> spans;
    int position = start;
    for (int i = 0; i < parts; ++i) {
        const int end = start + int(qint64(length) * (i + 1) / parts);
        spans.append({position, end - position});
        position = end;
    }
    return spans;
}

// Windows in `lanes` lanes across the area (columns when stacking, rows when
// side by side); the later lanes take one window more when they do not share
// evenly.
QList<QRect> tile(const QRect& area, int count, bool stacked)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const int lanes = count <= 3 ? 1 : int(std::floor(std::sqrt(double(count))));
    const auto laneSpans =
        stacked ? split(area.left(), area.width(), lanes) : split(area.top(), area.height(), lanes);
    int placed = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const int inLane = (count - placed) / (lanes - lane);
        const auto spans = stacked ? split(area.top(), area.height(), inLane)
                                   : split(area.left(), area.width(), inLane);
        for (const auto& [position, size] : spans) {
            const auto& [lanePosition, laneSize] = laneSpans[lane];
            rects.append(stacked ? QRect(lanePosition, position, laneSize, size)
                                 : QRect(position, lanePosition, size, laneSize));
        }
        placed += inLane;
    }
    return rects;
}

} // namespace

namespace WindowArrangement {

QRect nextCascadeRect(const QRect& area, int existing)
{
    // Three quarters of the area, but never below the least size while the
    // area holds it; a smaller area (a frame not laid out yet) gets windows of
    // the least size at its corner.
    const QSize size(std::max(area.width() * 3 / 4, kMinimumWidth),
                     std::max(area.height() * 3 / 4, kMinimumHeight));
    // Steps that still leave the whole window inside the area.
    const int roomX = (area.width() - size.width()) / kCascadeStep;
    const int roomY = (area.height() - size.height()) / kCascadeStep;
    const int steps = std::max(0, std::min(roomX, roomY)) + 1;
    const int step = std::max(0, existing) % steps;
    return QRect(area.topLeft() + QPoint(step, step) * kCascadeStep, size);
}

QList<QRect> cascadeRects(const QRect& area, int count)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    // Fewer steps when the area is too small for all of them; the windows
    // then start again at the top left.
    const int roomX = (area.width() - std::min(kMinimumWidth, area.width())) / kCascadeStep;
    const int roomY = (area.height() - std::min(kMinimumHeight, area.height())) / kCascadeStep;
    const int steps = std::min(count, std::max(0, std::min(roomX, roomY)) + 1);
    const int offset = kCascadeStep * (steps - 1);
    const QSize size(area.width() - offset, area.height() - offset);
    for (int i = 0; i < count; ++i) {
        const int step = i % steps;
        rects.append(QRect(area.topLeft() + QPoint(step, step) * kCascadeStep, size));
    }
    return rects;
}

QList<QRect> stackedRects(const QRect& area, int count)
{
    return tile(area, count, true);
}

QList<QRect> sideBySideRects(const QRect& area, int count)
{
    return tile(area, count, false);
}

QRect keptInside(const QRect& window, const QRect& area)
{
    QRect rect(window.topLeft(),
               QSize(std::min(window.width(), std::max(area.width(), kMinimumWidth)),
                     std::min(window.height(), std::max(area.height(), kMinimumHeight))));
    rect.moveRight(std::min(rect.right(), area.right()));
    rect.moveBottom(std::min(rect.bottom(), area.bottom()));
    rect.moveLeft(std::max(rect.left(), area.left()));
    rect.moveTop(std::max(rect.top(), area.top()));
    return rect;
}

} // namespace WindowArrangement

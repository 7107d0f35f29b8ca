#pragma once

#include <QList>
#include <QRect>

// Where the frame puts its project windows. Pure geometry over the free area
// of the MDI workspace, so the rules are tested without windows.
namespace WindowArrangement {

// Each cascade step moves a window this far right and down.
constexpr int kCascadeStep = 24;
// No arrangement makes a window smaller than this (while the area allows).
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

// The place of a window opened while `existing` windows are shown: the next
// step of the cascade, three quarters of the area in size, wholly inside the
// area. When the next step would leave too little room the cascade starts
// again at the top left corner.
QRect nextCascadeRect(const QRect& area, int existing);

// All `count` windows cascaded: a step apart, all of one size, the last one
// reaching the bottom right corner of the area.
QList<QRect> cascadeRects(const QRect& area, int count);

// "水平平铺": the windows stacked one above another, each the area's full
// width. With more than three windows they go into columns of stacks so none
// becomes a sliver.
QList<QRect> stackedRects(const QRect& area, int count);

// "垂直平铺": the windows side by side, each the area's full height; with more
// than three windows, rows of side-by-side windows.
QList<QRect> sideBySideRects(const QRect& area, int count);

// A window that was inside the area before the area shrank (a dock shown,
// the frame made smaller): moved back in, and made smaller where it no
// longer fits, but never below the least size.
QRect keptInside(const QRect& window, const QRect& area);

} // namespace WindowArrangement

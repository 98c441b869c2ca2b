#pragma once
// The main window's size and place on a screen: the window manager's frame
// (title bar and borders) counted, inside the screen's available area (the
// screen less its panels). Pure functions over geometry.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace talvero::ui {

struct WindowFit {
    QSize size;     // the window's own size, without the frame
    QSize minimum;  // never more than `size`
};

// `preferred` and `minimum` as far as `available` holds them with `frame`
// around: a screen too small for the preferred size gets as much as it
// holds, and the minimum shrinks with it rather than push the window off.
WindowFit fitWindow(QSize preferred, QSize minimum, QRect available, QMargins frame);

// Where a frame at `frame` goes to lie inside `available`, moved as little as
// possible (its top-left corner; a frame larger than the area keeps the
// area's top-left, where the title bar stays reachable).
QPoint placeInside(QRect frame, QRect available);

// Of the screens' `areas`, the one that holds the most of `frame` (the
// screen a window shows on); `fallback` (the primary screen's) when none
// holds any of it, as after its screen shrank away from under it or went.
QRect areaHolding(QRect frame, const std::vector<QRect>& areas, QRect fallback);

// What the frame is taken to be while Qt does not know it (before the window
// manager has drawn one, or when Qt asked too early and kept the answer): a
// title bar and borders, generous on every side, since a window placed by
// this guess keeps the place (openbox's grip at the bottom is 5 pixels).
QMargins expectedFrame();
// The frame around `inner` as Qt knows it, or expectedFrame() while it knows none.
QMargins frameMargins(QRect frame, QRect inner);

}  // namespace talvero::ui

/*
 * Computes window geometry from Qt rectangles without touching a window: sizes are cut to the room
 * left inside the frame, positions clamped to an area, and unknown frame margins replaced by a
 * guess.
 */
#include "WindowFit.h"

#include <algorithm>

namespace talvero::ui {

WindowFit fitWindow(QSize preferred, QSize minimum, QRect available, QMargins frame) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    const QSize size = preferred.boundedTo(room);
    return {size, minimum.boundedTo(size)};
}

QPoint placeInside(QRect frame, QRect available) {
    // QRect::right() is the last pixel inside, hence the + 1: in an area 0 to 999, a 300 wide
    // frame at 900 moves to 700. The outer max wins for a frame that is too wide, keeping its left
    // edge visible.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

QRect areaHolding(QRect frame, const std::vector<QRect>& areas, QRect fallback) {
    QRect best = fallback;
    long long most = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        const long long held = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        // Strictly more, so a tie keeps the earlier area and zero overlap leaves the fallback.
        if (held > most) {
            most = held;
            best = area;
        }
    }
    return best;
}

QMargins expectedFrame() { return {8, 40, 8, 8}; }

QMargins frameMargins(QRect frame, QRect inner) {
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // Identical rectangles give four zero margins, which is read as a frame not yet known.
    return margins.isNull() ? expectedFrame() : margins;
}

}  // namespace talvero::ui

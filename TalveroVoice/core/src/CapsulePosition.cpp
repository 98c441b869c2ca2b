/*
 * Maps the capsule positions to and from their raw strings and titles through one table, and works
 * out where a panel goes on the screen. panelOrigin() picks a screen, turns its visible area into
 * y-upward coordinates, places the panel there by its bottom edge and converts back to a top-left
 * point.
 */
#include "talvero/CapsulePosition.h"

#include "RawValues.h"

#include <algorithm>

namespace talvero {
namespace {

using PositionRow = detail::EnumRow<CapsulePosition>;
constexpr std::array<PositionRow, 3> kCapsulePositionRows{{
    {CapsulePosition::cursor, "cursor", "Near cursor", ""},
    {CapsulePosition::top, "top", "Top center", ""},
    {CapsulePosition::bottom, "bottom", "Bottom center", ""},
}};

// The placement rules are written for y growing upwards. Negating y turns the
// desktop's downward axis into such a space; every rule compares or offsets
// y values only, so no other shift is needed.
struct UpwardRect {
    double minX, minY, maxX, maxY;
    double midX() const { return (minX + maxX) / 2; }
};

UpwardRect upward(const ScreenRect& rect) {
    // A rect at y 0 with height 1080 becomes minY -1080 and maxY 0, so the top of the screen has
    // the larger y.
    return UpwardRect{rect.x, -(rect.y + rect.height), rect.x + rect.width, -rect.y};
}

bool holds(const ScreenRect& rect, ScreenPoint point) {
    // The right and bottom edges are excluded, so a point on the seam of two adjoining screens
    // belongs to just one of them.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

}  // namespace

const std::array<CapsulePosition, 3>& allCapsulePositions() {
    static const auto cases = detail::casesOf(kCapsulePositionRows);
    return cases;
}

std::string_view rawValue(CapsulePosition position) { return detail::rowOf(kCapsulePositionRows, position).raw; }

std::optional<CapsulePosition> capsulePositionFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kCapsulePositionRows, raw);
}

std::string_view title(CapsulePosition position) { return detail::rowOf(kCapsulePositionRows, position).title; }

void to_json(nlohmann::json& json, CapsulePosition position) {
    detail::encodeRaw(kCapsulePositionRows, json, position);
}
void to_json(nlohmann::ordered_json& json, CapsulePosition position) {
    detail::encodeRaw(kCapsulePositionRows, json, position);
}
void from_json(const nlohmann::json& json, CapsulePosition& position) {
    position = detail::decodeRaw(kCapsulePositionRows, json, "CapsulePosition");
}
void from_json(const nlohmann::ordered_json& json, CapsulePosition& position) {
    position = detail::decodeRaw(kCapsulePositionRows, json, "CapsulePosition");
}

ScreenPoint panelOrigin(CapsulePosition position, double width, double height, double margin,
                        const ScreenLayout& screens) {
    std::optional<ScreenGeometry> screen;
    const ScreenPoint mouse = screens.mouseLocation();
    if (position == CapsulePosition::cursor) {
        for (const auto& candidate : screens.screens()) {
            if (holds(candidate.frame, mouse)) {
                screen = candidate;
                break;
            }
        }
    }
    // Used for top and bottom, and for a cursor that lies on none of the screens.
    if (!screen) screen = screens.mainScreen();
    if (!screen) return ScreenPoint{0, 0};

    const UpwardRect visible = upward(screen->visibleFrame);
    double x = 0;
    double y = 0;  // bottom edge of the panel, y upwards
    switch (position) {
        case CapsulePosition::top:
            x = visible.midX() - width / 2;
            y = visible.maxY - height - margin;
            break;
        case CapsulePosition::bottom:
            x = visible.midX() - width / 2;
            y = visible.minY + margin;
            break;
        case CapsulePosition::cursor: {
            const double mouseY = -mouse.y;
            x = mouse.x - width / 2;
            // Above the cursor, unless that would pass the visible top. With maxY 0, the mouse 30
            // below it, margin 10 and height 50, -30 + 10 + 50 is over 0, so y is -90 and the
            // panel's top edge lies 10 below the cursor.
            y = mouseY + margin + height > visible.maxY ? mouseY - height - margin : mouseY + margin;
            constexpr double inset = 12;
            // Not std::clamp, which is undefined when its lower bound exceeds the upper, as
            // happens with a panel too large for the screen. Here the upper bound then wins.
            x = std::min(std::max(x, visible.minX + inset), visible.maxX - width - inset);
            y = std::min(std::max(y, visible.minY + inset), visible.maxY - height - inset);
            break;
        }
    }
    // Back to the desktop's downward axis: the panel's top edge.
    return ScreenPoint{x, -(y + height)};
}

}  // namespace talvero

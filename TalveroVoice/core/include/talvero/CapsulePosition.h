#pragma once
// Where the floating capsules (recording, live, status) appear, and the rule
// that places a panel. The setting "capsulePosition" holds the raw value; a
// reader that meets an unknown text uses cursor.
// The enumeration functions are pure and thread-safe; panelOrigin reads the
// screens through the given ScreenLayout and runs on the main thread.

#include "talvero/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talvero {

enum class CapsulePosition : std::uint8_t { cursor, top, bottom };

const std::array<CapsulePosition, 3>& allCapsulePositions();
// "cursor", "top", "bottom".
std::string_view rawValue(CapsulePosition position);
std::optional<CapsulePosition> capsulePositionFromRawValue(std::string_view raw);
// "Near cursor", "Top center", "Bottom center".
std::string_view title(CapsulePosition position);

void to_json(nlohmann::json& json, CapsulePosition position);
void to_json(nlohmann::ordered_json& json, CapsulePosition position);
void from_json(const nlohmann::json& json, CapsulePosition& position);
void from_json(const nlohmann::ordered_json& json, CapsulePosition& position);

// Desktop coordinates as the windowing system gives them: in logical pixels,
// origin at the top left of the virtual desktop, y growing downwards.
struct ScreenPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
    double x = 0;  // left edge
    double y = 0;  // top edge
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenGeometry {
    ScreenRect frame;         // the whole screen
    ScreenRect visibleFrame;  // less panels and docks the desktop reserves
};

// The screens and the mouse, as the desktop layer sees them (implemented
// there; fakes in tests). Same coordinate space for every member.
class ScreenLayout {
public:
    virtual ~ScreenLayout() = default;
    // Every screen, in the desktop's order.
    virtual std::vector<ScreenGeometry> screens() const = 0;
    // The screen that holds the focused window (else the primary one); none when there is no screen.
    virtual std::optional<ScreenGeometry> mainScreen() const = 0;
    virtual ScreenPoint mouseLocation() const = 0;
};

// Top-left corner, in desktop coordinates, of a panel of `width` x `height`
// placed `margin` from its anchor (the floating panels pass 24):
// - top/bottom: centred horizontally on the main screen's visible area,
//   `margin` below its top or above its bottom;
// - cursor: centred on the mouse, `margin` above it, or below it when there is
//   no room above; on the first screen whose frame holds the mouse (else the
//   main screen), kept 12 inside that screen's visible area; when the area is
//   too small, the right and top bounds win.
// (0, 0) when there is no screen at all.
ScreenPoint panelOrigin(CapsulePosition position, double width, double height, double margin,
                        const ScreenLayout& screens);

}  // namespace talvero

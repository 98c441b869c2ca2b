#pragma once
// Stored shortcuts keep the other desktop's virtual key codes (kVK_ANSI_A = 0,
// Space = 49, Escape = 53, F1 = 122, ...); keys here are Linux input (evdev)
// codes, which X keycodes are 8 above. One positional table, read both ways.

#include <cstdint>
#include <optional>

namespace platform::desktop {

// The evdev code of the key at that position; nothing for codes without one.
// The Fn key (63) is the Right Ctrl key here, as is Right Control (62).
std::optional<int> evdevCodeForVirtualKey(std::uint16_t virtualKeyCode);

// The virtual key code of an evdev code; Right Ctrl reads as Fn (63).
std::optional<std::uint16_t> virtualKeyForEvdevCode(int evdevCode);

// evdev code of the Right Ctrl key, the Fn key of stored shortcuts.
inline constexpr int rightControlEvdevCode = 97;

}  // namespace platform::desktop

#pragma once
// Floating panels that never take the keyboard, on Wayland compositors that
// offer the layer shell (KWin, wlroots compositors): each is an overlay-layer
// surface without keyboard interactivity, on a Wayland connection of this
// application's own, showing the pixels its owner draws. A compositor hands
// an ordinary window the keyboard when it maps (KWin does), which would take
// it from the window the user types in. Pointer events come back in the
// surface's coordinates. Events are read on the main loop. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace talvero::desktop {

class OverlaySurface {
public:
    struct Pointer {
        enum class Kind { enter, leave, motion, press, release };
        Kind kind = Kind::motion;
        double x = 0;  // in the surface's pixels
        double y = 0;
        bool left = true;  // press and release: the left button (else another)
    };

    virtual ~OverlaySurface() = default;
    // Shows `pixels` (premultiplied ARGB32, rows `stride` bytes apart; the
    // surface's size), copied before this returns.
    virtual void show(const std::uint32_t* pixels, int stride) = 0;
    // Puts the surface's top-left corner at (x, y) of the output.
    virtual void moveTo(int x, int y) = 0;
    // The compositor has configured it and it has shown a frame.
    virtual bool isShown() const = 0;
    // Called for the pointer over this surface (never for a surface that passes clicks).
    std::function<void(const Pointer&)> onPointer;
};

class WaylandOverlays {
public:
    // Connects to `display` (empty: $WAYLAND_DISPLAY); nothing where there
    // is no compositor or it offers no layer shell (weston, Mutter).
    static std::shared_ptr<WaylandOverlays> connect(const std::string& display = {});
    virtual ~WaylandOverlays() = default;

    // A surface of `width` x `height` pixels at (x, y), shown from its first
    // show() until it is destroyed. `passesClicks`: the pointer goes through
    // it to what is below.
    virtual std::unique_ptr<OverlaySurface> makeSurface(int width, int height, int x, int y, bool passesClicks) = 0;
};

}  // namespace talvero::desktop

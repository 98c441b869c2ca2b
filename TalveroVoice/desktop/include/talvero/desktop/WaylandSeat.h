#pragma once
// This application's own connection to the Wayland compositor, beside Qt's:
// the keyboard layout the compositor hands every client (wl_keyboard's
// keymap, sent again when the user changes the layouts), with the state of
// the keyboard as far as the compositor tells it (KdeKeyLocks.h) and, where the
// compositor offers the data-control protocol, the clipboard, which a client
// may then set and read without having the focus (what a clipboard manager
// does; a plain Wayland client loses that right with the focus). Events are
// read on the main loop. Main thread only.

#include "talvero/TextInsertion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero::desktop {

class KeyboardLayout;

class WaylandSeat final : public Clipboard {
public:
    // Connects to `display` (empty: $WAYLAND_DISPLAY) and waits for the
    // compositor's first answers; isConnected() tells whether it could.
    explicit WaylandSeat(const std::string& display = {});
    ~WaylandSeat() override;
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    bool isConnected() const;
    // Waits for the compositor's answer to a round trip: it has handled what
    // its clients sent before (a backend's keys among them).
    void roundTrip() const;
    // The compositor's keyboard layout, in the keyboard's state as far as
    // the compositor tells it (the lock keys where KWin tells them, the
    // active layout where `setActiveLayoutSource` does), asked afresh at each
    // call; null until the compositor sent a keymap.
    std::shared_ptr<const KeyboardLayout> keyboardLayout() const;
    // Tells which layout (xkb group) is active; nothing where it cannot.
    void setActiveLayoutSource(std::function<std::optional<std::uint32_t>()> source);
    // The compositor offers data-control: the clipboard below works.
    bool hasClipboard() const;

    // The clipboard. This application owns it after a write and serves the
    // data until something else is copied; reads wait up to a second per
    // type for another owner's data. Without data-control writes fail and
    // reads give nothing.
    std::optional<ClipboardSnapshot> snapshot() override;
    bool writeText(const std::string& text) override;
    std::optional<std::string> readText() override;
    void write(const ClipboardSnapshot& snapshot) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::desktop

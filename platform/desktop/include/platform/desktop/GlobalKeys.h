#pragma once
// System-wide key combinations and key state on the X server: grabs on the
// root window, read on a connection of their own. Not thread-safe: the main
// thread watches fileDescriptor() and calls readEvents() when it is readable.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::desktop {

struct GrabModifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    friend bool operator==(const GrabModifiers&, const GrabModifiers&) = default;
};

enum class GrabResult {
    grabbed,
    alreadyUsed,  // another client holds the combination
    unknownKey,   // the keyboard has no such key
};

struct GlobalKeyEvent {
    enum class Kind { grabbed, raw };
    Kind kind = Kind::grabbed;
    std::uint32_t id = 0;  // the grab's id (grabbed events)
    int evdevCode = 0;     // the key
    bool pressed = false;  // else released
};

class GlobalKeys {
public:
    virtual ~GlobalKeys() = default;

    // Grabs the key with exactly these modifiers (whatever Num Lock and Caps
    // Lock are) for `id`. A refused grab leaves nothing grabbed.
    virtual GrabResult grab(std::uint32_t id, int evdevCode, GrabModifiers modifiers) = 0;
    virtual void ungrab(std::uint32_t id) = 0;
    virtual void ungrabAll() = 0;

    // Every key press and release of the whole keyboard as raw events (for a
    // modifier held alone, which cannot be grabbed); off by default.
    virtual void setRawEventsEnabled(bool enabled) = 0;

    // Readable when events wait; then call readEvents().
    virtual int fileDescriptor() const = 0;
    // Events a call on the connection read ahead of the socket (any request
    // that waits for a reply does): the descriptor no longer shows them.
    // Reads nothing from the server.
    virtual bool hasQueuedEvents() = 0;
    // The events that arrived, in order. Holding a key repeats only presses.
    virtual std::vector<GlobalKeyEvent> readEvents() = 0;

    // The evdev codes of the keys held right now.
    virtual std::vector<int> keysDown() = 0;
};

// Nothing when there is no X display (empty: $DISPLAY).
std::unique_ptr<GlobalKeys> makeX11GlobalKeys(const std::string& display = {});

}  // namespace platform::desktop

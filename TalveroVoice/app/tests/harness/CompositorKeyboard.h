#pragma once
// The user's hands on KWin as a keyboard of the compositor's own (its fake
// input), with no portal between: what a hardware keyboard does, and what
// goes on when the portal or its backend dies. KWin offers the interface
// only to programs its desktop entries name it for: WaylandDesktop writes one
// for the running test program where KWin reads them. Thread-safe.
#include <mutex>
#include <string>

struct wl_display;
struct org_kde_kwin_fake_input;

namespace apptest {

class CompositorKeyboard {
public:
    // `socket`: the compositor's Wayland socket (a path).
    explicit CompositorKeyboard(std::string socket);
    ~CompositorKeyboard();
    CompositorKeyboard(const CompositorKeyboard&) = delete;
    CompositorKeyboard& operator=(const CompositorKeyboard&) = delete;

    // Connects, asking again while KWin has not read the entry yet (it reads
    // entries lazily); false when it never offers the interface.
    bool open();
    // Presses or lets go of a key (evdev code); returns once the compositor has it.
    void key(int evdev, bool down);

private:
    void disconnect();

    std::string socket_;
    std::mutex mutex_;
    wl_display* display_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
};

}  // namespace apptest

#pragma once
// Hears the user's hands let go of keys, whenever that is (between two
// insertions as well as during one): raw key releases (XInput2) of every
// keyboard but XTest's own, read on a connection and a thread of their own.

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <thread>

namespace platform::desktop::x11 {

class ReleaseWatch {
public:
    // `released` is called on the watch's thread with the watch's own
    // connection (for the requests it makes, under an error trap) and the
    // keycode let go. Nothing is watched when the display cannot be opened
    // or lacks XInput 2.
    ReleaseWatch(const std::string& displayName, std::function<void(Display*, KeyCode)> released);
    // Stops the thread; `released` is not called after this returns.
    ~ReleaseWatch();
    ReleaseWatch(const ReleaseWatch&) = delete;
    ReleaseWatch& operator=(const ReleaseWatch&) = delete;

    bool watching() const { return thread_.joinable(); }

private:
    void run(std::stop_token stop);

    Display* display_ = nullptr;
    int opcode_ = 0;
    int wake_ = -1;  // an eventfd: written to stop the thread
    std::function<void(Display*, KeyCode)> released_;
    std::jthread thread_;
};

}  // namespace platform::desktop::x11

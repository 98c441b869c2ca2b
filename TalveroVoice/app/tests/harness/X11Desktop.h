#pragma once
// An X11 desktop: a private Xvfb (1024x768 unless a size is given),
// optionally with the openbox window manager, and a private session bus.
// The user's keys go to the server's own keyboard device ("Xvfb keyboard"),
// as a real keyboard's do, not through XTest's device. Main thread only.
#include "Desktop.h"

#include "SessionBusFixture.h"
#include "XvfbFixture.h"

#include <memory>

namespace desktoptest {
class ServerKeyboard;
}

namespace apptest {

struct X11Options {
    std::string screen = "1024x768";
    bool windowManager = false;  // openbox
};

class X11Desktop final : public Desktop {
public:
    explicit X11Desktop(const X11Options& options = {});
    ~X11Desktop() override;

    bool ready() const override;
    std::string problem() const override { return problem_; }
    std::string name() const override;
    Environment environment() const override;
    void key(int evdev, bool down) override;
    // A top-level window of the process is viewable.
    bool applicationReady(pid_t pid, const std::string& log) override;

    // The X display (":<number>").
    const std::string& display() const { return server_.display(); }
    // The server's own keyboard device, to ask what it and XTest's device hold.
    desktoptest::ServerKeyboard& keyboard() { return *keyboard_; }

private:
    X11Options options_;
    tvtest::XvfbFixture server_;
    tvtest::SessionBusFixture bus_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<desktoptest::ServerKeyboard> keyboard_;
    std::string problem_;
};

}  // namespace apptest

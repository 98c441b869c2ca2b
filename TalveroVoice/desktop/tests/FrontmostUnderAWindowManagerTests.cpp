// The application in front on X11 while a window manager's mark of the active
// window lags the focus, as it does on a busy machine: the user clicks into a
// window, the X server gives it the keyboard at once, and the manager marks it
// only once it has read the focus event. A dictation started then is meant for
// the window that has the keyboard. Generated: a seeded walk through focus
// changes, each with the manager's mark lagging, current, cleared or naming a
// window that is gone (TV_FRONT_SEED sets the seed, TV_FRONT_STEPS the steps).
#include <gtest/gtest.h>

#include "talvero/desktop/DesktopBackends.h"

#include <XvfbFixture.h>

#include "KeyReceiver.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace frontmost_under_a_window_manager_tests {

using talvero::desktop::DesktopKind;

std::uint64_t seedFromEnvironment() {
    if (const char* value = std::getenv("TV_FRONT_SEED")) return std::strtoull(value, nullptr, 0);
    return std::random_device{}();
}

int stepsFromEnvironment() {
    const char* value = std::getenv("TV_FRONT_STEPS");
    return value ? std::max(1, std::atoi(value)) : 40;
}

// The window manager's mark, as the test sets it on the root window.
enum class Mark { absent, none, lagging, current, gone };

class ManagedScreen {
public:
    explicit ManagedScreen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~ManagedScreen() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    // A class-less child of `parent`, as a toolkit's focus proxy is.
    Window proxyIn(Window parent) {
        const Window proxy = XCreateSimpleWindow(display_, parent, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display_, proxy);
        XSync(display_, False);
        return proxy;
    }
    void focus(Window window) {
        XSetInputFocus(display_, window == 0 ? PointerRoot : window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    void mark(std::optional<Window> active) {
        const Atom property = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        if (!active) {
            XDeleteProperty(display_, DefaultRootWindow(display_), property);
        } else {
            const Window value = *active;
            XChangeProperty(display_, DefaultRootWindow(display_), property, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        }
        XSync(display_, False);
    }
    void ownedByThisProcess(Window window) {
        const unsigned long self = static_cast<unsigned long>(::getpid());
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
        XSync(display_, False);
    }

private:
    Display* display_;
};

TEST(FrontmostUnderAWindowManagerTest, TheWindowWithTheKeyboardIsInFrontWhateverTheManagersMarkSays) {
    tvtest::XvfbFixture server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    const std::uint64_t seed = seedFromEnvironment();
    SCOPED_TRACE("TV_FRONT_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);

    // The user's windows: two other applications' and one of this application's own.
    desktoptest::KeyReceiver editor(server.display(), "Gedit");
    desktoptest::KeyReceiver terminal(server.display(), "XTerm");
    desktoptest::KeyReceiver own(server.display(), "talvero-voice");
    ManagedScreen screen(server.display());
    ASSERT_TRUE(editor.ok() && terminal.ok() && own.ok() && screen.ok());
    screen.ownedByThisProcess(own.window());
    struct Target {
        Window window;       // what gets the focus
        Window application;  // the window whose application that is
    };
    const std::vector<Target> targets = {{editor.window(), editor.window()},
                                         {terminal.window(), terminal.window()},
                                         {screen.proxyIn(terminal.window()), terminal.window()},
                                         {own.window(), own.window()},
                                         {0, 0}};  // nothing has the keyboard

    Window before = editor.window();
    for (int step = 0; step < stepsFromEnvironment(); ++step) {
        const Target& target = targets[random() % targets.size()];
        Mark mark = static_cast<Mark>(random() % 5);
        // With nothing focused the mark is the only word, and it names a window.
        if (target.window == 0) mark = Mark::lagging;
        screen.focus(target.window);
        switch (mark) {
            case Mark::absent: screen.mark(std::nullopt); break;
            case Mark::none: screen.mark(Window(0)); break;
            case Mark::lagging: screen.mark(before); break;
            case Mark::current: screen.mark(target.application); break;
            case Mark::gone: screen.mark(Window(0x7ffffff)); break;
        }
        const Window expected = target.window != 0 ? target.application : before;
        const auto front = talvero::desktop::frontmostApplication(DesktopKind::x11, server.display());
        ASSERT_TRUE(front) << "step " << step << ": focus on " << target.window << ", mark " << static_cast<int>(mark);
        EXPECT_EQ(front->window, expected) << "step " << step << ", mark " << static_cast<int>(mark);
        EXPECT_EQ(front->isSelf, expected == own.window()) << "step " << step;
        if (target.window != 0) before = target.application;
    }
}

}  // namespace frontmost_under_a_window_manager_tests

/*
 * Brings up a private X server, a session bus, the server's keyboard and, if asked for, openbox,
 * in that order, since the later ones run on the server. The first step that fails leaves its
 * reason in problem_, and an empty problem_ is what ready() reports as success. The application
 * counts as ready once a search of the window tree finds a viewable window carrying its process
 * id.
 */
#include "X11Desktop.h"

#include "Waiting.h"  // GoogleTest before Xlib, whose macros (None) it would trip over

#include "ServerKeyboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace apptest {
namespace {

// Whether `window` or a window below it belongs to `pid` and is viewable.
bool viewableWindowOf(Display* display, Window window, Atom pidAtom, pid_t pid, int depth) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands over items of format 32 as longs, 8 bytes each on 64-bit Linux, so the value
        // is read as an unsigned long and not as a 32-bit integer.
        const bool ours = count == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes{};
        if (ours && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) return true;
    }
    // The window itself has been looked at by now, so a depth of 0 still checks it and only stops
    // the descent.
    if (depth == 0) return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) found = viewableWindowOf(display, children[i], pidAtom, pid, depth - 1);
    if (children) XFree(children);
    return found;
}

// A window may go between listing and asking: such errors are expected here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A window manager owns the selection WM_S0 while it manages screen 0, so an owner means that it
// has taken over, not merely that its process runs.
bool hasWindowManager(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != None;
    XCloseDisplay(display);
    return owned;
}

}  // namespace

X11Desktop::X11Desktop(const X11Options& options) : options_(options), server_(options.screen) {
    if (!server_.ready()) {
        problem_ = "Xvfb did not start";
        return;
    }
    if (!bus_.ready()) {
        problem_ = "the session bus did not start";
        return;
    }
    keyboard_ = std::make_unique<desktoptest::ServerKeyboard>(server_.display());
    if (!keyboard_->ok()) {
        problem_ = "the X server has no keyboard device of its own";
        return;
    }
    if (options_.windowManager) {
        Environment environment = neutralEnvironment();
        // The desktop's own variables go over the neutral ones, so openbox connects to this server
        // and bus.
        for (const auto& [key, value] : this->environment()) environment[key] = value;
        windowManager_ = std::make_unique<ChildProcess>("/usr/bin/openbox", "openbox", std::vector<std::string>{},
                                                        environment, ChildProcess::Streams{});
        // An early exit of openbox also ends the wait, which saves the full deadline; exited() is
        // then asked again to tell that case from success.
        if (!waitUntil([&] { return hasWindowManager(server_.display()) || windowManager_->exited(); }, kStartDeadline,
                       "openbox to manage the screen") ||
            windowManager_->exited()) {
            problem_ = "openbox did not start (is openbox installed? scripts/setup installs it)";
        }
    }
}

X11Desktop::~X11Desktop() {
    // Both work on server_'s display, so they go first; server_ and bus_ are destroyed after this
    // body.
    keyboard_.reset();
    windowManager_.reset();
}

bool X11Desktop::ready() const { return problem_.empty(); }

std::string X11Desktop::name() const { return options_.windowManager ? "Xvfb with openbox" : "Xvfb"; }

Environment X11Desktop::environment() const {
    return {{"DISPLAY", server_.display()},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"XDG_SESSION_TYPE", "x11"}};
}

// Needs keyboard_, which is null when the constructor stopped before making it, so ask ready()
// first.
void X11Desktop::key(int evdev, bool down) { keyboard_->key(evdev, down); }

bool X11Desktop::applicationReady(pid_t pid, const std::string&) {
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is
    // process-wide, not bound to this connection.
    XSetErrorHandler(ignoreErrors);
    Display* display = XOpenDisplay(server_.display().c_str());
    if (!display) return false;
    const bool shown =
        viewableWindowOf(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WM_PID", False), pid, 3);
    XCloseDisplay(display);
    return shown;
}

}  // namespace apptest

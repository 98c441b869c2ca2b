/*
 * Looks at and drives other programs' windows from outside, through the X server alone. Almost
 * every query opens its own short-lived connection, so the class shares no X state between calls
 * beyond the display name; window ids are valid across connections. Properties are read through
 * cardinals(), and the window tree is walked down with collect() and up with parentOf(). Changes
 * go out either as messages to the window manager or as XTest input, so their effect on a program
 * may come after the call returns and has to be waited for. The grabs that must outlast a call are
 * returned as handles that own their connection.
 */
#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <poll.h>

namespace apptest {

namespace {

// A window may go between listing and asking: such errors are expected here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

// Xlib's default handler ends the process on a protocol error, so the replacement goes in before
// any request is made. The handler is shared by the whole process, not tied to this connection.
// The result is null when the display cannot be opened, and callers test for that first.
Connection open(const std::string& name) {
    XSetErrorHandler(ignoreErrors);
    return Connection(XOpenDisplay(name.c_str()), XCloseDisplay);
}

// Reads at most `count` 32-bit items of a property. A missing property, another type, another
// format and a window that has gone all give the same empty vector, so callers take empty to mean
// "not known".
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name, Atom type, long count) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // The read starts at offset 0 and does not delete the property, so the window's owner and the
    // manager still see it afterwards.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (format == 32) {
            // Xlib hands 32-bit items over as longs, sign-extended: 0xFFFFFFFF
            // ("every desktop") would come back as 64 bits set.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
        }
        // The buffer belongs to Xlib and is released even when its format was not 32 and nothing
        // was copied.
        XFree(data);
    }
    return values;
}

// The process id is what the window's own program wrote on it. A window without one gives nullopt,
// which compares unequal to every pid, so callers can write pidOf(...) != pid without a separate
// check.
std::optional<pid_t> pidOf(Display* display, Window window) {
    const auto values = cardinals(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    if (values.size() != 1) return std::nullopt;
    return static_cast<pid_t>(values[0]);
}

// Lists direct children in stacking order, bottom first. A window that has gone and one without
// children both give an empty list.
std::vector<Window> children(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int n = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &list, &n)) result.assign(list, list + n);
    if (list) XFree(list);
    return result;
}

// Returns 0 for a window straight under the root, for the root itself and for a window that has
// gone. Loops that climb with it therefore end at the top-level window and never reach the root.
Window parentOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &n)) return 0;
    if (list) XFree(list);
    return parent == root ? 0 : parent;
}

// Every window below `from` (depth-first, `depth` levels) that holds `want`.
void collect(Display* display, Window from, int depth, const std::function<bool(Window)>& want,
             std::vector<unsigned long>& found) {
    // A window is tested before its children, and a match does not stop the descent, so a matching
    // child follows its matching parent in `found`. The direct children are tested even at depth
    // 0: a call with depth 3 reaches windows four levels below `from`.
    for (Window child : children(display, from)) {
        if (want(child)) found.push_back(child);
        if (depth > 0) collect(display, child, depth - 1, want, found);
    }
}

// A hint that is present but names window 0 counts as no owner.
bool isTransient(Display* display, Window window) {
    Window owner = 0;
    return XGetTransientForHint(display, window, &owner) && owner != 0;
}

// The attributes give a position relative to the parent, which under a manager is usually its
// frame. The window's own corner (0, 0) is translated to root coordinates instead, so rectangles
// of windows at different levels can be compared. A window that has gone gives an empty Rect.
Rect rectOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

}  // namespace

// Width 640, height 480, x 10 and y 20 read "640x480+10+20"; a negative x of -5 reads "+-5".
std::string Rect::text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

// The order is that of the tree walk, and mainWindow(), dialogWindow() and floatingPanels() all
// choose from this list.
std::vector<unsigned long> X11Windows::clientWindows(pid_t pid) const {
    const Connection display = open(display_);
    std::vector<unsigned long> found;
    if (!display) return found;
    Display* d = display.get();
    // Client windows: those the manager gave a WM_STATE, under its frames;
    // with no manager, the mapped top-level ones.
    const Window root = DefaultRootWindow(d);
    // A manager that follows the EWMH standard sets this property on the root. Without one nobody
    // writes WM_STATE, so the test below has to go by mapping instead.
    const bool managed = !cardinals(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty();
    collect(d, root, 3, [&](Window window) {
        if (pidOf(d, window) != pid) return false;
        if (managed) return !cardinals(d, window, "WM_STATE", AnyPropertyType, 2).empty();
        XWindowAttributes attributes{};
        return parentOf(d, window) == 0 && XGetWindowAttributes(d, window, &attributes) &&
               attributes.map_state == IsViewable && !attributes.override_redirect;
    }, found);
    return found;
}

// The main window is the first client window that is not transient for another; 0 means none is
// there yet, or no display.
unsigned long X11Windows::mainWindow(pid_t pid) const {
    const Connection display = open(display_);
    if (!display) return 0;
    for (unsigned long window : clientWindows(pid)) {
        if (!isTransient(display.get(), window)) return window;
    }
    return 0;
}

// Tells whether the program behind the window still handles its events: it sends a _NET_WM_PING as
// a manager would and waits up to about `limit` milliseconds for the same message to come back.
bool X11Windows::answersPing(unsigned long window, long limit) const {
    const Connection display = open(display_);
    if (!display || !window) return false;
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    // The answer goes to the root window, to those who watch it (Qt sends it with StructureNotify).
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    // The count lasts for the whole process, so each ping has its own token (the first carries
    // 0x54450001) and a late answer to an earlier ping is not taken for this one.
    static unsigned long pings = 0;
    const unsigned long token = 0x5445'0000UL + ++pings;  // stands in for the manager's time
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "_NET_WM_PING", False));
    ping.xclient.data.l[1] = static_cast<long>(token);
    ping.xclient.data.l[2] = static_cast<long>(window);
    // An empty event mask delivers the message to the client that created the window, whatever
    // events it selected. The root was selected beforehand, so a quick answer is not lost.
    XSendEvent(d, window, False, NoEventMask, &ping);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    while (std::chrono::steady_clock::now() < until) {
        // Xlib may already have read events into its own queue, where poll() cannot see them, so
        // the queue is emptied before each wait.
        while (XPending(d) > 0) {
            XEvent event{};
            XNextEvent(d, &event);
            // The root also reports other windows' changes, and other clients' messages may arrive
            // there, so type, token and window must all match.
            if (event.type == ClientMessage && event.xclient.message_type == ping.xclient.message_type &&
                static_cast<unsigned long>(event.xclient.data.l[1]) == token &&
                static_cast<unsigned long>(event.xclient.data.l[2]) == window) {
                return true;
            }
        }
        // Waits at most 20 ms at a time, so the deadline is checked even when nothing arrives; the
        // result does not matter because the loop looks again.
        pollfd readable{ConnectionNumber(d), POLLIN, 0};
        ::poll(&readable, 1, 20);
    }
    return false;
}

// The counterpart of mainWindow(): the first client window that names an owner.
unsigned long X11Windows::dialogWindow(pid_t pid) const {
    const Connection display = open(display_);
    if (!display) return 0;
    for (unsigned long window : clientWindows(pid)) {
        if (isTransient(display.get(), window)) return window;
    }
    return 0;
}

// The first item of WM_STATE is the state, cast straight to the enum, so WindowState has to keep
// the ICCCM numbers, where 1 is normal and 3 is iconic. A window without the property is unknown.
WindowState X11Windows::state(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return WindowState::unknown;
    const auto values = cardinals(display.get(), window, "WM_STATE", AnyPropertyType, 2);
    if (values.empty()) return WindowState::unknown;
    return static_cast<WindowState>(values[0]);
}

// IsViewable means that the window and all its ancestors are mapped. It says nothing about other
// windows lying on top.
bool X11Windows::viewable(unsigned long window) const {
    const Connection display = open(display_);
    XWindowAttributes attributes{};
    return display && XGetWindowAttributes(display.get(), window, &attributes) && attributes.map_state == IsViewable;
}

// An X window is clipped by every ancestor, so its rectangle must fit in each of them and then in
// the screen. On a screen 1920 wide, a window at x 1700 and 300 wide would end at 2000 and is not
// whole. Windows stacked above it are not considered.
bool X11Windows::shownWhole(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return false;
    Display* d = display.get();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return false;
    const Rect shown = rectOf(d, window);
    for (Window above = parentOf(d, window); above; above = parentOf(d, above)) {
        if (!rectOf(d, above).contains(shown)) return false;
    }
    return Rect{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))}.contains(shown);
}

// The server has no request that asks about a grab, so this tries to take one. AlreadyGrabbed
// means another client holds the keyboard; any other refusal gives false.
bool X11Windows::keyboardGrabbed() const {
    const Connection display = open(display_);
    if (!display) return false;
    Display* d = display.get();
    const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // A grab won by the probe is given back at once, and the sync makes sure the server has done
    // so before this returns.
    if (status == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return status == AlreadyGrabbed;
}

// The grab lasts only as long as the connection that made it, so the handle keeps that connection
// open. Dropping the last copy releases the keyboard. Null means no display, or that the grab was
// refused.
std::shared_ptr<void> X11Windows::holdKeyboard() const {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return nullptr;
    const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(d, False);
    if (status != GrabSuccess) {
        XCloseDisplay(d);
        return nullptr;
    }
    return std::shared_ptr<void>(d, [](void* held) {
        auto* display = static_cast<Display*>(held);
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    });
}

// Moves the keyboard focus to a tiny window of its own until the last copy of the handle is
// dropped; null means no display.
std::shared_ptr<void> X11Windows::takeFocus() const {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return nullptr;
    // Placed by itself, so no manager hands the focus on from it; off the screen, so it covers nothing.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // One pixel at (-10, -10) lies wholly outside the screen.
    const Window window = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect, &attributes);
    // Only a viewable window can take the focus. As the manager does not intercept an
    // override-redirect window, the map takes effect directly and the focus request can follow.
    XMapWindow(d, window);
    XSync(d, False);
    // When the window is destroyed the focus reverts to PointerRoot, not to the window that had it
    // before.
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    return std::shared_ptr<void>(d, [window](void* held) {
        auto* display = static_cast<Display*>(held);
        XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
    });
}

// Gives nullopt when nothing has the focus, when it follows the pointer, or when no window on the
// way up names a process.
std::optional<pid_t> X11Windows::focusOwner() const {
    const Connection display = open(display_);
    if (!display) return std::nullopt;
    Display* d = display.get();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // The focus may be on a child of the window that names its process.
    for (Window at = focus; at != None && at != PointerRoot && at != DefaultRootWindow(d); at = parentOf(d, at)) {
        if (const auto owner = pidOf(d, at)) return owner;
    }
    return std::nullopt;
}

// A window may list several types in order of preference; up to eight are read, and utility counts
// at any place among them.
std::vector<unsigned long> X11Windows::floatingPanels(pid_t pid) const {
    std::vector<unsigned long> panels;
    const Connection display = open(display_);
    if (!display) return panels;
    Display* d = display.get();
    const Atom utility = XInternAtom(d, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    for (unsigned long window : clientWindows(pid)) {
        const auto types = cardinals(d, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, 8);
        if (std::find(types.begin(), types.end(), utility) != types.end()) panels.push_back(window);
    }
    return panels;
}

// The manager keeps this property on the root. 0 covers no manager, no active window and no
// display.
unsigned long X11Windows::activeWindow() const {
    const Connection display = open(display_);
    if (!display) return 0;
    const auto values = cardinals(display.get(), DefaultRootWindow(display.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    return values.empty() ? 0 : values[0];
}

// Climbs to the top-level ancestor, which is the manager's frame if it put the window in one.
// Otherwise the result equals geometry().
Rect X11Windows::frame(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return {};
    Window top = window;
    while (Window parent = parentOf(display.get(), top)) top = parent;
    return rectOf(display.get(), top);
}

Rect X11Windows::geometry(unsigned long window) const {
    const Connection display = open(display_);
    return display ? rectOf(display.get(), window) : Rect{};
}

// The property holds x, y, width and height for each desktop in turn, and reading four items takes
// the first desktop's. Without it, the whole screen is the work area.
Rect X11Windows::workArea() const {
    const Connection display = open(display_);
    if (!display) return {};
    Display* d = display.get();
    const auto values = cardinals(d, DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL, 4);
    if (values.size() == 4) {
        return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                static_cast<int>(values[3])};
    }
    return {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

// Desktops are numbered from 0, so a missing number has to be nullopt and not 0.
std::optional<unsigned long> X11Windows::currentDesktop() const {
    const Connection display = open(display_);
    if (!display) return std::nullopt;
    const auto values =
        cardinals(display.get(), DefaultRootWindow(display.get()), "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
    if (values.empty()) return std::nullopt;
    return values[0];
}

// 0xFFFFFFFF means every desktop; nullopt means the window carries no desktop number.
std::optional<unsigned long> X11Windows::desktopOf(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return std::nullopt;
    const auto values = cardinals(display.get(), window, "_NET_WM_DESKTOP", XA_CARDINAL, 1);
    if (values.empty()) return std::nullopt;
    return values[0];
}

// Only asks: the manager switches when it handles the message, so callers have to wait for
// currentDesktop() to change.
void X11Windows::switchDesktop(unsigned long number) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(d);
    event.xclient.message_type = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(number);
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, the message reaches the manager, which listens
    // for them there. minimise(), move() and resize() send theirs the same way.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

// The ICCCM way for a client to ask to be iconified; the result shows later in state().
void X11Windows::minimise(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_CHANGE_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = IconicState;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

void X11Windows::move(unsigned long window, int x, int y) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    // With no manager nobody would act on the message, so the window is moved directly.
    if (cardinals(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty()) {
        XMoveWindow(d, window, x, y);
        XFlush(d);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // North-west gravity (1): x and y are the frame's corner; both given
    // (bits 8 and 9); from a pager (source 2), as the manager's own move.
    event.xclient.data.l[0] = 1 | (1 << 8) | (1 << 9) | (2 << 12);
    // The flags above add up to 1 + 256 + 512 + 8192 = 8961. Bits 10 and 11 are clear, so the
    // manager keeps the width and height and ignores the zeros left in their places.
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

// A system tray announces itself by owning a selection named after its screen,
// "_NET_SYSTEM_TRAY_S0" for screen 0. The result is the tray's window, or 0 when no tray runs.
unsigned long X11Windows::traySelectionOwner() const {
    const Connection display = open(display_);
    if (!display) return 0;
    Display* d = display.get();
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
}

void X11Windows::resize(unsigned long window, int width, int height) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    if (cardinals(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty()) {
        // X refuses a window of zero width or height, and a negative int would turn into a huge
        // unsigned one, so both sides are at least 1: a request for 0 by 40 becomes 1 by 40.
        XResizeWindow(d, window, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
        XFlush(d);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // North-west gravity (1); width and height given (bits 10 and 11); from a pager (source 2).
    event.xclient.data.l[0] = 1 | (1 << 10) | (1 << 11) | (2 << 12);
    // Here the flags are 1 + 1024 + 2048 + 8192 = 11265; the position bits are clear, so x and y
    // stay as they are.
    event.xclient.data.l[3] = std::max(1, width);
    event.xclient.data.l[4] = std::max(1, height);
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

std::optional<Rect> X11Windows::minimumSize(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return std::nullopt;
    XSizeHints hints{};
    long supplied = 0;
    // The size fields mean something only when PMinSize is set, so hints without it count as no
    // minimum.
    if (!XGetWMNormalHints(display.get(), window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
    return Rect{0, 0, hints.min_width, hints.min_height};
}

// The first icon found, or 0 when the process has none.
unsigned long X11Windows::trayIcon(pid_t pid) const {
    const std::vector<unsigned long> icons = trayIcons(pid);
    return icons.empty() ? 0 : icons.front();
}

// An icon in a tray is a window of one process embedded in a window of another, so this looks for
// viewable windows of `pid` with an ancestor that names a different process.
std::vector<unsigned long> X11Windows::trayIcons(pid_t pid) const {
    std::vector<unsigned long> icons;
    const Connection display = open(display_);
    if (!display) return icons;
    Display* d = display.get();
    std::vector<unsigned long> ours;
    // Goes deeper than clientWindows() does, as trays nest their icons inside windows of their
    // own.
    collect(d, DefaultRootWindow(d), 6, [&](Window window) { return pidOf(d, window) == pid; }, ours);
    for (unsigned long window : ours) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) continue;
        // Ancestors that name no process or the same one are passed over. The first foreign one
        // settles it, and the break keeps a window from being listed twice.
        for (Window up = parentOf(d, window); up; up = parentOf(d, up)) {
            const auto owner = pidOf(d, up);
            if (owner && *owner != pid) {  // inside another program's window: a tray's
                icons.push_back(window);
                break;
            }
        }
    }
    return icons;
}

unsigned long X11Windows::popupMenu(pid_t pid) const {
    const Connection display = open(display_);
    if (!display) return 0;
    Display* d = display.get();
    // A popup is placed by the program itself: override-redirect, straight under the root.
    for (Window window : children(d, DefaultRootWindow(d))) {
        if (pidOf(d, window) != pid) continue;
        XWindowAttributes attributes{};
        // Programs may keep tiny override-redirect windows for their own use, so one that is only
        // a pixel wide or high is not taken for a menu.
        if (XGetWindowAttributes(d, window, &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1) {
            return window;
        }
    }
    return 0;
}

// Clicks the middle of the window, or `fromBottom` pixels above its lower edge. For a window at y
// 100 and 200 high, that is y 200 by default and y 290 with fromBottom 10.
void X11Windows::click(unsigned long window, int button, std::optional<int> fromBottom) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    // With the server held, no other client moves or resizes the window between
    // reading where it is and the click (a tray still placing an icon it has just
    // embedded does): the click lands on the window wherever it is now.
    XGrabServer(d);
    // This has to use the connection that holds the server: a request on another one would wait
    // until the grab ends.
    const Rect at = rectOf(d, window);
    const int y = fromBottom ? at.y + at.height - *fromBottom : at.y + at.height / 2;
    XTestFakeMotionEvent(d, DefaultScreen(d), at.x + at.width / 2, y, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), True, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), False, CurrentTime);
    // The server is let go before the sync, which then waits until it has processed the whole
    // click.
    XUngrabServer(d);
    XSync(d, False);
}

// Moves the pointer to the middle without pressing, as for hovering. The server is not held, so
// the position is the one read just before.
void X11Windows::pointAt(unsigned long window) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    const Rect at = rectOf(d, window);
    XTestFakeMotionEvent(d, DefaultScreen(d), at.x + at.width / 2, at.y + at.height / 2, CurrentTime);
    XSync(d, False);
}

void X11Windows::clickAt(int x, int y, int button) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    // The server has processed the move before the press is sent, so the press falls at the new
    // position.
    XSync(d, False);
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), True, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), False, CurrentTime);
    XFlush(d);
}

// Leaves the button down when it returns. A drag is pressAt(), one or more moveTo() calls, then
// release() with the same button.
void X11Windows::pressAt(int x, int y, int button) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), True, CurrentTime);
    XSync(d, False);
}

// Takes root coordinates, like pressAt(), and leaves the buttons as they are.
void X11Windows::moveTo(int x, int y) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
}

// Lets the button go wherever the pointer is at that moment.
void X11Windows::release(int button) const {
    const Connection display = open(display_);
    if (!display) return;
    Display* d = display.get();
    XTestFakeButtonEvent(d, static_cast<unsigned int>(button), False, CurrentTime);
    XSync(d, False);
}

}  // namespace apptest

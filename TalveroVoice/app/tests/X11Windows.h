#pragma once
// What a user sees of an application's windows on an X server with a window
// manager, read from outside: its windows, their state (normal or
// minimised), the frame the manager drew around them, the screen's work
// area, the icon it put in a tray; and the user's pointer (XTest). Each call
// opens its own connection, so nothing is cached between calls. Main thread only.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const Rect& other) const {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
    std::string text() const;
};

enum class WindowState { withdrawn = 0, normal = 1, iconic = 3, unknown = -1 };

class X11Windows {
public:
    explicit X11Windows(std::string display) : display_(std::move(display)) {}

    // The top-level windows `pid` shows (mapped or minimised), transient ones (dialogs) included.
    std::vector<unsigned long> clientWindows(pid_t pid) const;
    // Its main window: the one that is no dialog of another; 0 when none.
    unsigned long mainWindow(pid_t pid) const;
    // A window of `pid` that is transient for its main window (the guide); 0 when none.
    unsigned long dialogWindow(pid_t pid) const;
    // Sends `window` the window manager's ping and waits, at most `limit`
    // milliseconds, for its answer, which the toolkit gives from the
    // program's main thread: whether it answered.
    bool answersPing(unsigned long window, long limit) const;
    WindowState state(unsigned long window) const;
    bool viewable(unsigned long window) const;
    // Viewable and shown whole: none of it cut off by its frame or the screen's
    // edge. A window manager that animates a window back from minimised moves
    // and shrinks its frame first, with the window inside it not yet in sight.
    bool shownWhole(unsigned long window) const;
    // The window with the input focus as the manager set it (_NET_ACTIVE_WINDOW).
    unsigned long activeWindow() const;
    // Whether another client holds the keyboard grabbed (an open menu takes
    // the keys only once it has grabbed it, a moment after it is mapped).
    bool keyboardGrabbed() const;
    // Holds the keyboard grabbed as another program (the window manager for a
    // moment) does, until the result is dropped; null when the grab was refused.
    std::shared_ptr<void> holdKeyboard() const;
    // Another program takes the input focus to a window of its own, as one
    // just started does, until the result is dropped (the focus then goes
    // back to the root); null when the window could not be made.
    std::shared_ptr<void> takeFocus() const;
    // The process whose window has the input focus (the server's, not the manager's word); none when no client's.
    std::optional<pid_t> focusOwner() const;
    // The floating panels `pid` shows (utility windows: the recording capsule, a status panel).
    std::vector<unsigned long> floatingPanels(pid_t pid) const;
    // The frame around `window` (its ancestor just below the root), in screen coordinates.
    Rect frame(unsigned long window) const;
    // The window itself, in screen coordinates.
    Rect geometry(unsigned long window) const;
    // The screen less its panels, as the window manager says (_NET_WORKAREA), else the screen.
    Rect workArea() const;

    // The virtual desktop the user is on (_NET_CURRENT_DESKTOP), and the one
    // `window` is on (_NET_WM_DESKTOP); nothing where the manager says none.
    std::optional<unsigned long> currentDesktop() const;
    std::optional<unsigned long> desktopOf(unsigned long window) const;
    // Takes the user to desktop `number`, as a pager (or `wmctrl -s`) does.
    void switchDesktop(unsigned long number) const;

    // Asks the window manager to minimise `window`, as its title bar's button does.
    void minimise(unsigned long window) const;
    // Moves `window`'s frame to (x, y), as a user dragging its title bar
    // does: through the window manager (_NET_MOVERESIZE_WINDOW), or the
    // window itself where none runs.
    void move(unsigned long window, int x, int y) const;
    // The window that owns the screen's XEmbed tray selection (a tray's); 0 when none.
    unsigned long traySelectionOwner() const;
    // Asks for `window` to be `width` x `height` pixels, as a user dragging
    // its frame's corner does; the window manager keeps it within the
    // window's own smallest and largest sizes.
    void resize(unsigned long window, int width, int height) const;
    // The smallest size `window` says it can take (WM_NORMAL_HINTS), if it says one.
    std::optional<Rect> minimumSize(unsigned long window) const;
    // A window of `pid` embedded in a tray owned by another process; 0 when none.
    unsigned long trayIcon(pid_t pid) const;
    // Every such window (more than one: an icon shown twice).
    std::vector<unsigned long> trayIcons(pid_t pid) const;
    // A menu (or another popup) `pid` shows; 0 when none.
    unsigned long popupMenu(pid_t pid) const;
    // Clicks with the pointer (button 1 left, 3 right) at a window's centre,
    // or `fromBottom` pixels above its bottom edge (a menu's last item), where
    // the window is as the click happens.
    void click(unsigned long window, int button, std::optional<int> fromBottom = std::nullopt) const;
    // Moves the pointer to a window's centre, as a user reading a menu's items does.
    void pointAt(unsigned long window) const;
    // Clicks with the pointer at a point of the screen.
    void clickAt(int x, int y, int button = 1) const;
    // A click in parts, as a hand makes it: a button pressed at a point, the
    // pointer moved with it held, and let go wherever the pointer is.
    void pressAt(int x, int y, int button) const;
    void moveTo(int x, int y) const;
    void release(int button) const;

private:
    std::string display_;
};

}  // namespace apptest

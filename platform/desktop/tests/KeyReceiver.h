#pragma once
// A focused X window that writes down the characters its key presses carry,
// read the way an ordinary X client reads them (the current keymap, Shift and
// the layout group), on its own connection and thread. Like a real client it
// looks a key's symbol up when it handles the event, in the keymap of that
// moment.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>

namespace desktoptest {

class KeyReceiver {
public:
    explicit KeyReceiver(const std::string& displayName, const char* windowClass = "TalveroTest") {
        display_ = XOpenDisplay(displayName.c_str());
        if (!display_) return;
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor);
        // Read the keymap now, as toolkits do when they start: Xlib otherwise
        // reads it on the first key lookup and asks for change notices only
        // then, so a key remapped before that request goes out would stay
        // stale here for good.
        XKeysymToKeycode(display_, XK_space);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XClassHint hint{const_cast<char*>("talvero-test"), const_cast<char*>(windowClass)};
        XSetClassHint(display_, window_, &hint);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        XSync(display_, False);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { run(); });
    }

    ~KeyReceiver() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }

    bool ok() const { return display_ != nullptr; }
    Window window() const { return window_; }

    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Presses seen with Control held, as the keysym names.
    std::string controlPresses() {
        std::lock_guard lock(mutex_);
        return control_;
    }
    // Presses of ordinary keys seen with Control, Alt, Super or AltGr held
    // (what an application takes for a shortcut), as "state:keysym ".
    std::string modifiedPresses() {
        std::lock_guard lock(mutex_);
        return modified_;
    }

    // An application too busy to read its events: while paused, nothing is
    // read off the connection; resume() handles what queued up meanwhile.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    // Waits until the text reaches `length` bytes; the deadline only ends a wait for
    // keys that never come (a loaded machine delivers them seconds late).
    std::string waitForText(std::size_t length) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (text().size() < length && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text();
    }

private:
    void run() {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            if (paused_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (!XPending(display_)) {
                ::poll(&connection, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            } else if (event.type == KeyPress) {
                record(event.xkey);
            }
        }
    }

    void record(XKeyEvent& key) {
        KeySym symbol = NoSymbol;
        unsigned int consumed = 0;
        XkbLookupKeySym(display_, static_cast<KeyCode>(key.keycode), key.state, &consumed, &symbol);
        std::lock_guard lock(mutex_);
        constexpr unsigned int shortcutMask = ControlMask | Mod1Mask | Mod3Mask | Mod4Mask | Mod5Mask;
        if ((key.state & shortcutMask) && !IsModifierKey(symbol)) {
            const char* name = XKeysymToString(symbol);
            modified_ += std::to_string(key.state & shortcutMask) + ":" + (name ? name : "?") + " ";
        }
        if (key.state & ControlMask) {
            if (const char* name = XKeysymToString(symbol)) control_ += std::string(name) + " ";
            return;
        }
        if (symbol == XK_Return) {
            text_ += '\n';
            return;
        }
        if (symbol == XK_Tab) {
            text_ += '\t';
            return;
        }
        char buffer[8] = {};
        const int length = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(symbol), buffer, sizeof buffer);
        if (length > 1) text_.append(buffer, static_cast<std::size_t>(length - 1));
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> paused_ = false;
    std::mutex mutex_;
    std::string text_;
    std::string control_;
    std::string modified_;
    std::thread thread_;
};

}  // namespace desktoptest

// The dictation key pressed at the moments the desktop moves the keyboard
// around the application on X11: as its window shows, as another
// application's field takes the focus, just after its own window is brought
// forward (it then registers its shortcuts again) and just after the field is
// brought back. Every press starts a recording and every dictation finishes.
// Generated: a seeded pick per case of the key, its mode, the desktop (bare
// or under openbox) and three dictations' moments, with 0 to 250 ms between
// the focus change and the press (TV_KEY_MOMENT_SEED sets the seed,
// TV_KEY_MOMENT_CASES the number of cases).
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "X11Session.h"
#include "X11Windows.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace shortcut_at_any_moment_on_x11_tests {

using apptest::DictationMode;
using apptest::UserKey;

std::uint64_t seedFromEnvironment() {
    if (const char* value = std::getenv("TV_KEY_MOMENT_SEED")) return std::strtoull(value, nullptr, 0);
    return std::random_device{}();
}

int casesFromEnvironment() {
    const char* value = std::getenv("TV_KEY_MOMENT_CASES");
    return value ? std::max(1, std::atoi(value)) : 2;
}

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

Connection open(const std::string& display) { return Connection(XOpenDisplay(display.c_str()), XCloseDisplay); }

// The window that has the server's keyboard focus now.
Window focusedWindow(const std::string& display) {
    const Connection connection = open(display);
    if (!connection) return None;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(connection.get(), &focus, &revert);
    return focus;
}

// Gives `window` the focus as the desktop would: a window manager is asked
// as a taskbar asks it; on a bare server the focus is set, as a program does.
void bringForward(const std::string& display, Window window, bool windowManager) {
    const Connection connection = open(display);
    if (!connection || window == None) return;
    Display* d = connection.get();
    if (windowManager) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager or taskbar: the user's own request
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
    }
    XSync(d, False);
}

enum class Moment {
    asTheWindowShows,    // no field yet: the first press comes as soon as the window shows
    asTheFieldIsFocused, // the field took the focus, and the press comes at once
    atOnce,              // as soon as the dictation before has finished
    afterTheAppForward,  // the application's own window was brought forward
    afterTheFieldBack,   // the field was brought forward again
};

const char* nameOf(Moment moment) {
    switch (moment) {
        case Moment::asTheWindowShows: return "as the window shows";
        case Moment::asTheFieldIsFocused: return "as the field is focused";
        case Moment::atOnce: return "at once";
        case Moment::afterTheAppForward: return "after the application's window was brought forward";
        case Moment::afterTheFieldBack: return "after the field was brought back";
    }
    return "?";
}

TEST(ShortcutAtAnyMomentOnX11, EveryPressStartsADictationWhereverTheFocusGoes) {
    const std::uint64_t seed = seedFromEnvironment();
    SCOPED_TRACE("TV_KEY_MOMENT_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    const UserKey keys[] = {UserKey::rightCtrl(), UserKey::ctrlAlt('k'), UserKey::ctrlShift('d')};
    constexpr int dictations = 3;
    for (int c = 0; c < casesFromEnvironment(); ++c) {
        const UserKey& key = keys[random() % std::size(keys)];
        const DictationMode mode = random() % 2 ? DictationMode::hold : DictationMode::toggle;
        const bool windowManager = random() % 2 != 0;
        std::string story = "case " + std::to_string(c) + ": " + key.combo.display +
                            (mode == DictationMode::hold ? " held" : " tapped") +
                            (windowManager ? " under openbox" : " on a bare server");
        apptest::X11Session session(
            {.desktop = {.windowManager = windowManager}, .home = {.dictationKey = key, .mode = mode}});
        ASSERT_TRUE(session.ready());
        ASSERT_TRUE(session.start());
        apptest::X11Desktop& desktop = session.desktop();
        apptest::RunningApplication& app = session.app();
        const apptest::X11Windows windows(desktop.display());
        std::optional<apptest::TargetWindow> field;
        const auto openField = [&] {
            field.emplace(desktop);
            return field->waitUntilFocused();
        };
        Window fieldWindow = None;
        bool appForward = false;
        for (int d = 0; d < dictations; ++d) {
            Moment moment = Moment::atOnce;
            if (d == 0) {
                moment = random() % 2 ? Moment::asTheWindowShows : Moment::asTheFieldIsFocused;
            } else {
                const int pick = static_cast<int>(random() % 3);
                moment = pick == 0   ? Moment::atOnce
                         : pick == 1 ? Moment::afterTheAppForward
                                     : Moment::afterTheFieldBack;
                if (moment == Moment::afterTheFieldBack && !appForward) moment = Moment::afterTheAppForward;
            }
            const auto delay = std::chrono::milliseconds(random() % 251);
            story += std::string("; press ") + std::to_string(d + 1) + " " + nameOf(moment);
            if (moment == Moment::afterTheAppForward || moment == Moment::afterTheFieldBack) {
                story += " +" + std::to_string(delay.count()) + " ms";
            }
            SCOPED_TRACE(story);
            if (moment == Moment::asTheFieldIsFocused) {
                ASSERT_TRUE(openField());
                fieldWindow = focusedWindow(desktop.display());
            } else if (moment == Moment::afterTheAppForward) {
                if (!field) {
                    ASSERT_TRUE(openField());
                    fieldWindow = focusedWindow(desktop.display());
                }
                bringForward(desktop.display(), windows.mainWindow(app.pid()), windowManager);
                appForward = true;
                // The moment of the user's press, drawn: what is checked is waited for below.
                std::this_thread::sleep_for(delay);
            } else if (moment == Moment::afterTheFieldBack) {
                bringForward(desktop.display(), fieldWindow, windowManager);
                appForward = false;
                std::this_thread::sleep_for(delay);
            }
            ASSERT_TRUE(app.dictate(key, mode, "Hello World"));
            if (moment == Moment::asTheWindowShows) {
                ASSERT_TRUE(openField());
                fieldWindow = focusedWindow(desktop.display());
            }
        }
        EXPECT_EQ(app.recordingsStarted(), dictations) << story << "\n" << app.log();
    }
}

}  // namespace shortcut_at_any_moment_on_x11_tests

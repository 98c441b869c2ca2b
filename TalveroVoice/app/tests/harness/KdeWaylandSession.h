#pragma once
// A Plasma user's session for whole-application tests: KWin headless with
// XWayland, the portal and KDE's backend (WaylandDesktop.h), the application
// started with its defaults (on XWayland unless asked to run as a Wayland
// client), the user's own dictation key assigned in the desktop's shortcut
// settings and pressed on the compositor's keyboard, typing allowed in an
// earlier run, and another application's text field focused. Also what the
// desktop's own programs do: KDE's layout switcher, and the portal or its
// backend dying as in a crash. Main thread only.
#include "Microphone.h"
#include "PortalTraffic.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "UserHome.h"
#include "WaylandDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// The shortcut id dictation asks the portal for (Alt+Space, Right Ctrl's stand-in).
inline constexpr const char* kDictationShortcutID = "key49-mod2048";

// A key the user assigns in the desktop's settings.
struct AssignedKey {
    const char* shown;           // as KDE names it
    int qtKey;                   // as KDE's settings store it
    std::vector<int> modifiers;  // evdev codes, pressed first and let go last
    int key;                     // the key itself
    // The modifiers and the key, in pressing order.
    std::vector<int> all() const;
};

// What KDE's shortcut settings do when the user gives dictation a key.
::testing::AssertionResult assignInDesktopSettings(WaylandDesktop& desktop, int qtKey);
// What KDE's layout switcher does.
::testing::AssertionResult switchLayout(WaylandDesktop& desktop, unsigned int layout);
// The portal (org.freedesktop.portal.Desktop) or KDE's backend for it
// (org.freedesktop.impl.portal.desktop.kde) dies, as in a crash; the bus
// starts it again on the next call. False when nobody held the name.
bool killPortalProcess(WaylandDesktop& desktop, const std::string& busName);
inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kKdeBackendName = "org.freedesktop.impl.portal.desktop.kde";

// How the application is started: as a Plasma session starts it (DISPLAY and
// WAYLAND_DISPLAY set, no platform chosen: it picks XWayland), or as a
// Wayland client (QT_QPA_PLATFORM=wayland).
enum class Platform { sessionDefault, wayland };

class KdeWaylandSession {
public:
    KdeWaylandSession(const AssignedKey& key, DictationMode mode, Platform platform = Platform::sessionDefault,
                      const std::string& layouts = "us", HomeSetup home = {},
                      WaylandOptions::Hands hands = WaylandOptions::Hands::portalKeyboard);

    // The application with its defaults, the user's key assigned, the target field focused.
    ::testing::AssertionResult start();

    // One dictation of `text`, ended with the stop held `stopHeld` (see
    // say()); returns once it is logged as finished.
    ::testing::AssertionResult dictate(const std::string& text, std::chrono::milliseconds stopHeld);
    // Starts a dictation, says `text` and ends it: in toggle mode the keys
    // are pressed again, held `stopHeld` and let go; in hold mode the key is
    // let go and its modifiers `stopHeld` later. The user's keys are up again.
    ::testing::AssertionResult say(const std::string& text, std::chrono::milliseconds stopHeld);
    // Starts a dictation and says `text`; the user's keys stay as the start
    // left them (held in hold mode, up in toggle mode).
    ::testing::AssertionResult startAndSay(const std::string& text);
    // Starts a held dictation and says `text`, then lets go of the letter
    // only: the fingers stay on the modifiers.
    ::testing::AssertionResult sayHoldingTheModifiers(const std::string& text);
    void letGoOfTheModifiers();
    void tapKey(int code);

    std::string lastDelivery() const { return app_->lastLogLine("dictation: transcribed "); }

    const AssignedKey& key() const { return key_; }
    DictationMode mode() const { return mode_; }
    WaylandDesktop& desktop() { return desktop_; }
    RunningApplication& app() { return *app_; }
    Microphone& microphone() { return microphone_; }
    TargetWindow& field() { return *field_; }
    // The portal's shortcut traffic, watched from before the application's first start.
    PortalTraffic& traffic() { return *traffic_; }
    const UserHome& home() const { return home_; }

private:
    // The letter first, then the modifiers, as fingers leave the keys.
    void release();

    AssignedKey key_;
    DictationMode mode_;
    Platform platform_;
    WaylandDesktop desktop_;
    Microphone microphone_;
    UserHome home_;
    std::unique_ptr<PortalTraffic> traffic_;
    std::unique_ptr<RunningApplication> app_;
    std::unique_ptr<TargetWindow> field_;
};

}  // namespace apptest

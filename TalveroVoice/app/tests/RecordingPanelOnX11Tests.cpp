// The recording panel follows the user across virtual desktops, on Xvfb
// with openbox: a dictation started by Right Ctrl (tapped, toggle mode) on
// a drawn desktop shows its panel; the user then goes to other desktops, as
// a pager or `wmctrl -s` takes them, and after each move the panel is shown
// where the user is. TV_PANEL_DESKTOP_SEED sets the seed,
// TV_PANEL_DESKTOP_CASES the dictations (one application start for all).
#include "Microphone.h"
#include "RunningApplication.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using apptest::kStepDeadline;
using apptest::waitUntil;

unsigned long long variable(const char* name, unsigned long long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

constexpr unsigned long kEveryDesktop = 0xFFFFFFFF;
constexpr unsigned long kDesktops = 2;  // openbox's own setting, at least

TEST(RecordingPanelOnX11, ThePanelIsShownOnTheDesktopTheUserGoesTo) {
    const auto seed = variable("TV_PANEL_DESKTOP_SEED", std::random_device{}());
    const auto cases = variable("TV_PANEL_DESKTOP_CASES", 2);
    SCOPED_TRACE("TV_PANEL_DESKTOP_SEED=" + std::to_string(seed) + " TV_PANEL_DESKTOP_CASES=" +
                 std::to_string(cases));
    apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    const apptest::X11Windows windows(desktop.display());
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const apptest::UserHome home({.mode = apptest::DictationMode::toggle});
    apptest::RunningApplication app(desktop, home, microphone);
    ASSERT_TRUE(app.waitUntilReady());
    std::mt19937_64 draw(seed);
    const auto goTo = [&](unsigned long number) {
        windows.switchDesktop(number);
        return waitUntil([&] { return windows.currentDesktop() == number; }, kStepDeadline,
                         "the user on desktop " + std::to_string(number));
    };
    for (unsigned long long i = 0; i < cases; ++i) {
        const unsigned long startOn = draw() % kDesktops;
        std::vector<unsigned long> moves(draw() % 3 + 1);
        std::string plan = "started on desktop " + std::to_string(startOn) + ", then to";
        for (unsigned long& move : moves) {
            move = draw() % kDesktops;
            plan += " " + std::to_string(move);
        }
        SCOPED_TRACE("dictation " + std::to_string(i + 1) + ": " + plan);
        ASSERT_TRUE(goTo(startOn));
        const int finished = app.finishedDictations();
        // A status panel of the dictation before may still be up: the recording's is the new one.
        const std::vector<unsigned long> before = windows.floatingPanels(app.pid());
        app.tap(apptest::UserKey::rightCtrl());
        ASSERT_TRUE(app.waitForRecording(static_cast<int>(i) + 1));
        unsigned long panel = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const unsigned long shown : windows.floatingPanels(app.pid())) {
                    if (std::find(before.begin(), before.end(), shown) == before.end()) panel = shown;
                }
                return panel != 0 && windows.viewable(panel);
            },
            kStepDeadline, "the recording panel"));
        for (const unsigned long to : moves) {
            ASSERT_TRUE(goTo(to));
            EXPECT_TRUE(waitUntil(
                [&] {
                    const auto on = windows.desktopOf(panel);
                    // Read as 32 bits: Xlib widens the property's value with its sign.
                    return windows.viewable(panel) && on && ((*on & kEveryDesktop) == kEveryDesktop || *on == to);
                },
                kStepDeadline, "the panel shown on desktop " + std::to_string(to), [&] {
                    return "on desktop " + std::to_string(windows.desktopOf(panel).value_or(99) & kEveryDesktop) +
                           ", viewable " +
                           std::to_string(windows.viewable(panel));
                }));
        }
        app.tap(apptest::UserKey::rightCtrl());
        ASSERT_TRUE(waitUntil([&] { return app.finishedDictations() > finished; }, kStepDeadline,
                              "the dictation finished", [&] { return app.log(); }));
    }
}

}  // namespace

// The recording panel follows the user across virtual desktops, on Xvfb
// with openbox: a dictation started by Right Ctrl (tapped, toggle mode) on
// a drawn desktop shows its panel; the user then goes to other desktops, as
// a pager or `wmctrl -s` takes them, and after each move the panel is shown
// where the user is. TV_PANEL_DESKTOP_SEED sets the seed,
// TV_PANEL_DESKTOP_CASES the dictations (one application start for all).
// And the panel stays wholly on the screen as its free area changes under
// it: a panel of a drawn edge and height (trayer, reserving its strip)
// starts or goes while a recording shows, the pointer drawn anywhere as
// the recording starts. TV_PANEL_AREA_SEED, TV_PANEL_AREA_CASES.
#include "ChildProcess.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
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

// A desktop panel along `edge` of the screen, `height` pixels, reserving its strip.
std::unique_ptr<apptest::ChildProcess> startPanel(const apptest::X11Desktop& desktop, const std::string& edge,
                                                  int height) {
    apptest::Environment environment = apptest::neutralEnvironment();
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    return std::make_unique<apptest::ChildProcess>(
        "/usr/bin/trayer", "trayer",
        std::vector<std::string>{"--edge", edge, "--height", std::to_string(height), "--SetDockType", "true",
                                 "--SetPartialStrut", "true", "--widthtype", "percent", "--width", "100"},
        environment, apptest::ChildProcess::Streams{});
}

TEST(RecordingPanelOnX11, ThePanelStaysWhollyOnTheScreenAsItsFreeAreaChanges) {
    const auto seed = variable("TV_PANEL_AREA_SEED", std::random_device{}());
    const auto cases = variable("TV_PANEL_AREA_CASES", 3);
    SCOPED_TRACE("TV_PANEL_AREA_SEED=" + std::to_string(seed) + " TV_PANEL_AREA_CASES=" + std::to_string(cases));
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    const apptest::X11Windows windows(desktop.display());
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const apptest::UserHome home({.mode = apptest::DictationMode::toggle});
    apptest::RunningApplication app(desktop, home, microphone);
    ASSERT_TRUE(app.waitUntilReady());
    std::mt19937_64 draw(seed);
    std::unique_ptr<apptest::ChildProcess> panelOnScreen;
    const apptest::Rect whole{0, 0, kWidth, kHeight};
    for (unsigned long long i = 0; i < cases; ++i) {
        const bool bottom = draw() % 2 == 0;
        const int height = 30 + static_cast<int>(draw() % 171);  // trayer takes at most 200
        const int x = static_cast<int>(draw() % kWidth);
        // Started with the recording shown, or there before it and gone while it shows.
        const bool starts = draw() % 2 == 0;
        // A panel that starts comes where the recording's is (near the pointer), or anywhere.
        const int near = static_cast<int>(draw() % static_cast<unsigned>(height));
        const int y = starts && draw() % 4 != 0 ? (bottom ? kHeight - 1 - near : near)
                                                : static_cast<int>(draw() % kHeight);
        SCOPED_TRACE("dictation " + std::to_string(i + 1) + ": a panel of " + std::to_string(height) + " px along the " +
                     (bottom ? "bottom" : "top") + (starts ? " starts" : " goes") + ", the pointer at " +
                     std::to_string(x) + "," + std::to_string(y));
        panelOnScreen.reset();
        ASSERT_TRUE(waitUntil([&] { return windows.workArea().contains(whole) && whole.contains(windows.workArea()); },
                              kStepDeadline, "the whole screen free"));
        if (!starts) {
            panelOnScreen = startPanel(desktop, bottom ? "bottom" : "top", height);
            ASSERT_TRUE(waitUntil([&] { return windows.workArea().height == kHeight - height; }, kStepDeadline,
                                  "the panel's strip reserved"));
        }
        windows.moveTo(x, y);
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
        if (starts) {
            panelOnScreen = startPanel(desktop, bottom ? "bottom" : "top", height);
            ASSERT_TRUE(waitUntil([&] { return windows.workArea().height == kHeight - height; }, kStepDeadline,
                                  "the panel's strip reserved"));
        } else {
            panelOnScreen.reset();
            ASSERT_TRUE(waitUntil([&] { return windows.workArea().height == kHeight; }, kStepDeadline,
                                  "the panel's strip free again"));
        }
        EXPECT_TRUE(waitUntil([&] { return windows.workArea().contains(windows.frame(panel)); }, kStepDeadline,
                              "the recording panel wholly in the free area", [&] {
                                  return "panel " + windows.frame(panel).text() + ", free area " +
                                         windows.workArea().text();
                              }));
        app.tap(apptest::UserKey::rightCtrl());
        // Its panel goes as the recording ends (the log sums up a flood of
        // short dictations' lines, so it may not tell each at once).
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::vector<unsigned long> shown = windows.floatingPanels(app.pid());
                return std::find(shown.begin(), shown.end(), panel) == shown.end() || !windows.viewable(panel);
            },
            kStepDeadline, "the recording ended", [&] { return app.log(); }));
    }
    std::printf("recording panel in the free area: %llu dictations passed (seed %llu)\n", cases, seed);
}

}  // namespace

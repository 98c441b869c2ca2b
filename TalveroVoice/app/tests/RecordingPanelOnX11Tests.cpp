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
#include "RunningApplication.h"
#include "SeededWalk.h"
#include "Waiting.h"
#include "X11Session.h"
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
using apptest::walkVariable;
using apptest::waitUntil;

constexpr unsigned long kEveryDesktop = 0xFFFFFFFF;
constexpr unsigned long kDesktops = 2;  // openbox's own setting, at least

// The recording's panel: a floating panel of `pid` shown that was not among `before`.
::testing::AssertionResult recordingPanel(const apptest::X11Windows& windows, pid_t pid,
                                          const std::vector<unsigned long>& before, unsigned long& panel) {
    return waitUntil(
        [&] {
            for (const unsigned long shown : windows.floatingPanels(pid)) {
                if (std::find(before.begin(), before.end(), shown) == before.end()) panel = shown;
            }
            return panel != 0 && windows.viewable(panel);
        },
        kStepDeadline, "the recording panel");
}

TEST(RecordingPanelOnX11, ThePanelIsShownOnTheDesktopTheUserGoesTo) {
    const auto seed = walkVariable("TV_PANEL_DESKTOP_SEED", std::random_device{}());
    const auto cases = walkVariable("TV_PANEL_DESKTOP_CASES", 2);
    SCOPED_TRACE("TV_PANEL_DESKTOP_SEED=" + std::to_string(seed) + " TV_PANEL_DESKTOP_CASES=" +
                 std::to_string(cases));
    apptest::X11Session session({.desktop = {.screen = "1280x720", .windowManager = true},
                                 .home = {.mode = apptest::DictationMode::toggle}});
    ASSERT_TRUE(session.ready());
    const apptest::X11Windows windows(session.desktop().display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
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
        ASSERT_TRUE(recordingPanel(windows, app.pid(), before, panel));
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

TEST(RecordingPanelOnX11, ThePanelStaysWhollyOnTheScreenAsItsFreeAreaChanges) {
    const auto seed = walkVariable("TV_PANEL_AREA_SEED", std::random_device{}());
    const auto cases = walkVariable("TV_PANEL_AREA_CASES", 3);
    SCOPED_TRACE("TV_PANEL_AREA_SEED=" + std::to_string(seed) + " TV_PANEL_AREA_CASES=" + std::to_string(cases));
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    apptest::X11Session session({.desktop = {.screen = "1280x720", .windowManager = true},
                                 .home = {.mode = apptest::DictationMode::toggle}});
    ASSERT_TRUE(session.ready());
    const apptest::X11Windows windows(session.desktop().display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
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
        // A desktop panel along that edge, reserving its strip.
        const auto startPanel = [&] {
            return apptest::startTray(session.desktop(),
                                      {.edge = bottom ? "bottom" : "top", .height = height, .fullWidth = true});
        };
        SCOPED_TRACE("dictation " + std::to_string(i + 1) + ": a panel of " + std::to_string(height) + " px along the " +
                     (bottom ? "bottom" : "top") + (starts ? " starts" : " goes") + ", the pointer at " +
                     std::to_string(x) + "," + std::to_string(y));
        panelOnScreen.reset();
        ASSERT_TRUE(waitUntil([&] { return windows.workArea().contains(whole) && whole.contains(windows.workArea()); },
                              kStepDeadline, "the whole screen free"));
        if (!starts) {
            panelOnScreen = startPanel();
            ASSERT_TRUE(waitUntil([&] { return windows.workArea().height == kHeight - height; }, kStepDeadline,
                                  "the panel's strip reserved"));
        }
        windows.moveTo(x, y);
        const std::vector<unsigned long> before = windows.floatingPanels(app.pid());
        app.tap(apptest::UserKey::rightCtrl());
        ASSERT_TRUE(app.waitForRecording(static_cast<int>(i) + 1));
        unsigned long panel = 0;
        ASSERT_TRUE(recordingPanel(windows, app.pid(), before, panel));
        if (starts) {
            panelOnScreen = startPanel();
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
        // Done with (transcribed, or too short for it) before the next press,
        // which a loaded machine's slow model load would otherwise meet
        // (refused: still transcribing).
        ASSERT_TRUE(waitUntil(
            [&] {
                return app.logCount("dictation: transcribed ") + app.logCount(", too short to transcribe") >
                       static_cast<int>(i);
            },
            kStepDeadline, "the dictation done with", [&] { return app.log(); }));
    }
    std::printf("recording panel in the free area: %llu dictations passed (seed %llu)\n", cases, seed);
}

}  // namespace

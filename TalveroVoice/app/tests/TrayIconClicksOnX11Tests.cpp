// The user's clicks on the tray icon, on Xvfb with openbox and trayer
// (XEmbed): a press of the left or the right button at a drawn point of the
// icon, held a drawn while, let go where it was, a few pixels away (onto the
// tray or the menu's edge) or on a drawn point of the menu it opened; then a
// second click on the icon, again with either button and held a while,
// closes it. After the first the menu is open, after the second it is
// closed, and no entry was chosen: no dictation starts, the window stays as
// it was. TV_TRAY_CLICKS_SEED sets the seed, TV_TRAY_CLICKS_CASES the cases
// (one application start for all).
#include "LogOrder.h"
#include "RunningApplication.h"
#include "SeededWalk.h"
#include "Waiting.h"
#include "X11Session.h"
#include "X11WindowWaits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

using apptest::kStepDeadline;
using apptest::walkVariable;
using apptest::lastAt;
using apptest::waitUntil;

constexpr const char* kShown = "tray: the menu is shown";
constexpr const char* kClosed = "tray: the menu closed";
constexpr const char* kStarted = "dictation: recording started";

enum class LetGo { inPlace, nearby, onTheMenu, count };
constexpr const char* kLetGoNames[] = {"where it was pressed", "a few pixels away", "on the menu"};

struct Press {
    int button = 1;
    int x = 0, y = 0;  // from the icon's top left, in it
    int heldFor = 0;   // ms
    LetGo letGo = LetGo::inPlace;
    int dx = 0, dy = 0;       // nearby: from the press
    double menuX = 0, menuY = 0;  // on the menu: where in it, as parts of its size

    std::string text() const {
        std::string told = (button == 1 ? "left" : "right") + std::string(" at ") + std::to_string(x) + "," +
                           std::to_string(y) + " held " + std::to_string(heldFor) + " ms, let go " +
                           kLetGoNames[static_cast<int>(letGo)];
        if (letGo == LetGo::nearby) told += " (" + std::to_string(dx) + "," + std::to_string(dy) + ")";
        if (letGo == LetGo::onTheMenu) {
            told += " (" + std::to_string(static_cast<int>(menuX * 100)) + "%," +
                    std::to_string(static_cast<int>(menuY * 100)) + "%)";
        }
        return told;
    }
};

Press drawPress(std::mt19937_64& draw, const apptest::Rect& icon, bool mayLeaveTheIcon) {
    Press p;
    p.button = draw() % 2 == 0 ? 1 : 3;
    p.x = static_cast<int>(draw() % static_cast<unsigned>(std::max(1, icon.width)));
    p.y = static_cast<int>(draw() % static_cast<unsigned>(std::max(1, icon.height)));
    p.heldFor = draw() % 4 == 0 ? 0 : static_cast<int>(draw() % 300);
    p.letGo = mayLeaveTheIcon ? static_cast<LetGo>(draw() % static_cast<int>(LetGo::count)) : LetGo::inPlace;
    p.dx = static_cast<int>(draw() % 41) - 20;
    p.dy = static_cast<int>(draw() % 41) - 20;
    p.menuX = static_cast<double>(draw() % 1000) / 1000.0;
    p.menuY = static_cast<double>(draw() % 1000) / 1000.0;
    return p;
}

class User {
public:
    User(apptest::RunningApplication& app, const apptest::X11Windows& windows) : app_(app), windows_(windows) {}

    ::testing::AssertionResult start() {
        if (auto shown = apptest::waitForMainWindow(windows_, app_.pid(), window_); !shown) return shown;
        if (auto icon = apptest::waitForTrayIcon(windows_, app_.pid(), icon_); !icon) return icon;
        // Where the menu shows, from a plain click; another closes it.
        windows_.click(icon_, 1);
        unsigned long menu = 0;
        if (auto shown = waitUntil([&] { return (menu = windows_.popupMenu(app_.pid())) != 0; }, kStepDeadline,
                                   "the tray menu");
            !shown) {
            return shown;
        }
        menu_ = windows_.geometry(menu);
        windows_.click(icon_, 1);
        return waitUntil([&] { return windows_.popupMenu(app_.pid()) == 0; }, kStepDeadline, "the tray menu closed");
    }

    apptest::Rect icon() const { return windows_.geometry(icon_); }

    // Presses as drawn; afterwards the menu is `open` (or closed) as the log and the screen say.
    ::testing::AssertionResult press(const Press& p, bool open) {
        app_.catchUpWithTheLog();
        const std::size_t mark = app_.log().size();
        const apptest::Rect at = icon();
        const int x = at.x + p.x;
        const int y = at.y + p.y;
        const auto pressed = std::chrono::steady_clock::now();
        windows_.pressAt(x, y, p.button);
        switch (p.letGo) {
            case LetGo::inPlace: break;
            case LetGo::nearby: windows_.moveTo(x + p.dx, y + p.dy); break;
            case LetGo::onTheMenu:
                // Where it showed before: it may open as the button goes up.
                windows_.moveTo(menu_.x + static_cast<int>(p.menuX * menu_.width),
                                menu_.y + static_cast<int>(p.menuY * menu_.height));
                break;
            case LetGo::count: break;
        }
        std::this_thread::sleep_until(pressed + std::chrono::milliseconds(p.heldFor));
        windows_.release(p.button);
        // The application has had the release: it answers a ping sent after it.
        if (!windows_.answersPing(window_, 30000)) {
            if (app_.status()) {
                return ::testing::AssertionFailure() << "the application ended (" << app_.statusText()
                                                     << "): the menu's Quit was chosen?\n" << app_.log().substr(mark);
            }
            return ::testing::AssertionFailure() << "no answer to a ping";
        }
        if (open) {
            if (auto shown = waitUntil(
                    [&] {
                        app_.catchUpWithTheLog();
                        const std::string log = app_.log();
                        return lastAt(log, mark, kShown) > lastAt(log, mark, kClosed) &&
                               windows_.popupMenu(app_.pid()) != 0;
                    },
                    kStepDeadline, "the menu open", [&] { return app_.log().substr(mark); });
                !shown) {
                return shown;
            }
        } else if (auto closed = waitUntil(
                       [&] {
                           app_.catchUpWithTheLog();
                           const std::string log = app_.log();
                           return lastAt(log, mark, kClosed) >= 0 &&
                                  lastAt(log, mark, kClosed) > lastAt(log, mark, kShown);
                       },
                       kStepDeadline, "the menu closed", [&] { return app_.log().substr(mark); });
                   !closed) {
            return closed;
        }
        return nothingStarted(mark);
    }

    ::testing::AssertionResult nothingStarted(std::size_t mark) {
        app_.catchUpWithTheLog();
        if (app_.logCount(kStarted) > 0 || app_.recordingsStarted() > 0) {
            return ::testing::AssertionFailure() << "a dictation started\n" << app_.log().substr(mark);
        }
        return ::testing::AssertionSuccess();
    }

private:
    apptest::RunningApplication& app_;
    const apptest::X11Windows& windows_;
    unsigned long window_ = 0;
    unsigned long icon_ = 0;
    apptest::Rect menu_;  // where the menu shows
};

TEST(TrayIconClicksOnX11, ClicksOnTheIconOpenAndCloseTheMenuAndChooseNothing) {
    const auto seed = walkVariable("TV_TRAY_CLICKS_SEED", std::random_device{}());
    const auto cases = walkVariable("TV_TRAY_CLICKS_CASES", 8);
    SCOPED_TRACE("TV_TRAY_CLICKS_SEED=" + std::to_string(seed) + " TV_TRAY_CLICKS_CASES=" + std::to_string(cases));
    apptest::X11Session session({.tray = true});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start());
    const apptest::X11Windows windows(session.desktop().display());
    User user(session.app(), windows);
    ASSERT_TRUE(user.start());
    std::mt19937_64 draw(seed);
    for (unsigned long long i = 0; i < cases; ++i) {
        const apptest::Rect icon = user.icon();
        const Press opening = drawPress(draw, icon, true);
        const Press closing = drawPress(draw, icon, false);
        SCOPED_TRACE("case " + std::to_string(i + 1) + ": " + opening.text() + "; then " + closing.text());
        ASSERT_TRUE(user.press(opening, true));
        ASSERT_TRUE(user.press(closing, false));
    }
    std::printf("tray icon clicks: %llu cases passed (seed %llu)\n", cases, seed);
}

}  // namespace

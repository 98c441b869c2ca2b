// The tray menu as the application loses the focus around the click that
// opens it, on Xvfb with openbox and trayer: the window minimised, the user
// gone to another desktop or another program taking the focus, at a drawn
// moment from 200 ms before the click to 200 ms after it, with the keyboard
// held by another program for a drawn while after the click or not (as the
// window manager holds it a moment after a minimise or a desktop switch).
// The menu is open after the click and stays open (Qt tells a lost focus a
// tenth of a second late, and a focus lost before the menu opened must not
// close it), until the user closes it by a drawn way: Escape, a click
// outside, a click on the icon, or its "Open" item, which brings the window
// back. Only a focus lost after the menu opened may close it, as Qt does:
// the user then clicks the icon again and that menu stays.
// TV_TRAY_FOCUS_SEED sets the seed, TV_TRAY_FOCUS_CASES the cases (one
// application start for all).
#include "LogOrder.h"
#include "RunningApplication.h"
#include "SeededWalk.h"
#include "Waiting.h"
#include "X11Session.h"
#include "X11WindowWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using apptest::kStepDeadline;
using apptest::walkVariable;
using apptest::lastAt;
using apptest::waitUntil;
using apptest::WindowState;

// evdev key codes
constexpr int kKeyEscape = 1;
constexpr int kKeyUp = 103;
constexpr int kKeyEnter = 28;

// What the application logs about its tray menu (TrayMenuClicks).
constexpr const char* kShown = "tray: the menu is shown";
constexpr const char* kTookKeyboard = "tray: the menu has the keyboard";
constexpr const char* kLostAfter = "tray: the application lost the focus after the menu opened";
constexpr const char* kLostBefore = "tray: the application lost the focus just before the menu opened";

enum class Loss { minimise, otherDesktop, anotherProgram, count };
constexpr const char* kLossNames[] = {"the window minimised", "the user on another desktop",
                                      "another program taking the focus"};
enum class Close { escape, clickOutside, clickIcon, openItem, count };
constexpr const char* kCloseNames[] = {"Escape", "a click outside", "a click on the icon", "its Open item"};

struct Case {
    Loss loss = Loss::minimise;
    int lossAt = 0;  // ms from the click (before it when negative)
    int heldFor = 0;  // ms the keyboard is held by another program from just before the click; 0: not held
    Close close = Close::escape;

    std::string text() const {
        return std::string(kLossNames[static_cast<int>(loss)]) + " " + std::to_string(lossAt) +
               " ms from the click, the keyboard held " + std::to_string(heldFor) + " ms, closed by " +
               kCloseNames[static_cast<int>(close)];
    }
};

Case drawCase(std::mt19937_64& draw) {
    Case c;
    c.loss = static_cast<Loss>(draw() % static_cast<int>(Loss::count));
    c.lossAt = static_cast<int>(draw() % 401) - 200;
    c.heldFor = draw() % 2 == 0 ? 0 : static_cast<int>(draw() % 150) + 1;
    c.close = static_cast<Close>(draw() % static_cast<int>(Close::count));
    return c;
}

class User {
public:
    explicit User(apptest::X11Session& session)
        : session_(session), app_(session.app()), windows_(session.desktop().display()) {}

    ::testing::AssertionResult start() {
        if (auto shown = apptest::waitForMainWindow(windows_, app_.pid(), window_); !shown) return shown;
        if (auto icon = apptest::waitForTrayIcon(windows_, app_.pid(), icon_); !icon) return icon;
        return windowBack();
    }

    ::testing::AssertionResult run(const Case& c) {
        const pid_t pid = app_.pid();
        app_.catchUpWithTheLog();
        const std::size_t mark = app_.log().size();
        std::shared_ptr<void> otherProgram;
        std::shared_ptr<void> held;
        const unsigned long other = windows_.currentDesktop().value_or(0) == 0 ? 1 : 0;
        // The drawn moments in their order, with the click at 0.
        struct Moment {
            int at;
            std::function<void()> act;
        };
        std::vector<Moment> moments = {
            {c.lossAt,
             [&] {
                 switch (c.loss) {
                     case Loss::minimise: windows_.minimise(window_); break;
                     case Loss::otherDesktop: windows_.switchDesktop(other); break;
                     case Loss::anotherProgram: otherProgram = windows_.takeFocus(); break;
                     case Loss::count: break;
                 }
             }},
            {0,
             [&] {
                 if (c.heldFor > 0) held = windows_.holdKeyboard();
                 windows_.click(icon_, 1);
             }},
        };
        if (c.heldFor > 0) moments.push_back({c.heldFor, [&] { held.reset(); }});
        std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) { return a.at < b.at; });
        auto from = std::chrono::steady_clock::now();
        const int first = moments.front().at;
        for (const Moment& moment : moments) {
            std::this_thread::sleep_until(from + std::chrono::milliseconds(moment.at - first));
            moment.act();
        }
        held.reset();
        if (auto done = lossDone(c.loss, other); !done) return done;
        if (auto open = settledOpen(mark); !open) return open;
        // A focus lost after the menu opened closed it, as Qt does: the user clicks the icon again.
        if (windows_.popupMenu(pid) == 0) {
            app_.catchUpWithTheLog();
            windows_.click(icon_, 1);
            if (auto again = settledOpen(app_.log().size()); !again) return again << " (clicked again)";
            if (windows_.popupMenu(pid) == 0) {
                return ::testing::AssertionFailure() << "the menu opened again closed by itself\n" << app_.log();
            }
        }
        if (auto closed = closeAsTheUser(c.close); !closed) return closed;
        otherProgram.reset();
        return windowBack();
    }

private:
    // The loss is done (as the window manager and the server see it) and
    // the application has heard of it: it answers a ping sent after it.
    ::testing::AssertionResult lossDone(Loss loss, unsigned long other) {
        const pid_t pid = app_.pid();
        if (auto done = waitUntil(
                [&] {
                    const bool moved = loss == Loss::minimise       ? windows_.state(window_) == WindowState::iconic
                                       : loss == Loss::otherDesktop ? windows_.currentDesktop() == other
                                                                    : true;
                    return moved && windows_.focusOwner() != pid;
                },
                kStepDeadline, std::string("the focus gone with ") + kLossNames[static_cast<int>(loss)]);
            !done) {
            return done;
        }
        if (windows_.answersPing(window_, 30000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the application did not answer a ping";
    }

    // After the click and the loss heard: the menu opened, and took the
    // keyboard since it opened and since any loss it heard (from then on Qt
    // has nothing late left to tell), or it closed. Closed, it must have
    // lost the focus after it opened.
    ::testing::AssertionResult settledOpen(std::size_t mark) {
        const pid_t pid = app_.pid();
        if (auto shown = waitUntil(
                [&] {
                    app_.catchUpWithTheLog();
                    return lastAt(app_.log(), mark, kShown) >= 0;
                },
                kStepDeadline, "the tray menu shown", [&] { return app_.log().substr(mark); });
            !shown) {
            return shown;
        }
        bool closed = false;
        if (auto settled = waitUntil(
                [&] {
                    app_.catchUpWithTheLog();
                    const std::string log = app_.log();
                    const long long shownAt = lastAt(log, mark, kShown);
                    const long long back = lastAt(log, mark, kTookKeyboard);
                    if (back > shownAt && back > lastAt(log, mark, kLostAfter) &&
                        back > lastAt(log, mark, kLostBefore)) {
                        return true;
                    }
                    closed = windows_.popupMenu(pid) == 0 && lastAt(log, mark, "tray: the menu closed") > shownAt;
                    return closed;
                },
                kStepDeadline, "the tray menu settled", [&] { return app_.log().substr(mark); });
            !settled) {
            return settled;
        }
        if (!closed && windows_.popupMenu(pid) != 0) return ::testing::AssertionSuccess();
        const std::string log = app_.log();
        if (lastAt(log, mark, kLostAfter) > lastAt(log, mark, kShown)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the tray menu closed by itself after the click\n" << log.substr(mark);
    }

    ::testing::AssertionResult closeAsTheUser(Close close) {
        const pid_t pid = app_.pid();
        switch (close) {
            case Close::escape: tap(kKeyEscape); break;
            case Close::clickOutside: {
                // Below the menu and the icon, on whatever is there.
                const apptest::Rect area = windows_.workArea();
                windows_.clickAt(area.x + area.width / 2, area.y + area.height - 20);
                break;
            }
            case Close::clickIcon: windows_.click(icon_, 1); break;
            case Close::openItem:
                // Up from the first item to the last (Quit), then one more to "Open".
                tap(kKeyUp);
                tap(kKeyUp);
                tap(kKeyEnter);
                break;
            case Close::count: break;
        }
        if (auto closed = waitUntil([&] { return windows_.popupMenu(pid) == 0; }, kStepDeadline,
                                    std::string("the tray menu closed by ") + kCloseNames[static_cast<int>(close)],
                                    [&] {
                                        return std::string(windows_.keyboardGrabbed() ? "keyboard grabbed, "
                                                                                      : "keyboard free, ") +
                                               "active " + std::to_string(windows_.activeWindow()) + "\n" +
                                               app_.log();
                                    });
            !closed) {
            return closed;
        }
        if (close == Close::openItem) return apptest::waitUntilReachable(windows_, window_, "after Open");
        return ::testing::AssertionSuccess();
    }

    // The window back where the user is, for the next case: Open did it, else a second start.
    ::testing::AssertionResult windowBack() {
        if (apptest::reachable(windows_, window_)) return ::testing::AssertionSuccess();
        if (auto ended = session_.startAgain(); !ended) return ended;
        return apptest::waitUntilReachable(windows_, window_, "after a second start");
    }

    void tap(int key) {
        session_.desktop().key(key, true);
        session_.desktop().key(key, false);
    }

    apptest::X11Session& session_;
    apptest::RunningApplication& app_;
    apptest::X11Windows windows_;
    unsigned long window_ = 0;
    unsigned long icon_ = 0;
};

TEST(TrayMenuFocusOnX11, AMenuOpenedAsTheFocusGoesStaysOpenUntilTheUserClosesIt) {
    const auto seed = walkVariable("TV_TRAY_FOCUS_SEED", std::random_device{}());
    const auto cases = walkVariable("TV_TRAY_FOCUS_CASES", 6);
    SCOPED_TRACE("TV_TRAY_FOCUS_SEED=" + std::to_string(seed) + " TV_TRAY_FOCUS_CASES=" + std::to_string(cases));
    apptest::X11Session session({.tray = true});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start());
    User user(session);
    ASSERT_TRUE(user.start());
    std::mt19937_64 draw(seed);
    for (unsigned long long i = 0; i < cases; ++i) {
        const Case c = drawCase(draw);
        SCOPED_TRACE("case " + std::to_string(i + 1) + ": " + c.text());
        ASSERT_TRUE(user.run(c));
    }
    std::printf("tray menu focus: %llu cases passed (seed %llu)\n", cases, seed);
}

}  // namespace

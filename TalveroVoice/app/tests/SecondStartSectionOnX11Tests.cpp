// A second start with "--section <page>" on Xvfb with openbox: the running
// application shows that page, its window brought up where the user is,
// from a drawn state (shown, minimised, the user on another desktop) and
// for a drawn page, the same as shown or another, or no "--section" (the
// page stays). TV_SECOND_SECTION_SEED sets the seed, TV_SECOND_SECTION_CASES
// the starts (one application start for all).
#include "SeededWalk.h"
#include "Waiting.h"
#include "X11Session.h"
#include "X11WindowWaits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

namespace {

using apptest::kStepDeadline;
using apptest::walkVariable;
using apptest::waitUntil;
using apptest::WindowState;

// Runs one application through a seeded series of second starts and checks after each that its
// window can be reached and shows the expected page. The test draws a state and a page; User
// brings the window into that state, starts the application again and reads the page from the
// accessibility view. The window's id and the expected page carry over from one start to the next,
// so start() has to succeed before secondStart(), and a failed step ends the test.
struct Page {
    const char* argument;
    const char* shows;  // a text of the page alone, no button's
};
// "home" has to stay first: start() checks entry 0 and shown_ begins at 0. Adding or moving
// entries changes the pages a given seed draws.
constexpr Page kPages[] = {
    {"home", "Home"},         {"transcribe", "Transcribe"}, {"noteTaker", "Notes"},   {"calendar", "Calendar"},
    {"history", "History"},   {"insights", "Insights"},     {"vocabulary", "Vocabulary"}, {"style", "Style"},
    {"models", "Models"},     {"settings", "Settings"},     {"about", "Your audio stays here."},
};

// count is no state but the bound for the draw; kBeforeNames is indexed by these values, so both
// keep the same order.
enum class Before { shown, minimised, otherDesktop, count };
constexpr const char* kBeforeNames[] = {"shown", "minimised", "the user on another desktop"};

constexpr int kNoSection = -1;

class User {
public:
    explicit User(apptest::X11Session& session)
        : session_(session), view_(session.view()), app_(session.app()), windows_(session.desktop().display()) {}

    ::testing::AssertionResult start() {
        if (auto shown = apptest::waitForMainWindow(windows_, app_.pid(), window_); !shown) return shown;
        return pageShows(0);
    }

    ::testing::AssertionResult secondStart(Before before, int page) {
        // Worked out at each call, from where the user is now: desktop 0 gives 1, any other gives
        // 0, and an unknown one is taken as 0.
        const unsigned long other = windows_.currentDesktop().value_or(0) == 0 ? 1 : 0;
        switch (before) {
            case Before::shown: break;
            case Before::minimised:
                windows_.minimise(window_);
                // Without this wait the second start could meet a window still shown, and the case
                // would test the wrong state.
                if (auto done = waitUntil([&] { return windows_.state(window_) == WindowState::iconic; },
                                          kStepDeadline, "the window minimised");
                    !done) {
                    return done;
                }
                break;
            case Before::otherDesktop:
                windows_.switchDesktop(other);
                if (auto done = waitUntil([&] { return windows_.currentDesktop() == other; }, kStepDeadline,
                                          "the user on the other desktop");
                    !done) {
                    return done;
                }
                break;
            case Before::count: break;
        }
        apptest::LaunchOptions options;
        if (page != kNoSection) options.arguments = {"--section", kPages[page].argument};
        if (auto ended = session_.startAgain(options); !ended) return ended;
        // Without a section the expected page stays: after "history", a plain second start must
        // still show "History".
        if (page != kNoSection) shown_ = page;
        if (auto up = apptest::waitUntilReachable(windows_, window_, "where the user is"); !up) return up;
        return pageShows(shown_);
    }

private:
    ::testing::AssertionResult pageShows(int page) {
        const std::string text = kPages[page].shows;
        return waitUntil(
            [&] {
                for (const auto& item : view_.shown(app_.pid())) {
                    // The whole name must match, and a push button with the same name doesn't
                    // count as the page.
                    if (item.name == text && item.role != "push button") return true;
                }
                return false;
            },
            kStepDeadline, std::string("the ") + kPages[page].argument + " page",
            [&] { return view_.describe(app_.pid()); });
    }

    // References into the session, which has to outlive the User.
    apptest::X11Session& session_;
    apptest::AccessibleView& view_;
    apptest::RunningApplication& app_;
    apptest::X11Windows windows_;
    unsigned long window_ = 0;
    int shown_ = 0;  // the page the window shows: Home at first
};

TEST(SecondStartSectionOnX11, ASecondStartShowsTheSectionItAsksFor) {
    const auto seed = walkVariable("TV_SECOND_SECTION_SEED", std::random_device{}());
    const auto cases = walkVariable("TV_SECOND_SECTION_CASES", 6);
    SCOPED_TRACE("TV_SECOND_SECTION_SEED=" + std::to_string(seed) + " TV_SECOND_SECTION_CASES=" +
                 std::to_string(cases));
    apptest::X11Session session({.screenReader = true});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start());
    User user(session);
    ASSERT_TRUE(user.start());
    std::mt19937_64 draw(seed);
    for (unsigned long long i = 0; i < cases; ++i) {
        const auto before = static_cast<Before>(draw() % static_cast<int>(Before::count));
        // About one start in six has no section; only the others use up a second draw for the
        // page.
        const int page = draw() % 6 == 0 ? kNoSection : static_cast<int>(draw() % std::size(kPages));
        // The application's own start was number 1, so i = 0 is start 2.
        SCOPED_TRACE("start " + std::to_string(i + 2) + ": " + kBeforeNames[static_cast<int>(before)] + ", " +
                     (page == kNoSection ? std::string("no --section") : std::string("--section ") +
                                                                             kPages[page].argument));
        ASSERT_TRUE(user.secondStart(before, page));
    }
    std::printf("second start section: %llu starts passed (seed %llu)\n", cases, seed);
}

}  // namespace

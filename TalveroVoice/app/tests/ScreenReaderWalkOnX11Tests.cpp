// A screen reader on the whole application as a user meets it on Xvfb with
// openbox: it listens to every change (objects, windows, focus) and reads
// the whole window while the user changes pages from the sidebar (by the
// reader's action, or a click, which moves the keyboard focus), opens the
// tools, changes the theme (which builds the sidebar and the page anew),
// runs the sample (its panel comes and goes), presses a section behind
// Transcribe's open file dialog and resizes the window; each read starts
// right after the change, before the old page is gone, and stops at a
// drawn point. After every step the application still runs (a
// sanitizer report ends it), the page opened shows, and the reader reads
// the new page whole.
// TV_READER_X11_WALK_SEED sets the first seed (drawn when unset and printed),
// TV_READER_X11_WALK_COUNT the number of walks, TV_READER_X11_WALK_STEPS the
// steps of each.
#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "SeededWalk.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Session.h"
#include "X11WindowWaits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using apptest::kStepDeadline;
using apptest::waitUntil;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

constexpr const char* kSections[] = {"Home",       "Notes",      "History", "Insights", "Transcribe", "Calendar",
                                     "Vocabulary", "Style", "Models",  "Settings", "About"};
constexpr const char* kThemes[] = {"System", "Light", "Cream", "Dark"};

constexpr int kKeyEscape = 1;  // evdev

enum class Step { section, theme, windowSize, trySample, importDialog, count };
constexpr const char* kStepNames[] = {"open a section", "change the theme", "resize the window", "Try sample",
                                      "leave the file dialog"};

class Reader {
public:
    Reader(unsigned long long seed, apptest::X11Desktop& desktop, apptest::AccessibleView& view,
           apptest::RunningApplication& app)
        : draw_(seed), desktop_(desktop), view_(view), app_(app), windows_(desktop.display()), pid_(app.pid()) {}

    ::testing::AssertionResult start() {
        if (auto shown = apptest::waitForMainWindow(windows_, pid_, window_); !shown) return shown;
        return view_.waitForText(pid_, "Try sample");
    }

    Step drawStep() { return static_cast<Step>(draw_() % static_cast<int>(Step::count)); }

    ::testing::AssertionResult take(Step step) {
        switch (step) {
            case Step::section: return openSection(kSections[draw_() % std::size(kSections)]);
            case Step::theme: return changeTheme(kThemes[draw_() % std::size(kThemes)]);
            case Step::windowSize: {
                const int width = 400 + static_cast<int>(draw_() % (kScreenWidth - 400));
                const int height = 300 + static_cast<int>(draw_() % (kScreenHeight - 300));
                windows_.resize(window_, width, height);
                return readRightAway("resizing to " + std::to_string(width) + "x" + std::to_string(height));
            }
            case Step::trySample: return trySample();
            case Step::importDialog: return leaveTheFileDialog();
            case Step::count: break;
        }
        return ::testing::AssertionFailure() << "no such step";
    }

    // The application still runs; a sanitizer's report or a crash ended it otherwise.
    ::testing::AssertionResult running(const std::string& when) {
        if (const auto status = app_.status()) {
            return ::testing::AssertionFailure() << "the application ended " << when << " (" << app_.statusText()
                                                 << "):\n" << app_.log();
        }
        return ::testing::AssertionSuccess();
    }

    int read() const { return read_; }

private:
    // A read begun at once after the change, ended at a drawn element (a
    // reader moves on as new events come), then one more begun at once.
    ::testing::AssertionResult readRightAway(const std::string& what) {
        read_ += view_.readAsScreenReader(pid_, 1 + static_cast<int>(draw_() % 120));
        read_ += view_.readAsScreenReader(pid_, 1 + static_cast<int>(draw_() % 400));
        return running("reading right after " + what);
    }

    bool labelShown(const std::string& name) {
        for (const auto& item : view_.shown(pid_)) {
            if (item.name == name && item.role != "push button") return true;
        }
        return false;
    }

    // A button pressed by the screen reader (its action), or clicked with the
    // pointer, which also gives it the keyboard focus. No keys: with a reader
    // listening, Qt holds each key until the registry answers, and drops it,
    // unfreed, when its widget went meanwhile (a page replaced right after).
    ::testing::AssertionResult press(const std::string& name) {
        if (draw_() % 2 == 0) return view_.press(pid_, name);
        const auto box = view_.box(pid_, name);
        if (!box) return ::testing::AssertionFailure() << "no \"" << name << "\" to click:\n" << view_.describe(pid_);
        windows_.clickAt(box->x + box->width / 2, box->y + box->height / 2);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult openSection(const std::string& name) {
        // The tools are a group the sidebar shows when asked for.
        if (!view_.shows(pid_, name) && view_.shows(pid_, "Tools")) {
            if (auto pressed = press("Tools"); !pressed) return pressed;
            if (auto read = readRightAway("opening the tools"); !read) return read;
        }
        if (auto shows = view_.waitForText(pid_, name, kStepDeadline); !shows) return shows;
        if (auto pressed = press(name); !pressed) return pressed;
        if (auto read = readRightAway("opening " + name); !read) return read;
        // The page shows: its heading (About's and Home's are their own words).
        if (name != "About" && name != "Home") {
            if (auto shown = waitUntil([&] { return labelShown(name); }, kStepDeadline, "the " + name + " page",
                                       [&] { return view_.describe(pid_); });
                !shown) {
                return shown;
            }
        }
        read_ += view_.readAsScreenReader(pid_);
        return running("reading the " + name + " page");
    }

    // A run of the sample: its panel comes and goes, and the page changes under it.
    ::testing::AssertionResult trySample() {
        if (auto there = openSection("Transcribe"); !there) return there;
        if (auto shows = view_.waitForText(pid_, "Try sample", kStepDeadline); !shows) return shows;
        if (auto pressed = press("Try sample"); !pressed) return pressed;
        if (auto read = readRightAway("Try sample"); !read) return read;
        return openSection(kSections[draw_() % std::size(kSections)]);
    }

    // The file dialog open, the reader's user presses a section in the
    // sidebar behind it (a reader's action is not held back by the dialog),
    // then leaves the dialog.
    ::testing::AssertionResult leaveTheFileDialog() {
        if (auto there = openSection("Transcribe"); !there) return there;
        if (auto pressed = view_.press(pid_, "Import audio"); !pressed) return pressed;
        if (auto dialog = waitUntil([&] { return windows_.dialogWindow(pid_) != 0 && view_.shows(pid_, "File name:"); },
                                    kStepDeadline, "the file dialog", [&] { return view_.describe(pid_); });
            !dialog) {
            return dialog;
        }
        const std::string section = kSections[draw_() % std::size(kSections)];
        if (auto pressed = view_.press(pid_, section); !pressed) return pressed;
        if (auto read = readRightAway("pressing " + section + " behind the file dialog"); !read) return read;
        // Another section replaces the page, and its dialog goes with it; on
        // Transcribe itself the user leaves the dialog by Escape (sent only
        // then: a key held for the registry's answer is lost, unfreed, when
        // its widget goes meanwhile).
        if (section == "Transcribe") {
            desktop_.key(kKeyEscape, true);
            desktop_.key(kKeyEscape, false);
        }
        if (auto closed = waitUntil([&] { return windows_.dialogWindow(pid_) == 0; }, kStepDeadline,
                                    "the file dialog to go", [&] { return view_.describe(pid_); });
            !closed) {
            return closed;
        }
        return readRightAway("leaving the file dialog");
    }

    ::testing::AssertionResult changeTheme(const std::string& theme) {
        if (auto there = openSection("Settings"); !there) return there;
        if (auto shows = view_.waitForText(pid_, theme, kStepDeadline); !shows) return shows;
        if (auto pressed = press(theme); !pressed) return pressed;
        return readRightAway("choosing the " + theme + " theme");
    }

    std::mt19937_64 draw_;
    apptest::X11Desktop& desktop_;
    apptest::AccessibleView& view_;
    apptest::RunningApplication& app_;
    apptest::X11Windows windows_;
    pid_t pid_;
    unsigned long window_ = 0;
    int read_ = 0;
};

TEST(ScreenReaderWalkOnX11, ReadingTheWindowAsPagesChangeNeverEndsTheApplication) {
    const auto firstSeed = apptest::walkVariable("TV_READER_X11_WALK_SEED", std::random_device{}());
    const auto count = apptest::walkVariable("TV_READER_X11_WALK_COUNT", 1);
    const int steps = static_cast<int>(apptest::walkVariable("TV_READER_X11_WALK_STEPS", 16));
    int taken = 0, read = 0;
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        SCOPED_TRACE("TV_READER_X11_WALK_SEED=" + std::to_string(seed) +
                     " TV_READER_X11_WALK_COUNT=1 TV_READER_X11_WALK_STEPS=" + std::to_string(steps));
        apptest::X11Session session(
            {.desktop = {.screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                         .windowManager = true},
             .screenReader = true});
        ASSERT_TRUE(session.ready());
        ASSERT_TRUE(session.start({.arguments = {"--section", "transcribe"}}));
        apptest::RunningApplication& app = session.app();
        ASSERT_TRUE(session.view().listenToEvents());
        Reader reader(seed, session.desktop(), session.view(), app);
        ASSERT_TRUE(reader.start());
        ASSERT_TRUE(apptest::walkSteps(reader, steps, kStepNames, "screen reader walk", seed,
                                       [&](const std::string& when) { return reader.running(when); }, taken));
        read += reader.read();
        app.signal(SIGTERM);
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.status(), std::optional<int>(0)) << app.statusText() << "\n" << app.log();
    }
    std::printf("screen reader walk on X11: %d steps passed, %d elements read, from seed %llu over %llu walks\n", taken,
                read, firstSeed, count);
}

}  // namespace

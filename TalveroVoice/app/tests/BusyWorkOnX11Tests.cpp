// The whole application while a file is transcribed, as a user meets it on
// X11 with a window manager: "Try sample" on Transcribe, the dictation key at
// once, then Notes. The key is answered (a dictation, or the reason it cannot
// start), Notes shows none of the file's transcript, and nothing on screen is
// an engine's own words.
#include "AccessibleView.h"
#include "RunningApplication.h"
#include "UserKey.h"
#include "Waiting.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

bool showsEndingWith(apptest::AccessibleView& view, pid_t pid, const std::string& suffix) {
    for (const auto& item : view.shown(pid)) {
        if (item.name.size() >= suffix.size() && item.name.compare(item.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

std::string internalTextShown(apptest::AccessibleView& view, pid_t pid) {
    for (const auto& item : view.shown(pid)) {
        for (const char* internal : {"prediction failed", "Gather", "idx=", "Model '", "talvero-import-", "talvero-chunk-"}) {
            if (item.name.find(internal) != std::string::npos) return item.name;
        }
    }
    return {};
}

TEST(BusyWorkOnX11, TheKeyDuringAFileIsAnsweredAndNotesShowsNoneOfTheFile) {
    apptest::X11Session session({.desktop = {.windowManager = true}, .tray = true, .screenReader = true});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start({.arguments = {"--section", "transcribe"}}));
    apptest::AccessibleView& view = session.view();
    apptest::RunningApplication& app = session.app();
    const pid_t pid = app.pid();
    ASSERT_TRUE(view.waitForText(pid, "Try sample")) << view.describe(pid);

    // The sample's seconds are not on the page before its run, so they tell its end.
    ASSERT_FALSE(view.shows(pid, "0:05")) << view.describe(pid);
    app.recordingMayStartNow();
    ASSERT_TRUE(view.press(pid, "Try sample"));
    // The file's run has begun (its "Transcribing…" shows) or already ended:
    // a short sample can end between two looks at a busy application's page.
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return view.shows(pid, "Transcribing on device…") || (view.shows(pid, "Ready") && view.shows(pid, "0:05")); },
        apptest::kStepDeadline, "the sample's run", [&] { return view.describe(pid); }));
    app.tap(apptest::UserKey::rightCtrl());
    // Answered: a dictation when the sample had already ended, else the reason.
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            return app.logCount("dictation: not started: ") > 0 || app.logCount("dictation: recording started") > 0;
        },
        apptest::kStepDeadline, "an answer to the dictation key", [&] { return app.log(); }));
    const bool refused = app.logCount("dictation: not started: ") > 0;
    if (refused) {
        EXPECT_NE(app.lastLogLine("dictation: not started: ").find("A file is being transcribed"), std::string::npos)
            << app.lastLogLine("dictation: not started: ");
    } else {
        // The key is held to talk: the tap's release ended the dictation it started.
        ASSERT_TRUE(app.waitForLog("dictation: recording stopped"));
    }

    // The sample's run has ended: its seconds show on Transcribe, unless the
    // dictation came after it and is the page's last output now.
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            return view.shows(pid, "Ready") && !view.shows(pid, "Transcribing on device…") &&
                   (!refused || view.shows(pid, "0:05"));
        },
        apptest::kStepDeadline, "the sample's end", [&] { return view.describe(pid); }));
    EXPECT_EQ(internalTextShown(view, pid), "");

    ASSERT_TRUE(view.press(pid, "Notes"));
    ASSERT_TRUE(view.waitForText(pid, "Save note")) << view.describe(pid);
    // The file's seconds and words are Transcribe's: Notes is empty and at zero.
    EXPECT_TRUE(view.waitForText(pid, "00:00")) << view.describe(pid);
    EXPECT_FALSE(view.shows(pid, "00:05")) << view.describe(pid);
    EXPECT_FALSE(showsEndingWith(view, pid, " words \u00B7 editable \u00B7 raw kept")) << view.describe(pid);
    EXPECT_EQ(internalTextShown(view, pid), "");

    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
}

}  // namespace

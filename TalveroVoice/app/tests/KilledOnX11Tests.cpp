// The whole application killed (SIGKILL) or quit (the tray's Quit, SIGTERM)
// at a moment drawn from a seed while the user dictates or takes a note (the
// key held and speech in the recording; the key let go and the transcription
// under way; the text typed; a note recorded, transcribing, transcribed and
// shown, saved), then started again in the same home as a user starts it:
// what was shown as done is in the store, what was not is offered once on
// Home as what it was ("A recording ..." or "A note is waiting to be
// transcribed."), no other audio is left, and the store's and the retry
// folder's files are the user's alone. The finer moments and the other paths
// (retries, edits, imports, live segments, deletions) are KilledWorkTests'
// (core), which kill a process of the test binary at the store's commits.
//
// TV_KILL_SEED sets the first seed, TV_KILL_COUNT the number of kills.
#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "TrayMenu.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "X11Windows.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using apptest::kStepDeadline;
using apptest::waitUntil;

enum class End { kill, terminate, trayQuit };
const char* const kEndNames[] = {"SIGKILL", "SIGTERM", "the tray's Quit"};

// What the next start should find of the work the end came during.
enum class Outcome { stored, kept, storedOrKept };

struct Plan {
    bool note = false;
    int moment = 0;  // dictation: recording, transcribing, typed; note: recording, transcribing, shown, saved
    End end = End::kill;
    std::string text;
};

const char* momentName(const Plan& plan) {
    static const char* const dictation[] = {"recording", "transcribing", "typed"};
    static const char* const note[] = {"recording", "transcribing", "shown unsaved", "saved"};
    return plan.note ? note[plan.moment] : dictation[plan.moment];
}

Outcome expectedOutcome(const Plan& plan) {
    if (plan.note) return plan.moment == 3 ? Outcome::stored : Outcome::kept;
    if (plan.moment == 0) return Outcome::kept;
    return plan.moment == 1 ? Outcome::storedOrKept : Outcome::stored;
}

unsigned long long variable(const char* name, unsigned long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        if (entries->is_regular_file()) files.push_back(entries->path());
    }
    return files;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// One user's desktop for one kill: its X server with a window manager and a
// tray, the microphone, the accessibility bus.
struct UsersDesktop {
    apptest::X11Desktop desktop{{.windowManager = true}};
    apptest::X11Windows windows{desktop.display()};
    apptest::Microphone microphone;
    apptest::AccessibleView view{desktop};
    std::unique_ptr<apptest::ChildProcess> tray = apptest::startTray(desktop);
};

class KilledOnX11 : public ::testing::Test {
protected:
    // The user's end of the application: a signal, or Quit in the tray's menu.
    ::testing::AssertionResult end(apptest::RunningApplication& app, End how) {
        switch (how) {
            case End::kill: app.signal(SIGKILL); break;
            case End::terminate: app.signal(SIGTERM); break;
            case End::trayQuit:
                if (auto chosen = apptest::chooseInTrayMenu(user->desktop, user->windows, app.pid(), apptest::kQuitItem);
                    !chosen) {
                    return chosen;
                }
                break;
        }
        auto ended = app.waitForExit();
        if (!ended) return ended << "\n" << app.log();
        const auto status = app.status();
        if (how == End::kill) {
            if (status == std::optional<int>(-SIGKILL)) return ::testing::AssertionSuccess();
        } else if (status == std::optional<int>(0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "ended with " << app.statusText() << "\n" << app.log();
    }

    // Works as the plan says up to its moment, then ends the application.
    void workThenEnd(const Plan& plan, apptest::RunningApplication& app) {
        auto& view = user->view;
        const auto key = apptest::UserKey::rightCtrl();
        if (!plan.note) {
            // Dictated into another application's field, as a user does.
            apptest::TargetWindow field(user->desktop);
            ASSERT_TRUE(field.waitUntilFocused());
            app.press(key);
            ASSERT_TRUE(app.waitForLog("dictation: recording started"));
            ASSERT_TRUE(app.speak(plan.text));
            if (plan.moment >= 1) app.release(key);
            if (plan.moment == 2) {
                ASSERT_TRUE(app.waitForLog("dictation: transcribed "));
                EXPECT_TRUE(field.waitForText(plan.text)) << "shown as done: typed";
            }
            ASSERT_TRUE(end(app, plan.end));
            if (plan.moment == 0) app.release(key);
            return;
        }
        ASSERT_TRUE(view.waitForText(app.pid(), "Notes"));
        ASSERT_TRUE(view.press(app.pid(), "Notes"));
        ASSERT_TRUE(view.waitForText(app.pid(), "Save note"));
        app.recordingMayStartNow();
        ASSERT_TRUE(view.press(app.pid(), "Start recording"));
        ASSERT_TRUE(app.waitForLog("dictation: recording started"));
        ASSERT_TRUE(app.speak(plan.text));
        if (plan.moment >= 1) ASSERT_TRUE(view.press(app.pid(), "Stop and transcribe"));
        if (plan.moment >= 2) ASSERT_TRUE(app.waitForLog("dictation: transcribed "));
        if (plan.moment == 3) {
            ASSERT_TRUE(view.press(app.pid(), "Save note"));
            ASSERT_TRUE(view.waitForText(app.pid(), "Saved"));
        }
        ASSERT_TRUE(end(app, plan.end));
    }

    // The records whose texts hold what was said, read once the application has quit.
    std::vector<std::shared_ptr<talvero::TranscriptRecord>> recordsSaying(const apptest::UserHome& home,
                                                                          const std::string& text) {
        auto container = talvero::ModelContainer::open(home.dataFolder() / "Talvero Vurer" / "Vurer.store");
        std::vector<std::shared_ptr<talvero::TranscriptRecord>> found;
        for (const auto& record : container->mainContext().transcriptsNewestFirst()) {
            if (lowered(record->text.get()).find(lowered(text)) != std::string::npos) found.push_back(record);
        }
        return found;
    }

    std::unique_ptr<UsersDesktop> user;
};

TEST_F(KilledOnX11, WhatWasShownAsDoneIsStoredAndWhatWasNotIsOfferedAsWhatItWas) {
    const auto firstSeed = variable("TV_KILL_SEED", std::random_device{}());
    const auto count = variable("TV_KILL_COUNT", 1);
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        std::mt19937_64 draw(seed);
        Plan plan;
        plan.note = draw() % 2 == 0;
        plan.moment = static_cast<int>(draw() % (plan.note ? 4 : 3));
        plan.end = static_cast<End>(draw() % 3);
        // A word of its own, so the store can be searched for it.
        plan.text += static_cast<char>('A' + draw() % 26);
        for (int i = 0; i < 2; ++i) plan.text += static_cast<char>('a' + draw() % 26);
        const std::string how = std::string(plan.note ? "a note" : "a dictation") + " ended by " +
                                kEndNames[static_cast<int>(plan.end)] + " while " + momentName(plan);
        SCOPED_TRACE("TV_KILL_SEED=" + std::to_string(seed) + " TV_KILL_COUNT=1: " + how + ", saying \"" + plan.text +
                     "\"");
        user.reset();
        user = std::make_unique<UsersDesktop>();
        ASSERT_TRUE(user->desktop.ready()) << user->desktop.problem();
        ASSERT_TRUE(user->microphone.ready());
        ASSERT_TRUE(user->view.ready()) << user->view.problem();
        auto& view = user->view;
        const apptest::UserHome home;
        {
            apptest::RunningApplication app(user->desktop, home, user->microphone, {.environment = view.environment()});
            ASSERT_TRUE(app.waitUntilReady());
            workThenEnd(plan, app);
            if (HasFatalFailure()) return;
            const bool quit = plan.end != End::kill;
            const Outcome expected = expectedOutcome(plan);
            if (quit && expected == Outcome::kept && app.logCount("is kept for a retry") == 0 &&
                app.logCount("its recording is kept for the next start") == 0) {
                ADD_FAILURE() << "a quit kept work without a word in the log\n" << app.log();
            }
        }

        // The next start: Home offers what was not done, as what it was.
        const fs::path pending = home.dataFolder() / "Talvero Vurer" / "Pending";
        {
            apptest::RunningApplication app(user->desktop, home, user->microphone, {.environment = view.environment()});
            ASSERT_TRUE(app.waitUntilReady());
            ASSERT_TRUE(view.waitForText(app.pid(), "Home"));
            const std::string banner =
                plan.note ? "A note is waiting to be transcribed." : "A recording is waiting to be transcribed.";
            if (!filesIn(pending).empty()) EXPECT_TRUE(view.waitForText(app.pid(), banner)) << view.describe(app.pid());
            app.signal(SIGTERM);
            ASSERT_TRUE(app.waitForExit());
        }

        const auto records = recordsSaying(home, plan.text);
        const auto kept = filesIn(pending);
        EXPECT_LE(kept.size(), 1u) << "offered more than once";
        EXPECT_LE(records.size(), 1u) << "stored more than once";
        switch (expectedOutcome(plan)) {
            case Outcome::stored:
                EXPECT_EQ(records.size(), 1u) << "shown as done, not in the store";
                EXPECT_TRUE(kept.empty()) << "done, still offered";
                break;
            case Outcome::kept:
                EXPECT_TRUE(records.empty()) << "stored without being done";
                EXPECT_EQ(kept.size(), 1u) << "unsaved work lost";
                break;
            case Outcome::storedOrKept:
                EXPECT_EQ(records.size() + kept.size(), 1u) << "lost, or both stored and offered";
                break;
        }
        for (const auto& file : kept) {
            const auto name = talvero::recordingName(file);
            EXPECT_EQ(name.purpose == talvero::RecordingPurpose::note, plan.note) << "offered as what it was not";
            EXPECT_EQ(modeOf(file), 0600u) << file;
        }
        if (!records.empty()) {
            EXPECT_EQ(records.front()->sourceRaw.get(), plan.note ? "note" : "dictation");
        }
        // No audio anywhere else, and the user's words and audio theirs alone.
        for (const auto& folder : {home.runtimeFolder(), home.cacheFolder() / "Ombrisonic" / "Temporary"}) {
            for (const auto& file : filesIn(folder)) {
                EXPECT_NE(file.extension(), ".wav") << "audio left after the start: " << file;
            }
        }
        EXPECT_EQ(modeOf(home.dataFolder() / "Talvero Vurer"), 0700u);
        if (fs::exists(pending)) EXPECT_EQ(modeOf(pending), 0700u);
        for (const auto& file : filesIn(home.dataFolder() / "Talvero Vurer")) {
            if (file.filename().string().starts_with("Vurer.store")) EXPECT_EQ(modeOf(file), 0600u) << file;
        }
        std::cout << "[ MEASURE  ] seed " << seed << ": " << how << ": " << records.size() << " stored, "
                  << kept.size() << " offered" << std::endl;
        if (HasFailure()) return;
    }
}

}  // namespace

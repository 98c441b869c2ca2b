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
// "Delete everything" over a store of 100,000 dictations is confirmed in
// Settings as soon as the window shows (its check still running) and the
// application ended at a drawn moment from the confirmation to the end, the
// next start killed in turn at a drawn moment of its own (its check and the
// deletion it carries out); the start after it holds none of the deleted
// words in its rows or its files.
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

#include "StoreFileQuery.h"
#include "TestSupport.h"

#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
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

// The kept recordings of a folder, without the words kept beside a note transcribed and not saved.
std::vector<fs::path> recordingsIn(const fs::path& folder) {
    std::vector<fs::path> files = filesIn(folder);
    std::erase_if(files, [](const fs::path& file) { return file.filename().string().starts_with("words-"); });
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

// A word in every stored dictation and nowhere else.
const char* const kDeletedWord = "Quorvantine";
constexpr int kStoredRecords = 100'000;

// A store of 100,000 dictations of about 600 characters, written once by SQL.
const fs::path& preparedStore() {
    static tvtest::ScratchDir* folder = [] {
        auto* made = new tvtest::ScratchDir();
        const fs::path file = *made / "Vurer.store";
        talvero::ModelContainer::open(file).reset();
        sqlite3* db = nullptr;
        const std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kStoredRecords) +
            ") INSERT INTO TranscriptRecord (id, rawText, text, createdAt, duration, language, modelID, sourceRaw, "
            "appName, isFavorite, notes, textWords, rawWords) SELECT printf('%08X-0000-4000-8000-%012X', i, i), '" +
            kDeletedWord + " ' || i || ' ' || hex(randomblob(290)), '" + kDeletedWord +
            " ' || i || ' ' || hex(randomblob(290)), 1700000000000000000 + i * 60000000000, 4.5, 'auto', "
            "'parakeet-v3', 'dictation', 'Editor', 0, NULL, 3, 3 FROM n;";
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "the store could not be filled: " << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
        return made;
    }();
    static const fs::path file = *folder / "Vurer.store";
    return file;
}

std::int64_t storedWithWord(const fs::path& store) {
    return tvtest::queryStoreInteger(store, std::string("SELECT count(*) FROM TranscriptRecord WHERE text LIKE '") +
                                                kDeletedWord + " %'");
}

bool fileHolds(const fs::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

bool anyStoreFileHolds(const fs::path& store, const std::string& text) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fileHolds(store.string() + suffix, text)) return true;
    }
    return false;
}

// The bytes of a recording kept before "Delete everything", in no other file.
const char* const kKeptSpeech = "KeptSpeechZvelmoric";
// A second of 16 kHz 16-bit sound whose samples spell kKeptSpeech over and
// over: a kept recording with something to transcribe.
void writeKeptSpeech(const fs::path& file) {
    const auto little = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string data;
    while (data.size() < 32000) data += kKeptSpeech;
    data.resize(32000);
    const std::string wav = "RIFF" + little(36 + 32000, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) + little(1, 2) +
                            little(16000, 4) + little(32000, 4) + little(2, 2) + little(16, 2) + "data" +
                            little(32000, 4) + data;
    std::ofstream(file, std::ios::binary) << wav;
}

// Home's words for a deletion a later start carried out.
const char* const kDeletionToldText =
    "The transcripts and recordings you deleted before Talvero Vurer last quit are now gone from this computer.";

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
            if (!recordingsIn(pending).empty()) {
                // Offered where it was made: a dictation on Home, a note on Notes;
                // a note transcribed and not saved is shown again as such, with its words.
                if (plan.note && plan.moment == 2) {
                    ASSERT_TRUE(view.press(app.pid(), "Notes"));
                    EXPECT_TRUE(view.waitForText(app.pid(), plan.text)) << view.describe(app.pid());
                    EXPECT_TRUE(view.waitForText(app.pid(), "Save note")) << view.describe(app.pid());
                    EXPECT_FALSE(view.shows(app.pid(), "A note is waiting to be transcribed."))
                        << view.describe(app.pid());
                } else if (plan.note) {
                    ASSERT_TRUE(view.press(app.pid(), "Notes"));
                    EXPECT_TRUE(view.waitForText(app.pid(), "A note is waiting to be transcribed."))
                        << view.describe(app.pid());
                } else {
                    EXPECT_TRUE(view.waitForText(app.pid(), "A recording is waiting to be transcribed."))
                        << view.describe(app.pid());
                }
            }
            app.signal(SIGTERM);
            ASSERT_TRUE(app.waitForExit());
        }

        const auto records = recordsSaying(home, plan.text);
        const auto kept = recordingsIn(pending);
        for (const auto& file : filesIn(pending)) EXPECT_EQ(modeOf(file), 0600u) << file;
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

TEST_F(KilledOnX11, DeleteEverythingEndedAtAnyMomentLeavesNothingOfWhatItDeleted) {
    const auto firstSeed = variable("TV_KILL_SEED", std::random_device{}());
    const auto count = variable("TV_KILL_COUNT", 1);
    const fs::path& prepared = preparedStore();
    ASSERT_EQ(storedWithWord(prepared), kStoredRecords);
    for (unsigned long long seed = firstSeed; seed < firstSeed + count; ++seed) {
        std::mt19937_64 draw(seed);
        const End first = static_cast<End>(draw() % 3);
        // Mostly while it runs (a few hundred milliseconds), sometimes after.
        const std::chrono::milliseconds after(draw() % 4 == 0 ? draw() % 2500 : draw() % 300);
        // The start after it: killed or ended by SIGTERM (no tray yet) while
        // it opens the store, or left alone.
        const int nextStart = static_cast<int>(draw() % 3);
        const std::chrono::milliseconds nextAfter(draw() % 2500);
        std::string how = std::string("ended by ") + kEndNames[static_cast<int>(first)] + " " +
                          std::to_string(after.count()) + " ms after the confirmation";
        if (nextStart != 2) {
            how += ", the next start ended by " + std::string(nextStart == 0 ? "SIGKILL" : "SIGTERM") + " " +
                   std::to_string(nextAfter.count()) + " ms after its launch";
        }
        SCOPED_TRACE("TV_KILL_SEED=" + std::to_string(seed) + " TV_KILL_COUNT=1: \"Delete everything\" " + how);
        user.reset();
        user = std::make_unique<UsersDesktop>();
        ASSERT_TRUE(user->desktop.ready()) << user->desktop.problem();
        ASSERT_TRUE(user->microphone.ready());
        ASSERT_TRUE(user->view.ready()) << user->view.problem();
        auto& view = user->view;
        const apptest::UserHome home;
        const fs::path folder = home.dataFolder() / "Talvero Vurer";
        const fs::path store = folder / "Vurer.store";
        fs::create_directories(folder);
        fs::copy_file(prepared, store);
        // Speech kept from an earlier run, never transcribed: a dictation and a note.
        const fs::path pending = folder / "Pending";
        fs::create_directories(pending);
        for (const char* name : {"retry-", "retry-note-"}) {
            writeKeptSpeech(pending / (name + talvero::Uuid::random().uuidString() + ".wav"));
        }
        bool done = false;
        bool left = false;  // still asked once it had ended
        {
            apptest::RunningApplication app(user->desktop, home, user->microphone, {.environment = view.environment()});
            ASSERT_TRUE(app.waitUntilReady());
            ASSERT_TRUE(view.waitForText(app.pid(), "Settings"));
            ASSERT_TRUE(view.press(app.pid(), "Settings"));
            // Privacy, the last of the picker's four equal segments, clicked
            // with the pointer until its card shows (a click lost while the
            // page is still laid out is made again, as a user would).
            ASSERT_TRUE(waitUntil([&] { return view.box(app.pid(), "Settings sections").has_value(); },
                                  kStepDeadline, "the Settings page"));
            ASSERT_TRUE(waitUntil(
                [&] {
                    if (view.shows(app.pid(), "History & privacy")) return true;
                    const auto box = view.box(app.pid(), "Settings sections");
                    if (!box) return false;
                    const double segment = (box->width - 6) / 4.0;
                    user->windows.clickAt(box->x + 3 + static_cast<int>(segment * 3.5), box->y + box->height / 2);
                    return static_cast<bool>(waitUntil(
                        [&] { return view.shows(app.pid(), "History & privacy"); }, std::chrono::seconds(5),
                        "the History & privacy card"));
                },
                kStepDeadline, "the History & privacy card", [&] { return view.describe(app.pid()); }));
            ASSERT_TRUE(view.waitForText(app.pid(), "Delete"));
            ASSERT_TRUE(view.press(app.pid(), "Delete"));
            ASSERT_TRUE(view.waitForText(app.pid(), "Delete everything"));
            ASSERT_TRUE(view.press(app.pid(), "Delete everything"));
            ASSERT_TRUE(app.waitForLog("store: the deletion of every transcript is asked"));
            std::this_thread::sleep_for(after);  // the drawn moment
            done = app.logCount("store: every transcript is deleted") > 0;
            ASSERT_TRUE(end(app, first));
        }
        left = fs::exists(store.string() + "-erasure") ||
               tvtest::queryStoreInteger(store, "SELECT count(*) FROM PendingErasure") != 0;
        if (nextStart != 2) {
            apptest::RunningApplication app(user->desktop, home, user->microphone, {.environment = view.environment()});
            std::this_thread::sleep_for(nextAfter);  // the drawn moment
            app.signal(nextStart == 0 ? SIGKILL : SIGTERM);
            ASSERT_TRUE(app.waitForExit());
        }
        {
            apptest::RunningApplication app(user->desktop, home, user->microphone, {.environment = view.environment()});
            ASSERT_TRUE(app.waitUntilReady());
            ASSERT_TRUE(view.waitForText(app.pid(), "Home"));
            // Left unfinished and nothing started since: this start finished it, and says so.
            // (It is carried out off the window's thread once the window shows.)
            if (left && nextStart == 2) {
                const char* const finished = "store: the deletion of every transcript asked before the last quit is done";
                EXPECT_TRUE(app.waitForLog(finished));
                EXPECT_EQ(app.logCount(finished), 1) << app.log();
            }
            // Finished by a start after the one that asked: told in the window,
            // though no notification service runs and a start between may have
            // been ended before anyone read it.
            if (left) EXPECT_TRUE(view.waitForText(app.pid(), kDeletionToldText)) << view.describe(app.pid());
            EXPECT_FALSE(view.shows(app.pid(), "A recording is waiting to be transcribed.")) << view.describe(app.pid());
            app.signal(SIGTERM);
            ASSERT_TRUE(app.waitForExit());
        }
        EXPECT_EQ(storedWithWord(store), 0) << "deleted, still stored";
        EXPECT_FALSE(anyStoreFileHolds(store, kDeletedWord)) << "a deleted word is still in the store's files";
        EXPECT_FALSE(fs::exists(store.string() + "-erasure")) << "the deletion is still asked";
        EXPECT_TRUE(filesIn(pending).empty()) << "a kept recording outlived \"Delete everything\"";
        for (const auto& top : {home.dataFolder(), home.cacheFolder(), home.runtimeFolder()}) {
            for (const auto& file : filesIn(top)) {
                EXPECT_FALSE(fileHolds(file, kDeletedWord)) << "a deleted word is kept in " << file;
                EXPECT_FALSE(fileHolds(file, kKeptSpeech)) << "deleted speech is kept in " << file;
            }
        }
        EXPECT_EQ(modeOf(folder), 0700u);
        for (const auto& file : filesIn(folder)) {
            if (file.filename().string().starts_with("Vurer.store")) EXPECT_EQ(modeOf(file), 0600u) << file;
        }
        std::cout << "[ MEASURE  ] seed " << seed << ": \"Delete everything\" " << how
                  << (done ? " (done before the end)" : "") << (left ? " (left to the next start)" : "") << std::endl;
        if (HasFailure()) return;
    }
}

}  // namespace

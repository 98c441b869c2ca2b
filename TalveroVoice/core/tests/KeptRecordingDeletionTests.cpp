// Kept recordings the user deletes ("Delete everything", Delete, "New note"
// letting a note go) on real folders, with this computer refusing some
// removals (the retry folder read-only for the user, a recording marked
// immutable) at a drawn number of starts: none refused is counted, logged or
// offered as deleted, the user is told the cause and a way out that works
// for it, and the first start that can remove them does, whatever came
// between. A "Delete everything" a kill interrupted takes every recording
// made before it, also those the kill left where they were being recorded
// (on the same disk or another), and nothing made after it, whose time a
// move keeps.
//
// TV_RECORDING_DELETION_SEED sets the first seed, TV_RECORDING_DELETION_ORDERS
// the number of orders (each test).
#include "AudioTestSignals.h"
#include "DictationFixture.h"
#include "FileSizeCap.h"
#include "ImmutableFlag.h"
#include "ModesApply.h"
#include "RefusedRemovals.h"
#include "SeededOrders.h"
#include "StoreTestSupport.h"
#include "TerminalCapture.h"

#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/RecordingFiles.h"

#include "platform/audio/WAVWriter.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <optional>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kept_recording_deletion_tests {

using namespace dictationtest;
using talvero::AppEnvironment;
using Clock = std::chrono::system_clock;

using tvtest::setImmutable;

using tvtest::Refusal;
using Refused = tvtest::RefusedRemovals;
const char* const kRefusalNames[] = {"nothing refused", "the retry folder read-only", "recordings immutable"};

struct Home {
    fs::path pending;
    fs::path run;
};

bool listed(const std::vector<fs::path>& files, const fs::path& file) {
    return std::find(files.begin(), files.end(), file) != files.end();
}

class KeptRecordingDeletionTest : public DictationTest {
protected:
    KeptRecordingDeletionTest() {
        platform::log::forgetRepeatedRecords();
        settings_->preloadModel.set(false);
    }

    // The application started again over `home`: its start-up done.
    std::shared_ptr<AppEnvironment> start(const Home& home,
                                          std::shared_ptr<talvero::ModelContainer> container = nullptr) {
        auto made = services();
        made.pendingFolder = home.pending;
        made.temporaryFolder = home.run;
        made.container = std::move(container);
        made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
        auto env = AppEnvironment::make(std::move(made));
        env->bootstrap();
        return env;
    }

    // A user's data and runtime folders under `folder` of the scratch folder (the runtime one made).
    Home homeIn(const std::string& folder) const {
        const Home home{scratch_ / folder / "data" / "Talvero Vurer" / "Pending", scratch_ / folder / "run"};
        fs::create_directories(home.run);
        return home;
    }

    // The application started over `home`, recording into its runtime folder, and the user speaking.
    void startWithTheUserSpeaking(const Home& home) {
        recorder_ = std::make_shared<talvero::AudioRecorder>(source_, clock_, home.run);
        env_ = start(home);
        speak(kHelloWorld);
    }

    // The file a recording under way writes in `home`'s runtime folder.
    static std::optional<fs::path> recordingUnderWay(const Home& home) {
        std::optional<fs::path> recording;
        for (const auto& entry : fs::directory_iterator(home.run)) {
            if (talvero::isRecordingInProgress(entry.path())) recording = entry.path();
        }
        return recording;
    }

    // A recording kept for a retry, last written at `at`.
    fs::path keep(const Home& home, bool note, Clock::time_point at) {
        fs::create_directories(home.pending);
        const fs::path file =
            home.pending / ((note ? "retry-note-" : "retry-") + talvero::Uuid::random().uuidString() + ".wav");
        audiotest::writeWav(file, 16000, {audiotest::sine(440, 16000, 16000)});  // a second of sound
        fs::last_write_time(file, std::chrono::file_clock::from_sys(at));
        return file;
    }

    // The application's lines about recordings since the last call.
    std::vector<std::string> lines() {
        // Each order's lines are its own: not held back as a flood of the orders before.
        platform::log::forgetRepeatedRecords();
        std::vector<std::string> found;
        std::istringstream shown(terminal_.drain());
        for (std::string line; std::getline(shown, line);) {
            if (line.rfind("dictation: ", 0) == 0 || line.rfind("notes: ", 0) == 0) found.push_back(line);
        }
        return found;
    }

    static bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; });
    }

    tvtest::TerminalCapture terminal_;
    const tvtest::StandardErrorOn onTerminal_{terminal_.terminal()};
};

enum class Deletion { everything, theTarget, theUnsavedNote };
const char* const kDeletionNames[] = {"Delete everything", "Delete on Home", "New note"};

TEST_F(KeptRecordingDeletionTest, ARefusedRemovalIsNeverTakenForDoneIsToldAndGoesAtTheFirstStartThatCan) {
    const tvtest::SeededOrders orders("TV_RECORDING_DELETION", 8);
    int refusedOrders = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        const std::string folder = "seed-" + std::to_string(seed);
        const Home home = homeIn(folder);
        const auto now = Clock::now();
        std::vector<fs::path> kept;
        const int count = 1 + static_cast<int>(draw() % 4);
        for (int i = 0; i < count; ++i) kept.push_back(keep(home, draw() % 2 == 0, now - std::chrono::minutes(10 + i)));
        const auto deletion = static_cast<Deletion>(draw() % 3);
        auto refusal = static_cast<Refusal>(draw() % 3);
        const int refusedStarts = static_cast<int>(draw() % 3);
        std::vector<fs::path> asked = kept;
        if (deletion != Deletion::everything) asked = {kept[draw() % kept.size()]};
        std::vector<fs::path> locked;
        for (const auto& file : kept) {
            if (draw() % 2 == 0) locked.push_back(file);
        }
        if (locked.empty()) locked.push_back(asked.front());
        // A computer that does not let the test lock files refuses by the folder's mode instead.
        if (refusal == Refusal::immutableFiles && !(setImmutable(locked.front(), true) && setImmutable(locked.front(), false))) {
            refusal = Refusal::readOnlyFolder;
        }
        // Kept after the ask ("Delete everything" goes by the time a recording was made).
        std::optional<fs::path> later;
        if (deletion == Deletion::everything) later = keep(home, draw() % 2 == 0, now + std::chrono::hours(1));
        SCOPED_TRACE("TV_RECORDING_DELETION_SEED=" + std::to_string(seed) + " TV_RECORDING_DELETION_ORDERS=1: " +
                     kDeletionNames[static_cast<int>(deletion)] + " of " + std::to_string(asked.size()) + " of " +
                     std::to_string(kept.size()) + ", " + kRefusalNames[static_cast<int>(refusal)] + ", " +
                     std::to_string(refusedStarts) + " start(s) refused too");

        std::vector<fs::path> refused;
        for (const auto& file : asked) {
            if (refusal == Refusal::readOnlyFolder || (refusal == Refusal::immutableFiles && listed(locked, file))) {
                refused.push_back(file);
            }
        }
        if (!refused.empty()) ++refusedOrders;
        const std::string wayOut = refusal == Refusal::readOnlyFolder ? "chmod u+w \"" + home.pending.string() + "\""
                                                                      : std::string("chattr -i");
        // Refused and still there, told with the way out that works, not offered.
        const auto checkRefused = [&](const std::shared_ptr<AppEnvironment>& env) {
            for (const auto& file : asked) {
                EXPECT_EQ(fs::exists(file), listed(refused, file)) << file;
                EXPECT_FALSE(listed(env->keptRecordings.get(), file)) << "offered after it was deleted: " << file;
                EXPECT_NE(env->retryAudioURL.get(), std::optional(file));
            }
            for (const auto& file : kept) {
                if (!listed(asked, file)) EXPECT_TRUE(listed(env->keptRecordings.get(), file)) << "not deleted: " << file;
            }
            if (later) EXPECT_TRUE(listed(env->keptRecordings.get(), *later)) << "kept after the ask";
            const std::string& notice = env->deletionNotice.get();
            if (refused.empty()) {
                EXPECT_EQ(notice, "");
                return;
            }
            EXPECT_NE(notice.find("still on this computer"), std::string::npos) << notice;
            EXPECT_NE(notice.find(wayOut), std::string::npos) << notice;
            if (refusal == Refusal::immutableFiles) EXPECT_EQ(notice.find("chmod"), std::string::npos) << notice;
        };

        auto env = start(home);
        lines();
        {
            std::optional<Refused> fault;
            if (refusal != Refusal::none) fault.emplace(refusal, home.pending, locked);
            std::optional<std::string> told;
            switch (deletion) {
                case Deletion::everything: told = env->deleteKeptRecordings(); break;
                case Deletion::theTarget:
                    env->retryAudioURL.set(asked.front());
                    env->deleteRetryRecording();
                    break;
                case Deletion::theUnsavedNote:
                    env->unsavedNote = asked.front();
                    env->refreshKeptRecordings();
                    env->discardUnsavedNote();
                    EXPECT_EQ(env->unsavedNote, std::nullopt);
                    break;
            }
            checkRefused(env);
            const std::size_t gone = asked.size() - refused.size();
            const auto logged = lines();
            switch (deletion) {
                case Deletion::everything:
                    EXPECT_EQ(told.has_value(), !refused.empty());
                    if (told) EXPECT_NE(env->deletionNotice.get().find(*told), std::string::npos);
                    EXPECT_EQ(anyStartsWith(logged, "dictation: deleted "), gone > 0) << ::testing::PrintToString(logged);
                    if (gone > 0) {
                        EXPECT_TRUE(anyStartsWith(logged, "dictation: deleted " + std::to_string(gone) + " kept"))
                            << ::testing::PrintToString(logged);
                    }
                    break;
                case Deletion::theTarget:
                    EXPECT_EQ(anyStartsWith(logged, "dictation: deleted a kept recording"), gone > 0)
                        << ::testing::PrintToString(logged);
                    break;
                case Deletion::theUnsavedNote:
                    EXPECT_EQ(anyStartsWith(logged, "notes: a note not saved was discarded"), gone > 0)
                        << ::testing::PrintToString(logged);
                    break;
            }
            for (int i = 0; i < refusedStarts; ++i) {
                env.reset();
                env = start(home);
                checkRefused(env);
                EXPECT_FALSE(anyStartsWith(lines(), "dictation: deleted ")) << "refused again";
            }
            env.reset();
        }
        // The first start that can remove them does, and tells it in the
        // window as the transcripts' deletion is: that they are gone now.
        env = start(home);
        for (const auto& file : asked) EXPECT_FALSE(fs::exists(file)) << file;
        const auto logged = lines();
        if (!refused.empty()) {
            EXPECT_TRUE(anyStartsWith(logged, "dictation: deleted " + std::to_string(refused.size()) + " kept"))
                << ::testing::PrintToString(logged);
            const std::string gone = refused.size() == 1
                                         ? "The recording you deleted before Talvero Vurer last quit is now gone "
                                           "from this computer."
                                         : "The " + std::to_string(refused.size()) +
                                               " recordings you deleted before Talvero Vurer last quit are now gone "
                                               "from this computer.";
            EXPECT_EQ(env->deletionNotice.get(), gone);
        } else {
            EXPECT_EQ(env->deletionNotice.get(), "");
        }
        // Done: the start after it deletes nothing more.
        env.reset();
        env = start(home);
        for (const auto& file : kept) {
            if (!listed(asked, file)) EXPECT_TRUE(listed(env->keptRecordings.get(), file)) << file;
        }
        if (later) EXPECT_TRUE(listed(env->keptRecordings.get(), *later));
        EXPECT_FALSE(anyStartsWith(lines(), "dictation: deleted "));
        env.reset();
    }
    if (orders.count >= 8) EXPECT_GT(refusedOrders, 0) << "no removal was refused";
}

// A WAV as the recorder leaves it when killed: samples on disk, the header
// not yet refreshed for them.
fs::path recordingLeftByAKill(const fs::path& folder, bool note, Clock::time_point at) {
    const fs::path file = folder / ((note ? "talvero-note-" : "talvero-voice-") + talvero::Uuid::random().uuidString() +
                                    ".wav");
    {
        platform::audio::WAVWriter writer(file, 16000, 1, platform::audio::WAVSampleFormat::float32);
        const std::vector<float> samples(16000, 0.25f);
        writer.write(samples.data(), samples.size());
        writer.close();
    }
    std::ofstream(file, std::ios::binary | std::ios::app).write("\0\0\0\0\0\0\0\0", 8);
    fs::last_write_time(file, std::chrono::file_clock::from_sys(at));
    return file;
}

// A folder on another disk than `beside` for the recordings being made, as
// the runtime folder in memory usually is; nothing when there is none.
std::optional<fs::path> folderOnAnotherDisk(const fs::path& beside, const std::string& name) {
    struct stat here {}, there {};
    if (::stat(beside.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
        return std::nullopt;
    }
    const fs::path folder = fs::path("/dev/shm") / ("talvero-test-" + std::to_string(::getpid()) + "-" + name);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::nullopt;
    return folder;
}

TEST_F(KeptRecordingDeletionTest, AnInterruptedDeleteEverythingTakesWhatWasRecordedBeforeItWhereverAKillLeftIt) {
    const tvtest::SeededOrders orders("TV_RECORDING_DELETION", 8);
    int moved = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        const std::string folder = "seed-" + std::to_string(seed);
        const fs::path data = scratch_ / folder / "data" / "Talvero Vurer";
        std::optional<fs::path> elsewhere;
        const bool otherDisk = draw() % 2 == 0;
        fs::create_directories(data);
        if (otherDisk) elsewhere = folderOnAnotherDisk(data, folder);
        const Home home{data / "Pending", elsewhere ? *elsewhere : scratch_ / folder / "run"};
        fs::create_directories(home.run);
        const bool refusedFirst = draw() % 2 == 0;
        SCOPED_TRACE("TV_RECORDING_DELETION_SEED=" + std::to_string(seed) + " TV_RECORDING_DELETION_ORDERS=1: " +
                     (elsewhere ? "recorded on another disk" : "recorded on the same disk") +
                     (refusedFirst ? ", the first start refused" : ""));
        const auto askedAt = std::chrono::time_point_cast<std::chrono::seconds>(Clock::now()) - std::chrono::minutes(5);
        const fs::path store = data / "Vurer.store";
        {
            auto container = talvero::ModelContainer::open(store);
            for (int i = 0; i < 3; ++i) container->mainContext().insert(storetest::record("said " + std::to_string(i), storetest::at(i + 1)));
            container->mainContext().save();
        }
        {
            std::ofstream ask(store.string() + "-erasure");
            ask << "3\n";
        }
        fs::last_write_time(store.string() + "-erasure", std::chrono::file_clock::from_sys(askedAt));

        std::vector<fs::path> before, after;  // in the retry folder
        std::vector<std::pair<fs::path, Clock::time_point>> leftBefore, leftAfter;  // where they were recorded
        const int count = 2 + static_cast<int>(draw() % 5);
        for (int i = 0; i < count; ++i) {
            const bool early = draw() % 2 == 0;
            const auto at = askedAt + (early ? -1 : 1) * std::chrono::seconds(1 + draw() % 600);
            if (draw() % 2 == 0) {
                (early ? before : after).push_back(keep(home, draw() % 2 == 0, at));
            } else {
                (early ? leftBefore : leftAfter).emplace_back(recordingLeftByAKill(home.run, draw() % 2 == 0, at), at);
            }
        }
        fs::create_directories(home.pending);
        // `movable`: the retry folder takes the recordings a kill left.
        const auto everyKept = [&](const std::shared_ptr<AppEnvironment>& env, const char* when, bool movable) {
            SCOPED_TRACE(when);
            for (const auto& file : before) EXPECT_FALSE(listed(env->keptRecordings.get(), file)) << file;
            for (const auto& [file, at] : leftBefore) {
                EXPECT_FALSE(fs::exists(file)) << "recorded before the ask: " << file;
                EXPECT_FALSE(listed(env->keptRecordings.get(), home.pending / talvero::keptRecordingName(file)))
                    << "offered after it was deleted: " << file;
            }
            for (const auto& file : after) EXPECT_TRUE(listed(env->keptRecordings.get(), file)) << file;
            for (const auto& [file, at] : leftAfter) {
                const fs::path kept = home.pending / talvero::keptRecordingName(file);
                if (!movable) {
                    EXPECT_TRUE(fs::exists(file)) << "recorded after the ask: " << file;
                    continue;
                }
                EXPECT_TRUE(listed(env->keptRecordings.get(), kept)) << "recorded after the ask: " << file;
                std::error_code unread;
                EXPECT_EQ(fs::last_write_time(kept, unread), std::chrono::file_clock::from_sys(at))
                    << "its time is the recording's";
            }
        };
        {
            std::optional<Refused> fault;
            if (refusedFirst) fault.emplace(Refusal::readOnlyFolder, home.pending, std::vector<fs::path>{});
            auto container = std::shared_ptr<talvero::ModelContainer>(
                talvero::ModelContainer::open(store, talvero::IntegrityCheck::whileReading));
            auto env = start(home, container);
            container->settleIntegrityCheck();
            lines();  // read, so the terminal never fills
            everyKept(env, "the start after the kill", !refusedFirst);
            for (const auto& file : before) EXPECT_EQ(fs::exists(file), refusedFirst) << file;
            if (refusedFirst && !before.empty()) {
                EXPECT_NE(env->deletionNotice.get().find("still on this computer"), std::string::npos);
            }
            env.reset();
        }
        auto container = std::shared_ptr<talvero::ModelContainer>(
            talvero::ModelContainer::open(store, talvero::IntegrityCheck::whileReading));
        auto env = start(home, container);
        container->settleIntegrityCheck();
        lines();
        everyKept(env, "the start after it", true);
        for (const auto& file : before) EXPECT_FALSE(fs::exists(file)) << file;

        EXPECT_EQ(container->mainContext().transcriptCount(), 0);
        moved += static_cast<int>(leftAfter.size());
        env.reset();
        if (elsewhere) fs::remove_all(*elsewhere);
    }
    if (orders.count >= 8) EXPECT_GT(moved, 0) << "no recording made after the ask was left by the kill";
}

// How a dictation's recording is done with: its words stored (or typed with
// history off), Escape while it records (the recorder's own cancel), or a
// stop too soon to transcribe.
enum class Ending { transcribed, cancelled, tooShort };
const char* const kEndingNames[] = {"transcribed", "cancelled while recording", "stopped too soon"};

// A dictation whose recording this computer refuses to remove once it is done
// with, however it ended: it goes as a deleted one does, history on or off:
// asked by name beside the retry folder, told with the way out, never offered
// back as a recording a crash left, and removed at the first start that can.
TEST_F(KeptRecordingDeletionTest, ADoneRecordingWhoseRemovalIsRefusedIsAskedToldAndNeverOfferedBack) {
    const tvtest::SeededOrders orders("TV_DONE_RECORDING", 6);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        const std::string folder = "done-" + std::to_string(seed);
        terminal_.drain();  // the lines so far: the terminal holds only so many
        const Home home = homeIn(folder);
        const bool history = draw() % 2 == 0;
        auto refusal = draw() % 2 == 0 ? Refusal::readOnlyFolder : Refusal::immutableFiles;
        const int refusedStarts = static_cast<int>(draw() % 3);
        const auto ending = static_cast<Ending>(draw() % 3);
        const fs::path probe = home.run / "probe";
        std::ofstream(probe) << "probe";
        if (refusal == Refusal::immutableFiles && !(setImmutable(probe, true) && setImmutable(probe, false))) {
            refusal = Refusal::readOnlyFolder;
        }
        fs::remove(probe);
        SCOPED_TRACE("TV_DONE_RECORDING_SEED=" + std::to_string(seed) + " TV_DONE_RECORDING_ORDERS=1: history " +
                     (history ? "on, " : "off, ") + kEndingNames[static_cast<int>(ending)] + ", " +
                     kRefusalNames[static_cast<int>(refusal)] + ", " + std::to_string(refusedStarts) +
                     " start(s) refused too");
        settings_->historyEnabled.set(history);
        startWithTheUserSpeaking(home);
        startByShortcut();
        ASSERT_EQ(kind(), talvero::RecordingState::Kind::recording);
        const std::optional<fs::path> recording = recordingUnderWay(home);
        ASSERT_TRUE(recording);
        std::optional<Refused> refused;
        if (refusal == Refusal::readOnlyFolder) refused.emplace(refusal, home.run, std::vector<fs::path>{});
        // An immutable file is locked once the recorder has written its last
        // (a stop too soon or a cancel removes it at once: locked before).
        const auto lockIt = [&] {
            if (refusal == Refusal::immutableFiles) refused.emplace(refusal, home.run, std::vector<fs::path>{*recording});
        };
        if (ending == Ending::cancelled) {
            source_->feedAll();
            clock_->advance(std::chrono::seconds(1));
            lockIt();
            env_->handleShortcutPress(talvero::ShortcutAction::cancel);
            ASSERT_EQ(kind(), talvero::RecordingState::Kind::idle);
        } else {
            if (ending == Ending::tooShort) {
                source_->feedAll();
                lockIt();
            }
            const auto run = recordAndStop(ending == Ending::tooShort ? 0.2 : 1.0);
            if (ending == Ending::transcribed) lockIt();
            finish(run);
            if (ending == Ending::transcribed) {
                ASSERT_EQ(env_->lastCleaned.get(), "hello world.") << env_->state.get().message;
            } else {
                ASSERT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Recording too short."));
            }
        }
        ASSERT_TRUE(fs::exists(*recording)) << "the refusal did not hold";

        const std::string wayOut = refusal == Refusal::readOnlyFolder ? "chmod u+w \"" + home.run.string() + "\""
                                                                      : std::string("chattr -i");
        const auto stillRefused = [&](const std::shared_ptr<AppEnvironment>& env, const std::string& when) {
            SCOPED_TRACE(when);
            EXPECT_TRUE(fs::exists(*recording));
            EXPECT_TRUE(env->keptRecordings.get().empty()) << "offered back: " << env->keptRecordings.get().front();
            EXPECT_FALSE(env->retryAudioURL.get());
            std::error_code none;
            EXPECT_EQ(std::distance(fs::directory_iterator(home.pending, none), fs::directory_iterator()), 0)
                << "moved into the retry folder";
            const std::string& notice = env->deletionNotice.get();
            EXPECT_NE(notice.find("still on this computer"), std::string::npos) << notice;
            EXPECT_NE(notice.find(wayOut), std::string::npos) << notice;
            const std::string ask = storetest::fileBytes(home.pending.parent_path() / "Vurer.recording-deletion");
            EXPECT_NE(ask.find(recording->filename().string()), std::string::npos) << "not asked: " << ask;
        };
        stillRefused(env_, "the run that made it");
        for (int i = 0; i < refusedStarts; ++i) stillRefused(start(home), "a start still refused");
        refused.reset();
        const auto next = start(home);
        EXPECT_FALSE(fs::exists(*recording)) << "not removed by the first start that can";
        EXPECT_TRUE(next->keptRecordings.get().empty());
        // Told as still there before: told gone now.
        EXPECT_EQ(next->deletionNotice.get(),
                  "The recording you deleted before Talvero Vurer last quit is now gone from this computer.");
        EXPECT_FALSE(fs::exists(home.pending.parent_path() / "Vurer.recording-deletion"));
        if (HasFailure()) return;
    }
}

// A full disk that refuses the retry folder a recording (made on another
// disk, in memory, as the runtime folder usually is): it waits where it was
// made, offered as any kept one (a note as the unsaved note), and the user is
// told that a logout loses it, with the way out; a start still refused tells
// again, and the first that can keeps it in the retry folder, where Retry
// transcribes it.
TEST_F(KeptRecordingDeletionTest, ARecordingTheRetryFolderRefusesWaitsWhereItWasAndIsToldAsLostAtLogout) {
    const tvtest::SeededOrders orders("TV_KEPT_IN_PLACE", 6);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937_64 draw(seed);
        const std::string folder = "in-place-" + std::to_string(seed);
        terminal_.drain();  // the lines so far: the terminal holds only so many
        const fs::path data = scratch_ / folder / "data" / "Talvero Vurer";
        fs::create_directories(data);
        const auto elsewhere = folderOnAnotherDisk(data, folder);
        if (!elsewhere) GTEST_SKIP() << "no second disk for the recordings";
        const Home home{data / "Pending", *elsewhere};
        const bool note = draw() % 2 == 0;
        const int refusedStarts = static_cast<int>(draw() % 3);
        // A full disk, or a data folder read-only, whose store the banner already says cannot be written.
        const bool readOnly = draw() % 2 == 0;
        SCOPED_TRACE("TV_KEPT_IN_PLACE_SEED=" + std::to_string(seed) + " TV_KEPT_IN_PLACE_ORDERS=1: " +
                     (note ? "a note transcribed" : "a dictation failed") + ", " + std::to_string(refusedStarts) +
                     " start(s) still refused" + (readOnly ? ", the retry folder read-only" : ", the disk full"));
        settings_->defaultModelID.set(note ? "parakeet-v3" : "parakeet-v2");  // v2 is not installed: the run fails
        startWithTheUserSpeaking(home);
        if (note) {
            pending_.push_back(env_->startRecording(talvero::TranscriptSource::note, false, false));
            ASSERT_TRUE(coretest::pumpUntil([&] { return kind() != talvero::RecordingState::Kind::requestingPermission; }));
        } else {
            startByShortcut();
        }
        ASSERT_EQ(kind(), talvero::RecordingState::Kind::recording);
        const std::optional<fs::path> recording = recordingUnderWay(home);
        ASSERT_TRUE(recording);
        const auto told = [&](const std::shared_ptr<AppEnvironment>& env, const std::string& when) {
            SCOPED_TRACE(when);
            const std::string& notice = env->storeNotice.get();
            EXPECT_NE(notice.find("emptied when you log out"), std::string::npos) << notice;
            EXPECT_NE(notice.find(readOnly ? "is read-only for you" : "the disk that holds it is full"),
                      std::string::npos) << notice;
            EXPECT_NE(notice.find(readOnly ? "chmod u+w" : "free some space"), std::string::npos) << notice;
            EXPECT_NE(notice.find(note ? "on Notes" : "on Home"), std::string::npos) << notice;
        };
        const std::string storeRefused = "History can be read but not changed: the transcript store cannot be "
                                         "written because the folder is read-only for you.";
        if (readOnly) env_->storeNotice.set(storeRefused);
        source_->feedAll();  // what was said reaches the file before the disk fills
        {
            std::optional<tvtest::FileSizeCap> full;
            std::optional<tvtest::ModesApply> modes;
            fs::create_directories(home.pending);
            if (readOnly) {
                modes.emplace();
                ::chmod(home.pending.c_str(), 0500);
            } else {
                full.emplace(0);
            }
            struct Writable {
                fs::path folder;
                ~Writable() { ::chmod(folder.c_str(), 0700); }
            } restore{home.pending};
            finish(recordAndStop(1.0));
            ASSERT_TRUE(fs::exists(*recording)) << "lost on a full disk";
            if (note) {
                EXPECT_EQ(env_->unsavedNote, std::optional(*recording));
            } else {
                EXPECT_EQ(kind(), talvero::RecordingState::Kind::failed);
                EXPECT_TRUE(listed(env_->keptRecordings.get(), *recording)) << "not offered";
                EXPECT_EQ(env_->retryAudioURL.get(), std::optional(*recording));
            }
            told(env_, "the run that made it");
            if (readOnly) EXPECT_EQ(env_->storeNotice.get().rfind(storeRefused, 0), 0u) << "the store's part went";
            for (int i = 0; i < refusedStarts; ++i) {
                env_ = start(home);
                EXPECT_TRUE(fs::exists(*recording));
                EXPECT_TRUE(listed(env_->keptRecordings.get(), *recording)) << "not offered";
                told(env_, "a start still refused");
            }
        }
        env_ = start(home);
        EXPECT_FALSE(fs::exists(*recording)) << "left in the temporary folder";
        ASSERT_EQ(env_->keptRecordings.get().size(), 1u);
        const fs::path kept = env_->keptRecordings.get().front();
        EXPECT_EQ(kept.parent_path(), home.pending);
        EXPECT_EQ(talvero::recordingName(kept).id, talvero::recordingName(*recording).id);
        EXPECT_EQ(talvero::recordingName(kept).purpose == talvero::RecordingPurpose::note, note);
        EXPECT_EQ(env_->storeNotice.get().find("log out"), std::string::npos) << env_->storeNotice.get();
        settings_->defaultModelID.set("parakeet-v3");
        ASSERT_TRUE(env_->targetKept(note));
        pending_.push_back(env_->retryTranscription());
        finish(pending_.back());
        EXPECT_EQ(env_->lastCleaned.get(), "hello world.") << env_->state.get().message;
        if (HasFailure()) return;
    }
}

}  // namespace kept_recording_deletion_tests

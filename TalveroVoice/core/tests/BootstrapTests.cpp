// The one-time start-up: the retry folder's clean-up and the recordings a
// crash left behind, the shortcuts, and running only once.
#include "AudioTestSignals.h"
#include "DictationFixture.h"
#include "SeededOrders.h"
#include "StoreTestSupport.h"
#include "talvero/MemoryPressureWatch.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"

#include "platform/audio/SoundServerSourceWatch.h"

#include "ombrisonic/foundation/Folders.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <fstream>
#include <map>
#include <thread>

namespace bootstrap_tests {

using namespace dictationtest;
using talvero::AppEnvironment;

class BootstrapTest : public DictationTest {
protected:
    fs::path fileAged(const fs::path& folder, const std::string& name, std::chrono::seconds age) {
        fs::create_directories(folder);
        const fs::path path = folder / name;
        // A second of sound: a recording with something in it to transcribe.
        audiotest::writeWav(path, 16000, {audiotest::sine(440, 16000, 16000)});
        fs::last_write_time(path, std::chrono::file_clock::from_sys(reference_ - age));
        return path;
    }
    const std::chrono::system_clock::time_point reference_ =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
};

TEST_F(BootstrapTest, RetryFilesOlderThanSevenDaysAreDeleted) {
    const fs::path folder = scratch_ / "Pending";
    const auto exactly = fileAged(folder, "retry-a.wav", std::chrono::seconds(604800));
    const auto older = fileAged(folder, "retry-b.wav", std::chrono::seconds(604801));
    const auto hidden = fileAged(folder, ".retry-c.wav.partial", std::chrono::hours(24 * 30));
    AppEnvironment::prunePendingAudio(folder, reference_);
    EXPECT_TRUE(fs::exists(exactly));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(hidden));
    AppEnvironment::prunePendingAudio(scratch_ / "missing", reference_);  // no folder: nothing
}

TEST_F(BootstrapTest, RecordingsACrashLeftBecomeRetriesAndTheNewestIsTheTarget) {
    const fs::path temporary = scratch_ / "run";
    fileAged(temporary, "talvero-voice-OLD.wav", std::chrono::seconds(60));
    fileAged(temporary, "talvero-voice-NEW.wav", std::chrono::seconds(5));
    const auto unrelated = fileAged(temporary, "talvero-chunk-1.wav", std::chrono::seconds(5));
    env_->recoverOrphanedRecordings();
    EXPECT_EQ(pendingFiles().size(), 2u);
    EXPECT_TRUE(fs::exists(unrelated));
    ASSERT_TRUE(env_->retryAudioURL.get());
    EXPECT_EQ(fs::last_write_time(*env_->retryAudioURL.get()),
              std::chrono::file_clock::from_sys(reference_ - std::chrono::seconds(5)));
}

// Previews, live segments and pieces a killed process left in the private
// folder go at the next start, in the runtime folder and in the folder on
// disk used without one; recordings are kept for a retry, other files stay.
TEST_F(BootstrapTest, TemporaryAudioACrashLeftGoesAtTheNextStart) {
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "runtime folder" : "no runtime folder");
        std::map<std::string, std::string> variables{{"XDG_DATA_HOME", (scratch_ / "data").string()},
                                                     {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                                                     {"XDG_CACHE_HOME", (scratch_ / "cache").string()}};
        if (runtimeFolder) variables["XDG_RUNTIME_DIR"] = (scratch_ / "run").string();
        ombrisonic::ScopedEnvironment folders(variables);
        const fs::path temporary = ombrisonic::privateTemporaryDirectory();
        EXPECT_EQ(temporary, runtimeFolder ? scratch_ / "run" : scratch_ / "cache" / "Ombrisonic" / "Temporary");
        std::vector<fs::path> left;
        for (const char* name : {"talvero-preview-A.wav", "talvero-live-B.wav", "talvero-chunk-C.wav"}) {
            left.push_back(fileAged(temporary, name, std::chrono::seconds(5)));
        }
        const auto other = fileAged(temporary, "talvero-live-notes.txt", std::chrono::seconds(5));
        const auto recording = fileAged(temporary, "talvero-voice-D.wav", std::chrono::seconds(5));

        settings_->preloadModel.set(false);
        auto fresh = AppEnvironment::make(services());
        fresh->bootstrap();
        for (const auto& file : left) EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_TRUE(fs::exists(other));
        EXPECT_FALSE(fs::exists(recording));
        ASSERT_TRUE(fresh->retryAudioURL.get());
        EXPECT_TRUE(fs::exists(*fresh->retryAudioURL.get()));
        fresh->deleteRetryRecording();
        fs::remove(other);
    }
}

TEST_F(BootstrapTest, BootstrapRunsOnceAndWiresTheShortcuts) {
    auto watched = services();
    int watches = 0;
    watched.watchMemoryPressure = [&](std::function<void()>) {
        ++watches;
        return std::unique_ptr<talvero::MemoryPressureWatch>();
    };
    env_.reset();
    env_ = AppEnvironment::make(std::move(watched));
    settings_->preloadModel.set(false);

    env_->bootstrap();
    env_->bootstrap();
    EXPECT_TRUE(env_->hasBootstrapped.get());
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(env_->hotkeyError.get(), std::nullopt);
    ASSERT_TRUE(hotkeys_->onPress);
    speak(kHelloWorld);
    hotkeys_->onPress(talvero::ShortcutAction::dictation);  // reaches the environment on the main thread
    EXPECT_EQ(kind(), talvero::RecordingState::Kind::idle);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == talvero::RecordingState::Kind::recording; }));
    env_->cancelDictation();
}

TEST_F(BootstrapTest, TheLoginItemIsTurnedOnOnlyWhileTheSettingAsks) {
    for (const bool wanted : {false, true}) {
        auto made = services();
        int enables = 0;
        made.enableLoginItem = [&] { ++enables; };
        made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
        env_ = AppEnvironment::make(std::move(made));
        settings_->preloadModel.set(false);
        settings_->launchAtLogin.set(wanted);
        env_->bootstrap();
        env_->bootstrap();
        // Off leaves an existing item alone: nothing is called at all.
        EXPECT_EQ(enables, wanted ? 1 : 0);
    }
}

TEST_F(BootstrapTest, TheSoundServerIsAskedOffTheMainThread) {
    settings_->preloadModel.set(false);
    gate_.hold();
    // A start-up that waited for the answer is let go after a while and fails
    // below instead of hanging.
    std::promise<void> testDone;
    std::atomic<bool> letGo{false};
    std::thread safety([&, done = testDone.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            letGo = true;
            gate_.release();
        }
    });
    env_->bootstrap();
    env_->finishBootstrap();
    EXPECT_TRUE(env_->hasBootstrapped.get());
    EXPECT_EQ(permissions_->microphone.get(), talvero::PermissionsCenter::MicrophoneState::notDetermined);
    testDone.set_value();
    safety.join();
    if (!letGo) gate_.release();
    EXPECT_TRUE(coretest::pumpUntil(
        [&] { return permissions_->microphone.get() == talvero::PermissionsCenter::MicrophoneState::granted; }));
}

// From start-up on, the microphone follows the sound server's news: each
// change told (from the watch's threads, several at once, while a read is
// under way and its answer already stale) leads to the answer of the server
// as it is now. Seeded orders of answers, holds and tellings;
// TV_MICROPHONE_NEWS_SEED and TV_MICROPHONE_NEWS_ORDERS set the first seed and the count.
TEST_F(BootstrapTest, TheMicrophoneFollowsTheSoundServersNewsInEveryOrder) {
    using platform::audio::CaptureAccess;
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    const tvtest::SeededOrders orders("TV_MICROPHONE_NEWS", 20);
    const std::pair<CaptureAccess, Mic> answers[] = {{CaptureAccess::granted, Mic::granted},
                                                     {CaptureAccess::noInput, Mic::noInput},
                                                     {CaptureAccess::noServer, Mic::notDetermined},
                                                     {CaptureAccess::denied, Mic::denied}};
    settings_->preloadModel.set(false);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TV_MICROPHONE_NEWS_SEED)");
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        // The server as it is now; a read takes its answer when it asks, then
        // may be held. Shared with the reads: one a timer starts late may
        // still run on a worker after this order ends, and must find its own
        // order's gate open, not the next order's (or none).
        struct Gate {
            std::atomic<CaptureAccess> now{CaptureAccess::noServer};
            std::mutex mutex;
            std::condition_variable released;
            bool holding = false;
            std::atomic<int> reads = 0;
            std::atomic<int> answered = 0;
        };
        const auto gate = std::make_shared<Gate>();
        auto& now = gate->now;
        auto& mutex = gate->mutex;
        auto& released = gate->released;
        auto& holding = gate->holding;
        auto& reads = gate->reads;
        auto& answered = gate->answered;
        auto permissions = std::make_shared<talvero::PermissionsCenter>(talvero::PermissionsCenter::Services{
            [gate] {
                const CaptureAccess answer = gate->now.load();
                ++gate->reads;
                std::unique_lock lock(gate->mutex);
                gate->released.wait(lock, [&] { return !gate->holding; });
                ++gate->answered;
                return talvero::PermissionsCenter::CaptureAnswer(answer);
            },
            {}, {}, {}, {}});
        std::function<void()> tell;
        auto made = services();
        made.permissions = permissions;
        made.watchSoundServer = [&](std::function<void()> changed, std::function<void()>) {
            tell = std::move(changed);
            return std::make_unique<platform::audio::SoundServerSourceWatch>();
        };
        env_ = talvero::AppEnvironment::make(made);
        env_->finishBootstrap();
        ASSERT_TRUE(tell) << "no watch was made";
        ASSERT_TRUE(coretest::pumpUntil([&] { return permissions->microphone.get() == Mic::notDetermined && reads > 0; }));

        for (int step = 0; step < 6; ++step) {
            const CaptureAccess access = answers[random() % 4].first;
            const Mic state = std::find_if(std::begin(answers), std::end(answers),
                                           [&](const auto& answer) { return answer.first == access; })->second;
            const bool hold = random() % 2 == 0;
            // Counted before the gate closes: a read a timer or a coalesced
            // tell starts in between would be held, and the change below then
            // only asks it to read again, starting none of its own.
            const int readsBefore = reads.load();
            {
                std::lock_guard lock(mutex);
                holding = hold;
            }
            // A first change starts a read, which takes its answer and waits while held.
            now = answers[random() % 4].first;
            std::thread([&] { tell(); }).join();
            if (hold) ASSERT_TRUE(coretest::pumpUntil([&] { return reads.load() > readsBefore; }));
            // The server changes again, told from two threads at once, while that read is out.
            now = access;
            std::thread a([&] { tell(); });
            std::thread b([&] { tell(); });
            a.join();
            b.join();
            {
                std::lock_guard lock(mutex);
                holding = false;
            }
            released.notify_all();
            // Every read answered, and what is stored is the server as it is now.
            EXPECT_TRUE(coretest::pumpUntil([&] {
                return answered.load() == reads.load() && permissions->microphone.get() == state;
            })) << "step " << step << ": " << static_cast<int>(permissions->microphone.get());
        }
        env_.reset();
        coretest::pump();
        // Open for good: a read a timer started late passes straight through.
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
}

TEST_F(BootstrapTest, HistoryIsPrunedOnlyOnceTheStoreFilePassedItsCheck) {
    const fs::path file = scratch_ / "data" / "Talvero Vurer" / "Vurer.store";
    {
        auto writer = talvero::ModelContainer::open(file);
        for (int i = 0; i < 50; ++i) writer->mainContext().insert(storetest::record("old", storetest::at(i)));
        writer->mainContext().save();
    }
    std::shared_ptr<talvero::ModelContainer> container =
        talvero::ModelContainer::open(file, talvero::IntegrityCheck::whileReading);
    auto made = services();
    made.container = container;
    made.watchMemoryPressure = [](std::function<void()>) { return std::unique_ptr<talvero::MemoryPressureWatch>(); };
    env_ = AppEnvironment::make(std::move(made));
    settings_->preloadModel.set(false);
    settings_->retentionDays.set(30);

    env_->bootstrap();
    coretest::pump();
    // Nothing is written while the window comes up, nor once it is shown
    // before the check has answered off the main thread.
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 50);
    env_->finishBootstrap();
    EXPECT_EQ(storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord"), 50);
    ASSERT_TRUE(coretest::pumpUntil(
        [&] { return storetest::queryInteger(file, "SELECT count(*) FROM TranscriptRecord") == 0; }));
    EXPECT_TRUE(container->isPersistent());
}

}  // namespace bootstrap_tests

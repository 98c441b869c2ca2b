/*
 * Wires a whole application environment for one test and records what it sends outward in plain
 * vectors the test can read. A usual run goes through speak, startByShortcut, recordAndStop and
 * finish, after which the test looks at the state, insertions_, saved_ and the files left in the
 * scratch folders. Time passes only when a test advances the manual clock or timers, and queued
 * work runs only while the event loop is pumped. The services are shared pointers held by the
 * fixture, so a test can build a second environment on the same ones to play a restart.
 */
#pragma once
// An application environment on real services where it matters: the real
// engine on the English fixture model set installed in a scratch data
// folder, the real recorder on a buffer capture source, a manual clock and
// manual timers, the settings on a scratch INI file. Insertion, panels,
// cues and the front application are recording fakes.

#include "talvero/AppEnvironment.h"
#include "talvero/AudioRecorder.h"
#include "talvero/HotkeyManager.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"

#include "EventLoop.h"
#include "FrameCode.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/BufferCaptureSource.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>

namespace dictationtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "hello world." in the v3 fixture vocabulary.
inline const std::vector<int> kHelloWorld{10, 11, 7883};

// One call of services.insertText. It is filled by position, so swapping the two bools here would
// swap their meaning without a compile error.
struct Insertion {
    std::string text;
    bool pressEnter;
    bool copyOnly;
    std::optional<std::string> target;
};

// The defaulted comparison lets a test compare the whole history at once; seconds is compared
// exactly.
struct StatusShown {
    std::string title;
    std::string symbol;
    double seconds;
    bool operator==(const StatusShown&) const = default;
};

// shows counts every call, also when the capsule is already visible, so a needless second show can
// be noticed.
class RecordingCapsule final : public talvero::CapsulePanel {
public:
    void show(talvero::AppEnvironment&) override { ++shows; visible = true; }
    void hide() override { visible = false; }
    int shows = 0;
    bool visible = false;
};

// The seconds are only noted: no timer runs, and a status stays visible until hide is called.
// After show A, show B and hide, onScreen gives nothing, while shown still holds both and hides is
// 1.
class RecordingStatus final : public talvero::StatusPanel {
public:
    void show(const std::string& title, const std::string& symbol, double seconds) override {
        shown.push_back({title, symbol, seconds});
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
    }
    // The title on screen now (no panel hides itself here), or nothing.
    std::optional<std::string> onScreen() const {
        // The check for an empty list guards back(), since visible is public and may be set
        // without a show.
        return visible && !shown.empty() ? std::optional<std::string>(shown.back().title) : std::nullopt;
    }
    std::vector<StatusShown> shown;
    int hides = 0;
    bool visible = false;
};

// Only accepted texts reach written: a refused write returns false and leaves no trace there.
// Reading and snapshots give nothing, as with an empty clipboard.
class RecordingClipboard final : public talvero::Clipboard {
public:
    std::optional<talvero::ClipboardSnapshot> snapshot() override { return std::nullopt; }
    bool writeText(const std::string& text) override {
        if (refuses) return false;
        written.push_back(text);
        return true;
    }
    std::optional<std::string> readText() override { return std::nullopt; }
    void write(const talvero::ClipboardSnapshot&) override {}
    std::vector<std::string> written;
    bool refuses = false;  // the desktop keeps the clipboard from this application
};

// Every registration succeeds and nothing is remembered here, so tests ask HotkeyManager which
// keys are registered.
class AcceptingBackend final : public talvero::HotkeyBackend {
public:
    bool registerHotKey(std::uint32_t, const talvero::KeyCombo&) override { return true; }
    void unregisterHotKey(std::uint32_t) override {}
    void setKeyMonitoring(bool) override {}
    bool isTrusted() override { return true; }
};

// No key or modifier is ever held, so the state of the real keyboard cannot influence a test.
class NoKeysDown final : public talvero::KeyboardState {
public:
    std::uint64_t modifierFlags() const override { return 0; }
    bool isKeyDown(std::uint16_t) const override { return false; }
};

// The permission answer, held back until the test releases it (the prompt).
class MicrophoneGate {
public:
    // The future is copied under the lock but waited on outside it; waiting with the lock held
    // would block release() for good. access_ is read after the wait, so an answer set while the
    // gate is held is the one given.
    platform::audio::CaptureAccess answer() {
        std::shared_future<void> wait;
        {
            std::lock_guard lock(mutex_);
            wait = released_;
        }
        if (wait.valid()) wait.wait();
        return access_;
    }
    // A fresh promise for each hold, because a promise can be fulfilled only once. Each release()
    // needs its own hold() before it: a second set_value on the same promise throws
    // std::future_error.
    void hold() {
        std::lock_guard lock(mutex_);
        promise_ = std::promise<void>();
        released_ = promise_.get_future().share();
    }
    void release() {
        std::lock_guard lock(mutex_);
        promise_.set_value();
        // Later answers find no valid future and return at once. Those already waiting keep their
        // own copy of the shared state, so clearing this one does not disturb them.
        released_ = {};
    }
    void deny() { access_ = platform::audio::CaptureAccess::denied; }
    void set(platform::audio::CaptureAccess access) { access_ = access; }

private:
    std::mutex mutex_;
    std::promise<void> promise_;
    std::shared_future<void> released_;
    // Atomic because set() and deny() write it without the lock while another thread may be inside
    // answer().
    std::atomic<platform::audio::CaptureAccess> access_{platform::audio::CaptureAccess::granted};
};

// The folder a fixture keeps its files in: a new scratch folder, or, in a
// child process a kill test started, its parent's (named by
// TV_FIXTURE_FOLDER), which the child leaves in place.
inline const char* const kFixtureFolderVariable = "TV_FIXTURE_FOLDER";

class FixtureFolder {
public:
    FixtureFolder() {
        if (const char* given = std::getenv(kFixtureFolderVariable)) {
            path_ = given;
        } else {
            // Filled only when no folder was given, so a child process owns no scratch folder and
            // has none to clean up.
            own_.emplace();
            path_ = own_->path();
        }
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::optional<tvtest::ScratchDir> own_;
    fs::path path_;
};

// Tests add every task they start themselves to pending_, as recordAndStop does, so that the
// destructor waits for it.
class DictationTest : public ::testing::Test {
protected:
    DictationTest()
        : environment_({{"XDG_DATA_HOME", (scratch_ / "data").string()},
                        {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
                        {"XDG_RUNTIME_DIR", (scratch_ / "run").string()}}) {
        coretest::application();
        fs::create_directories(scratch_ / "run");
        fs::create_directories(scratch_ / "capture");
        // The XDG variables were set by environment_ before this body runs, so the model folder is
        // looked up under scratch_ and not in the user's own data.
        const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
        fs::create_directories(cache);
        // skip_existing matters in a child that shares its parent's folder: the model files are
        // already there, and a plain copy would throw on the first one.
        fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), cache,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);

        context_ = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers_);
        settings_ = std::make_shared<talvero::SettingsStore>(
            std::make_shared<talvero::IniUserDefaults>(scratch_ / "config" / "settings.ini"));
        settings_->defaultModelID.set("parakeet-v3");
        // 16 kHz mono float, the form in which speak() queues its samples.
        source_ = std::make_shared<platform::audio::BufferCaptureSource>(
            platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
        recorder_ = std::make_shared<talvero::AudioRecorder>(source_, clock_, scratch_ / "capture");
        permissions_ = std::make_shared<talvero::PermissionsCenter>(
            talvero::PermissionsCenter::Services{[this] { return gate_.answer(); }, {}, {}, {}, {}});
        modelStore_ = talvero::ModelStore::create({context_->executor(), {}});
        hotkeys_ = std::make_shared<talvero::HotkeyManager>(std::make_shared<AcceptingBackend>(),
                                                            std::make_shared<NoKeysDown>(), timers_);

        // Comes last because services() copies the pointers as they are now; a service created
        // after this line would be null in env_.
        env_ = talvero::AppEnvironment::make(services());
    }

    // The callbacks capture this and read front_, frontIsSelf_ and insertionResult_ at each call,
    // so a test can change them after the environment is built. Replacing a shared pointer member
    // has no effect until a new environment is made from another services() call.
    talvero::AppEnvironment::Services services() {
        talvero::AppEnvironment::Services services;
        services.context = context_;
        services.clock = clock_;
        services.settings = settings_;
        services.permissions = permissions_;
        services.modelStore = modelStore_;
        services.recorder = recorder_;
        services.engine = engine_;
        services.hotkeys = hotkeys_;
        services.insertText = [this](const std::string& text, bool enter, bool copyOnly,
                                     const std::optional<std::string>& target) {
            // Noted before the result is chosen, so an attempt that insertionResult_ makes fail is
            // in insertions_ too.
            insertions_.push_back({text, enter, copyOnly, target});
            if (insertionResult_) return insertionResult_();
            return copyOnly ? talvero::InsertionOutcome::copied : talvero::InsertionOutcome::inserted;
        };
        services.isFrontmostSelf = [this] { return frontIsSelf_; };
        services.hud = capsule_;
        services.statusHUD = status_;
        services.playCue = [this](talvero::SoundFeedback::Cue cue) { cues_.push_back(cue); };
        services.frontmostApplication = [this] { return front_; };
        services.saveTranscript = [this](const talvero::TranscriptToSave& saved) {
            saved_.push_back(saved);
            return true;
        };
        // The same folder that pendingFiles() lists; the two paths have to change together.
        services.pendingFolder = scratch_ / "data" / "Talvero Vurer" / "Pending";
        return services;
    }

    // The order matters. Tasks end while env_ still exists, then the workers are joined with the
    // event loop pumped meanwhile, then env_ goes. The last pump runs what is still queued while
    // the members captured through this are alive.
    ~DictationTest() override {
        // Let every task end before the services go.
        coretest::pumpUntil([&] { return pending_.empty() || std::all_of(pending_.begin(), pending_.end(), [](auto& t) { return t.isDone(); }); });
        // No worker of this test may resume anything in the next one's event loop.
        EXPECT_TRUE(context_->drainAndJoin([] { coretest::pump(); }));
        env_.reset();
        coretest::pump();
    }

    // Audio whose frames spell `tokens`, padded with silence to `samples`
    // and on to whole capture buffers (the source delivers nothing less).
    void speak(const std::vector<int>& tokens, std::size_t samples = 16384) {
        auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), samples);
        // Rounds up to a multiple of 2048: 16000 samples become 16384, 16384 stay as they are, and
        // 16385 become 18432.
        audio.resize((audio.size() + 2047) / 2048 * 2048, 0.0f);
        source_->append(audio);
    }

    talvero::RecordingState::Kind kind() const { return env_->state.get().kind; }

    // Presses the dictation shortcut and waits until the recording runs.
    void startByShortcut() {
        env_->handleShortcutPress(talvero::ShortcutAction::dictation);
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() != talvero::RecordingState::Kind::requestingPermission; }));
    }

    // Feeds what was spoken, lets `seconds` pass and stops; the run's task.
    talvero::MainTask recordAndStop(double seconds, bool interrupted = false) {
        source_->feedAll();
        clock_->advance(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
        pending_.push_back(env_->stopRecording(interrupted));
        return pending_.back();
    }

    // Done does not mean succeeded: a failed run ends its task too, so the outcome is read from
    // the state. A timeout here leaves only this helper, and the calling test goes on.
    void finish(const talvero::MainTask& task) { ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); })); }

    std::vector<fs::path> pendingFiles() const {
        std::vector<fs::path> files;
        std::error_code ignored;
        // With the error code, a folder that does not exist yet gives an empty list instead of an
        // exception. The order of the entries is unspecified.
        for (const auto& entry : fs::directory_iterator(scratch_ / "data" / "Talvero Vurer" / "Pending", ignored)) {
            files.push_back(entry.path());
        }
        return files;
    }
    std::size_t captureFiles() const {
        // No error code is needed here, as the constructor creates this folder.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(scratch_ / "capture"), {}));
    }
    bool escapeRegistered() const { return hotkeys_->registeredHotKeys().count(talvero::HotkeyManager::escapeHotKeyID) > 0; }

    // Declaration order counts: scratch_ comes first because environment_ is built from its paths,
    // and it is destroyed last, after everything that may hold files in it.
    FixtureFolder scratch_;
    ombrisonic::ScopedEnvironment environment_;
    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::ManualClock> clock_ = std::make_shared<talvero::ManualClock>();
    std::shared_ptr<talvero::MainContext> context_;
    std::shared_ptr<talvero::SettingsStore> settings_;
    std::shared_ptr<platform::audio::BufferCaptureSource> source_;
    std::shared_ptr<talvero::AudioRecorder> recorder_;
    // Declared before permissions_, whose callback reads it, so it is destroyed later.
    MicrophoneGate gate_;
    std::shared_ptr<talvero::PermissionsCenter> permissions_;
    std::shared_ptr<talvero::ModelStore> modelStore_;
    std::shared_ptr<talvero::TranscriptionEngine> engine_ = std::make_shared<talvero::TranscriptionEngine>();
    std::shared_ptr<talvero::HotkeyManager> hotkeys_;
    std::shared_ptr<RecordingCapsule> capsule_ = std::make_shared<RecordingCapsule>();
    std::shared_ptr<RecordingStatus> status_ = std::make_shared<RecordingStatus>();
    std::vector<Insertion> insertions_;
    std::vector<talvero::SoundFeedback::Cue> cues_;
    std::vector<talvero::TranscriptToSave> saved_;
    // A test empties this to have no application in front.
    std::optional<talvero::ActiveApplication> front_ = talvero::ActiveApplication{"org.example.Editor", "Editor"};
    bool frontIsSelf_ = false;
    // What the inserter does and answers, when not the plain typing above.
    std::function<talvero::InsertionOutcome()> insertionResult_;
    std::vector<talvero::MainTask> pending_;
    std::shared_ptr<talvero::AppEnvironment> env_;
};

}  // namespace dictationtest

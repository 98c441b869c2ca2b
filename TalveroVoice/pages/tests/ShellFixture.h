#pragma once
// The core the shell's view models work on, for real: settings in a scratch
// INI file, the model store over scratch data and cache folders (its
// download injectable), permissions over a scripted capture access, and a
// notification centre of its own. Work the store posts to the main thread
// waits in a queue the test drains.

#include "talvero/IniUserDefaults.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/ShellOperations.h"

#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioCapture.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest {

// Functions posted from any thread, run when the test drains them.
class PostQueue {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    void drain() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
    }
    // Drains until `done` holds. The deadline only ends a wait for workers that hung:
    // a loaded machine runs a sample's transcription under the sanitizers for tens of seconds.
    bool drainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (;;) {
            drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// What the shell asked of the core, in order.
struct CallLog {
    std::vector<std::string> calls;
    std::vector<platform::haptics::HapticPattern> haptics;  // kept apart: cues accompany calls
    bool browserOpens = true;  // false: no browser takes a web address
    talvero::pages::ShellOperations operations() {
        talvero::pages::ShellOperations ops;
        ops.bootstrap = [this] { calls.push_back("bootstrap"); };
        ops.finishBootstrap = [this] { calls.push_back("finishBootstrap"); };
        ops.toggleDictation = [this] { calls.push_back("toggleDictation"); };
        ops.stopRecording = [this] { calls.push_back("stopRecording"); };
        ops.cancelDictation = [this] { calls.push_back("cancelDictation"); };
        ops.startLiveListening = [this](bool interactive) {
            calls.push_back(interactive ? "startLiveListening(interactive)" : "startLiveListening");
        };
        ops.stopLiveListening = [this](bool persist, bool feedback) {
            calls.push_back(std::string("stopLiveListening(") + (persist ? "persist" : "") + "," +
                            (feedback ? "feedback" : "") + ")");
        };
        ops.registerHotkeys = [this] { calls.push_back("registerHotkeys"); };
        ops.requestKeyTrust = [this] { calls.push_back("requestKeyTrust"); };
        ops.openWebAddress = [this](const std::string& address, std::function<void()> notOpened) {
            calls.push_back("open " + address);
            if (!browserOpens) notOpened();
        };
        ops.copyText = [this](const std::string& text) { calls.push_back("copy " + text); };
        ops.performHaptic = [this](platform::haptics::HapticPattern pattern) { haptics.push_back(pattern); };
        return ops;
    }
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest()
        : environment_({{"XDG_DATA_HOME", (scratch_ / "data").string()},
                        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
                        {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                        {"XDG_RUNTIME_DIR", (scratch_ / "run").string()}}) {
        std::filesystem::create_directories(scratch_ / "run");
        std::filesystem::permissions(scratch_ / "run", std::filesystem::perms::owner_all);
    }

    talvero::ModelStore& models() {
        if (!models_) {
            models_ = talvero::ModelStore::create(
                {[this](std::function<void()> work) { queue_.post(std::move(work)); }, download_});
        }
        return *models_;
    }

    // Access the capture source reports (the microphone permission).
    platform::audio::CaptureAccess access_ = platform::audio::CaptureAccess::granted;
    int accessQueries_ = 0;
    bool trusted_ = false;
    std::vector<std::string> settingsOpened_;

    tvtest::ScratchDir scratch_;
    ombrisonic::ScopedEnvironment environment_;
    talvero::SettingsStore settings_{
        std::make_shared<talvero::IniUserDefaults>(scratch_ / "config" / "settings.ini")};
    talvero::PermissionsCenter permissions_{talvero::PermissionsCenter::Services{
        [this] {
            ++accessQueries_;
            return access_;
        },
        [this] { return trusted_; }, {}, [this] { settingsOpened_.push_back("sound"); }, {}}};
    talvero::NotificationCenter notifications_;
    PostQueue queue_;
    talvero::ModelStore::Downloader download_;
    std::shared_ptr<talvero::ModelStore> models_;
    CallLog log_;
};

}  // namespace shelltest

#pragma once
// A user's fresh home for one run of the application: its own HOME, config,
// data, cache and runtime folders in a scratch folder, removed with the
// object. It starts as a new user's (nothing there) or as a user's who
// finished the first-run guide: the guide done, a dictation key and its
// mode chosen, written through the application's own settings store; the
// fixture speech model can be installed into the data folder as an install
// leaves it (files checked against their pins and recorded as verified).
// Main thread only.
#include "ChildProcess.h"
#include "UserKey.h"

#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvero {
class SettingsStore;
}

namespace apptest {

struct HomeSetup {
    bool guideFinished = true;  // false: a new user, whom the guide greets
    std::optional<UserKey> dictationKey = UserKey::rightCtrl();  // stored when the guide is finished
    DictationMode mode = DictationMode::hold;                    // stored when the guide is finished
    bool modelInstalled = true;  // the fixture speech model (the v3 row) is installed
    // Further settings, written through the application's own store.
    std::function<void(talvero::SettingsStore&)> settings;
    // The user allowed typing through the desktop portal in an earlier run
    // ("Enable Access"), as the application remembers it where the portal keeps no answer.
    bool typingAllowed = false;
    // Vocabulary entries (term, replacement), as the Vocabulary page stores them.
    std::vector<std::pair<std::string, std::string>> vocabulary;
};

class UserHome {
public:
    explicit UserHome(const HomeSetup& setup = {});
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    // HOME and the XDG folders, for the programs started in this home.
    Environment environment() const;
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path configFolder() const { return root_ / "config"; }
    std::filesystem::path dataFolder() const { return root_ / "data"; }
    std::filesystem::path cacheFolder() const { return root_ / "cache"; }
    // XDG_RUNTIME_DIR: the application's private temporary folder (recordings in progress).
    std::filesystem::path runtimeFolder() const { return root_ / "run"; }
    // The application's settings file.
    std::filesystem::path settingsFile() const;
    // The folder the v3 dictation model is installed in.
    std::filesystem::path modelFolder() const;

    // Changes settings through the application's own store (not while it runs).
    void editSettings(const std::function<void(talvero::SettingsStore&)>& edit) const;
    // Installs the fixture speech model as an install leaves it; false when it did not verify.
    bool installModel() const;

private:
    tvtest::ScratchDir scratch_;
    std::filesystem::path root_;
};

}  // namespace apptest

/*
 * Builds a home on disk before the application starts in it. The constructor makes the folders,
 * then writes settings, the typing permission, vocabulary and the model through the same libraries
 * the code includes for them, so their formats are not repeated here. `environment` ties it
 * together: programs are started with it, and the model's folder is worked out under it.
 */
#include "UserHome.h"

#include "InstalledExports.h"
#include "SpokenText.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/foundation/Environment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/SettingsStore.h"
#include "talvero/VocabularyEntry.h"
#include "talvero/desktop/RemoteDesktopPortal.h"

#include "sembrel/LinkKeychain.h"

namespace apptest {

namespace fs = std::filesystem;

// `scratch_` is declared before `root_`, so its path exists when `root_` is set, and the folder
// functions work from here on.
UserHome::UserHome(const HomeSetup& setup) : root_(scratch_.path()) {
    for (const fs::path& folder : {home(), configFolder(), dataFolder(), cacheFolder(), runtimeFolder()}) {
        fs::create_directories(folder);
    }
    // XDG_RUNTIME_DIR has to be open to its owner alone; `replace` drops whatever group and other
    // permissions the umask left.
    fs::permissions(runtimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
    if (setup.guideFinished) {
        editSettings([&](talvero::SettingsStore& settings) {
            settings.hasCompletedOnboarding.set(true);
            settings.pushToTalk.set(setup.mode == DictationMode::hold);
            if (setup.dictationKey) {
                // The whole table is read, one entry changed and the table stored again, so the
                // other shortcuts keep their combinations.
                talvero::ShortcutTable table = settings.shortcuts.get();
                table[std::string(talvero::rawValue(talvero::ShortcutAction::dictation))] = setup.dictationKey->combo;
                settings.setShortcuts(table);
            }
        });
    }
    // Runs after the guide's settings, so a test can override them here, and runs for a new user
    // too.
    if (setup.settings) editSettings(setup.settings);
    if (setup.typingAllowed) {
        // The keychain the application falls back to where no Secret Service runs.
        sembrel::LinkKeychain::file(dataFolder() / "Talvero Vurer")
            ->save(sembrel::bytesOf("1"), talvero::desktop::RemoteDesktopPortal::allowedAccount);
    }
    if (!setup.vocabulary.empty()) {
        const auto store = talvero::ModelContainer::open(dataFolder() / "Talvero Vurer" / "Vurer.store");
        for (const auto& [term, replacement] : setup.vocabulary) {
            store->mainContext().insert(std::make_shared<talvero::VocabularyEntry>(term, replacement));
        }
        // One save after the loop writes all the entries together.
        store->mainContext().save();
    }
    // A home without its model would only show up later as a failing dictation, so construction
    // stops here instead; `scratch_` is already built and is destroyed as the exception leaves.
    if (setup.modelInstalled && !installModel()) throw std::runtime_error("the fixture speech model did not verify");
}

Environment UserHome::environment() const {
    return {{"HOME", home().string()},
            {"XDG_CONFIG_HOME", configFolder().string()},
            {"XDG_DATA_HOME", dataFolder().string()},
            {"XDG_CACHE_HOME", cacheFolder().string()},
            {"XDG_RUNTIME_DIR", runtimeFolder().string()}};
}

fs::path UserHome::settingsFile() const { return configFolder() / "Talvero Vurer" / "settings.ini"; }

fs::path UserHome::modelFolder() const {
    // `defaultCacheDirectory` is given no home, so this home's variables are put in place for the
    // call. They belong to the whole process, hence the main thread only.
    const ombrisonic::ScopedEnvironment folders(environment());
    return ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
}

void UserHome::editSettings(const std::function<void(talvero::SettingsStore&)>& edit) const {
    // The store lives only for this call, so each edit starts from what the settings file holds.
    talvero::SettingsStore settings(std::make_shared<talvero::IniUserDefaults>(settingsFile()));
    edit(settings);
}

bool UserHome::installModel() const {
    const fs::path folder = modelFolder();
    fs::create_directories(folder);
    // Overwriting lets the model be installed again over an earlier or damaged copy.
    fs::copy(tvtest::SpokenText::folder(), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // What an install leaves: the files checked against the pins the test build trusts, and recorded.
    const tvtest::InstalledExports pinned(tvtest::SpokenText::folder());
    // Both `pinned` and `folders` must last until `verify` has returned: it checks against the one
    // and finds this home through the other.
    const ombrisonic::ScopedEnvironment folders(environment());
    return ombrisonic::LocalModelCheck::verify(folder, ombrisonic::AsrModelVersion::v3).kind ==
           ombrisonic::LocalModelState::Kind::complete;
}

}  // namespace apptest

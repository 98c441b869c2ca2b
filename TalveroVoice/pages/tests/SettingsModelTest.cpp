/*
 * Exercises the settings page's model, its pane tables, the microphone list, transcript deletion,
 * model removal and shortcut storage, against a settings file that launch() can open again.
 * Results of background work arrive through a main-thread queue, and nothing shows in the model
 * until the test runs the next queued job. Two tests list microphones on worker threads, one over
 * a scripted list that can hang and one over a live sound server. The deletion tests share a
 * helper that pumps the queue until the model reports. Several expectations depend on when a
 * subscription or a choice is made, so the order of statements within a test matters.
 */
#include "talvero/pages/SettingsModel.h"
#include "talvero/pages/ShortcutSettings.h"

#include "talvero/AudioDevices.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

#include "../../core/tests/SettingsTestFile.h"
#include "../../core/tests/StoreTestSupport.h"
#include "PostedToMain.h"
#include "SoundServerFixture.h"
#include "TestSupport.h"
#include "TranscriptFixtures.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace {

using talvero::AudioInputDevice;
using talvero::pages::SettingsModel;
using talvero::pages::SettingsPane;

TEST(SettingsPaneTest, PanesAndTheirCardsInOrder) {
    // One row holds what the page code must answer for one pane, and the row order is also the
    // expected pane order.
    struct Row {
        SettingsPane pane;
        const char* raw;
        const char* label;
        std::vector<std::string_view> cards;
    };
    const std::vector<Row> table{
        {SettingsPane::essentials, "essentials", "Essentials",
         {"Quick start", "Appearance", "Shortcuts", "Dictation", "Live listening"}},
        {SettingsPane::audio, "audio", "Audio", {"Sound", "Vurer commands", "Model"}},
        {SettingsPane::app, "app", "App", {"Style & vocabulary", "General", "iPhone"}},
        {SettingsPane::privacy, "privacy", "Privacy", {"History & privacy", "Permissions", "Data"}},
    };
    // Has to be an ASSERT: the loop below indexes allSettingsPanes() by the table's positions, so
    // a shorter list would be read past its end.
    ASSERT_EQ(talvero::pages::allSettingsPanes().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(talvero::pages::allSettingsPanes()[i], table[i].pane);
        EXPECT_EQ(talvero::pages::rawValue(table[i].pane), table[i].raw);
        EXPECT_EQ(talvero::pages::pickerLabel(table[i].pane), table[i].label);
        EXPECT_EQ(talvero::pages::settingsCardTitles(table[i].pane), table[i].cards);
        EXPECT_EQ(talvero::pages::settingsPaneFromRawValue(table[i].raw), table[i].pane);
    }
    // "Audio" is that pane's label, not its raw value "audio", so the lookup has to be
    // case-sensitive and must not accept labels.
    EXPECT_EQ(talvero::pages::settingsPaneFromRawValue("Audio"), std::nullopt);
    EXPECT_EQ(talvero::pages::settingsPaneFromRawValue(""), std::nullopt);
    EXPECT_EQ(talvero::pages::settingsVersionText(std::nullopt), "0.1.0");
    // An empty version counts as a missing one and gets the same fallback.
    EXPECT_EQ(talvero::pages::settingsVersionText(""), "0.1.0");
    EXPECT_EQ(talvero::pages::settingsVersionText("2.3.1"), "2.3.1");
}

class SettingsModelTest : public tvtest::SettingsFileTest {
protected:
    // Opened once per test. Calling launch() again gives a second store, which is how the tests
    // tell a value that was written out from one held only in this object.
    std::shared_ptr<talvero::SettingsStore> settings = launch();
};

TEST_F(SettingsModelTest, OnAppearForgetsAnUnpluggedMicrophoneOnly) {
    std::vector<AudioInputDevice> devices{{1, "usb-mic", "USB Mic"}, {2, "built-in", "Built-in"}};
    // The listing lambda captures `devices` by reference, so changing the vector later changes
    // what the next listing finds. No poster or background runner is given, and the results are
    // read straight after each refresh.
    SettingsModel model({settings, nullptr, nullptr, nullptr, [&] { return devices; }, {}, {}, {}, {}});
    EXPECT_EQ(model.pane(), SettingsPane::essentials);

    // Nothing chosen: nothing is written at all.
    const auto before = storedKeys();
    model.refreshOnAppear();
    EXPECT_EQ(storedKeys(), before);

    settings->microphoneUID.set("usb-mic");
    model.refreshOnAppear();
    EXPECT_EQ(model.microphones(), devices);
    EXPECT_EQ(settings->microphoneUID.get(), "usb-mic");

    // Removes the first entry, usb-mic, which is the chosen one. The built-in microphone stays, so
    // the choice is cleared because its own device went, not because the list is empty.
    devices.erase(devices.begin());
    model.refreshOnAppear();
    EXPECT_EQ(settings->microphoneUID.get(), "");
    EXPECT_EQ(launch()->microphoneUID.get(), "");  // persisted
}

// A sound server that hangs holds the worker that lists, never the page:
// appearing returns at once with the list shown before, the asks made
// meanwhile are one more listing after it, and its answer then shows.
TEST_F(SettingsModelTest, AListingThatHangsHoldsAWorkerNotThePage) {
    std::vector<AudioInputDevice> devices{{1, "usb-mic", "USB Mic"}};
    std::promise<void> resume;
    std::shared_future<void> resumed = resume.get_future().share();
    std::atomic<int> listings = 0;
    const auto list = [&] {
        // fetch_add returns the count before adding: the first listing gets 0 and passes, the
        // second gets 1 and waits, the third gets 2 and passes. The copy of `devices` is made
        // after the wait.
        if (listings.fetch_add(1) == 1) resumed.wait();  // the second listing hangs
        return devices;
    };
    tvtest::PostedToMain main;
    // Declared after the queue and the promise, so the threads are joined before the things they
    // use are destroyed. The model, declared later still, goes first.
    std::vector<std::jthread> workers;
    const auto inBackground = [&workers](std::function<void()> job) { workers.emplace_back(std::move(job)); };
    SettingsModel model({settings, nullptr, nullptr, nullptr, list, {}, main.poster(), {}, inBackground});
    settings->microphoneUID.set("usb-mic");
    model.refreshOnAppear();
    // Waits for the first listing's answer. Without it the three asks below could be merged with a
    // listing still under way, and the counts would differ.
    ASSERT_TRUE(main.runNext());
    EXPECT_EQ(model.microphones(), devices);

    // No thread reads the vector at this moment: the first listing has answered and the second has
    // not been started.
    devices.clear();  // read by the hanging listing only once it goes on
    model.refreshOnAppear();
    model.refreshOnAppear();
    model.refreshOnAppear();
    // Counts threads started so far: the finished first listing and the hanging one. The second
    // and third of these asks start nothing yet.
    EXPECT_EQ(workers.size(), 2u) << "one listing at a time";
    EXPECT_EQ(model.microphones().size(), 1u) << "the list shown before stays meanwhile";
    EXPECT_EQ(settings->microphoneUID.get(), "usb-mic");

    resume.set_value();
    ASSERT_TRUE(main.runNext());  // the hung listing's answer
    EXPECT_TRUE(model.microphones().empty());
    EXPECT_EQ(settings->microphoneUID.get(), "");  // an appearing listing forgets it
    ASSERT_TRUE(main.runNext());  // the asks made meanwhile: one listing more
    // Four asks led to three listings: the first, the one that hung, and a single one for the two
    // asks made during the hang.
    EXPECT_EQ(listings.load(), 3);
    EXPECT_TRUE(main.empty());
}

namespace {

// Starts the deletion and runs what it posts to the main thread until it has reported.
std::optional<std::string> deleteAndWait(talvero::pages::SettingsModel& model, tvtest::PostedToMain& main) {
    bool done = false;
    std::optional<std::string> error;
    model.deleteAllTranscripts([&](std::optional<talvero::StoreError> failure) {
        done = true;
        if (failure) error = failure->what();
    });
    // The flag must be up as soon as the call returns, before any posted job has run.
    EXPECT_TRUE(model.deletingTranscripts());
    // `done` is tested first, so no further job is taken once the report is in. If runNext()
    // yields nothing the loop ends too, and the check below fails instead of the test looping
    // forever.
    while (!done && main.runNext()) {
    }
    EXPECT_TRUE(done);
    return error;
}

}  // namespace

// Microphones plugged in and removed on a real sound server while the page
// is open: the list follows at once, and a chosen one that goes stays chosen.
TEST_F(SettingsModelTest, TheMicrophoneListFollowsTheSoundServerWhileOpen) {
    tvtest::SoundServerFixture server;
    ASSERT_TRUE(server.ready());
    tvtest::PostedToMain main;
    // Listed on workers of its own, as the window does (a stuck server holds them, not the window).
    std::vector<std::jthread> workers;
    const auto inBackground = [&workers](std::function<void()> job) { workers.emplace_back(std::move(job)); };
    // The listing function is left empty here, so the devices come from the running sound server
    // and not from a list made by the test.
    SettingsModel model({settings, nullptr, nullptr, nullptr, {}, {}, main.poster(), {}, inBackground});
    int changes = 0;
    QObject::connect(&model, &talvero::pages::ViewModel::changed, [&] { ++changes; });
    const auto names = [&] {
        std::vector<std::string> listed;
        for (const auto& device : model.microphones()) listed.push_back(device.uid);
        return listed;
    };
    const auto listed = [&](const std::string& uid) {
        const auto all = names();
        return std::find(all.begin(), all.end(), uid) != all.end();
    };
    // Runs what the watch hands to the main thread until `done` holds.
    const auto until = [&](const std::function<bool()>& done) {
        // The condition is checked before each job, so jobs queued after it holds stay in the
        // queue for the next wait. False means no further job came while it was still unmet.
        while (!done()) {
            if (!main.runNext()) return false;
        }
        return true;
    };
    model.refreshOnAppear();
    ASSERT_TRUE(until([&] { return !names().empty(); }));
    // Fixes the starting point: "pipe" is the single source before anything is plugged in, and the
    // test expects exactly this list again at the end.
    ASSERT_EQ(names(), std::vector<std::string>{"pipe"});

    const struct {
        std::string uid;
        std::string description;
    } plugged[] = {{"usb_headset", "USB Headset"}, {"webcam_mic", "Webcam Mic"}, {"desk_array", "Mikrofon (Tisch)"}};
    std::vector<std::string> modules;
    for (const auto& mic : plugged) {
        SCOPED_TRACE(mic.uid);
        const int before = changes;
        // The single quotes keep a description with spaces or brackets, such as Mikrofon (Tisch),
        // one value within the module's arguments. The outer double quotes keep the whole setting
        // one argument of the command.
        const std::string module = server.capture("pactl load-module module-null-source source_name=" + mic.uid +
                                                  " \"description='" + mic.description + "'\"");
        ASSERT_FALSE(module.empty());
        // pactl prints the new module's index and a line end. Only the index is kept, since it is
        // appended to the unload command later; without a line end the whole text is taken.
        modules.push_back(module.substr(0, module.find_first_of("\r\n")));
        ASSERT_TRUE(until([&] { return listed(mic.uid); }));
        // Compared with "greater" because one plugged microphone may cause more than one change
        // signal.
        EXPECT_GT(changes, before);
        const auto& shown = model.microphones();
        // The search cannot come back empty: the wait above ended only once this uid was in the
        // list.
        const auto device = std::find_if(shown.begin(), shown.end(), [&](const auto& d) { return d.uid == mic.uid; });
        EXPECT_EQ(device->name, mic.description);
    }
    // Chosen while still present, and the first to be removed below, so the choice has to outlast
    // its own removal and two more list updates.
    settings->microphoneUID.set("webcam_mic");

    // Removed, in another order than they came.
    for (const std::size_t i : {1u, 0u, 2u}) {
        SCOPED_TRACE(plugged[i].uid);
        // modules[i] belongs to plugged[i], as both were filled in the same order. Waiting after
        // each removal ties the list update to that one device.
        ASSERT_EQ(server.run("pactl unload-module " + modules[i]), 0);
        ASSERT_TRUE(until([&] { return !listed(plugged[i].uid); }));
    }
    EXPECT_EQ(names(), std::vector<std::string>{"pipe"});
    EXPECT_EQ(settings->microphoneUID.get(), "webcam_mic");  // it may come back
}

TEST_F(SettingsModelTest, DeleteEverythingEmptiesTheRealStore) {
    tvtest::TranscriptFixtureStore store;
    int saves = 0;
    // Subscribed before the first deletion, because deleting from an empty store is expected to
    // count as a save too: that deletion makes 1, the explicit save 2 and the second deletion 3.
    const auto subscription = store.context().observeSaves([&] { ++saves; });
    tvtest::PostedToMain main;
    SettingsModel empty({settings, &store.context(), nullptr, nullptr, [] { return std::vector<AudioInputDevice>{}; },
                         {}, main.poster(), {}, {}});
    EXPECT_FALSE(deleteAndWait(empty, main));  // an empty store: no error
    EXPECT_TRUE(store.context().transcriptsNewestFirst().empty());

    store.add({"one", "", tvtest::unixTime(1000)});
    store.add({"two", "", tvtest::unixTime(2000)});
    store.context().save();
    ASSERT_EQ(store.context().transcriptsNewestFirst().size(), 2u);
    EXPECT_FALSE(deleteAndWait(empty, main));
    EXPECT_TRUE(store.context().transcriptsNewestFirst().empty());
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_EQ(saves, 3);  // the first save, then one per deletion
    EXPECT_FALSE(empty.deletingTranscripts());
}

TEST_F(SettingsModelTest, DeleteEverythingThatFailsSaysSoAndKeepsTheTranscripts) {
    tvtest::TranscriptFixtureStore store;
    store.add({"one", "", tvtest::unixTime(1000)});
    store.add({"two", "", tvtest::unixTime(2000)});
    // The records must be in the database file before the trigger is added, since it acts on
    // deletions of stored rows.
    store.context().save();
    // Blocks the deletion of 'two' alone, while 'one' could be deleted. Finding both records
    // afterwards therefore shows that a failed deletion is undone as a whole. The word 'kept' is
    // the message looked for in the reported error.
    storetest::runSQL(store.container().storeFile(),
                      "CREATE TRIGGER keep BEFORE DELETE ON TranscriptRecord WHEN old.text = 'two' "
                      "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    int saves = 0;
    // Subscribed after the setup's save, so the expected count of 0 concerns the failed deletion
    // alone.
    const auto subscription = store.context().observeSaves([&] { ++saves; });
    tvtest::PostedToMain main;
    SettingsModel model({settings, &store.context(), nullptr, nullptr, [] { return std::vector<AudioInputDevice>{}; },
                         {}, main.poster(), {}, {}});
    const auto error = deleteAndWait(model, main);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("kept"), std::string::npos);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(store.context().transcriptsNewestFirst().size(), 2u);
    EXPECT_FALSE(model.deletingTranscripts());
}

TEST_F(SettingsModelTest, RemoveModelsStartsOneRemovalPerInstalledRowInCatalogueOrder) {
    // Model folders live under the scratch folder, never the user's.
    const auto data = (scratch_.path() / "data").string();
    const auto cache = (scratch_.path() / "cache").string();
    // Copied into strings before setenv, which may invalidate the pointers getenv returned. A
    // variable that was unset is held as an empty string, which later selects unsetenv.
    const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    {
        // Work handed to the store's poster runs at once on the calling thread, so the removals
        // can be checked without a queue. The enclosing block destroys the store and the model
        // before the folder variables are put back.
        auto modelStore = talvero::ModelStore::create({[](std::function<void()> work) { work(); }, {}});
        std::vector<std::string> removed;
        modelStore->onBeforeRemove = [&](const std::string& id) { removed.push_back(id); };
        SettingsModel model({settings, nullptr, modelStore, nullptr, [] { return std::vector<AudioInputDevice>{}; }, {}, {}, {}, {}});
        // With nothing installed, no removal starts and the hook is not called.
        EXPECT_TRUE(model.removeAllModels().empty());
        EXPECT_TRUE(removed.empty());

        std::vector<std::string> installable;
        for (const auto& row : talvero::ModelDescriptor::catalog()) {
            // Rows without a version are left out, so the IDs picked below come from versioned
            // catalogue rows, in catalogue order.
            if (row.version) installable.push_back(row.id);
        }
        ASSERT_GE(installable.size(), 2u);
        // With A before B in the catalogue, giving B, A and an unknown ID must yield A, B: the
        // catalogue sets the order, and an ID it does not list is passed over.
        modelStore->installedIDs.set({installable[1], installable[0], "not-in-the-catalogue"});
        const std::vector<std::string> expected{installable[0], installable[1]};
        EXPECT_EQ(model.removeAllModels(), expected);
        EXPECT_EQ(removed, expected);
    }
    oldData.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    oldCache.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
}

}  // namespace

namespace {

TEST_F(SettingsModelTest, StoringAShortcutKeepsTheOthers) {
    using talvero::KeyCombo;
    using talvero::ShortcutAction;
    const KeyCombo f5{96, 0, "F5", false, false};
    const KeyCombo ctrlA{0, 0x1000, "\u2303 A", false, false};
    // Nothing is stored yet, so the lookup falls back to the action's default.
    EXPECT_EQ(talvero::pages::storedShortcut(*settings, ShortcutAction::cancel),
              KeyCombo::defaultCombo(ShortcutAction::cancel));
    talvero::pages::storeShortcut(*settings, ShortcutAction::cancel, f5);
    talvero::pages::storeShortcut(*settings, ShortcutAction::dictation, ctrlA);
    // Storing a combination equal to the default still creates an entry, which is why the expected
    // table has three rows and not two.
    talvero::pages::storeShortcut(*settings, ShortcutAction::dictateFormat,
                                  KeyCombo::defaultCombo(ShortcutAction::dictateFormat));
    const auto reopened = launch();
    const talvero::ShortcutTable expected{
        {"cancel", f5}, {"dictation", ctrlA}, {"dictateFormat", KeyCombo::defaultCombo(ShortcutAction::dictateFormat)}};
    EXPECT_EQ(reopened->shortcuts.get(), expected);
    const auto combos = talvero::pages::shortcutCombos(*reopened);
    // Four combinations from three stored entries: cleanupSelection was never stored and is filled
    // in with its default.
    EXPECT_EQ(combos.size(), 4u);
    EXPECT_EQ(combos.at(ShortcutAction::cancel), f5);
    EXPECT_EQ(combos.at(ShortcutAction::cleanupSelection), KeyCombo::defaultCombo(ShortcutAction::cleanupSelection));
}

}  // namespace

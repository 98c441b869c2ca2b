#include "talvero/ModelStore.h"

#include "talvero/ByteCountText.h"

#include "InstalledExports.h"
#include "ModelStoreFixture.h"
#include "TerminalCapture.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "talvero/TranscriptionEngine.h"

#include <gtest/gtest.h>

#include <future>

namespace model_store_tests {

TEST_F(ModelStoreTest, InstallsThroughTheHubWithPhaseTextsAndMeasuresTheFolder) {
    // Publishing comes before the store is made and asked to install, so the real downloader finds
    // a complete set under "main".
    publish(AsrModelVersion::v3.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::v3));
    makeStore();
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::notInstalled());
    // Dropping the earlier states makes history.front() the first state of this installation
    // rather than one left from creating the store.
    history.clear();

    installAndWait("parakeet-v3");

    // Three entries are the least that hold a first phase, one step of progress and the outcome.
    // It is an ASSERT because front() and back() need a history that is not empty.
    ASSERT_GE(history.size(), 3u);
    EXPECT_EQ(history.front(), ModelInstallState::downloading(0, "Contacting the model host"));
    EXPECT_EQ(history.back(), ModelInstallState::installed());
    // Visits what lies between the first and last entries: with five states, i runs from 1 to 3.
    // Each of these must still be a downloading state, so an outcome recorded too early stops the
    // test at the ASSERT.
    for (size_t i = 1; i + 1 < history.size(); ++i) {
        const auto* step = std::get_if<ModelInstallState::Downloading>(&history[i].value);
        ASSERT_NE(step, nullptr);
        EXPECT_GE(step->fraction, 0.0);
        EXPECT_LE(step->fraction, 1.0);
        EXPECT_TRUE(step->phase == "Checking files" || step->phase == "Downloading model" ||
                    step->phase.rfind("Optimising ", 0) == 0)
            << step->phase;
    }
    main.call([&] {
        EXPECT_TRUE(store->installedIDs.get().count("parakeet-v3"));
        const auto size = store->sizes.get().at("parakeet-v3");
        // The recorded size has to equal a fresh measurement of the folder. The check for more
        // than zero matters too, since a folder that is missing also measures 0 and the two would
        // then agree.
        EXPECT_EQ(size, ModelStore::directorySize(ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3)));
        EXPECT_GT(size, 0);
        EXPECT_EQ(store->sizeText(row("parakeet-v3")), talvero::fileByteCountText(size));
    });

    // Installing again passes through the first phase and ends installed without fetching.
    const size_t fetched = fileRequests();
    history.clear();
    installAndWait("parakeet-v3");
    EXPECT_EQ(history.front(), ModelInstallState::downloading(0, "Contacting the model host"));
    EXPECT_EQ(history.back(), ModelInstallState::installed());
    // The count was taken after the first installation, so an equal count means that the complete
    // files on disk were enough the second time.
    EXPECT_EQ(fileRequests(), fetched);
}

TEST_F(ModelStoreTest, AFailedInstallKeepsTheMessageAndCanBeRetried) {
    makeStore();  // nothing published: the hub answers 404
    // Returns for a failed installation too, because the completion callback is called whatever
    // the outcome; the test would hang here otherwise.
    installAndWait("parakeet-v3");
    const auto failed = stateOf("parakeet-v3");
    const auto* message = std::get_if<ModelInstallState::Failed>(&failed.value);
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->message.empty());

    // The same store is used for the retry, so this shows that a recorded failure does not block a
    // later installation of the row.
    publish(AsrModelVersion::v3.repo().remotePath(), "main", fixtureFiles(AsrModelVersion::v3));
    installAndWait("parakeet-v3");
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
}

// Six states become five entries. The start gives 0, then 1.7 is cut to 1 and -0.3 to 0. The NaN
// report has the same phase text as the one before it and also comes out as 0, so it equals the
// last entry and the fixture does not record it again. The compiling report and the failure are
// the last two.
TEST_F(ModelStoreTest, ProgressIsClampedAndNamedByPhase) {
    makeStore([](AsrModelVersion, const ombrisonic::ProgressHandler& report, std::stop_token) {
        report(DownloadProgress{1.7, DownloadPhase::listing()});
        report(DownloadProgress{-0.3, DownloadPhase::downloading(1, 4)});
        report(DownloadProgress{std::nan(""), DownloadPhase::downloading(2, 4)});
        report(DownloadProgress{0.5, DownloadPhase::compiling("Encoder")});
        // The exception's text ends up inside the brackets of the failure message expected below,
        // so the user sees the downloader's own reason.
        throw std::runtime_error("The hub refused the download.");
    });
    history.clear();
    installAndWait("parakeet-v3");
    const std::vector<ModelInstallState> expected{
        ModelInstallState::downloading(0, "Contacting the model host"),
        ModelInstallState::downloading(1, "Checking files"),
        ModelInstallState::downloading(0, "Downloading model"),
        ModelInstallState::downloading(0.5, "Optimising Encoder"),
        ModelInstallState::failed("The model could not be installed (The hub refused the download.). "
                                  "Press Retry to try again."),
    };
    EXPECT_EQ(history, expected);
}

TEST_F(ModelStoreTest, ReportsArrivingAfterTheOutcomeChangeNothing) {
    // Keeps a copy of the handler beyond the download it was made for. It is declared before the
    // store is made because the downloader captures it by reference, as it does the flag that
    // picks the second outcome.
    ombrisonic::ProgressHandler late;
    bool fail = false;
    makeStore([&](AsrModelVersion version, const ombrisonic::ProgressHandler& report, std::stop_token) {
        late = report;
        if (fail) throw std::runtime_error("Network gone.");
        installFixtureSet(version);
    });

    installAndWait("parakeet-v3");
    ASSERT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
    late(DownloadProgress{0.4, DownloadPhase::downloading(1, 2)});  // from the test thread, as a worker would
    // The late report may be waiting as a task on the main thread. Draining runs it first, so the
    // unchanged state below means that it was ignored and not merely that it had not arrived.
    drainMain();
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());

    // Takes the row back to not installed, so the next installation starts without the files of
    // the first and its failure is the state that the second late report could overwrite.
    main.call([&] { store->remove(row("parakeet-v3")); });
    fail = true;
    installAndWait("parakeet-v3");
    const ModelInstallState failed = stateOf("parakeet-v3");
    ASSERT_TRUE(std::holds_alternative<ModelInstallState::Failed>(failed.value));
    late(DownloadProgress{0.9, DownloadPhase::listing()});
    drainMain();
    EXPECT_EQ(stateOf("parakeet-v3"), failed);
}

// The download is held at a promise, which keeps the row downloading for as long as the test
// needs. That makes the second request and the removal certain to fall in the middle of it, with
// no sleeping or timing.
TEST_F(ModelStoreTest, OneInstallationPerRowAndRemovalDuringItStopsItsReports) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<ombrisonic::ProgressHandler> started;
    int calls = 0;
    makeStore([&](AsrModelVersion, const ombrisonic::ProgressHandler& report, std::stop_token) {
        ++calls;
        // Hands the report function to the test and shows that the worker has arrived. A promise
        // takes one value, so a second download would throw here as well as raise the count.
        started.set_value(report);
        released.wait();
        throw std::runtime_error("Stopped.");
    });
    bool secondDone = false;
    std::promise<void> firstDone;
    main.call([&] {
        // Both requests are made in one task, so the second meets the row while the first is still
        // under way; nothing else can run on the main thread between them.
        store->install(row("parakeet-v3"), [&] { firstDone.set_value(); });
        store->install(row("parakeet-v3"), [&] { secondDone = true; });
    });
    const auto report = started.get_future().get();
    EXPECT_TRUE(main.call([&] { return secondDone; }));  // left alone, told at once
    EXPECT_TRUE(stateOf("parakeet-v3").isDownloading());

    main.call([&] { store->remove(row("parakeet-v3")); });
    // Removal takes effect at once, although the worker is still waiting inside the downloader.
    // The report sent next belongs to an installation that no longer counts and must not bring the
    // row back to downloading.
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::notInstalled());
    report(DownloadProgress{0.6, DownloadPhase::downloading(1, 3)});
    drainMain();
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::notInstalled());

    release.set_value();
    // The first caller is told even though its row was removed meanwhile. Waiting also keeps the
    // local promises and the counter alive until the worker has finished with them.
    firstDone.get_future().wait();
    EXPECT_EQ(calls, 1);
}

TEST_F(ModelStoreTest, RemovingTheActiveModelClearsItAfterTheHook) {
    // Both sets are on disk before the store is created, so it finds them by looking at the
    // folders and no installation is needed.
    installFixtureSet(AsrModelVersion::v3);
    installFixtureSet(AsrModelVersion::v2);
    makeStore();
    const fs::path v3Folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    std::vector<std::pair<std::string, bool>> hookCalls;  // id, folder still there
    main.call([&] {
        EXPECT_EQ(store->installedIDs.get(), (std::set<std::string>{"parakeet-v2", "parakeet-v3"}));
        store->activeModelID.set("parakeet-v3");
        // Records whether the v3 folder exists at the moment of the call. For parakeet-v3 a true
        // value proves that the hook runs before the files are deleted, which gives its owner time
        // to let go of them.
        store->onBeforeRemove = [&](const std::string& id) { hookCalls.emplace_back(id, fs::exists(v3Folder)); };

        store->remove(row("parakeet-v2"));
        // Removing a model that is not the active one leaves the choice alone; it is cleared by
        // the next removal, which does name the active model.
        EXPECT_EQ(store->activeModelID.get(), std::optional<std::string>("parakeet-v3"));

        store->remove(row("parakeet-v3"));
        EXPECT_EQ(store->activeModelID.get(), std::nullopt);
        EXPECT_TRUE(store->installedIDs.get().empty());
        EXPECT_TRUE(store->sizes.get().empty());
        EXPECT_EQ(store->installState(row("parakeet-v3")), ModelInstallState::notInstalled());
    });
    const std::vector<std::pair<std::string, bool>> expected{{"parakeet-v2", true}, {"parakeet-v3", true}};
    EXPECT_EQ(hookCalls, expected);
    EXPECT_FALSE(fs::exists(v3Folder));
}

TEST_F(ModelStoreTest, RowsWithoutAModelSetAreNeverInstalledOrRemoved) {
    int downloads = 0;
    makeStore([&](AsrModelVersion, const ombrisonic::ProgressHandler&, std::stop_token) { ++downloads; });
    main.call([&] {
        int hooks = 0;
        bool done = false;
        store->onBeforeRemove = [&](const std::string&) { ++hooks; };
        for (const ModelDescriptor& planned : ModelDescriptor::catalog()) {
            // Rows with a version have a model set and are covered by the other tests; the loop is
            // about the rows without one.
            if (planned.version) continue;
            store->install(planned, [&] { done = true; });
            // Checked in the same main thread task as the request, so the callback must run before
            // install() returns. A callback posted for later would still be waiting here.
            EXPECT_TRUE(done);
            done = false;
            store->remove(planned);
            EXPECT_EQ(store->installState(planned), ModelInstallState::notInstalled());
            // Beyond reading as not installed, the row must leave no entry in the states map,
            // neither from the request nor from the removal.
            EXPECT_FALSE(store->states.get().count(planned.id));
        }
        EXPECT_EQ(hooks, 0);
        // A planned row reads as not installed whatever is recorded for it.
        auto states = store->states.get();
        states["whisper-small"] = ModelInstallState::installed();
        store->states.set(states);
        EXPECT_EQ(store->installState(row("whisper-small")), ModelInstallState::notInstalled());
    });
    drainMain();
    EXPECT_EQ(downloads, 0);
}

TEST_F(ModelStoreTest, RefreshKeepsARunningDownloadAndResetsTheRest) {
    makeStore();
    main.call([&] {
        // The states are written by hand and no worker runs, so what refresh() does with each kind
        // can be seen alone. With no files on disk, the download in progress stays at 0.3 while
        // the earlier failure is dropped.
        store->states.set({{"parakeet-v3", ModelInstallState::downloading(0.3, "Downloading model")},
                           {"parakeet-v2", ModelInstallState::failed("Earlier failure.")}});
        store->refresh();
        EXPECT_EQ(store->installState(row("parakeet-v3")), ModelInstallState::downloading(0.3, "Downloading model"));
        EXPECT_EQ(store->installState(row("parakeet-v2")), ModelInstallState::notInstalled());
    });
    installFixtureSet(AsrModelVersion::v3);
    main.call([&] {
        store->refresh();  // complete files win over the download in progress
        EXPECT_EQ(store->installState(row("parakeet-v3")), ModelInstallState::installed());
    });
}

TEST_F(ModelStoreTest, AStoreGoneDuringADownloadIgnoresItsReportsAndOutcome) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<ombrisonic::ProgressHandler> started;
    makeStore([&](AsrModelVersion, const ombrisonic::ProgressHandler& report, std::stop_token) {
        started.set_value(report);
        released.wait();
        report(DownloadProgress{0.5, DownloadPhase::listing()});
    });
    std::promise<void> done;
    main.call([&] { store->install(row("parakeet-v3"), [&] { done.set_value(); }); });
    // Waits until the worker is inside the downloader; letting go of the store earlier could test
    // a download that had not yet begun.
    started.get_future().wait();

    // The main thread lets go of the store while its download runs; the
    // destruction waits for the download, which the test thread releases.
    std::weak_ptr<ModelStore> weak = store;
    // Posted, not called: a call would keep the test thread here while the destruction waits for a
    // worker that itself waits for the release below. Posting before the release also puts the
    // reset ahead of whatever the worker then sends to the main thread.
    main.post([&] { store.reset(); });
    release.set_value();
    done.get_future().wait();  // the caller still hears that the request ended
    drainMain();
    // The fixture's subscription is still held at this point, so this also shows that an observer
    // does not keep the store alive.
    EXPECT_TRUE(weak.expired());
}

// As the application runs, with the dictation models mapped to their public
// exports: for each state of a model folder, "installed" in the store and
// what the engine loads agree, a damaged file is named with the way out, and
// neither the store nor the engine asks the hub.
TEST_F(ModelStoreTest, InstalledAgreesWithWhatTheEngineLoadsAndNeitherAsksTheHub) {
    const fs::path fixture = tvtest::fixturePath("asr/export-v3");
    const tvtest::InstalledExports exportsInstalled(fixture);
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    const std::string revision = ombrisonic::PublicModelExports::exportFor(ombrisonic::Repo::parakeetV3)->revision;
    const fs::path encoder = folder / ombrisonic::PublicModelExports::encoderFile;
    const std::string encoderBytes = dltest::readFile(fixture / ombrisonic::PublicModelExports::encoderFile);
    std::string otherBytes = encoderBytes;
    // An exclusive or with a mask that is not zero always gives a different byte, and the length
    // stays the same. The damage can therefore be found by reading the contents but not by
    // comparing sizes.
    otherBytes[otherBytes.size() / 2] = static_cast<char>(otherBytes[otherBytes.size() / 2] ^ 0x5A);
    const std::vector<std::string> damagedEncoder{ombrisonic::PublicModelExports::encoderFile};
    // Each row changes a fresh, complete copy of the fixture. The files need hashing first when
    // their sizes are right but nothing on disk vouches for the contents. A folder already
    // verified, a missing file or a short file is settled at once, so the last field is false
    // there.
    const struct {
        const char* name;
        std::function<void()> change;
        bool installed;
        std::vector<std::string> damaged;
        bool checksFirst;  // shows "Checking files" while the files are hashed
    } cases[]{
        {"complete and verified", [&] { ombrisonic::LocalModelCheck::verify(folder, AsrModelVersion::v3); }, true, {},
         false},
        {"marked by a build that kept no file identities",
         [&] { ombrisonic::DownloadUtils::writeMarker(folder, revision); }, true, {}, true},
        {"complete, copied in without a marker", [] {}, true, {}, true},
        {"a file missing", [&] { fs::remove(folder / ombrisonic::PublicModelExports::vocabularyFile); }, false, {},
         false},
        {"a file cut short", [&] { dltest::writeFile(encoder, encoderBytes.substr(0, 1000)); }, false, damagedEncoder,
         false},
        {"a file of the right size with other bytes", [&] { dltest::writeFile(encoder, otherBytes); }, false,
         damagedEncoder, true},
    };
    const ModelDescriptor& v3 = row("parakeet-v3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets go of the previous round's store before its folder is deleted and rebuilt, on the
        // main thread where the store lives. In the first round both are empty and the resets do
        // nothing.
        main.call([&] {
            subscription.reset();
            store.reset();
        });
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(fixture)) {
            fs::copy_file(entry.path(), folder / entry.path().filename());
        }
        // Has to come before makeStore(), which notes the first state while creating the store and
        // so judges the folder as it is at that moment.
        c.change();

        makeStore();
        // Comparing the two truth values tests both directions: a needless check fails as surely
        // as one left out. The state was taken in the task that created the store, so a quick
        // worker cannot hide it.
        EXPECT_EQ(firstState == ModelInstallState::downloading(0, "Checking files"), c.checksFirst);
        const ModelInstallState state = settled("parakeet-v3");
        EXPECT_EQ(state.isInstalled(), c.installed);
        EXPECT_EQ(main.call([&] { return store->installedIDs.get().count("parakeet-v3"); }), c.installed ? 1u : 0u);
        if (c.installed) {
            // Holds for the folder copied in without a marker too, so a successful check must have
            // written one.
            EXPECT_TRUE(ombrisonic::DownloadUtils::folderHoldsRevision(folder, revision));  // verified once
        }

        talvero::TranscriptionEngine engine;
        std::optional<talvero::TranscriptionError> refused;
        try {
            engine.loadModel(v3);
        } catch (const talvero::TranscriptionError& error) {
            refused = error;
        }
        EXPECT_EQ(engine.loadedID().has_value(), c.installed);
        EXPECT_EQ(refused.has_value(), !c.installed);
        // The expectations above do not stop the test when they fail, so this also protects the
        // uses of the refused error below from an empty optional.
        if (c.installed || !refused) continue;
        if (c.damaged.empty()) {
            // The files there are kept: an installation goes on from them.
            const auto* partial = std::get_if<ModelInstallState::Partial>(&state.value);
            ASSERT_NE(partial, nullptr);
            // With one file missing and the rest in place, the share is more than nothing but must
            // stay below the mark for a complete fetch.
            EXPECT_GT(partial->fraction, 0.0);
            EXPECT_LT(partial->fraction, ombrisonic::LocalModelCheck::kFetchedShare);
            EXPECT_EQ(refused->code(), talvero::TranscriptionError::Code::modelNotInstalled);
            continue;
        }
        EXPECT_EQ(state, ModelInstallState::damaged(c.damaged, "The file encoder-model.int8.onnx is damaged. "
                                                               "Reinstall the model to replace it."));
        EXPECT_EQ(refused->code(), talvero::TranscriptionError::Code::modelDamaged);
        EXPECT_STREQ(refused->what(), "The file encoder-model.int8.onnx of Parakeet TDT v3 is damaged. "
                                      "Open Models and reinstall the model to replace it.");
        EXPECT_TRUE(fs::exists(encoder));  // shown as damaged, not deleted behind the user's back
    }
    // The text after the check is evaluated when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(hub.requests().empty()) << hub.requests().front().target;
}

TEST_F(ModelStoreTest, ALoadThatFailsOnACheckedFolderShowsItDamagedAndReinstallReplacesTheFile) {
    namespace exports = ombrisonic::PublicModelExports;
    const fs::path fixture = tvtest::fixturePath("asr/export-v3");
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    const fs::path vocabulary = folder / exports::vocabularyFile;
    const std::string pinned = dltest::readFile(fixture / exports::vocabularyFile);
    std::string changed = pinned;  // one digit, at the same size: the ids then run out of order
    // Finds the first line end after the middle of the file and steps back to the last digit
    // before it, which falls inside the list and not at either edge.
    const auto digit = changed.find_last_of("0123456789", changed.find('\n', changed.size() / 2));
    // A 9 becomes 8 and another digit goes up by one, for example 4 to 5. Adding one to 9 would
    // leave the digits.
    changed[digit] = changed[digit] == '9' ? '8' : static_cast<char>(changed[digit] + 1);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fixture)) fs::copy_file(entry.path(), folder / entry.path().filename());
    dltest::writeFile(vocabulary, changed);
    std::optional<tvtest::InstalledExports> pins;
    pins.emplace(folder);  // the changed file passes a check...
    // A complete result leaves the folder marked as verified, as in the first case of the table
    // above. The store can then show it as installed without hashing the changed file again.
    ASSERT_EQ(ombrisonic::LocalModelCheck::verify(folder, AsrModelVersion::v3).kind,
              ombrisonic::LocalModelState::Kind::complete);
    pins.reset();
    pins.emplace(fixture);  // ...and is then no longer the pinned file, though nothing about it changed
    const auto published = *exports::exportFor(ombrisonic::Repo::parakeetV3);
    publish(published.repository, published.revision, dltest::readFolderFiles(fixture));

    makeStore();
    ASSERT_TRUE(settled("parakeet-v3").isInstalled());  // what the user saw: installed

    talvero::TranscriptionEngine engine;
    const ModelDescriptor& v3 = row("parakeet-v3");
    std::optional<talvero::TranscriptionError> refused;
    try {
        engine.loadModel(v3);
    } catch (const talvero::TranscriptionError& error) {
        refused = error;
    }
    // An ASSERT, since the lines below read the error's code, text and files.
    ASSERT_TRUE(refused) << "the load fails on a folder that passed its check";
    EXPECT_EQ(refused->code(), talvero::TranscriptionError::Code::modelDamaged);
    EXPECT_STREQ(refused->what(), "The file vocab.txt of Parakeet TDT v3 is damaged. "
                                  "Open Models and reinstall the model to replace it.");
    EXPECT_FALSE(engine.loadedID());

    tvtest::TerminalCapture terminal;
    {
        const tvtest::StandardErrorOn onTerminal(terminal.terminal());
        // Passes on the file names from the engine's own error, so the store's message names the
        // file that stopped the load. The call ends before the capture's scope does, so the log
        // line is written while standard error is still redirected.
        main.call([&] { store->markDamaged(v3.id, refused->files()); });
    }
    EXPECT_NE(terminal.drain().find("models: parakeet-v3 is damaged: vocab.txt\n"), std::string::npos);
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::damaged({exports::vocabularyFile},
                                                                 "The file vocab.txt is damaged. Reinstall the model "
                                                                 "to replace it."));
    EXPECT_EQ(main.call([&] { return store->installedIDs.get().count("parakeet-v3"); }), 0u);
    // A refresh finds the same: the failed load left nothing that trusts the file.
    main.call([&] { store->refresh(); });
    EXPECT_TRUE(settled("parakeet-v3").isDamaged());
    // Nothing has been asked of the hub up to here, so the request counted after the reinstall
    // belongs to the reinstall alone.
    EXPECT_TRUE(hub.requests().empty());

    installAndWait("parakeet-v3");  // "Reinstall"
    EXPECT_EQ(stateOf("parakeet-v3"), ModelInstallState::installed());
    // One request for a set of several files: those that still match are kept, and the damaged one
    // is fetched again.
    EXPECT_EQ(fileRequests(), 1u);
    EXPECT_NE(hub.requests().back().target.find(exports::vocabularyFile), std::string::npos);
    EXPECT_EQ(dltest::readFile(vocabulary), pinned);
    // The engine that refused the folder now loads it, so its earlier failure left nothing behind
    // that stands in the way.
    engine.loadModel(v3);
    EXPECT_EQ(engine.loadedID(), std::optional<std::string>("parakeet-v3"));
}

TEST(ModelStoreCreation, NeedsAMainThreadExecutor) {
    // An empty set of services has no executor, and the store refuses to be created instead of
    // failing at its first use.
    EXPECT_THROW(ModelStore::create({}), std::invalid_argument);
}

TEST(ModelStoreSizes, HiddenEntriesAndLinksDoNotCount) {
    tvtest::ScratchDir scratch;
    const fs::path folder = scratch / "Model";
    dltest::writeFile(folder / "a.onnx", std::string(100, 'a'));
    dltest::writeFile(folder / "sub/b.bin", std::string(20, 'b'));
    dltest::writeFile(folder / ".revision", std::string(7, 'r'));
    dltest::writeFile(folder / ".cache/c.bin", std::string(50, 'c'));
    fs::create_symlink(folder / "a.onnx", folder / "link.onnx");
    // 100 bytes of a.onnx and 20 of sub/b.bin make 120. The 7 bytes of the hidden file and the 50
    // inside the hidden folder are left out, and following the link would count a.onnx twice,
    // giving 220.
    EXPECT_EQ(ModelStore::directorySize(folder), 120);
    EXPECT_EQ(ModelStore::directorySize(scratch / "missing"), 0);
}

TEST(ModelStoreSizes, SizeTextFallsBackToTheLabelWhenNothingWasMeasured) {
    tvtest::ScratchDir scratch;
    ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", scratch.path().string()}};
    tvtest::MainThread main;
    // Everything happens in one task, so the local store is also destroyed on its main thread.
    main.call([&] {
        auto store = ModelStore::create({main.executor(), {}});
        EXPECT_EQ(store->sizeText(row("parakeet-v2")), "≈ 660 MB");
        // A recorded size of 0 is treated like no measurement and keeps the label, while 670619803
        // bytes are shown as measured.
        store->sizes.set({{"parakeet-v2", 0}, {"parakeet-v3", 670619803}});
        EXPECT_EQ(store->sizeText(row("parakeet-v2")), "≈ 660 MB");
        EXPECT_EQ(store->sizeText(row("parakeet-v3")), "670.6 MB");
    });
}

TEST(ModelStorePhases, PhaseTexts) {
    EXPECT_EQ(ModelStore::phaseText(DownloadPhase::listing()), "Checking files");
    EXPECT_EQ(ModelStore::phaseText(DownloadPhase::downloading(3, 5)), "Downloading model");
    EXPECT_EQ(ModelStore::phaseText(DownloadPhase::compiling("Decoder")), "Optimising Decoder");
}

// Units go up in steps of 1000, and rounding can carry into the next one: 999499 stays at 999 KB,
// but 999500 would round to 1000 KB and becomes 1 MB. In the same way 999960000 is 999.96 MB,
// which at one decimal reaches 1000 and becomes 1 GB. Megabytes show at most one decimal and
// gigabytes two, without trailing zeros, and a negative count is shown by its magnitude.
TEST(ByteCountText, FileStyleTable) {
    const std::vector<std::pair<std::int64_t, std::string>> table{
        {0, "Zero KB"},           {1, "1 byte"},          {999, "999 bytes"},       {1000, "1 KB"},
        {1499, "1 KB"},           {999499, "999 KB"},     {999500, "1 MB"},         {1260000, "1.3 MB"},
        {630000000, "630 MB"},    {670619803, "670.6 MB"}, {999960000, "1 GB"},     {1234567890, "1.23 GB"},
        {1600000000, "1.6 GB"},   {-2000, "2 KB"},        {2000000000000, "2 TB"},
    };
    for (const auto& [bytes, expected] : table) EXPECT_EQ(talvero::fileByteCountText(bytes), expected) << bytes;
}

}  // namespace model_store_tests

#pragma once
// A model store on a test main thread over a fake hub and a scratch data
// folder, with the states one row went through; for the store's tests.

#include "talvero/ModelStore.h"

#include "HubFixture.h"
#include "MainThread.h"
#include "ombrisonic/asr/AsrModels.h"

#include <gtest/gtest.h>

#include <future>

namespace model_store_tests {

namespace fs = std::filesystem;
using ombrisonic::AsrModelVersion;
using ombrisonic::DownloadPhase;
using ombrisonic::DownloadProgress;
using talvero::ModelDescriptor;
using talvero::ModelInstallState;
using talvero::ModelStore;

inline const ModelDescriptor& row(const std::string& id) { return *ModelDescriptor::find(id); }

// Puts a complete fixture set of the version into its cache folder.
inline void installFixtureSet(AsrModelVersion version) {
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(version);
    fs::create_directories(folder);
    fs::copy(tvtest::fixturePath("asr/" + version.repo().folderName()), folder, fs::copy_options::recursive);
}

class ModelStoreTest : public dltest::HubTest {
protected:
    ~ModelStoreTest() override {
        main.call([this] { store.reset(); });
    }

    void makeStore(ModelStore::Downloader download = {}, std::shared_ptr<talvero::TimerScheduler> timers = nullptr) {
        main.call([&] {
            store = ModelStore::create({main.executor(), std::move(download), std::move(timers)});
            firstState = store->installState(row(watched));  // before any worker's outcome arrives
            subscription = store->states.observe([this](const auto& states) {
                const auto found = states.find(watched);
                if (found != states.end() && (history.empty() || history.back() != found->second)) {
                    history.push_back(found->second);
                }
            });
        });
    }

    // Installs on the main thread and waits until the outcome is recorded.
    void installAndWait(const std::string& id) {
        std::promise<void> finished;
        main.call([&] { store->install(row(id), [&] { finished.set_value(); }); });
        finished.get_future().wait();
    }

    ModelInstallState stateOf(const std::string& id) {
        return main.call([&] { return store->installState(row(id)); });
    }

    // Waits until the row's state is no longer downloading (a check or an
    // installation has ended) and gives it.
    ModelInstallState settled(const std::string& id) {
        std::promise<ModelInstallState> promise;
        bool done = false;
        const auto check = [&](const std::map<std::string, ModelInstallState>& states) {
            const auto found = states.find(id);
            if (done || found == states.end() || found->second.isDownloading()) return;
            done = true;
            promise.set_value(found->second);
        };
        platform::Subscription watch;
        main.call([&] {
            check(store->states.get());
            watch = store->states.observe(check);
        });
        const ModelInstallState state = promise.get_future().get();
        main.call([&] { watch = {}; });
        return state;
    }

    // Runs after every task posted to the main thread so far.
    void drainMain() {
        main.call([] {});
    }

    ombrisonic::ScopedEnvironment environment{
        {{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", scratch.path().string()}}};
    tvtest::MainThread main;
    std::shared_ptr<ModelStore> store;
    std::string watched = "parakeet-v3";
    std::vector<ModelInstallState> history;
    ModelInstallState firstState;
    platform::Subscription subscription;
};

inline std::map<std::string, std::string> fixtureFiles(AsrModelVersion version) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/" + version.repo().folderName()))) {
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    }
    return files;
}

}  // namespace model_store_tests

#pragma once
// Which catalogue rows are installed (or damaged), how much disk each takes,
// what a running installation is doing, and which model the transcription
// engine holds. "Installed" is what the engine loads with no network.
// Installs a row by downloading its model set into the speech package's
// cache folder and removes it by deleting that folder; keeps no list of its
// own on disk.
//
// Main thread only. Downloads run on the store's own worker threads; their
// progress and outcome hop back through the injected main-thread executor,
// each holding the store weakly. Destroying the store stops the downloads
// and checks running (each ends at its next read, wait or hashed block) and
// waits for them; their files stay for the next installation to resume.

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelInstallState.h"
#include "talvero/TimerScheduler.h"

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/observe/Observable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic {
struct LocalModelState;
}

namespace talvero {

class ModelStore : public std::enable_shared_from_this<ModelStore> {
public:
    // Runs a function later on the main thread, in posting order.
    using MainExecutor = std::function<void(std::function<void()>)>;
    // Fetches and prepares a version's model set in its default cache folder;
    // blocking, called on a worker thread; throws on failure, and a
    // cancellation error (isCancellationError) once the stop token fires.
    // The handler may be called from any thread.
    using Downloader =
        std::function<void(ombrisonic::AsrModelVersion, const ombrisonic::ProgressHandler&, std::stop_token)>;

    struct Services {
        MainExecutor postToMain;  // required
        Downloader download;      // empty: the package's download (int8 encoder, no force)
        // Main-thread timers; with them a download that receives nothing for
        // kQuietTicks seconds says it is waiting for the network.
        std::shared_ptr<TimerScheduler> timers = nullptr;
    };

    // Whole seconds without progress before a download says it waits.
    static constexpr int kQuietTicks = 5;
    static constexpr const char* kWaitingText = "Waiting for the network";

    // A new store with empty state; it refreshes at once.
    // Throws std::invalid_argument without a main-thread executor.
    static std::shared_ptr<ModelStore> create(Services services);
    ~ModelStore();
    ModelStore(const ModelStore&) = delete;
    ModelStore& operator=(const ModelStore&) = delete;

    // Recorded state per row id; rows never seen are absent.
    platform::Observable<std::map<std::string, ModelInstallState>> states;
    // Measured size in bytes of each installed row's folder.
    platform::Observable<std::map<std::string, std::int64_t>> sizes;
    // Rows whose model set is complete on disk.
    platform::Observable<std::set<std::string>> installedIDs;
    // The model the transcription engine holds; written by whoever loads or
    // unloads one, cleared here when that model is removed.
    platform::Observable<std::optional<std::string>> activeModelID;
    // Called with the row's id before its files are deleted (to release the
    // engine when it holds that model).
    std::function<void(const std::string&)> onBeforeRemove;

    // Rescans the cache folders of every row with a model set: installed
    // when its files match the model's (sizes checked here, hashes once per
    // folder), damaged when one does not, partial when an earlier download
    // left some of its files. Synchronous, except that a folder whose files
    // were never verified (copied in from elsewhere) shows downloading
    // "Checking files" while a worker hashes them; the outcome is recorded
    // like a refresh's.
    void refresh();
    // The engine found the row's files damaged (a load that failed on a
    // folder that had passed its checks): recorded as a refresh would, until
    // the next refresh or installation.
    void markDamaged(const std::string& id, const std::vector<std::string>& files);
    // Planned rows: notInstalled; otherwise the recorded state, else
    // installed/notInstalled from installedIDs.
    ModelInstallState installState(const ModelDescriptor& row) const;
    // The measured size (file-style byte count) when above 0, else the row's sizeLabel.
    std::string sizeText(const ModelDescriptor& row) const;

    // Starts installing the row (a partial one goes on from its files);
    // `done` runs on the main thread once the outcome (installed or failed)
    // is in `states`. A failure is logged with its reason and recorded with
    // a message for the user. A row without a model set, a planned row and
    // a row already downloading are left alone (`done` then runs at once).
    // Never throws.
    void install(const ModelDescriptor& row, std::function<void()> done = {});
    // Calls onBeforeRemove, deletes the row's folder (errors ignored), marks
    // it notInstalled, clears activeModelID when it named the row, refreshes.
    // Does nothing for a row without a model set. Never throws.
    void remove(const ModelDescriptor& row);

    // Bytes of the regular files under `folder`, hidden files and folders
    // skipped; unreadable entries count 0, an unreadable folder measures 0.
    static std::int64_t directorySize(const std::filesystem::path& folder);
    // "Checking files", "Downloading model", "Optimising <model name>" or "Verifying files".
    static std::string phaseText(const ombrisonic::DownloadPhase& phase);

private:
    explicit ModelStore(Services services);
    void setState(const std::string& id, ModelInstallState state);
    void applyProgress(const std::string& id, double fraction, const ombrisonic::DownloadPhase& phase);
    // Records "The file <name> is damaged. Reinstall the model to replace it."
    // (or "files ... are"), logged when the row was not damaged before.
    void setDamaged(const std::string& id, const std::vector<std::string>& files);
    // Hashes the row's files on a worker; the outcome comes back through applyVerification.
    void verify(const ModelDescriptor& row);
    void applyVerification(const ModelDescriptor& row, const ombrisonic::LocalModelState& local);
    // Not installed: partial when an earlier download left files, else notInstalled.
    void setNotInstalled(const ModelDescriptor& row);
    void finishInstall(const std::string& id);
    void quietTick();

    struct Workers;
    // A running installation: what it showed last, and for how long nothing moved.
    struct Watch {
        double fraction = 0;
        std::string phase;
        int quietTicks = 0;
    };

    Services services_;
    std::set<std::string> verifying_;  // rows whose files a worker is hashing
    std::map<std::string, Watch> watches_;  // rows installing
    std::optional<TimerScheduler::TimerID> quietTimer_;
    std::unique_ptr<Workers> workers_;  // last: stops and joins running work before the rest goes away
};

}  // namespace talvero

/*
 * Tracks which models are installed on disk, runs their downloads and file checks, and publishes a
 * state for each row. refresh derives the states from the disk, while install and verify first
 * mark a row as downloading and later replace that with the outcome. Long work runs on worker
 * threads that hold only a weak pointer to the store and post their results to the main thread,
 * where the store's fields are changed. An id in verifying_ means that the result of its check
 * still counts, and watches_ keeps the last report of each installation to notice when it goes
 * quiet.
 */
#include "talvero/ModelStore.h"

#include "talvero/ByteCountText.h"

#include "talvero/TranscriptionError.h"

#include "AppLog.h"
#include "InstallFailure.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/ErrorClassification.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace talvero {

namespace fs = std::filesystem;

// One thread per running download or check, joined when it has finished (at
// the next start) or when the store goes away, which first asks every one to stop.
struct ModelStore::Workers {
    struct Worker {
        // Shared with the thread's own function because a Worker can be moved within the vector
        // while its thread runs, so a flag stored inline would change address.
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::vector<Worker> running;

    // A jthread's destructor also asks its thread to stop, but only just before joining it, so
    // without this loop the waits would add up.
    ~Workers() {
        // All stop at once; the vector then joins them one by one.
        for (Worker& worker : running) worker.thread.request_stop();
    }

    // An exception that leaves the job would end the program through std::terminate, so a job has
    // to catch its own.
    void start(std::function<void(std::stop_token)> job) {
        // Erasing a worker destroys its jthread, which joins it.
        std::erase_if(running, [](const Worker& worker) { return worker.finished->load(); });
        auto finished = std::make_shared<std::atomic<bool>>(false);
        running.push_back(Worker{finished, std::jthread([finished, job = std::move(job)](std::stop_token stop) {
                                     job(std::move(stop));
                                     // Set last, so a worker seen as finished has only to return
                                     // and joining it takes next to no time.
                                     finished->store(true);
                                 })});
    }
};

std::shared_ptr<ModelStore> ModelStore::create(Services services) {
    if (!services.postToMain) throw std::invalid_argument("ModelStore needs a main-thread executor");
    std::shared_ptr<ModelStore> store(new ModelStore(std::move(services)));
    // refresh may start a check, which calls weak_from_this. That works only once a shared_ptr
    // owns the store, so this cannot move into the constructor.
    store->refresh();
    return store;
}

ModelStore::ModelStore(Services services) : services_(std::move(services)), workers_(std::make_unique<Workers>()) {
    // A downloader passed in by the caller is kept. The built-in one fetches the int8 encoder and
    // passes the stop token on, so a closing store can interrupt it.
    if (!services_.download) {
        services_.download = [](ombrisonic::AsrModelVersion version, const ombrisonic::ProgressHandler& progress,
                                std::stop_token stop) {
            ombrisonic::AsrModels::download(std::nullopt, false, version, ombrisonic::ParakeetEncoderPrecision::int8,
                                            std::nullopt, progress, std::move(stop));
        };
    }
}

ModelStore::~ModelStore() {
    // quietTimer_ is set only when timers exist, so timers needs no test of its own here.
    if (quietTimer_) services_.timers->cancel(*quietTimer_);
}

// Swaps in a changed copy of the whole map, so an iterator taken from states.get() must not be
// used after this call.
void ModelStore::setState(const std::string& id, ModelInstallState state) {
    auto next = states.get();
    next[id] = std::move(state);
    states.set(std::move(next));
}

// Recomputes each installable row from the disk. States change row by row, but installedIDs and
// sizes are replaced whole at the end, so a model whose folder has vanished drops out of both.
void ModelStore::refresh() {
    using Kind = ombrisonic::LocalModelState::Kind;
    std::set<std::string> installed;
    std::map<std::string, std::int64_t> measured;
    for (const ModelDescriptor& row : ModelDescriptor::catalog()) {
        if (!row.version) continue;
        const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(*row.version);
        const ombrisonic::LocalModelState local = ombrisonic::LocalModelCheck::inspect(folder, *row.version);
        const auto recorded = states.get().find(row.id);
        // Kept as a plain bool because the setState calls below make the iterator unusable.
        const bool downloading = recorded != states.get().end() && recorded->second.isDownloading();
        // Tested before the downloading case, so complete files settle the row even while a check
        // is running. Erasing the id makes that check's later result count for nothing.
        if (local.kind == Kind::complete) {
            installed.insert(row.id);
            measured[row.id] = directorySize(folder);
            verifying_.erase(row.id);
            setState(row.id, ModelInstallState::installed());
        } else if (downloading) {
            // A running installation or check reports its own outcome.
        } else if (local.kind == Kind::damaged) {
            setDamaged(row.id, local.files);
        } else if (local.kind == Kind::unverified) {
            // This marks the row as downloading, so another refresh during the check takes the
            // branch above and does not start a second one.
            verify(row);
        } else {
            setNotInstalled(row);
        }
    }
    installedIDs.set(std::move(installed));
    sizes.set(std::move(measured));
}

// The row must have a version. Files left by an interrupted download show as partial progress,
// which install then uses as its starting fraction.
void ModelStore::setNotInstalled(const ModelDescriptor& row) {
    const auto folder = ombrisonic::AsrModels::defaultCacheDirectory(*row.version);
    const auto resumed = ombrisonic::LocalModelCheck::resumedProgress(folder, *row.version);
    setState(row.id, resumed ? ModelInstallState::partial(*resumed) : ModelInstallState::notInstalled());
}

void ModelStore::setDamaged(const std::string& id, const std::vector<std::string>& files) {
    const std::string names = TranscriptionError::fileNames(files);
    std::string message = files.size() == 1
                              ? "The file " + names + " is damaged. Reinstall the model to replace it."
                              : "The files " + names + " are damaged. Reinstall the model to replace them.";
    const auto recorded = states.get().find(id);
    // Logs only when the row becomes damaged, since each refresh comes through here again while
    // the files stay bad.
    if (recorded == states.get().end() || !recorded->second.isDamaged()) {
        applog::error("models: " + id + " is damaged: " + names);
    }
    setState(id, ModelInstallState::damaged(files, std::move(message)));
}

// Accepts damage found by the caller instead of by a check here. Unknown ids, rows without a
// version and empty file lists are ignored.
void ModelStore::markDamaged(const std::string& id, const std::vector<std::string>& files) {
    const ModelDescriptor* row = ModelDescriptor::find(id);
    if (!row || !row->version || files.empty()) return;
    // A check still running must not overwrite this finding with its own result.
    verifying_.erase(id);
    setDamaged(id, files);
    auto installed = installedIDs.get();
    if (installed.erase(id) > 0) installedIDs.set(std::move(installed));
    auto measured = sizes.get();
    if (measured.erase(id) > 0) sizes.set(std::move(measured));
}

void ModelStore::verify(const ModelDescriptor& row) {
    // Progress reports and the final result are applied only while this id is in the set.
    verifying_.insert(row.id);
    setState(row.id, ModelInstallState::downloading(0, "Checking files"));
    const std::weak_ptr<ModelStore> weak = weak_from_this();
    const MainExecutor post = services_.postToMain;
    // The thread must not hold a strong pointer: if it became the last owner, destroying the store
    // there would make the thread join itself.
    workers_->start([weak, post, row](std::stop_token stop) {
        const ombrisonic::CheckProgress progress = [weak, post, id = row.id](std::int64_t hashed, std::int64_t total,
                                                                             const std::string&) {
            // For example, 150 of 600 bytes gives 0.25. A total of zero would divide by zero, so
            // it reads as no progress.
            const double fraction = total > 0 ? static_cast<double>(hashed) / static_cast<double>(total) : 0.0;
            post([weak, id, fraction] {
                const auto store = weak.lock();
                // A report posted before the check was settled may run afterwards and would
                // otherwise put the row back to checking.
                if (store && store->verifying_.count(id)) {
                    const double shown = std::clamp(fraction, 0.0, 1.0);
                    store->setState(id, ModelInstallState::downloading(shown, "Checking files"));
                }
            });
        };
        ombrisonic::LocalModelState local;
        try {
            local = ombrisonic::LocalModelCheck::verify(ombrisonic::AsrModels::defaultCacheDirectory(*row.version),
                                                        *row.version, progress, stop);
        } catch (const std::exception&) {
            if (stop.stop_requested()) return;  // the store is going away
            local.kind = ombrisonic::LocalModelState::Kind::missing;  // unreadable: install to fetch it again
        }
        post([weak, row, local] {
            if (const auto store = weak.lock()) store->applyVerification(row, local);
        });
    });
}

void ModelStore::applyVerification(const ModelDescriptor& row, const ombrisonic::LocalModelState& local) {
    // A removal or installation since the check started decides instead.
    if (verifying_.erase(row.id) == 0) return;
    using Kind = ombrisonic::LocalModelState::Kind;
    if (local.kind == Kind::complete) {
        auto installed = installedIDs.get();
        installed.insert(row.id);
        auto measured = sizes.get();
        measured[row.id] = directorySize(ombrisonic::AsrModels::defaultCacheDirectory(*row.version));
        setState(row.id, ModelInstallState::installed());
        installedIDs.set(std::move(installed));
        sizes.set(std::move(measured));
    } else if (local.kind == Kind::damaged) {
        setDamaged(row.id, local.files);
    } else {
        // Other outcomes, including a check that threw, end as partial or not installed, depending
        // on what is on disk.
        setNotInstalled(row);
    }
}

// Planned rows read as not installed whatever is recorded. For the others a recorded state wins,
// and installedIDs decides only when there is none.
ModelInstallState ModelStore::installState(const ModelDescriptor& row) const {
    if (row.availability == ModelDescriptor::Availability::planned) return ModelInstallState::notInstalled();
    const auto recorded = states.get().find(row.id);
    if (recorded != states.get().end()) return recorded->second;
    return installedIDs.get().count(row.id) ? ModelInstallState::installed() : ModelInstallState::notInstalled();
}

std::string ModelStore::sizeText(const ModelDescriptor& row) const {
    const auto measured = sizes.get().find(row.id);
    // directorySize gives 0 for a folder it cannot open, so the catalogue's label is shown instead
    // of a zero size.
    if (measured != sizes.get().end() && measured->second > 0) return fileByteCountText(measured->second);
    return row.sizeLabel;
}

std::string ModelStore::phaseText(const ombrisonic::DownloadPhase& phase) {
    using Phase = ombrisonic::DownloadPhase;
    if (std::holds_alternative<Phase::Listing>(phase.value)) return "Checking files";
    if (std::holds_alternative<Phase::Downloading>(phase.value)) return "Downloading model";
    if (std::holds_alternative<Phase::Verifying>(phase.value)) return "Verifying files";
    // std::get throws if the phase is none of the four kinds, so a new kind needs its own branch
    // above this line.
    return "Optimising " + std::get<Phase::Compiling>(phase.value).modelName;
}

void ModelStore::applyProgress(const std::string& id, double fraction, const ombrisonic::DownloadPhase& phase) {
    // Reports that arrive after the installation finished or failed change nothing.
    const auto recorded = states.get().find(id);
    if (recorded == states.get().end() || !recorded->second.isDownloading()) return;
    // NaN fails both comparisons and would be kept; it reads as no progress.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    std::string text = phaseText(phase);
    if (const auto watch = watches_.find(id); watch != watches_.end()) {
        if (clamped != watch->second.fraction || text != watch->second.phase) {
            // A new fraction or phase restarts the quiet count, and the setState below replaces
            // the waiting text.
            watch->second = Watch{clamped, text, 0};
        } else if (watch->second.quietTicks >= kQuietTicks) {
            text = kWaitingText;  // the same report again is no sign of the network
        }
    }
    setState(id, ModelInstallState::downloading(clamped, std::move(text)));
}

void ModelStore::quietTick() {
    for (auto& [id, watch] : watches_) {
        // Equality makes the waiting text appear once, on the tick that reaches the limit. Later
        // ticks go on counting without setting the state again.
        if (++watch.quietTicks != kQuietTicks) continue;
        const auto recorded = states.get().find(id);
        if (recorded != states.get().end() && recorded->second.isDownloading()) {
            setState(id, ModelInstallState::downloading(watch.fraction, kWaitingText));
        }
    }
}

void ModelStore::finishInstall(const std::string& id) {
    watches_.erase(id);
    // The installations share one timer, so it stops only when the last watch has gone.
    if (watches_.empty() && quietTimer_) {
        services_.timers->cancel(*quietTimer_);
        quietTimer_.reset();
    }
}

// Calls done on each path: at once when the request is refused, otherwise after the outcome has
// been applied.
void ModelStore::install(const ModelDescriptor& row, std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    if (!row.version || row.availability == ModelDescriptor::Availability::planned) return finish();
    const ModelInstallState before = installState(row);
    // A running file check is refused here too, because verify records it as downloading.
    if (before.isDownloading()) return finish();  // one installation per row at a time
    verifying_.erase(row.id);
    // A partial download goes on from where its bar stood.
    const auto* partial = std::get_if<ModelInstallState::Partial>(&before.value);
    const double start = partial ? partial->fraction : 0.0;
    setState(row.id, ModelInstallState::downloading(start, "Contacting the model host"));
    watches_[row.id] = Watch{start, "Contacting the model host", 0};
    // Started by the first installation and shared by later ones. Without timers the installation
    // still runs, but the waiting text never appears.
    if (services_.timers && !quietTimer_) {
        const std::weak_ptr<ModelStore> weakStore = weak_from_this();
        quietTimer_ = services_.timers->repeat(std::chrono::seconds(1), [weakStore] {
            if (const auto store = weakStore.lock()) store->quietTick();
        });
    }
    applog::info("models: installing " + row.id);

    const std::weak_ptr<ModelStore> weak = weak_from_this();
    const MainExecutor post = services_.postToMain;
    const Downloader download = services_.download;
    const ombrisonic::AsrModelVersion version = *row.version;
    const std::string id = row.id;
    workers_->start([weak, post, download, version, id, done = std::move(done)](std::stop_token stop) {
        const ombrisonic::ProgressHandler progress = [weak, post, id](const ombrisonic::DownloadProgress& report) {
            post([weak, id, fraction = report.fractionCompleted, phase = report.phase] {
                if (const auto store = weak.lock()) store->applyProgress(id, fraction, phase);
            });
        };
        enum class Outcome { installed, failed, stopped };
        Outcome outcome = Outcome::installed;
        std::string message;
        try {
            // Blocks this worker until the download ends. A normal return means success; failure
            // and cancellation both arrive as exceptions.
            download(version, progress, stop);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // Stopping is kept apart from failing, so the row goes back to partial or not
            // installed instead of showing an error.
            if (ombrisonic::isCancellationError(error)) {
                outcome = Outcome::stopped;
                applog::info("models: installing " + id + " stopped; its files are kept for the next installation");
            } else {
                const InstallFailure failure = describeInstallFailure(error);
                outcome = Outcome::failed;
                message = failure.message;
                applog::error("models: installing " + id + " failed: " + failure.reason);
            }
        }
        if (outcome == Outcome::installed) applog::info("models: installed " + id);
        post([weak, id, outcome, message, done] {
            if (const auto store = weak.lock()) {
                // Drops the watch, so a later tick cannot put the waiting text over the outcome.
                store->finishInstall(id);
                if (outcome == Outcome::failed) {
                    store->setState(id, ModelInstallState::failed(message));
                } else if (outcome == Outcome::installed) {
                    // Needed before refresh, which leaves a downloading row alone unless its files
                    // are complete. With this state set, refresh can also find the new files
                    // damaged or start a check on them.
                    store->setState(id, ModelInstallState::installed());
                    store->refresh();
                } else if (const ModelDescriptor* row = ModelDescriptor::find(id)) {
                    store->setNotInstalled(*row);
                }
            }
            // Runs after the state is settled, and also when the store has gone.
            if (done) done();
        });
    });
}

void ModelStore::remove(const ModelDescriptor& row) {
    if (!row.version) return;
    // The hook runs while the files are still on disk.
    if (onBeforeRemove) onBeforeRemove(row.id);
    verifying_.erase(row.id);
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(*row.version);
    std::error_code ignored;
    // symlink_status looks at the folder entry itself, so a dangling link is found too, and
    // remove_all deletes a link without touching its target.
    if (fs::symlink_status(folder, ignored).type() != fs::file_type::not_found) fs::remove_all(folder, ignored);
    // Clears a downloading state, which refresh would otherwise skip. Since deletion errors are
    // ignored, the refresh below then reports whatever is really left on disk.
    setState(row.id, ModelInstallState::notInstalled());
    if (activeModelID.get() == row.id) activeModelID.set(std::nullopt);
    refresh();
}

std::int64_t ModelStore::directorySize(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::none, error);
    if (error) return 0;
    std::int64_t total = 0;
    // Advancing with an error code avoids the exception that ++ could throw. An error midway ends
    // the walk, and the sum so far is returned.
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Hidden: the package's revision marker and anything under a hidden folder.
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        std::error_code readError;
        // The entry itself: a link is not counted, nor what it points at.
        if (it->symlink_status(readError).type() != fs::file_type::regular || readError) continue;
        const auto size = it->file_size(readError);
        if (readError) continue;
        total += static_cast<std::int64_t>(size);
    }
    return total;
}

}  // namespace talvero

#include "talvero/ModelStore.h"

#include "talvero/ByteCountText.h"

#include "talvero/TranscriptionError.h"

#include "AppLog.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"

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

// One thread per running download, joined when it has finished (at the next
// install) or when the store goes away.
struct ModelStore::Workers {
    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::vector<Worker> running;

    void start(std::function<void()> job) {
        std::erase_if(running, [](const Worker& worker) { return worker.finished->load(); });
        auto finished = std::make_shared<std::atomic<bool>>(false);
        running.push_back(Worker{finished, std::jthread([finished, job = std::move(job)] {
                                     job();
                                     finished->store(true);
                                 })});
    }
};

std::shared_ptr<ModelStore> ModelStore::create(Services services) {
    if (!services.postToMain) throw std::invalid_argument("ModelStore needs a main-thread executor");
    std::shared_ptr<ModelStore> store(new ModelStore(std::move(services)));
    store->refresh();
    return store;
}

ModelStore::ModelStore(Services services) : services_(std::move(services)), workers_(std::make_unique<Workers>()) {
    if (!services_.download) {
        services_.download = [](ombrisonic::AsrModelVersion version, const ombrisonic::ProgressHandler& progress) {
            ombrisonic::AsrModels::download(std::nullopt, false, version, ombrisonic::ParakeetEncoderPrecision::int8,
                                            std::nullopt, progress);
        };
    }
}

ModelStore::~ModelStore() = default;

void ModelStore::setState(const std::string& id, ModelInstallState state) {
    auto next = states.get();
    next[id] = std::move(state);
    states.set(std::move(next));
}

void ModelStore::refresh() {
    using Kind = ombrisonic::LocalModelState::Kind;
    std::set<std::string> installed;
    std::map<std::string, std::int64_t> measured;
    for (const ModelDescriptor& row : ModelDescriptor::catalog()) {
        if (!row.version) continue;
        const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(*row.version);
        const ombrisonic::LocalModelState local = ombrisonic::LocalModelCheck::inspect(folder, *row.version);
        const auto recorded = states.get().find(row.id);
        const bool downloading = recorded != states.get().end() && recorded->second.isDownloading();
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
            verify(row);
        } else {
            setState(row.id, ModelInstallState::notInstalled());
        }
    }
    installedIDs.set(std::move(installed));
    sizes.set(std::move(measured));
}

void ModelStore::setDamaged(const std::string& id, const std::vector<std::string>& files) {
    const std::string names = TranscriptionError::fileNames(files);
    std::string message = files.size() == 1
                              ? "The file " + names + " is damaged. Reinstall the model to replace it."
                              : "The files " + names + " are damaged. Reinstall the model to replace them.";
    const auto recorded = states.get().find(id);
    if (recorded == states.get().end() || !recorded->second.isDamaged()) {
        applog::error("models: " + id + " is damaged: " + names);
    }
    setState(id, ModelInstallState::damaged(files, std::move(message)));
}

void ModelStore::markDamaged(const std::string& id, const std::vector<std::string>& files) {
    const ModelDescriptor* row = ModelDescriptor::find(id);
    if (!row || !row->version || files.empty()) return;
    verifying_.erase(id);
    setDamaged(id, files);
    auto installed = installedIDs.get();
    if (installed.erase(id) > 0) installedIDs.set(std::move(installed));
    auto measured = sizes.get();
    if (measured.erase(id) > 0) sizes.set(std::move(measured));
}

void ModelStore::verify(const ModelDescriptor& row) {
    verifying_.insert(row.id);
    setState(row.id, ModelInstallState::downloading(0, "Checking files"));
    const std::weak_ptr<ModelStore> weak = weak_from_this();
    const MainExecutor post = services_.postToMain;
    workers_->start([weak, post, row] {
        ombrisonic::LocalModelState local;
        try {
            local = ombrisonic::LocalModelCheck::verify(ombrisonic::AsrModels::defaultCacheDirectory(*row.version),
                                                        *row.version);
        } catch (const std::exception&) {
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
        setState(row.id, ModelInstallState::notInstalled());
    }
}

ModelInstallState ModelStore::installState(const ModelDescriptor& row) const {
    if (row.availability == ModelDescriptor::Availability::planned) return ModelInstallState::notInstalled();
    const auto recorded = states.get().find(row.id);
    if (recorded != states.get().end()) return recorded->second;
    return installedIDs.get().count(row.id) ? ModelInstallState::installed() : ModelInstallState::notInstalled();
}

std::string ModelStore::sizeText(const ModelDescriptor& row) const {
    const auto measured = sizes.get().find(row.id);
    if (measured != sizes.get().end() && measured->second > 0) return fileByteCountText(measured->second);
    return row.sizeLabel;
}

std::string ModelStore::phaseText(const ombrisonic::DownloadPhase& phase) {
    using Phase = ombrisonic::DownloadPhase;
    if (std::holds_alternative<Phase::Listing>(phase.value)) return "Checking files";
    if (std::holds_alternative<Phase::Downloading>(phase.value)) return "Downloading model";
    return "Optimising " + std::get<Phase::Compiling>(phase.value).modelName;
}

void ModelStore::applyProgress(const std::string& id, double fraction, const ombrisonic::DownloadPhase& phase) {
    // Reports that arrive after the installation finished or failed change nothing.
    const auto recorded = states.get().find(id);
    if (recorded == states.get().end() || !recorded->second.isDownloading()) return;
    // NaN fails both comparisons and would be kept; it reads as no progress.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    setState(id, ModelInstallState::downloading(clamped, phaseText(phase)));
}

void ModelStore::install(const ModelDescriptor& row, std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    if (!row.version || row.availability == ModelDescriptor::Availability::planned) return finish();
    if (installState(row).isDownloading()) return finish();  // one installation per row at a time
    verifying_.erase(row.id);
    setState(row.id, ModelInstallState::downloading(0, "Contacting the model host"));

    const std::weak_ptr<ModelStore> weak = weak_from_this();
    const MainExecutor post = services_.postToMain;
    const Downloader download = services_.download;
    const ombrisonic::AsrModelVersion version = *row.version;
    const std::string id = row.id;
    workers_->start([weak, post, download, version, id, done = std::move(done)] {
        const ombrisonic::ProgressHandler progress = [weak, post, id](const ombrisonic::DownloadProgress& report) {
            post([weak, id, fraction = report.fractionCompleted, phase = report.phase] {
                if (const auto store = weak.lock()) store->applyProgress(id, fraction, phase);
            });
        };
        std::optional<std::string> failure;
        try {
            download(version, progress);
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "The model could not be installed.";
        }
        post([weak, id, failure, done] {
            if (const auto store = weak.lock()) {
                if (failure) {
                    store->setState(id, ModelInstallState::failed(*failure));
                } else {
                    store->setState(id, ModelInstallState::installed());
                    store->refresh();
                }
            }
            if (done) done();
        });
    });
}

void ModelStore::remove(const ModelDescriptor& row) {
    if (!row.version) return;
    if (onBeforeRemove) onBeforeRemove(row.id);
    verifying_.erase(row.id);
    const fs::path folder = ombrisonic::AsrModels::defaultCacheDirectory(*row.version);
    std::error_code ignored;
    if (fs::symlink_status(folder, ignored).type() != fs::file_type::not_found) fs::remove_all(folder, ignored);
    setState(row.id, ModelInstallState::notInstalled());
    if (activeModelID.get() == row.id) activeModelID.set(std::nullopt);
    refresh();
}

std::int64_t ModelStore::directorySize(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::none, error);
    if (error) return 0;
    std::int64_t total = 0;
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

#include "ombrisonic/asr/LocalModelCheck.h"

#include "AsrModelPaths.h"
#include "PinnedFileCheck.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/PublicModelExports.h"

namespace ombrisonic::LocalModelCheck {
namespace {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using Kind = LocalModelState::Kind;

fs::path exportFolder(const fs::path& directory, Repo repo) {
    return asrpaths::modelsRoot(directory) / repo.folderName();
}

// Checks every pinned file with `mismatch`; damaged wins over missing.
template <typename Check>
LocalModelState judge(const fs::path& folder, Repo repo, Check mismatch) {
    LocalModelState damaged{Kind::damaged, {}, {}};
    LocalModelState missing{Kind::missing, {}, {}};
    for (const auto& pin : exports::pinnedFiles(repo)) {
        const fs::path file = folder / pin.name;
        if (!asrpaths::itemExists(file)) {
            missing.files.push_back(pin.name);
            continue;
        }
        const std::string why = mismatch(file, pin);
        if (why.empty()) continue;
        if (damaged.files.empty()) damaged.reason = pin.name + ": " + why;
        damaged.files.push_back(pin.name);
    }
    if (!damaged.files.empty()) return damaged;
    if (!missing.files.empty()) return missing;
    return {Kind::complete, {}, {}};
}

}  // namespace

LocalModelState inspect(const fs::path& directory, AsrModelVersion version) {
    const Repo repo = version.repo();
    if (!exports::isInstalled(repo)) {
        return {AsrModels::modelsExist(directory, version) ? Kind::complete : Kind::missing, {}, {}};
    }
    const fs::path folder = exportFolder(directory, repo);
    LocalModelState state = judge(folder, repo, pincheck::quickMismatch);
    const bool recorded = DownloadUtils::folderHoldsRevision(folder, DownloadUtils::wantedRevision(repo));
    if (state.kind == Kind::complete && !recorded) state.kind = Kind::unverified;
    return state;
}

LocalModelState verify(const fs::path& directory, AsrModelVersion version) {
    LocalModelState state = inspect(directory, version);
    if (state.kind != Kind::unverified) return state;
    const Repo repo = version.repo();
    const fs::path folder = exportFolder(directory, repo);
    const auto& log = AsrModels::logger();
    const RepositoryLock lock(folder);
    // Another check or a download may have finished while this one waited.
    state = inspect(directory, version);
    if (state.kind != Kind::unverified) return state;
    state = judge(folder, repo, pincheck::fullMismatch);
    if (state.kind == Kind::damaged) {
        log.error("Model folder " + folder.string() + " does not match its pinned files: " + state.reason);
        return state;
    }
    if (state.kind != Kind::complete) return state;  // a file went away meanwhile
    const std::string revision = DownloadUtils::wantedRevision(repo);
    try {
        DownloadUtils::writeMarker(folder, revision);
        log.info("Verified " + folder.string() + " against the pinned files of revision " + revision);
    } catch (const std::exception& error) {
        // The files are right; only the record is missing, so the next check hashes again.
        log.warning("Verified " + folder.string() + " but could not record it: " + error.what());
    }
    return state;
}

}  // namespace ombrisonic::LocalModelCheck

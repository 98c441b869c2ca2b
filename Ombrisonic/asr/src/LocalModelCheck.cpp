/*
 * Judges the files of a model version on disk at three costs. inspect compares presence, size and
 * recorded identities and reads no hash; verify hashes only when inspect answers unverified;
 * recheck hashes every pinned file whatever was recorded. Repositories that PublicModelExports
 * does not report as installed get a presence test alone, and no resumed progress.
 */
#include "ombrisonic/asr/LocalModelCheck.h"

#include "AsrModelPaths.h"
#include "PinnedFileCheck.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/PublicModelExports.h"

namespace ombrisonic::LocalModelCheck {
namespace {

namespace fs = std::filesystem;
using Kind = LocalModelState::Kind;

fs::path exportFolder(const fs::path& directory, Repo repo) {
    return asrpaths::modelsRoot(directory) / repo.folderName();
}

}  // namespace

LocalModelState inspect(const fs::path& directory, AsrModelVersion version) {
    const Repo repo = version.repo();
    if (!PublicModelExports::isInstalled(repo)) {
        return {AsrModels::modelsExist(directory, version) ? Kind::complete : Kind::missing, {}, {}};
    }
    const fs::path folder = exportFolder(directory, repo);
    LocalModelState state = pincheck::quickState(folder, repo);
    // quickState does not hash, so its complete can hide changed bytes. The state stays complete
    // only while the revision marker and the identities from the last matching hash still hold;
    // otherwise verify has work to do.
    if (state.kind == Kind::complete && !pincheck::recordedAsTheyAre(folder, repo)) state.kind = Kind::unverified;
    return state;
}

LocalModelState verify(const fs::path& directory, AsrModelVersion version, const CheckProgress& progress,
                       std::stop_token stop) {
    const LocalModelState state = inspect(directory, version);
    if (state.kind != Kind::unverified) return state;
    return pincheck::verifyFolder(exportFolder(directory, version.repo()), version.repo(), false, progress,
                                  std::move(stop));
}

LocalModelState recheck(const fs::path& directory, AsrModelVersion version) {
    const LocalModelState state = inspect(directory, version);
    if (!PublicModelExports::isInstalled(version.repo()) || state.kind == Kind::missing) return state;
    return pincheck::verifyFolder(exportFolder(directory, version.repo()), version.repo(), true);
}

std::optional<double> resumedProgress(const fs::path& directory, AsrModelVersion version) {
    const Repo repo = version.repo();
    if (!PublicModelExports::isInstalled(repo)) return std::nullopt;
    const pincheck::DownloadedBytes bytes = pincheck::downloadedBytes(exportFolder(directory, repo), repo);
    if (bytes.present <= 0 || bytes.total <= 0) return std::nullopt;
    // With 30 of 120 bytes on disk this gives a quarter of kFetchedShare. It cannot pass the full
    // share, since present is capped at the pinned size file by file.
    return kFetchedShare * static_cast<double>(bytes.present) / static_cast<double>(bytes.total);
}

}  // namespace ombrisonic::LocalModelCheck

#pragma once
// Maps the dictation models to their public exports in the registry, as the
// application does at start-up, and pins v3 (and v2 when given) to the files
// of a fixture export set (their sizes and SHA-256); the registry tables and
// the built-in pins come back when it goes out of scope.

#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvtest {

class InstalledExports {
public:
    explicit InstalledExports(const std::filesystem::path& v3Fixture,
                              const std::optional<std::filesystem::path>& v2Fixture = std::nullopt)
        : aliases_(ombrisonic::ModelRegistry::repoAliases()),
          revisions_(ombrisonic::ModelRegistry::revisionOverrides()) {
        ombrisonic::PublicModelExports::installRegistryEntries();
        pin(ombrisonic::Repo::parakeetV3, v3Fixture);
        if (v2Fixture) pin(ombrisonic::Repo::parakeetV2, *v2Fixture);
    }
    ~InstalledExports() {
        ombrisonic::ModelRegistry::setRepoAliases(aliases_);
        ombrisonic::ModelRegistry::setRevisionOverrides(revisions_);
        ombrisonic::PublicModelExports::setPinnedFiles(ombrisonic::Repo::parakeetV3, std::nullopt);
        ombrisonic::PublicModelExports::setPinnedFiles(ombrisonic::Repo::parakeetV2, std::nullopt);
    }
    InstalledExports(const InstalledExports&) = delete;
    InstalledExports& operator=(const InstalledExports&) = delete;

private:
    static void pin(ombrisonic::Repo repo, const std::filesystem::path& fixtureFolder) {
        namespace exports = ombrisonic::PublicModelExports;
        std::vector<exports::PinnedFile> pins;
        for (const auto& pin : exports::pinnedFiles(repo)) {
            const std::filesystem::path file = fixtureFolder / pin.name;
            pins.push_back({pin.name, static_cast<std::int64_t>(std::filesystem::file_size(file)),
                            pin.sha256.empty() ? "" : ombrisonic::DownloadUtils::fileSHA256Hex(file)});
        }
        exports::setPinnedFiles(repo, pins);
    }

    std::map<std::string, std::string> aliases_;
    std::map<std::string, std::string> revisions_;
};

}  // namespace tvtest

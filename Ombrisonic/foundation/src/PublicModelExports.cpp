/*
 * Points two model repositories at their public exports and supplies the expected file lists for
 * them. installRegistryEntries writes each export's repository and revision into ModelRegistry,
 * after which URL building for the original path leads to the export. pinnedFiles answers from a
 * mutex-guarded override map first and falls back to the built-in lists.
 */
#include "ombrisonic/foundation/PublicModelExports.h"

#include "ombrisonic/foundation/ModelRegistry.h"

#include <map>
#include <mutex>

namespace ombrisonic::PublicModelExports {
namespace {

using Pins = std::vector<PinnedFile>;

// The export's nemo128.onnx is the same file in both repositories.
const PinnedFile kPreprocessorPin{preprocessorFile, 139764,
                                  "a9fde1486ebfcc08f328d75ad4610c67835fea58c73ba57e3209a6f6cf019e9f"};
const PinnedFile kConfigPin{configFile, 97, ""};

// Repositories other than these two get an empty list, meaning no pins.
Pins builtInPins(Repo repo) {
    if (repo == Repo::parakeetV3) {
        return {kPreprocessorPin,
                {encoderFile, 652183999, "6139d2fa7e1b086097b277c7149725edbab89cc7c7ae64b23c741be4055aff09"},
                {decoderJointFile, 18202004, "eea7483ee3d1a30375daedc8ed83e3960c91b098812127a0d99d1c8977667a70"},
                {vocabularyFile, 93939, "d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d"},
                kConfigPin};
    }
    if (repo == Repo::parakeetV2) {
        return {kPreprocessorPin,
                {encoderFile, 652184014, "3e0581fda6ab843888b51e56d7ee78b6d5bc3237ec113af1f732d1d5286aa155"},
                {decoderJointFile, 8998286, "a449f49acd68979d418651dd2dcb737cc0f1bf0225e009e29ee326354edbf7d3"},
                {vocabularyFile, 9384, "ec182b70dd42113aff6c5372c75cac58c952443eb22322f57bbd7f53977d497d"},
                kConfigPin};
    }
    return {};
}

struct PinOverrides {
    std::mutex mutex;
    std::map<Repo::Case, Pins> pins;
};

PinOverrides& pinOverrides() {
    static PinOverrides overrides;
    return overrides;
}

}  // namespace

const std::vector<Export>& exports() {
    static const std::vector<Export> list{
        {Repo::parakeetV3, "istupakov/parakeet-tdt-0.6b-v3-onnx", "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce"},
        {Repo::parakeetV2, "istupakov/parakeet-tdt-0.6b-v2-onnx", "0bbb45a3365852604aef28b538a8f066f4ccaa85"},
    };
    return list;
}

std::optional<Export> exportFor(Repo repo) {
    for (const Export& entry : exports()) {
        if (entry.repo == repo) return entry;
    }
    return std::nullopt;
}

void installRegistryEntries() {
    // The setters replace the whole table, so the current entries are copied first and merged with
    // the new ones; otherwise aliases set elsewhere would be lost.
    auto aliases = ModelRegistry::repoAliases();
    auto revisions = ModelRegistry::revisionOverrides();
    for (const Export& entry : exports()) {
        // Both tables are keyed by remotePath(), the owner and repository without any sub path,
        // and an existing entry under that key is replaced.
        aliases[entry.repo.remotePath()] = entry.repository;
        revisions[entry.repo.remotePath()] = entry.revision;
    }
    ModelRegistry::setRepoAliases(std::move(aliases));
    ModelRegistry::setRevisionOverrides(std::move(revisions));
}

// Compares only the alias, not the revision, and turns false again if the alias is later changed
// to another target.
bool isInstalled(Repo repo) {
    const auto entry = exportFor(repo);
    return entry && ModelRegistry::resolveRepoPath(repo.remotePath()) == entry->repository;
}

const ModelNameSet& requiredFiles() {
    static const ModelNameSet names{preprocessorFile, encoderFile, decoderJointFile, vocabularyFile, configFile};
    return names;
}

std::vector<PinnedFile> pinnedFiles(Repo repo) {
    {
        auto& overrides = pinOverrides();
        std::lock_guard lock(overrides.mutex);
        const auto found = overrides.pins.find(repo.value());
        // An override that is an empty list still counts as found and hides the built-in pins.
        if (found != overrides.pins.end()) return found->second;
    }
    return builtInPins(repo);
}

void setPinnedFiles(Repo repo, std::optional<std::vector<PinnedFile>> files) {
    auto& overrides = pinOverrides();
    std::lock_guard lock(overrides.mutex);
    if (files) {
        overrides.pins[repo.value()] = std::move(*files);
    } else {
        // Passing nullopt removes the override, so pinnedFiles returns the built-in list again.
        overrides.pins.erase(repo.value());
    }
}

}  // namespace ombrisonic::PublicModelExports

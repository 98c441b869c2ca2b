#pragma once
// The public ONNX exports that stand in for the catalogue's dictation models
// (parakeetV2, parakeetV3) on this platform: their repositories and pinned
// revisions, installed as registry aliases and revision overrides, their
// required files and the size and SHA-256 each file must have.
//
// The catalogue keeps its ids and local folder names; only the registry maps
// them to the exports. Every function is thread-safe.
#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/Repo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic::PublicModelExports {

inline constexpr const char* preprocessorFile = "nemo128.onnx";
inline constexpr const char* encoderFile = "encoder-model.int8.onnx";
inline constexpr const char* decoderJointFile = "decoder_joint-model.int8.onnx";
inline constexpr const char* vocabularyFile = "vocab.txt";
inline constexpr const char* configFile = "config.json";

// One file of an export at its pinned revision. An empty sha256 means the
// file has no published hash: its content is checked instead (size ignored).
struct PinnedFile {
    std::string name;
    std::int64_t size = 0;
    std::string sha256;  // lower-case hex
    bool operator==(const PinnedFile&) const = default;
};

struct Export {
    Repo repo;                 // the catalogue entry it stands in for
    std::string repository;    // the public repository id
    std::string revision;      // the pinned commit
};

// The exports of parakeetV3 and parakeetV2.
const std::vector<Export>& exports();
// The export standing in for the repository, if any.
std::optional<Export> exportFor(Repo repo);

// Adds each export's alias (catalogue id -> public repository) and revision
// override (catalogue id -> pinned commit) to the registry's tables, keeping
// the other entries. Idempotent.
void installRegistryEntries();
// True when the registry currently maps the repository to its export.
bool isInstalled(Repo repo);

// The five files every export needs.
const ModelNameSet& requiredFiles();

// The pinned files of the repository's export (empty for other repositories).
std::vector<PinnedFile> pinnedFiles(Repo repo);
// Replaces the pins of one repository's export (fixture sets, tools);
// std::nullopt restores the built-in pins.
void setPinnedFiles(Repo repo, std::optional<std::vector<PinnedFile>> files);

}  // namespace ombrisonic::PublicModelExports

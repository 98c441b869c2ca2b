#pragma once
// The pinned v3 release: where it lives, its manifest, the base packages it
// was built against (listed from the hub at a pinned revision), the English
// vocabulary and the voices. Every download names a commit revision and every
// file is checked by size and digest; what is missing or damaged is fetched
// again and written atomically. No stored state apart from the pins (set once,
// or by tests); every call blocks and may run on any thread.
//
// A model package is one "Name.onnx" file here: a required package P is met by
// "P.onnx", and nothing is compiled.

#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::KokoroAneV3Assets {

inline constexpr const char* repository = "Glimmerstrands/kokoro-82m-coreml";

// The pinned identities of one published release.
struct Pins {
    std::string releaseRevision;  // 40 hex digits: the release folder and its files
    std::string baseRevision;     // the base packages, the English vocabulary, voices
    std::string vocoderRevision;  // the float32 vocoder package
    std::map<std::string, std::string> manifestDigests;  // language code -> SHA-256 of manifest.json
    std::string englishVocabDigest;                      // SHA-256 of the English vocab.json
    std::int64_t englishVocabBytes = 1416;
    std::vector<std::string> earlierReleases;  // adopted in this order when the current folder is missing

    // The compiled-in values.
    static Pins compiled();
};
// The pins in force: the compiled ones unless replaced.
Pins pins();
// Replaces the pins (tests pin a fixture release); nothing restores the compiled ones.
void setPins(std::optional<Pins> replacement);

// --- paths, downloads, voices ---
// Moves an earlier release folder to the current revision's when that is missing.
std::optional<std::string> adoptPreviousRelease(const std::optional<std::filesystem::path>& modelsDirectory);
// Throws KokoroAneError downloadFailed("Unsafe asset path: " + path).
void validateAssetPath(std::string_view path);
std::string assetURL(const std::string& path, const std::string& revision);
std::string fetchAsset(const std::string& path, const std::string& revision, std::stop_token stop = {});
// A model file is present ("Name.onnx").
bool isCompiledModel(const std::filesystem::path& location);
void validateVoiceName(const std::string& id, KokoroAneVariant variant);
bool isValidVoiceData(std::string_view bytes);
// JSON rows "1" ... "510" of 256 numbers -> the 522,240-byte table.
std::string voiceDataFromRows(std::string_view json);
// A valid "<id>.bin" in the directory or its "voices/", fetched when missing.
std::filesystem::path ensureVoice(const std::string& id, KokoroAneVariant variant,
                                  const std::filesystem::path& directory, std::stop_token stop = {});

// --- base package listing ---
struct TreeFile {
    std::string type;
    std::string path;
    std::optional<std::int64_t> size;
    std::optional<std::string> oid;
    std::optional<std::string> lfsOid;
    bool operator==(const TreeFile&) const = default;
};
// The listed files of the packages (each "<prefix>.onnx"), from the index file
// or the hub's paginated listing; the index is rewritten on success.
std::vector<TreeFile> listPinnedPackages(const std::string& baseDirectory, const std::string& revision,
                                         const std::vector<std::string>& packages, const std::string& indexName,
                                         const std::filesystem::path& releaseDirectory, std::stop_token stop = {});
// Size, then LFS SHA-256 or the git blob SHA-1.
bool matchesTreeEntry(std::string_view bytes, const TreeFile& entry);
void ensureBaseFile(const std::string& localPath, const std::filesystem::path& releaseDirectory,
                    const TreeFile& entry, std::stop_token stop = {});
void ensureVocoderFile(const std::string& localPath, const std::filesystem::path& releaseDirectory,
                       const TreeFile& entry, std::stop_token stop = {});

// --- the release ---
struct ManifestFile {
    std::string path;
    std::int64_t bytes = 0;
    std::string sha256;
    bool operator==(const ManifestFile&) const = default;
};
struct Manifest {
    std::int64_t schemaVersion = 0;
    std::string language;
    std::string baseRepoId;
    std::string baseRevision;
    std::string baseDirectory;
    std::vector<std::string> baseModels;
    std::vector<ManifestFile> files;
    // Throws nlohmann's error for JSON that is not of the format.
    static Manifest decode(std::string_view json);
};

std::string languageCode(KokoroAneVariant variant);
std::string remoteReleaseDirectory(KokoroAneVariant variant);
const std::set<std::string>& expectedBaseModels();
const std::vector<std::string>& foldPackagePrefixes();
std::vector<std::string> requiredPackagePrefixes(const std::string& language);
bool isReleaseFile(std::string_view path);
std::vector<ManifestFile> requiredFiles(const Manifest& manifest, bool tailOnGPU, bool usesFoldedGenerator);
std::string basePackagePath(const std::string& name, const Manifest& manifest);
std::vector<std::string> basePackagePaths(const Manifest& manifest);
bool matchesPinnedFile(std::string_view bytes, std::int64_t size, const std::string& digest);
std::string sha256Hex(std::string_view bytes);

// models/"kokoro-82m-coreml/ANE-v3"/<release revision>/<language code>; not created.
std::filesystem::path releaseDirectory(KokoroAneVariant variant,
                                       const std::optional<std::filesystem::path>& modelsDirectory);
// Makes the release directory complete and verified for the configuration
// and returns it. Throws KokoroAneError downloadFailed, download, JSON and
// file-system errors, or platform::CancellationError.
std::filesystem::path ensurePinnedAssets(KokoroAneVariant variant,
                                         const std::optional<std::filesystem::path>& modelsDirectory, bool tailOnGPU,
                                         bool usesFoldedGenerator, bool needsFloat32Vocoder,
                                         std::stop_token stop = {});

}  // namespace ombrisonic::KokoroAneV3Assets

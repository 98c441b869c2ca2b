/*
 * Brings the files of one pinned release into a local directory and checks them against sizes and
 * SHA-256 digests. ensurePinnedAssets drives the work: it obtains the manifest, compares it with
 * the pins, fetches what requiredFiles selects, then adds the base packages, an optional float32
 * vocoder, the English vocabulary and a voice. Files already present with the right content are
 * kept, so an interrupted run resumes where it stopped. The manifest is written last.
 */
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"
#include "platform/concurrency/CancellationError.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace ombrisonic::KokoroAneV3Assets {
namespace fs = std::filesystem;
namespace {

// A missing file and an empty one look the same to callers, which then judge the bytes by size or
// digest.
std::string readReleaseFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Spanish and French have no release of their own and use the English one.
KokoroAneVariant releaseVariant(KokoroAneVariant variant) {
    using V = KokoroAneVariant::Case;
    return variant.value() == V::spanish || variant.value() == V::french ? V::english : variant.value();
}

// Comparing the size first avoids reading and hashing a large file that is absent or cut short.
bool releaseHasFile(const fs::path& file, std::int64_t size, const std::string& digest) {
    std::error_code ec;
    const auto actual = fs::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(actual) != size) return false;  // size before hashing
    return matchesPinnedFile(readReleaseFile(file), size, digest);
}

}  // namespace

// Every field is mandatory: a missing key or wrong type throws from the JSON library. Meaning is
// checked later, by requiredFiles and ensurePinnedAssets.
Manifest Manifest::decode(std::string_view json) {
    const auto j = nlohmann::json::parse(json);
    Manifest m;
    m.schemaVersion = j.at("schema_version").get<std::int64_t>();
    m.language = j.at("language").get<std::string>();
    const auto& base = j.at("base");
    m.baseRepoId = base.at("repo_id").get<std::string>();
    m.baseRevision = base.at("revision").get<std::string>();
    m.baseDirectory = base.at("directory").get<std::string>();
    m.baseModels = base.at("models").get<std::vector<std::string>>();
    for (const auto& f : j.at("files")) {
        m.files.push_back({f.at("path").get<std::string>(), f.at("bytes").get<std::int64_t>(),
                           f.at("sha256").get<std::string>()});
    }
    return m;
}

std::string languageCode(KokoroAneVariant variant) {
    using V = KokoroAneVariant::Case;
    switch (variant.value()) {
        case V::mandarin: return "zh";
        case V::japanese: return "ja";
        default: return "en";
    }
}

// English sits at the root of the remote release and other languages in a subfolder, for example
// ANE-v3/ja. The local directory differs: it has a language folder for English too.
std::string remoteReleaseDirectory(KokoroAneVariant variant) {
    const auto code = languageCode(variant);
    return code == "en" ? "ANE-v3" : "ANE-v3/" + code;
}

const std::set<std::string>& expectedBaseModels() {
    static const std::set<std::string> names{"KokoroAlbert",   "KokoroPostAlbert", "KokoroAlignment", "KokoroProsody",
                                             "KokoroNoise_v2", "KokoroVocoder",    "KokoroTail"};
    return names;
}

const std::vector<std::string>& foldPackagePrefixes() {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> out;
        for (const int f : {100, 120, 140, 160, 180, 200, 240}) out.push_back("fold/KokoroGeneratorFold_" + std::to_string(f));
        return out;
    }();
    return prefixes;
}

// Every language needs five packages. English adds one Albert size, five decoder sizes and the
// seven folds, 18 in all, which gives each fold size a decoder of the same size.
std::vector<std::string> requiredPackagePrefixes(const std::string& language) {
    std::vector<std::string> out{"fast/KokoroAlbert_32", "fast/KokoroAlbert_64", "fast/KokoroSourceGenerator",
                                 "decoder/KokoroDecoderPre_120", "decoder/KokoroDecoderPre_200"};
    if (language != "en") return out;
    out.push_back("fast/KokoroAlbert_128");
    for (const int f : {100, 140, 160, 180, 240}) out.push_back("decoder/KokoroDecoderPre_" + std::to_string(f));
    const auto& folds = foldPackagePrefixes();
    out.insert(out.end(), folds.begin(), folds.end());
    return out;
}

// Accepts .onnx files under the three package folders, two named JSON files, and .bin files at the
// top level; a .bin inside a folder is refused.
bool isReleaseFile(std::string_view path) {
    if ((path.starts_with("fast/") || path.starts_with("decoder/") || path.starts_with("fold/")) &&
        path.ends_with(".onnx")) {
        return true;
    }
    if (path == "fast/native-source.json" || path == "vocab.json") return true;
    if (path.find('/') != std::string_view::npos) return false;
    return path.ends_with(".bin");
}

// Checks the manifest as a whole before choosing files, so a missing package is an error even when
// the current settings would not download it.
std::vector<ManifestFile> requiredFiles(const Manifest& manifest, bool tailOnGPU, bool usesFoldedGenerator) {
    if (manifest.schemaVersion != 1) throw KokoroAneError::downloadFailed("Unsupported v3 manifest");
    // Runs over every entry, including those the filter below ignores, before any path is used.
    for (const auto& f : manifest.files) validateAssetPath(f.path);
    std::vector<ManifestFile> kept;
    std::set<std::string> paths;
    for (const auto& f : manifest.files) {
        if (!isReleaseFile(f.path)) continue;
        // A path listed twice could carry two digests, so duplicates are rejected and not merged.
        if (!paths.insert(f.path).second) throw KokoroAneError::downloadFailed("Incomplete v3 manifest");
        kept.push_back(f);
    }
    if (kept.empty() || !paths.contains("fast/native-source.json")) {
        throw KokoroAneError::downloadFailed("Incomplete v3 manifest");
    }
    for (const auto& prefix : requiredPackagePrefixes(manifest.language)) {
        if (!paths.contains(prefix + ".onnx")) throw KokoroAneError::downloadFailed("Incomplete v3 manifest");
    }
    const std::string sourceGenerator = "fast/KokoroSourceGenerator.onnx";
    std::vector<ManifestFile> selected;
    for (const auto& f : kept) {
        const bool fold = f.path.starts_with("fold/");
        // A GPU tail takes precedence over the folded generator and leaves out the folds. The
        // folded setup takes all but the source generator. With neither, decoders, folds, source
        // generator and native source are all left out, and the Albert packages, vocabulary and
        // .bin files remain.
        const bool keep = tailOnGPU             ? !fold
                          : usesFoldedGenerator ? f.path != sourceGenerator
                                                : !(f.path.starts_with("decoder/") || f.path == sourceGenerator || fold ||
                                                    f.path == "fast/native-source.json");
        if (keep) selected.push_back(f);
    }
    return selected;
}

std::string basePackagePath(const std::string& name, const Manifest& manifest) {
    // These two names map to _v2 packages, so KokoroTail under ANE becomes ANE/KokoroTail_v2.
    // KokoroNoise_v2 already carries its suffix in the manifest.
    const auto full = (name == "KokoroProsody" || name == "KokoroTail") ? name + "_v2" : name;
    return manifest.baseDirectory + "/" + full;
}

std::vector<std::string> basePackagePaths(const Manifest& manifest) {
    std::vector<std::string> out;
    for (const auto& name : manifest.baseModels) {
        // KokoroAlignment must be listed in the manifest, since expectedBaseModels includes it,
        // but its package is not fetched.
        if (name != "KokoroAlignment") out.push_back(basePackagePath(name, manifest));
    }
    return out;
}

// The digest is compared as text, so the pinned value must use the same letter case as sha256Hex.
bool matchesPinnedFile(std::string_view bytes, std::int64_t size, const std::string& digest) {
    return static_cast<std::int64_t>(bytes.size()) == size && sha256Hex(bytes) == digest;
}

// The release revision is part of the path, so files of different revisions do not mix.
fs::path releaseDirectory(KokoroAneVariant variant, const std::optional<fs::path>& modelsDirectory) {
    const auto models = modelsDirectory ? *modelsDirectory : TtsCacheDirectory::ensure() / "Models";
    return models / "kokoro-82m-coreml" / "ANE-v3" / pins().releaseRevision / languageCode(variant);
}

// Returns the release directory once every step has succeeded; any failed download or mismatch
// throws and leaves the files completed so far. A matching manifest on disk saves only its own
// download, as each file is still checked on every call.
fs::path ensurePinnedAssets(KokoroAneVariant variant, const std::optional<fs::path>& modelsDirectory, bool tailOnGPU,
                            bool usesFoldedGenerator, bool needsFloat32Vocoder, std::stop_token stop) {
    const auto current = pins();
    const auto release = releaseVariant(variant);
    const auto language = languageCode(release);
    adoptPreviousRelease(modelsDirectory);
    const auto directory = releaseDirectory(variant, modelsDirectory);
    fs::create_directories(directory);

    const auto manifestFile = directory / "manifest.json";
    const auto digest = current.manifestDigests.contains(language) ? current.manifestDigests.at(language) : "";
    auto manifestBytes = readReleaseFile(manifestFile);
    if (sha256Hex(manifestBytes) != digest) {
        manifestBytes = fetchAsset(remoteReleaseDirectory(release) + "/manifest.json", current.releaseRevision, stop);
        if (sha256Hex(manifestBytes) != digest) {
            throw KokoroAneError::downloadFailed("Invalid pinned v3 manifest checksum");
        }
    }
    const auto manifest = Manifest::decode(manifestBytes);
    const std::set<std::string> models(manifest.baseModels.begin(), manifest.baseModels.end());
    // Only Mandarin has its own base directory; Japanese shares ANE with English. The manifest
    // must name the same one.
    const std::string baseDirectory = variant.value() == KokoroAneVariant::Case::mandarin ? "ANE-zh" : "ANE";
    // Base model names are compared as sets, so their order in the manifest does not matter, but a
    // missing or extra name is refused.
    if (manifest.language != language || manifest.baseRepoId != repository ||
        manifest.baseRevision != current.baseRevision || manifest.baseDirectory != baseDirectory ||
        models != expectedBaseModels()) {
        throw KokoroAneError::downloadFailed("Unexpected v3 checkpoint dependencies");
    }

    for (const auto& f : requiredFiles(manifest, tailOnGPU, usesFoldedGenerator)) {
        // Polled once per file, so cancelling between files keeps those already written.
        platform::checkCancellation(stop);
        if (releaseHasFile(directory / f.path, f.bytes, f.sha256)) continue;
        const auto remote = remoteReleaseDirectory(release) + "/" + f.path;
        const auto bytes =
            ModelHub::fetchFile(assetURL(remote, current.releaseRevision), "Kokoro ANE-v3 " + remote, 4, 1.0, stop);
        // Checked in memory before writing, so bytes that do not match never replace a file on
        // disk.
        if (!matchesPinnedFile(bytes, f.bytes, f.sha256)) {
            throw KokoroAneError::downloadFailed("Checksum mismatch: " + f.path);
        }
        fs::create_directories((directory / f.path).parent_path());
        DownloadUtils::writeFileAtomically(directory / f.path, bytes);
    }

    const auto localPathOf = [&](const TreeFile& entry) {
        // Swaps the base directory for a local base folder: with ANE, the path ANE/KokoroTail_v2/x
        // becomes base/KokoroTail_v2/x. The + 1 drops the slash, so entries must lie below that
        // directory.
        return "base/" + entry.path.substr(manifest.baseDirectory.size() + 1);
    };
    for (const auto& entry : listPinnedPackages(manifest.baseDirectory, current.baseRevision,
                                                basePackagePaths(manifest), "base-index-v3.json", directory, stop)) {
        ensureBaseFile(localPathOf(entry), directory, entry, stop);
    }
    if (needsFloat32Vocoder) {
        for (const auto& entry :
             listPinnedPackages(manifest.baseDirectory, current.vocoderRevision,
                                {manifest.baseDirectory + "/KokoroVocoder_v2"}, "vocoder-v2-index-v3.json", directory,
                                stop)) {
            ensureVocoderFile(localPathOf(entry), directory, entry, stop);
        }
    }
    // Applies to Spanish and French as well, because they resolve to en. It runs after the
    // manifest loop, so a vocab.json that loop delivered is tested against the English pin too.
    if (language == "en" &&
        !matchesPinnedFile(readReleaseFile(directory / "vocab.json"), current.englishVocabBytes,
                           current.englishVocabDigest)) {
        const auto bytes = fetchAsset("ANE/vocab.json", current.baseRevision, stop);
        if (!matchesPinnedFile(bytes, current.englishVocabBytes, current.englishVocabDigest)) {
            throw KokoroAneError::downloadFailed("Invalid English vocab checksum");
        }
        DownloadUtils::writeFileAtomically(directory / "vocab.json", bytes);
    }
    // Uses the requested variant, not the reduced one, so a Spanish request gets the Spanish
    // default voice.
    ensureVoice(std::string(variant.defaultVoice()), variant, directory, stop);
    // Written after everything else, so a run that fails on a first download leaves no manifest
    // behind.
    DownloadUtils::writeFileAtomically(manifestFile, manifestBytes);
    return directory;
}

}  // namespace ombrisonic::KokoroAneV3Assets

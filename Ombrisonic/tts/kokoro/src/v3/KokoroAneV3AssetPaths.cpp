/*
 * Holds the pinned revisions, takes over the cache directory of an earlier release, builds asset
 * URLs and puts voice files on disk. A fetch runs from fetchAsset through assetURL to
 * validateAssetPath, so a malformed path stops before any request. ensureVoice checks the name,
 * looks for a valid local copy, and otherwise downloads, converts if needed, validates and writes.
 * The pins override is shared state, read and replaced under one mutex.
 */
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Digest.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace ombrisonic::KokoroAneV3Assets {
namespace fs = std::filesystem;
namespace {

// 510 rows of 256 four-byte floats, 522,240 bytes. isValidVoiceData accepts no other size.
constexpr std::size_t assetVoiceBytes = 510 * 256 * 4;

std::mutex& pinsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a bare reference, so hold pinsMutex for as long as it is used, as pins and setPins do.
std::optional<Pins>& pinsOverride() {
    static std::optional<Pins> value;
    return value;
}

const AppLogger& assetsLogger() {
    static const AppLogger logger("KokoroAneV3Assets");
    return logger;
}

// A missing file and an unreadable one both give nullopt, which ensureVoice treats as a cache
// miss.
std::optional<std::string> readAssetFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

struct VoiceRule {
    std::vector<std::string_view> prefixes;
    std::string_view word;
};

VoiceRule voiceRule(KokoroAneVariant variant) {
    using V = KokoroAneVariant::Case;
    switch (variant.value()) {
        case V::english: return {{"af_", "am_", "bf_", "bm_"}, "english"};
        case V::mandarin: return {{"zf_", "zm_"}, "mandarin"};
        case V::japanese: return {{"jf_", "jm_"}, "japanese"};
        case V::spanish: return {{"ef_", "em_"}, "spanish"};
        case V::french: return {{"ff_"}, "french"};
    }
    // With no prefixes, the any_of in validateVoiceName is false, so a variant absent from the
    // switch rejects every voice.
    return {{}, ""};
}

std::string shortRevision(const std::string& revision) { return revision.substr(0, 8); }

}  // namespace

Pins Pins::compiled() {
    // Filled in from the published release's commit ids and digests. Left
    // empty, a v3 load fails (there is no revision to fetch and no digest a
    // manifest could match) instead of trusting an unpinned download.
    Pins p;
    p.manifestDigests = {{"en", ""}, {"zh", ""}, {"ja", ""}};
    return p;
}

// Returns a copy taken under the lock, so a caller keeps one consistent set even if setPins runs
// meanwhile. Two separate calls may see different pins.
Pins pins() {
    std::lock_guard lock(pinsMutex());
    return pinsOverride() ? *pinsOverride() : Pins::compiled();
}

// Passing nullopt drops the override and brings back Pins::compiled.
void setPins(std::optional<Pins> replacement) {
    std::lock_guard lock(pinsMutex());
    pinsOverride() = std::move(replacement);
}

std::string sha256Hex(std::string_view bytes) { return ombrisonic::sha256Hex(bytes); }

// Renames the directory of an earlier release to the current revision, so files that did not
// change need no new download. Returns the adopted revision, or nullopt when the target is already
// there, no earlier directory exists or the rename fails.
std::optional<std::string> adoptPreviousRelease(const std::optional<fs::path>& modelsDirectory) {
    const auto models = modelsDirectory ? *modelsDirectory : TtsCacheDirectory::ensure() / "Models";
    const auto current = pins();
    const auto root = models / "kokoro-82m-coreml" / "ANE-v3";
    const auto target = root / current.releaseRevision;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // present and is left alone.
    if (fs::exists(fs::symlink_status(target, ec))) return std::nullopt;
    std::optional<std::string> source;
    // The order of earlierReleases sets the preference: the first revision with a directory on
    // disk wins.
    for (const auto& revision : current.earlierReleases) {
        if (fs::is_directory(root / revision, ec)) {
            source = revision;
            break;
        }
    }
    if (!source) return std::nullopt;
    std::error_code moveError;
    // One rename moves the whole tree, so there is no half-copied target to recover from after a
    // failure.
    fs::rename(root / *source, target, moveError);
    if (!moveError) {
        assetsLogger().info("Adopted the ANE-v3 " + shortRevision(*source) + " cache for release " +
                            shortRevision(current.releaseRevision) + ": " + target.string());
        return source;
    }
    // A target that appeared in the meantime means someone else put it there first, so the failed
    // rename is only worth a warning when there is still no target.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        assetsLogger().warning("Could not adopt the ANE-v3 " + shortRevision(*source) + " cache for release " +
                               shortRevision(current.releaseRevision) + " (" + moveError.message() +
                               "); fetching it afresh");
    }
    return std::nullopt;
}

void validateAssetPath(std::string_view path) {
    // '?' and '#' would end the path part of a URL, '%' could hide an encoded dot or slash, and a
    // backslash separates directories on Windows.
    bool unsafe = path.empty() || path.front() == '/' || path.find_first_of("\\?#%") != std::string_view::npos;
    if (!unsafe) {
        std::size_t start = 0;
        while (true) {
            const auto end = path.find('/', start);
            const auto piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            // An empty piece covers both "a//b" and a trailing slash. "ANE/../x" splits into
            // "ANE", ".." and "x" and is refused at the second piece.
            if (piece.empty() || piece == "." || piece == "..") {
                unsafe = true;
                break;
            }
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    if (unsafe) throw KokoroAneError::downloadFailed("Unsafe asset path: " + std::string(path));
}

std::string assetURL(const std::string& path, const std::string& revision) {
    validateAssetPath(path);
    const auto url = ModelRegistry::baseURL() + "/" + repository + "/resolve/" + revision + "/" + path;
    // The base URL and the revision did not go through validateAssetPath, so the joined result is
    // checked for its scheme and for whitespace.
    if (!(url.starts_with("http://") || url.starts_with("https://")) ||
        url.find_first_of(" \t\r\n") != std::string::npos) {
        throw KokoroAneError::downloadFailed("Invalid asset URL");
    }
    return url;
}

std::string fetchAsset(const std::string& path, const std::string& revision, std::stop_token stop) {
    return ModelHub::fetchFile(assetURL(path, revision), "Kokoro ANE-v3 " + path, 4, 1.0, stop);
}

bool isCompiledModel(const fs::path& location) {
    std::error_code ec;
    return fs::is_regular_file(location, ec);
}

void validateVoiceName(const std::string& id, KokoroAneVariant variant) {
    const auto rule = voiceRule(variant);
    const bool prefixed =
        std::any_of(rule.prefixes.begin(), rule.prefixes.end(), [&](std::string_view p) { return id.starts_with(p); });
    // The id becomes part of a file name and of a URL, so dots, slashes and upper case are
    // refused. For English "af_heart" passes, while "jf_heart" fails on its prefix and "af_../x"
    // on its characters.
    const bool plain = std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_';
    });
    if (!prefixed || !plain) {
        throw KokoroAneError::invalidVoicePack("Vurer '" + id + "' does not belong to " + std::string(rule.word));
    }
}

bool isValidVoiceData(std::string_view bytes) {
    if (bytes.size() != assetVoiceBytes) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + i, 4);
        // All exponent bits set means infinity or NaN, whatever the sign. 1.0 is 0x3F800000, which
        // keeps a clear exponent bit and passes.
        if ((word & 0x7F800000u) == 0x7F800000u) return false;
    }
    return true;
}

// Converts JSON rows keyed "1" to "510" into the flat byte layout of the .bin voices. Keys outside
// that range are ignored, and a missing, short or non-finite row throws.
std::string voiceDataFromRows(std::string_view json) {
    const auto rows = nlohmann::json::parse(json).get<std::map<std::string, std::vector<float>>>();
    std::string out;
    out.reserve(assetVoiceBytes);
    for (int n = 1; n <= 510; ++n) {
        const auto it = rows.find(std::to_string(n));
        if (it == rows.end() || it->second.size() != 256 ||
            !std::all_of(it->second.begin(), it->second.end(), [](float v) { return std::isfinite(v); })) {
            throw KokoroAneError::invalidVoicePack("Invalid voice row " + std::to_string(n));
        }
        for (const float v : it->second) {
            const auto word = std::bit_cast<std::uint32_t>(v);
            // Shifting writes the low byte first on any host: 1.0 goes out as 00 00 80 3F.
            for (int b = 0; b < 4; ++b) out += static_cast<char>((word >> (8 * b)) & 0xFF);
        }
    }
    return out;
}

fs::path ensureVoice(const std::string& id, KokoroAneVariant variant, const fs::path& directory,
                     std::stop_token stop) {
    validateVoiceName(id, variant);
    // A damaged copy counts as absent. The download goes to voices/, so it replaces a bad file
    // there, while a bad one directly in the directory stays and is passed over.
    for (const auto& candidate : {directory / (id + ".bin"), directory / "voices" / (id + ".bin")}) {
        if (const auto bytes = readAssetFile(candidate); bytes && isValidVoiceData(*bytes)) return candidate;
    }
    using V = KokoroAneVariant::Case;
    std::string remote;
    bool json = false;
    if (variant.value() == V::mandarin) {
        remote = "ANE-zh/voices/" + id + ".bin";
    } else if (variant.value() == V::japanese) {
        remote = "ANE-ja/voices/" + id + ".bin";
    } else if (id == "af_heart") {
        remote = "ANE/" + id + ".bin";
    } else {
        // Voices without a ready binary come as JSON and are converted below, so the validity
        // check and the stored file are the same for both kinds.
        remote = "voices/" + id + ".json";
        json = true;
    }
    auto bytes = fetchAsset(remote, pins().baseRevision, stop);
    if (json) bytes = voiceDataFromRows(bytes);
    // Checked before anything is written, so a short or non-finite download leaves the directory
    // as it was.
    if (!isValidVoiceData(bytes)) throw KokoroAneError::invalidVoicePack("Invalid downloaded voice size");
    fs::create_directories(directory / "voices");
    const auto file = directory / "voices" / (id + ".bin");
    DownloadUtils::writeFileAtomically(file, bytes);
    return file;
}

}  // namespace ombrisonic::KokoroAneV3Assets

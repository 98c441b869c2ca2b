/*
 * Lists the package files of a pinned revision and brings single files on disk into line with that
 * list. listPinnedPackages takes its entries from a saved index or from the paged model API, keeps
 * the wanted ones and saves them again. Those entries are then handed to ensureBaseFile or
 * ensureVocoderFile, which differ only in the revision they fetch from. matchesTreeEntry judges
 * both the local copy and the download.
 */
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/Digest.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"
#include "platform/concurrency/CancellationError.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>

namespace ombrisonic::KokoroAneV3Assets {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> readListingFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Type and path are required and throw when absent. Size, oid and lfs may be missing or null, and
// then stay unset.
TreeFile treeFileFromJson(const nlohmann::json& j) {
    TreeFile f;
    f.type = j.at("type").get<std::string>();
    f.path = j.at("path").get<std::string>();
    if (j.contains("size") && !j["size"].is_null()) f.size = j["size"].get<std::int64_t>();
    if (j.contains("oid") && !j["oid"].is_null()) f.oid = j["oid"].get<std::string>();
    if (j.contains("lfs") && !j["lfs"].is_null()) f.lfsOid = j["lfs"].at("oid").get<std::string>();
    return f;
}

// Writes the same shape that treeFileFromJson reads, with the LFS digest nested under "lfs", so
// one parser serves both the saved index and the API.
nlohmann::json treeFileToJson(const TreeFile& f) {
    nlohmann::json j{{"type", f.type}, {"path", f.path}};
    if (f.size) j["size"] = *f.size;
    if (f.oid) j["oid"] = *f.oid;
    if (f.lfsOid) j["lfs"] = {{"oid", *f.lfsOid}};
    return j;
}

std::vector<TreeFile> treeFilesFromJson(std::string_view text) {
    std::vector<TreeFile> files;
    for (const auto& entry : nlohmann::json::parse(text)) files.push_back(treeFileFromJson(entry));
    return files;
}


void ensureListedFile(const std::string& localPath, const fs::path& releaseDirectory, const TreeFile& entry,
                      const std::string& revision, std::stop_token stop) {
    // Runs before the local check, so a loop over files stops promptly even when all of them are
    // already in place.
    platform::checkCancellation(stop);
    const auto file = releaseDirectory / localPath;
    // Compares the content and not just the presence, so a truncated or altered file is fetched
    // again.
    if (const auto bytes = readListingFile(file); bytes && matchesTreeEntry(*bytes, entry)) return;
    const auto downloaded = fetchAsset(entry.path, revision, stop);
    // A mismatch throws before the write, so an existing local file is not replaced by bad bytes.
    if (!matchesTreeEntry(downloaded, entry)) throw KokoroAneError::downloadFailed("Checksum mismatch: " + localPath);
    fs::create_directories(file.parent_path());
    DownloadUtils::writeFileAtomically(file, downloaded);
}

}  // namespace

std::vector<TreeFile> listPinnedPackages(const std::string& baseDirectory, const std::string& revision,
                                         const std::vector<std::string>& packages, const std::string& indexName,
                                         const fs::path& releaseDirectory, std::stop_token stop) {
    const auto index = releaseDirectory / indexName;
    std::vector<TreeFile> raw;
    bool fromIndex = false;
    if (const auto text = readListingFile(index)) {
        // An index that does not parse is a cache miss: fromIndex stays false and the listing is
        // fetched. The same parse error in an API page goes to the caller.
        try {
            raw = treeFilesFromJson(*text);
            fromIndex = true;
        } catch (const std::exception&) {
            raw.clear();
        }
    }
    // The index does not record its revision, so a different revision needs its own directory or
    // index name; otherwise the old entries are used again.
    if (!fromIndex) {
        std::optional<std::string> url =
            ModelRegistry::apiModels(repository, "tree/" + revision + "/" + baseDirectory + "?recursive=true&limit=1000");
        const auto apiPrefix = ModelRegistry::baseURL() + "/api/models/" + repository + "/";
        std::set<std::string> visited;
        while (url) {
            // A next link that leads back to an earlier page would keep the loop running for ever.
            if (!visited.insert(*url).second) throw KokoroAneError::downloadFailed("Repeated asset listing page");
            const auto page = ModelHub::fetchWithAuth(*url, stop);
            if (page.response.statusCode != 200) {
                throw KokoroAneError::downloadFailed("Unable to list pinned base packages");
            }
            auto files = treeFilesFromJson(page.bytes);
            raw.insert(raw.end(), files.begin(), files.end());
            url = DownloadUtils::nextPageURL(page.response);
            // The next link comes from the response, so it must stay under this repository's API
            // prefix before the loop fetches it.
            if (url && !url->starts_with(apiPrefix)) throw KokoroAneError::downloadFailed("Invalid pagination URL");
        }
    }
    // A package is one "<prefix>.onnx" file.
    std::set<std::string> wanted;
    // Names are compared with whole repository paths, so each package must include its directory.
    // Repeated packages collapse in the set.
    for (const auto& p : packages) wanted.insert(p + ".onnx");
    std::vector<TreeFile> kept;
    for (const auto& f : raw) {
        if (f.type == "file" && wanted.contains(f.path)) kept.push_back(f);
    }
    // Paths read from the saved index pass this check too, as they are later used to build URLs.
    for (const auto& f : kept) validateAssetPath(f.path);
    // Throws before the index is written, so an incomplete listing is not saved for the next run.
    for (const auto& p : wanted) {
        if (std::none_of(kept.begin(), kept.end(), [&](const TreeFile& f) { return f.path == p; })) {
            throw KokoroAneError::downloadFailed("Pinned base packages are incomplete");
        }
    }
    nlohmann::json out = nlohmann::json::array();
    for (const auto& f : kept) out.push_back(treeFileToJson(f));
    DownloadUtils::writeFileAtomically(index, out.dump());
    return kept;
}

bool matchesTreeEntry(std::string_view bytes, const TreeFile& entry) {
    // An entry without a size matches nothing. The size test also spares hashing a file of the
    // wrong length.
    if (!entry.size || *entry.size != static_cast<std::int64_t>(bytes.size())) return false;
    // For an LFS file the plain oid is the digest of the small pointer file, so the content must
    // be held against the LFS SHA-256. A mismatch here does not fall back to oid.
    if (entry.lfsOid) return sha256Hex(bytes) == *entry.lfsOid;
    return entry.oid && gitBlobSha1Hex(bytes) == *entry.oid;
}

void ensureBaseFile(const std::string& localPath, const fs::path& releaseDirectory, const TreeFile& entry,
                    std::stop_token stop) {
    ensureListedFile(localPath, releaseDirectory, entry, pins().baseRevision, stop);
}

void ensureVocoderFile(const std::string& localPath, const fs::path& releaseDirectory, const TreeFile& entry,
                       std::stop_token stop) {
    ensureListedFile(localPath, releaseDirectory, entry, pins().vocoderRevision, stop);
}

}  // namespace ombrisonic::KokoroAneV3Assets

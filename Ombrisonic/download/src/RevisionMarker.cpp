/*
 * Decides which revision a cached folder holds and records it in a marker file. A folder whose
 * marker is missing or cannot be read counts as "main"; another revision needs a marker whose
 * trimmed text equals it. ensureRevisionMarker wipes a folder that fails this test.
 * adoptUnmarkedCache is meant to run before it and rescues an unmarked folder by comparing its
 * files with the listed hashes, removing what does not match and writing the marker.
 */
#include "ombrisonic/download/RevisionMarker.h"

#include "TextUtilities.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/IncludeRules.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/Digest.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace ombrisonic::DownloadUtils {

namespace {

// A missing marker is also unreadable, which folderHoldsRevision takes for "main". notText is kept
// apart because a marker with invalid UTF-8 must match no revision, not even "main".
enum class MarkerState { unreadable, notText, text };

struct Marker {
    MarkerState state = MarkerState::unreadable;
    std::string text;  // trimmed
};

Marker readMarker(const fs::path& folder) {
    std::ifstream in(folder / kRevisionMarkerName, std::ios::binary);
    if (!in) return {};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    if (!detail::isValidUtf8(bytes)) return {MarkerState::notText, {}};
    return {MarkerState::text, detail::trimmingWhitespace(bytes)};
}

bool markerEndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The bundle a listed file belongs to ("" for a folder that is itself one).
std::optional<std::string> bundleKey(const fs::path& folder, const std::string& relative) {
    // In this case the files share the empty key, which adoptUnmarkedCache later turns back into
    // the folder itself.
    if (folder.filename().extension() == ".mlmodelc") return std::string();
    std::string key;
    size_t start = 0;
    // Walks the components from the left and stops at the outermost bundle: "a/b.mlmodelc/c/d.bin"
    // gives "a/b.mlmodelc". Empty components are dropped, so "a//b.mlmodelc" gives the same key as
    // "a/b.mlmodelc".
    while (start <= relative.size()) {
        const auto slash = relative.find('/', start);
        const std::string component =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!component.empty()) {
            key += key.empty() ? component : "/" + component;
            if (markerEndsWith(component, ".mlmodelc")) return key;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return std::nullopt;
}

// Item status without following a final link; absent when not found.
std::optional<fs::file_status> attributesIfPresent(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // Tested before ec, because ec may be set for a path that does not exist, and absence is not
    // an error here.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (ec) throw fs::filesystem_error("Cannot read attributes", path, ec);
    return status;
}

std::string hashFile(const fs::path& file, Digest::Algorithm algorithm, const std::string& prefix,
                     const HashProgress& progress, std::stop_token stop) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int error = errno != 0 ? errno : static_cast<int>(std::errc::io_error);
        throw fs::filesystem_error("Cannot open file for hashing", file, std::error_code(error, std::generic_category()));
    }
    Digest digest(algorithm);
    // The prefix is hashed ahead of the content but is not counted in the progress.
    digest.update(prefix);
    std::string chunk(1048576, '\0');
    int64_t hashed = 0;
    while (in) {
        // Checked once per chunk of 1 MiB, so a stop request does not wait for a large file to be
        // hashed to its end.
        if (stop.stop_requested()) throw platform::CancellationError();
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually falls short and sets the stream's fail state, yet its bytes still
        // have to be hashed. That is why the count decides here and not the stream.
        const auto count = in.gcount();
        if (count <= 0) break;
        digest.update(std::string_view(chunk.data(), static_cast<size_t>(count)));
        hashed += count;
        if (progress) progress(hashed);
    }
    // Reaching the end of the file is normal; bad() singles out a real read error, which must not
    // produce a digest of half a file.
    if (in.bad()) {
        throw fs::filesystem_error("Cannot read file for hashing", file, std::make_error_code(std::errc::io_error));
    }
    return lowerHex(digest.finish());
}

// A path that is already gone counts as removed. adoptUnmarkedCache relies on this, as it queues
// files and partials without checking that they exist.
void removeItem(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("Cannot remove", path, ec);
}

}  // namespace

void writeMarker(const fs::path& folder, const std::string& revision) {
    // readMarker trims the newline again, so it plays no part in the comparison.
    writeFileAtomically(folder / kRevisionMarkerName, revision + "\n");
}

// With a marker of "v2" the folder holds "v2" and not "main"; without a marker it holds "main" and
// nothing else.
bool folderHoldsRevision(const fs::path& folder, const std::string& revision) {
    const Marker marker = readMarker(folder);
    switch (marker.state) {
        case MarkerState::unreadable:
            return revision == "main";
        case MarkerState::notText:
            return false;
        case MarkerState::text:
            return marker.text == revision;
    }
    return false;
}

void ensureRevisionMarker(const fs::path& folder, const std::string& revision) {
    if (folderHoldsRevision(folder, revision)) {
        fs::create_directories(folder);
        return;
    }
    std::error_code ec;
    // The whole folder goes, since a file of another revision could have the same name and size
    // and would then be taken as already downloaded.
    if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found) fs::remove_all(folder);
    fs::create_directories(folder);
    // "main" is expressed by the absence of a marker.
    if (revision != "main") writeMarker(folder, revision);
}

std::optional<CacheInventory> localCacheInventory(const fs::path& folder, const std::string& revision) {
    std::error_code ec;
    // A folder that has a marker is left to ensureRevisionMarker, and an unmarked one already
    // passes for "main". Neither has anything to adopt.
    if (revision == "main" || fs::exists(folder / kRevisionMarkerName, ec) || !fs::is_directory(folder, ec)) {
        return std::nullopt;
    }
    // The walk starts from the resolved path, so that the relative paths below are taken against
    // the same root.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    CacheInventory inventory;
    if (root.filename().extension() == ".mlmodelc") inventory.bundles.insert("");

    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) return inventory;
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path item = it->path();
        const std::string relative = item.lexically_relative(root).generic_string();
        if (item.extension() == ".mlmodelc") {
            inventory.bundles.insert(relative);
            // A bundle is kept or removed as a whole, so its contents are not listed one by one.
            it.disable_recursion_pending();
            continue;
        }
        // Partial files are not cached content. Adoption deals with them by deriving their names
        // from the file they belong to.
        if (markerEndsWith(relative, ".partial") || markerEndsWith(relative, ".partial.etag")) continue;
        const auto status = attributesIfPresent(item);
        if (!status) continue;
        // The status does not follow links, so a symbolic link is not recorded as a file.
        if (status->type() == fs::file_type::regular) inventory.files.insert(relative);
    }
    return inventory;
}

bool localFileMatches(int64_t listedSize, const std::optional<RemoteFile::ContentID>& contentID, const fs::path& file,
                      std::stop_token stop) {
    // Without a published hash there is nothing to verify against, and an unverified file counts
    // as no match.
    if (!contentID) return false;
    const auto status = attributesIfPresent(file);
    if (!status || status->type() != fs::file_type::regular) return false;
    std::error_code ec;
    const auto actual = fs::file_size(file, ec);
    if (ec) return false;
    const auto size = static_cast<int64_t>(actual);
    // Comparing sizes first avoids reading a large file that cannot match. A negative listed size
    // is unknown and skips the comparison.
    if (listedSize >= 0 && size != listedSize) return false;

    const std::string expected = detail::asciiLowerCased(contentID->digest);
    const bool sha1 = contentID->kind == RemoteFile::ContentID::Kind::gitBlobSHA1;
    // SHA-1 has 40 hex digits and SHA-256 has 64. A digest of another form could not equal the
    // computed text, so the file is not read for it.
    if (expected.size() != (sha1 ? 40u : 64u)) return false;
    if (!std::all_of(expected.begin(), expected.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
        return false;
    }
    try {
        return (sha1 ? gitBlobSHA1Hex(file, size, stop) : fileSHA256Hex(file, {}, stop)) == expected;
    } catch (...) {
        // A file that vanished after the checks above is just a mismatch. Other errors, a
        // cancellation among them, must reach the caller, or an interrupted check would mark a
        // good file for removal.
        if (isFileNotFoundError(std::current_exception())) return false;
        throw;
    }
}

std::string fileSHA256Hex(const fs::path& file, const HashProgress& progress, std::stop_token stop) {
    return hashFile(file, Digest::Algorithm::sha256, "", progress, std::move(stop));
}

std::string gitBlobSHA1Hex(const fs::path& file, int64_t size, std::stop_token stop) {
    // Git hashes a blob together with its header: a 12-byte file is hashed as "blob 12", a zero
    // byte and then the content. The zero byte is pushed separately because inside a literal it
    // would end the string.
    std::string header = "blob " + std::to_string(size);
    header.push_back('\0');
    return hashFile(file, Digest::Algorithm::sha1, header, {}, std::move(stop));
}

// Judges the whole folder first and deletes afterwards. A cancellation or read error during
// hashing therefore leaves the cache as it was.
void adoptUnmarkedCache(const fs::path& folder, const std::string& revision, const std::vector<RemoteFile>& files,
                        const std::optional<std::string>& subfolder, std::stop_token stop) {
    const auto inventory = localCacheInventory(folder, revision);
    if (!inventory) return;

    std::set<std::string> listedBundles;
    std::set<std::string> listedPaths;
    std::set<std::string> corruptBundles;
    std::vector<fs::path> badFiles;
    std::vector<std::pair<fs::path, std::optional<std::string>>> verified;

    for (const auto& file : files) {
        const std::string relative = [&] {
            if (subfolder && file.path.rfind(*subfolder + "/", 0) == 0) return file.path.substr(subfolder->size() + 1);
            return file.path;
        }();
        // The listing comes from the network; a path refused here is not joined to the folder, so
        // it is neither hashed nor queued for removal.
        if (!isSafeRepositoryPath(relative)) continue;
        const auto key = bundleKey(folder, relative);
        if (key) listedBundles.insert(*key);
        listedPaths.insert(relative);
        const fs::path local = folder / relative;
        if (localFileMatches(file.size, file.contentID, local, stop)) {
            verified.emplace_back(local, key);
        } else if (key) {
            // One missing or differing file condemns its whole bundle, so that a bundle does not
            // end up mixing two revisions.
            corruptBundles.insert(*key);
        } else {
            badFiles.push_back(local);
        }
    }
    for (const auto& bundle : inventory->bundles) {
        // A local bundle for which the listing names no file does not belong to this revision.
        if (listedBundles.count(bundle) == 0) corruptBundles.insert(bundle);
    }
    for (const auto& path : inventory->files) {
        if (listedPaths.count(path) == 0) badFiles.push_back(folder / path);
    }

    std::vector<fs::path> removals;
    for (const auto& bundle : corruptBundles) removals.push_back(bundle.empty() ? folder : folder / bundle);
    for (const auto& bad : badFiles) removals.push_back(bad);
    for (const auto& bad : badFiles) {
        removals.emplace_back(bad.string() + ".partial");
        removals.emplace_back(bad.string() + ".partial.etag");
    }
    for (const auto& [local, key] : verified) {
        // These partials lie inside a bundle that is being removed anyway.
        if (key && corruptBundles.count(*key) > 0) continue;
        removals.emplace_back(local.string() + ".partial");
        removals.emplace_back(local.string() + ".partial.etag");
    }
    for (const auto& item : removals) removeItem(item);

    // The removals may have taken the folder itself, so it is created again. The marker comes
    // last: if the work stops earlier, the folder stays unmarked and the next run verifies it
    // afresh.
    fs::create_directories(folder);
    writeMarker(folder, revision);
}

}  // namespace ombrisonic::DownloadUtils

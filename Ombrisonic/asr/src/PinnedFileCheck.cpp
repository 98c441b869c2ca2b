/*
 * Compares a folder with the pinned files of its repository and remembers which files matched.
 * quickMismatch and fullMismatch judge one file, and judge runs either over all pins to form one
 * state. verifyFolder writes the identities of matching files and, when all match, the revision
 * marker; recordedAsTheyAre later reads both, so an unchanged folder needs no new hash. That
 * record is the only link between the two, so they must agree on the revision and on how an
 * identity is taken.
 */
#include "PinnedFileCheck.h"

#include "AsrModelPaths.h"
#include "VerifiedFiles.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace ombrisonic::pincheck {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using Kind = LocalModelState::Kind;

namespace {

// Checks every pinned file with `mismatch`; damaged wins over missing.
template <typename Check>
LocalModelState judge(const fs::path& folder, Repo repo, Check mismatch) {
    // Both lists are filled in one pass, and the choice comes at the end. With one file absent and
    // another of the wrong size, the result is damaged and lists only the second; the absent one
    // shows up in a later check, once the damage is gone.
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
        // Only the first damaged file gives the reason, as "<name>: <why>".
        // PublicExportSet::verifyFiles cuts the name off again by its length, so the form must not
        // change on one side alone.
        if (damaged.files.empty()) damaged.reason = pin.name + ": " + why;
        damaged.files.push_back(pin.name);
    }
    if (!damaged.files.empty()) return damaged;
    if (!missing.files.empty()) return missing;
    return {Kind::complete, {}, {}};
}

}  // namespace

std::string quickMismatch(const fs::path& file, const exports::PinnedFile& pin) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return "it is not a file";
    // A pin without a hash stands for the configuration file, which is judged by its content. Its
    // pinned size is not compared.
    if (pin.sha256.empty()) {
        return PublicExportSet::configMatches(file) ? "" : "its content is not the export's configuration";
    }
    const auto size = fs::file_size(file, error);
    if (error) return "it cannot be read";
    if (static_cast<std::int64_t>(size) != pin.size) {
        return std::to_string(size) + " bytes, pinned " + std::to_string(pin.size);
    }
    return "";
}

std::string fullMismatch(const fs::path& file, const exports::PinnedFile& pin,
                         const std::function<void(std::int64_t hashed)>& hashed, std::stop_token stop) {
    std::string mismatch = quickMismatch(file, pin);
    // A wrong size or type settles the matter without reading the whole file, and a pin without a
    // hash has nothing more to compare.
    if (!mismatch.empty() || pin.sha256.empty()) return mismatch;
    std::string digest;
    try {
        digest = DownloadUtils::fileSHA256Hex(file, hashed, std::move(stop));
    } catch (const platform::CancellationError&) {
        throw;  // not a verdict on the file
    } catch (const std::exception&) {
        return "it cannot be read";
    }
    if (digest != pin.sha256) return "SHA-256 " + digest + ", pinned " + pin.sha256;
    return "";
}

LocalModelState quickState(const fs::path& folder, Repo repo) { return judge(folder, repo, quickMismatch); }

bool recordedAsTheyAre(const fs::path& folder, Repo repo) {
    const std::string revision = DownloadUtils::wantedRevision(repo);
    // Identities are worth nothing without the marker: verifyFolder records matching files even
    // when others are damaged, but writes the marker only for a complete folder.
    if (!DownloadUtils::folderHoldsRevision(folder, revision)) return false;
    const verified::Identities recorded = verified::read(folder, revision);
    for (const auto& pin : exports::pinnedFiles(repo)) {
        const auto known = recorded.find(pin.name);
        // identityOf gives an optional, so a file without an identity differs from the recorded
        // one and makes the answer false.
        if (known == recorded.end() || verified::identityOf(folder / pin.name) != known->second) return false;
    }
    return true;
}

LocalModelState verifyFolder(const fs::path& folder, Repo repo, bool everyFile, const CheckProgress& progress,
                             std::stop_token stop) {
    const auto& log = AsrModels::logger();
    const std::string revision = DownloadUtils::wantedRevision(repo);
    // Held until return, so judging the files and recording the result happen under one lock.
    const RepositoryLock lock(folder, stop);
    // An empty record makes each file count as changed, which is how everyFile forces all the
    // hashes.
    const verified::Identities recorded = everyFile ? verified::Identities{} : verified::read(folder, revision);
    // Taken before any hash: a change while it runs moves the identity, so the next check hashes again.
    std::map<std::string, std::optional<verified::FileIdentity>> identities;
    std::map<std::string, bool> hashes;
    std::int64_t toHash = 0;
    // This first pass adds up the bytes that will be hashed, so that progress has a fixed total
    // from the start. Files of the wrong size, absent files and pins without a hash add nothing,
    // since fullMismatch does not hash them.
    for (const auto& pin : exports::pinnedFiles(repo)) {
        const fs::path file = folder / pin.name;
        const auto identity = verified::identityOf(file);
        identities[pin.name] = identity;
        const auto known = recorded.find(pin.name);
        const bool unchanged = identity && known != recorded.end() && known->second == *identity;
        hashes[pin.name] =
            !unchanged && !pin.sha256.empty() && asrpaths::itemExists(file) && quickMismatch(file, pin).empty();
        if (hashes[pin.name]) toHash += pin.size;
    }
    std::int64_t hashedBefore = 0;
    verified::Identities matching;
    // A cancellation thrown by a hash leaves through judge and this function, outside the try
    // block below, so the old record stays as it was.
    const LocalModelState state = judge(folder, repo, [&](const fs::path& file, const exports::PinnedFile& pin) {
        const auto& identity = identities[pin.name];
        const auto known = recorded.find(pin.name);
        const bool unchanged = identity && known != recorded.end() && known->second == *identity;
        std::string why;
        if (unchanged) {
            why = quickMismatch(file, pin);
        } else {
            const auto hashed = [&](std::int64_t bytes) {
                // With files of 100 and 200 bytes to hash, 50 bytes into the second one reports
                // 150 of 300. The cap keeps the figure within the total if a file grows meanwhile.
                if (progress) progress(std::min(toHash, hashedBefore + bytes), toHash, pin.name);
            };
            why = fullMismatch(file, pin, hashed, stop);
            if (hashes[pin.name]) hashedBefore = std::min(toHash, hashedBefore + pin.size);
        }
        // A file that failed is left out, which also drops an identity recorded for it earlier.
        if (why.empty() && identity) matching[pin.name] = *identity;
        return why;
    });
    try {
        // Skipped when nothing moved, so a repeated check does not rewrite the record. The marker
        // follows the identities, because recordedAsTheyAre trusts them only when it finds the
        // marker.
        if (matching != recorded) verified::write(folder, revision, matching);
        if (state.kind == Kind::complete) DownloadUtils::writeMarker(folder, revision);
    } catch (const std::exception& error) {
        // The files are what they are; only the record is missing, so the next check hashes again.
        log.warning("Checked " + folder.string() + " but could not record it: " + error.what());
        return state;
    }
    if (state.kind == Kind::damaged) {
        log.error("Model folder " + folder.string() + " does not match its pinned files: " + state.reason);
    } else if (state.kind == Kind::complete && matching != recorded) {
        log.info("Verified " + folder.string() + " against the pinned files of revision " + revision);
    }
    return state;
}

DownloadedBytes downloadedBytes(const fs::path& folder, Repo repo) {
    DownloadedBytes bytes;
    for (const auto& pin : exports::pinnedFiles(repo)) {
        const std::int64_t size = std::max<std::int64_t>(pin.size, 0);
        bytes.total += size;
        const fs::path file = folder / pin.name;
        std::error_code error;
        const auto whole = fs::file_size(file, error);
        // A whole file counts only at exactly the pinned size; otherwise its ".partial" is
        // measured. With pins of 100 and 50 bytes, the first whole and 20 bytes of the second
        // fetched, present is 120 of 150.
        if (!error && static_cast<std::int64_t>(whole) == size) {
            bytes.present += size;
            continue;
        }
        const auto partial = fs::file_size(fs::path(file.string() + ".partial"), error);
        if (!error) bytes.present += std::min<std::int64_t>(static_cast<std::int64_t>(partial), size);
    }
    return bytes;
}

}  // namespace ombrisonic::pincheck

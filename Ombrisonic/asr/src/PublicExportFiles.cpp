// Files of the public export: layout test, pinned checks, vocabulary, download.

#include "AsrModelPaths.h"
#include "ExportInstallProgress.h"
#include "FileBytes.h"
#include "PinnedFileCheck.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace ombrisonic::PublicExportSet {
namespace {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;

// The log gets the file, line and cause, while the caller gets one general error. Being noreturn,
// it lets parseVocabulary go on after a test as if the test had passed.
[[noreturn]] void malformedVocabulary(const fs::path& file, std::size_t line, const std::string& why) {
    AsrModels::logger().error("Vocabulary " + file.string() + " line " + std::to_string(line) + ": " + why);
    throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
}

}  // namespace

bool configMatches(const fs::path& file) {
    try {
        const auto json = nlohmann::json::parse(filebytes::readAll(file));
        // An absent key yields a default that fails its comparison. A key of the wrong type makes
        // value throw, as does broken JSON, and both end in false.
        return json.is_object() && json.value("model_type", "") == "nemo-conformer-tdt" &&
               json.value("features_size", -1) == 128 && json.value("subsampling_factor", -1) == 8;
    } catch (const std::exception&) {
        return false;
    }
}

bool holdsLayout(const fs::path& folder) {
    return asrpaths::itemExists(folder / exports::preprocessorFile) &&
           asrpaths::itemExists(folder / exports::decoderJointFile);
}

// Turns the state of verifyFolder into errors and returns only when the folder is complete.
// Damaged files are removed first, so that a later download fetches them anew; files that match
// stay.
void verifyFiles(const fs::path& folder, Repo repo, const CheckProgress& progress, std::stop_token stop) {
    const LocalModelState state = pincheck::verifyFolder(folder, repo, false, progress, std::move(stop));
    if (state.kind == LocalModelState::Kind::missing) {
        const std::string& name = state.files.front();
        throw AsrModelsError::modelNotFound(name, folder / name);
    }
    if (state.kind != LocalModelState::Kind::damaged) return;
    for (const auto& name : state.files) {
        std::error_code error;
        fs::remove(folder / name, error);
        AsrModels::logger().error("Removed " + (folder / name).string() + ": it does not match its pinned file");
    }
    // The reason reads "<first file>: <why>".
    const std::string& first = state.files.front();
    // The offset skips the name and the ": " after it: for a name of 6 characters the cause starts
    // at index 8.
    throw AsrModelsError::downloadFailed(first + " does not match its pinned file (" +
                                         state.reason.substr(first.size() + 2) + ")");
}

// Reads one "piece id" pair per line, with ids counting up from 0 and <blk> as the last line. That
// order makes the blank id equal to the number of other pieces, and checkContract relies on it
// when it works out the score width.
TextVocabulary parseVocabulary(const fs::path& file) {
    if (!asrpaths::itemExists(file)) throw AsrModelsError::modelNotFound(file.filename().string(), file);
    const std::string text = filebytes::readAll(file);
    TextVocabulary vocabulary;
    std::optional<int> blank;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        // An empty line counts too: one newline after <blk> is accepted, a second one is not.
        if (blank) malformedVocabulary(file, lineNumber, "a line after <blk>");
        // Split at the last space, so a piece may itself contain spaces. A space at index 0 would
        // mean an empty piece.
        const auto space = line.rfind(' ');
        if (space == std::string_view::npos || space == 0) malformedVocabulary(file, lineNumber, "not \"piece id\"");
        int id = -1;
        const auto digits = line.substr(space + 1);
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // The id must use up the rest of the line, so a carriage return left by Windows line ends
        // is refused.
        if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) {
            malformedVocabulary(file, lineNumber, "no id");
        }
        if (id != static_cast<int>(lineNumber - 1)) malformedVocabulary(file, lineNumber, "ids out of order");
        const std::string piece(line.substr(0, space));
        if (piece == "<blk>") {
            blank = id;
        } else {
            vocabulary.pieces.emplace(id, piece);
        }
    }
    if (!blank) malformedVocabulary(file, lineNumber, "no final <blk> line");
    vocabulary.blankId = *blank;
    AsrModels::logger().info("Loaded vocabulary with " + std::to_string(vocabulary.pieces.size()) +
                             " tokens from " + file.string());
    return vocabulary;
}

fs::path download(const fs::path& target, bool force, AsrModelVersion version,
                  const ProgressHandler& progressHandler, std::stop_token stop) {
    const auto& log = AsrModels::logger();
    const Repo repo = version.repo();
    const fs::path root = asrpaths::modelsRoot(target);
    const fs::path folder = root / repo.folderName();
    std::error_code error;
    // Runs before the progress is set up below, so a forced download does not count bytes that
    // were just removed. A link is removed even if its target is gone.
    if (force && fs::symlink_status(target, error).type() != fs::file_type::not_found) fs::remove_all(target);
    // A resumed download goes on from the bytes an earlier one left.
    ExportInstallProgress progress(progressHandler, LocalModelCheck::resumedProgress(target, version).value_or(0));
    if (!force) {
        // A folder whose files match the pins needs no hub, whoever filled it.
        const LocalModelState local = LocalModelCheck::verify(target, version, progress.checking(), stop);
        if (local.kind == LocalModelState::Kind::complete) {
            log.info("ASR models already present at: " + target.string());
            progress.finished();
            return target;
        }
        if (local.kind == LocalModelState::Kind::damaged) {
            for (const auto& name : local.files) {
                // Only the damaged entries go, so files that match need not be fetched again.
                // remove_all also clears a directory standing where a file belongs.
                fs::remove_all(folder / name, error);
                log.error("Removed damaged " + (folder / name).string() + " to download it again");
            }
            // The bytes just removed no longer count, so progress starts over from what is still
            // on disk.
            progress.restartAt(LocalModelCheck::resumedProgress(target, version).value_or(0));
        }
    }
    // Said only now: a load passes through here and finds its files in place.
    log.info("Downloading ASR models to: " + target.string());
    ModelHub::download(repo, root, std::nullopt, {}, DownloadConfig::defaultConfig(), progress.fetching(), stop);
    // A finished download is not yet proof. This hashes the files whose identity is new or changed
    // and throws if one is absent or differs, so target is returned only for a folder that
    // matches.
    verifyFiles(folder, repo, progress.checking(), stop);
    log.info("Successfully downloaded ASR models");
    progress.finished();
    return target;
}

}  // namespace ombrisonic::PublicExportSet

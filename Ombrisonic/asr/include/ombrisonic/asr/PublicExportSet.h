#pragma once
// The batch model set in the layout of the public ONNX exports of the
// dictation models (PublicModelExports): nemo128.onnx as the preprocessor,
// encoder-model.int8.onnx as the encoder, decoder_joint-model.int8.onnx as
// one fused step that serves as both decoder and joint, vocab.txt and
// config.json. AsrModels hands folders of this layout, and the versions whose
// export the registry maps, to these functions; they block like AsrModels'.
#include "ombrisonic/asr/AsrModelVersion.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/Repo.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <optional>
#include <stop_token>

namespace ombrisonic::PublicExportSet {

// True when the folder holds the export's preprocessor and fused step.
bool holdsLayout(const std::filesystem::path& folder);

// True when the file is the export's config.json: model_type
// "nemo-conformer-tdt", features_size 128, subsampling_factor 8 (any formatting).
bool configMatches(const std::filesystem::path& file);

// Checks the folder's files against the repository's pins: size and SHA-256,
// config.json by content. A mismatching file is removed and the error
// (AsrModelsError downloadFailed) names it; a missing one is modelNotFound.
// `stop` ends the hashing with platform::CancellationError.
void verifyFiles(const std::filesystem::path& folder, Repo repo, const CheckProgress& progress = {},
                 std::stop_token stop = {});

// "piece id" lines (UTF-8, LF), ids 0 ... V - 1 in order, then "<blk> V".
// The vocabulary holds ids below the blank; the blank id is returned apart.
struct TextVocabulary {
    AsrVocabulary pieces;
    int blankId = 0;
};
// Throws AsrModelsError modelNotFound (no file) or loadingFailed (malformed).
TextVocabulary parseVocabulary(const std::filesystem::path& file);

// Fetches the export's files into the version's folder beside `target`, then
// verifies them. A folder whose files already match the pins (however they
// got there) is kept with no request to the hub, and its files are hashed
// only until the revision marker records that; damaged files are removed and
// fetched again; `force` removes the folder first. Returns `target`.
// Progress is on LocalModelCheck's scale (fetching up to kFetchedShare, then
// the hash check) and ends at 1 once the set is usable. `stop` ends every
// step (transfers, retry waits, hashing) with a cancellation error, keeping
// what is on disk for the next call to resume.
std::filesystem::path download(const std::filesystem::path& target, bool force, AsrModelVersion version,
                               const ProgressHandler& progressHandler = {}, std::stop_token stop = {});

// Loads the set in `folder`: checks config.json, the models' names and
// shapes against the export's contract and the vocabulary's blank id against
// the version's and the step's score width. AsrModelsError loadingFailed
// says what does not fit; modelNotFound names a missing file.
AsrModels load(const std::filesystem::path& folder, AsrModelVersion version,
               const platform::ml::ModelConfiguration& configuration,
               std::optional<platform::ml::ComputeUnits> encoderComputeUnits = std::nullopt);

}  // namespace ombrisonic::PublicExportSet

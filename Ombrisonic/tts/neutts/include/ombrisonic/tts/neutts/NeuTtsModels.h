#pragma once
// The loaded NeuTTS set: prefill, stateful decode and codec models, the
// tokenizer and the repository folder the speaker samples are read from.
// Immutable once loaded; every synthesis only reads it.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/neutts/NeuTtsBpeTokenizer.h"
#include "ombrisonic/tts/neutts/NeuTtsConstants.h"

#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace ombrisonic {

struct NeuTtsModels {
    using ModelPointer = std::shared_ptr<const platform::ml::Model>;

    ModelPointer prefill;
    ModelPointer decode;
    ModelPointer codec;
    std::shared_ptr<const NeuTtsBpeTokenizer> tokenizer;
    std::filesystem::path repoDir;
    NeuTtsGeometry geometry;

    // Downloads what is missing under directory (default: defaultDirectory()),
    // then opens the set.
    static NeuTtsModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                             const ProgressHandler& progressHandler = {}, std::stop_token stop = {},
                             const NeuTtsGeometry& geometry = {});
    // Opens the three models and the tokenizer of a complete folder; a model
    // whose declared tensors do not fit the geometry is refused, naming file
    // and tensor.
    static NeuTtsModels open(const std::filesystem::path& repoDir, const NeuTtsGeometry& geometry = {});
    // The synthesis cache with "Models" appended, created when missing.
    static std::filesystem::path defaultDirectory();
    // Fetches each missing "samples/<speaker>.json" from the repository's "main".
    static void ensureSpeakerSamples(const std::filesystem::path& repoDir, std::stop_token stop = {});
};

}  // namespace ombrisonic

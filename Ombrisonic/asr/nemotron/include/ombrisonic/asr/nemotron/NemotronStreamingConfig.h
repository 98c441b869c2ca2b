#pragma once
// Dimensions and constants of a Nemotron cache-aware model set, built in or read
// from a model folder's "metadata.json". Plain values; thread-safe to share.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic {

// Samples per mel frame at 16 kHz, the engines' fixed time base.
inline constexpr std::int64_t nemotronSamplesPerMelFrame = 160;

// The English model set. The built-in values describe the 2240 ms models; the
// reader's defaults (for keys missing from a file) a 1120 ms one.
struct NemotronStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 224;
    std::int64_t chunkMs = 2240;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 233;
    std::int64_t vocabSize = 1024;
    std::int64_t blankIdx = 1024;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 70, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};

    // Throws std::filesystem::filesystem_error for an unreadable file, nlohmann's
    // parse error for malformed JSON and ASRError(processingFailed) "Invalid
    // metadata.json format" for a top level that is not an object. Missing or
    // mistyped keys take the reader's defaults.
    static NemotronStreamingConfig fromFile(const std::filesystem::path& metadataPath);

    std::int64_t chunkSamples() const { return chunkMelFrames * nemotronSamplesPerMelFrame; }
};

// The multilingual model set: the same thirteen fields, then the language prompts.
struct NemotronMultilingualStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 112;
    std::int64_t chunkMs = 1120;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 121;
    std::int64_t vocabSize = 13087;
    std::int64_t blankIdx = 13087;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};
    std::int64_t numPrompts = 128;
    std::int64_t defaultPromptId = 101;
    std::map<std::string, std::int64_t> promptDictionary{{"auto", 101}};
    std::set<std::int64_t> langTagTokenIds;

    // As NemotronStreamingConfig::fromFile, with "Invalid multilingual
    // metadata.json format"; chunkMs, totalMelFrames and blankIdx default from
    // "chunk_mel_frames" and "vocab_size".
    static NemotronMultilingualStreamingConfig fromFile(const std::filesystem::path& metadataPath);

    // The prompt of a language code (pt_BR, PT-br and pt-BR all find pt-BR; en-US
    // falls back to en); defaultPromptId for an absent, empty or unknown code.
    std::int64_t promptId(const std::optional<std::string>& languageCode) const;

    std::int64_t chunkSamples() const { return chunkMelFrames * nemotronSamplesPerMelFrame; }
};

}  // namespace ombrisonic

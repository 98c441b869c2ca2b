#pragma once
// A small pack's "arch.json" (architecture constants) and
// "pocket_state.json" (state layout of its compiled models), with the few
// computations the engine and the session ask of them. Plain values; safe
// from any thread once loaded.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct PocketTtsSmallArch {
    std::string modelId;
    std::int64_t dModel = 0;
    std::int64_t numLayers = 0;
    std::int64_t numHeads = 0;
    std::int64_t numKvHeads = 0;
    std::int64_t headDim = 0;
    std::int64_t attnDim = 0;
    std::int64_t kvDim = 0;
    std::int64_t ffDim = 0;
    std::int64_t zDim = 0;
    std::int64_t ldim = 0;
    std::string flowType;
    double ropeMaxPeriod = 0;
    float eosThreshold = 0;
    float temperature = 0;
    std::int64_t minFramesBeforeEos = 0;
    std::int64_t textVocab = 0;
    std::optional<std::int64_t> textRank;
    bool insertBosBeforeVoice = false;
    std::int64_t sampleRate = 0;
    std::int64_t frameSize = 0;
    std::int64_t upsampleStride = 0;
    std::int64_t mimiDecoderDim = 0;
    std::int64_t mimiDecoderLayers = 0;
    std::int64_t mimiDecoderHeads = 0;
    std::int64_t mimiDecoderHeadDim = 0;
    std::int64_t mimiDecoderContext = 0;
    std::optional<std::int64_t> eosTailExtra;
    std::optional<bool> fadeIn;
    std::optional<double> fadeInMs;
    std::optional<std::string> fadeInShape;

    // "<pack>/arch.json". Throws PocketTTSError::modelNotFound("arch.json
    // missing in <folder>"), the file system's error, LoadError::malformed
    // ("arch.json: ..." naming the key) for a missing key or a value of the
    // wrong type, or PocketTTSError::processingFailed naming the key when
    // d_model or text_vocab is below 1 (they are divided and clamped by).
    static PocketTtsSmallArch load(const std::filesystem::path& packFolder);
    // The same on the file's text; `file` names it in messages.
    static PocketTtsSmallArch decode(const std::string& json, const std::string& file = "arch.json");
    // The JSON object with the same keys; optional fields only when present.
    std::string encode() const;

    // eos_tail_extra, else 2.
    std::int64_t framesAfterEosExtra() const noexcept;
    // One gain per sample from the start of speech: fade_in_ms at the sample
    // rate (in double, capped at frame_size), linear or raised cosine; empty
    // when no fade applies (also for a NaN or non-positive length).
    std::vector<float> fadeInRamp() const;

    bool operator==(const PocketTtsSmallArch&) const = default;
};

struct PocketTtsSmallStateInfo {
    using Shapes = std::map<std::string, std::vector<std::int64_t>>;

    std::vector<std::string> functions;
    std::int64_t kvCacheLen = 0;
    std::int64_t condPrefillTMax = 0;
    std::int64_t mimiPhases = 0;
    std::int64_t mimiCapacity = 0;
    std::int64_t mimiTokensPerFrame = 0;
    Shapes mimiConvIO;  // convolution state tensors of the Mimi decoder
    Shapes mimiState;   // its other state buffers (fused decode path)

    // "<pack>/pocket_state.json", decoded and checked. Throws
    // PocketTTSError::modelNotFound when missing, LoadError::malformed naming
    // the key, and PocketTTSError::processingFailed for an inconsistent
    // layout (including mimi_capacity / mimi_tokens_per_frame below 1).
    static PocketTtsSmallStateInfo load(const std::filesystem::path& packFolder);
    static PocketTtsSmallStateInfo decode(const std::string& json, const std::string& file = "pocket_state.json");

    // With c = capacity / tokens per frame: frames 0..c-1 keep their index,
    // later ones cycle through c..2c-1.
    std::int64_t mimiPhase(std::int64_t frame) const noexcept;
    // `functions` holds "generate_decode".
    bool hasFusedGenerateDecode() const;

    bool operator==(const PocketTtsSmallStateInfo&) const = default;
};

}  // namespace ombrisonic

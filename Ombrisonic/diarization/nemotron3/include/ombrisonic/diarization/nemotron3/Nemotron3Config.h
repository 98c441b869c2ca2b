/*
 * Gathers the numbers that fix the shape of the model's input and the records passed between the
 * stages of the diarizer. Lengths of chunk, context, queue and cache count encoder frames; one
 * covers subsamplingFactor mel frames of 10 ms, so 80 ms by default. The derived sizes are
 * computed on each call and follow a changed field, whereas a streaming state keeps the sizes it
 * was built with, so config and state must be kept in step.
 */
#pragma once
// Sizes, thresholds and presets of the eight-slot Nemotron 3 diarizer, and the
// records its parts share: streaming state, chunk result, segment, error.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

struct Nemotron3Config {
    std::int64_t numSpeakers = 8;
    std::int64_t preEncoderDims = 512;
    std::int64_t subsamplingFactor = 8;
    std::int64_t melFeatures = 128;
    std::int64_t sampleRate = 16000;
    std::int64_t upsampleFactor = 8;
    std::int64_t chunkLen = 9;
    std::int64_t chunkLeftContext = 0;
    std::int64_t chunkRightContext = 4;
    std::int64_t fifoLen = 264;
    std::int64_t spkcacheLen = 264;
    std::int64_t spkcacheUpdatePeriod = 222;
    float silenceThreshold = 0.2F;
    float predScoreThreshold = 0.25F;
    float scoresBoostLatest = 0.05F;
    float strongBoostRate = 0.75F;
    float weakBoostRate = 1.5F;
    float minPosScoresRate = 0.5F;
    std::int64_t spkcacheSilFramesPerSpk = 1;
    std::int64_t maxIndex = 99999;
    bool debugMode = false;
    // Must name a file of the kind splitGraph selects, since that flag alone decides the hub
    // folder.
    std::string modelFileName = "Nemotron3Diarizer_low.mlmodelc";
    bool splitGraph = false;

    Nemotron3Config() = default;
    Nemotron3Config(std::int64_t chunk, std::int64_t left, std::int64_t right, std::int64_t fifo, std::int64_t cache,
                    std::int64_t period, std::string fileName, bool split);

    static Nemotron3Config offline();
    static Nemotron3Config low();
    static Nemotron3Config veryLow();
    static Nemotron3Config ultraLow();
    static Nemotron3Config fast();
    static Nemotron3Config efficient();
    static Nemotron3Config fast24();
    static Nemotron3Config fast32();
    static Nemotron3Config fast128();
    // By lookup name ("low", "fast32-split", ...); a "-int8" suffix selects the
    // quantised file of the named configuration.
    static std::optional<Nemotron3Config> preset(const std::string& name);

    // By default 0 + 9 + 4 = 13 encoder frames, hence 104 mel frames, and 264 + 264 + 13 = 541
    // packed frames.
    std::int64_t chunkEncFrames() const { return chunkLeftContext + chunkLen + chunkRightContext; }
    std::int64_t chunkMelFrames() const { return chunkEncFrames() * subsamplingFactor; }
    std::int64_t packedFrames() const { return spkcacheLen + fifoLen + chunkEncFrames(); }
    std::string hubSubdirectory() const { return splitGraph ? "split" : "monolithic/v2"; }
    float outputFrameSeconds() const { return 0.01F; }
    // Only the core counts as progress, since context is seen again by other chunks: 9 × 8 × 0.01
    // = 0.72 s.
    double chunkSeconds() const { return static_cast<double>(chunkLen * subsamplingFactor) * 0.01; }
    double latencySeconds() const {
        // Left context is audio already heard and adds no delay; the core and right context must
        // arrive first, 13 × 8 × 0.01 = 1.04 s.
        return static_cast<double>((chunkLen + chunkRightContext) * subsamplingFactor) * 0.01;
    }
};

// Full-size, zero-padded arrays so the model's inputs never change shape.
struct Nemotron3StreamingState {
    std::vector<float> spkcache;       // spkcacheLen × preEncoderDims
    // Number of valid rows, not the size of the vector; rows from here on are padding. fifoLength
    // works the same way.
    std::int64_t spkcacheLength = 0;
    std::vector<float> spkcachePreds;  // spkcacheLen × numSpeakers
    bool spkcacheCompressed = false;
    std::vector<float> fifo;           // fifoLen × preEncoderDims
    std::int64_t fifoLength = 0;
    std::vector<float> fifoPreds;      // fifoLen × numSpeakers

    // Leaves the vectors empty, so a state meant for the model needs the constructor that takes a
    // config.
    Nemotron3StreamingState() = default;
    explicit Nemotron3StreamingState(const Nemotron3Config& config);
};

struct Nemotron3ChunkResult {
    // Row by row: speaker 3 of frame 2 is at 2 × 8 + 3 = 19.
    std::vector<float> probabilities;  // frameCount × numSpeakers, one row per 10 ms
    std::int64_t frameCount = 0;
    std::int64_t numSpeakers = 8;
};

struct Nemotron3Segment {
    std::int64_t speakerIndex = 0;
    float startSeconds = 0.0F;
    float endSeconds = 0.0F;
    // Compares the times exactly, with no tolerance.
    friend bool operator==(const Nemotron3Segment&, const Nemotron3Segment&) = default;
};

class Nemotron3Error : public std::runtime_error {
public:
    enum class Kind { modelLoadFailed, inferenceFailed, invalidState };

    static Nemotron3Error modelLoadFailed(const std::string& detail) {
        return {Kind::modelLoadFailed, "Failed to load Nemotron 3 diarization model: " + detail};
    }
    static Nemotron3Error inferenceFailed(const std::string& detail) {
        return {Kind::inferenceFailed, "Nemotron 3 diarization inference failed: " + detail};
    }
    static Nemotron3Error invalidState(const std::string& detail) {
        return {Kind::invalidState, "Invalid Nemotron 3 diarization state: " + detail};
    }

    Kind kind() const noexcept { return kind_; }

private:
    // Private, so an error can only be made through the named functions above, which keep kind and
    // message prefix together. It is not explicit because their braced returns need an implicit
    // conversion.
    Nemotron3Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

}  // namespace ombrisonic

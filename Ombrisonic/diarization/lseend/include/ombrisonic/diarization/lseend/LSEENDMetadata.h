#pragma once
// The LS-EEND model's own configuration record (carried in its metadata), the six
// recurrent state tensors it reads and writes back each chunk, and its error type.

#include "platform/ml/ML.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace ombrisonic {

struct LSEENDMetadata {
    std::int64_t chunkSize = 0;
    float frameDurationSeconds = 0.0F;
    std::int64_t maxSpeakers = 0;
    std::int64_t sampleRate = 0;
    std::int64_t maxNspks = 0;
    std::int64_t hopLength = 0;
    std::int64_t winLength = 0;
    std::int64_t nMels = 0;
    std::int64_t contextSize = 0;
    std::int64_t subsampling = 0;
    std::int64_t convDelay = 0;
    std::int64_t nUnits = 0;
    std::int64_t nHeads = 0;
    std::int64_t encNLayers = 0;
    std::int64_t decNLayers = 0;
    std::int64_t convKernelSize = 0;

    // Keys in snake case (chunk_size) or as the field names (chunkSize); all sixteen
    // are required. Throws LSEENDError initializationFailed for a missing or mistyped
    // key, a size at or below zero (convDelay below zero) or shapes beyond int64.
    static LSEENDMetadata decode(const std::string& json);
    // The sixteen values under the field names, in field order.
    std::string encode() const;

    std::int64_t melFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    std::int64_t nFFT() const;
    std::int64_t headDim() const { return nUnits / nHeads; }

    friend bool operator==(const LSEENDMetadata&, const LSEENDMetadata&) = default;
};

class LSEENDError : public std::runtime_error {
public:
    enum class Kind { initializationFailed, inferenceFailed, invalidInputSize, notInitialized };

    static LSEENDError initializationFailed(const std::string& message) { return {Kind::initializationFailed, message}; }
    static LSEENDError inferenceFailed(const std::string& message) { return {Kind::inferenceFailed, message}; }
    static LSEENDError invalidInputSize(const std::string& message) { return {Kind::invalidInputSize, message}; }
    static LSEENDError notInitialized() { return {Kind::notInitialized, "LS-EEND diarizer not initialized"}; }

    Kind kind() const noexcept { return kind_; }

private:
    LSEENDError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Copying the record shares the arrays; copy() makes independent storage.
struct LSEENDState {
    std::shared_ptr<platform::ml::MultiArray> encRetKv;
    std::shared_ptr<platform::ml::MultiArray> encRetScale;
    std::shared_ptr<platform::ml::MultiArray> encConvCache;
    std::shared_ptr<platform::ml::MultiArray> cnnWindow;
    std::shared_ptr<platform::ml::MultiArray> decRetKv;
    std::shared_ptr<platform::ml::MultiArray> decRetScale;

    explicit LSEENDState(const LSEENDMetadata& metadata);

    // Zeros in place: the array objects stay the same.
    void reset();
    LSEENDState copy() const;
    // This state's contents into target's arrays (same shapes).
    void copy(const LSEENDState& target) const;

private:
    LSEENDState() = default;
};

}  // namespace ombrisonic

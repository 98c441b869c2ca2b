#pragma once
// The chunk sizes of the end-of-utterance streaming models and the numbers
// each fixes. Plain value.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ombrisonic {

class StreamingChunkSize {
public:
    enum class Case { ms160, ms320, ms1280 };

    static const StreamingChunkSize ms160;
    static const StreamingChunkSize ms320;
    static const StreamingChunkSize ms1280;

    constexpr StreamingChunkSize(Case value) : case_(value) {}  // NOLINT(google-explicit-constructor)

    static std::array<StreamingChunkSize, 3> allCases() { return {ms160, ms320, ms1280}; }

    constexpr Case value() const noexcept { return case_; }
    // Samples (16 kHz) fed to the encoder per chunk.
    std::int64_t chunkSamples() const noexcept;
    // 630 for ms320: its chunk holds 10,080 samples.
    std::int64_t durationMs() const noexcept;
    // Samples consumed after each chunk; the rest overlaps the next one.
    std::int64_t shiftSamples() const noexcept;
    std::int64_t melFrames() const noexcept;
    // Encoder output frames decoded per chunk.
    std::int64_t validOutputLen() const noexcept;
    std::int64_t preCacheSize() const noexcept;
    // "160ms", "320ms", "1280ms".
    std::string modelSubdirectory() const;
    Repo repo() const noexcept;
    // Duration of one decoded encoder frame in ms, to the nearest integer.
    std::int64_t frameDurationMs() const noexcept;

    constexpr bool operator==(const StreamingChunkSize&) const = default;

private:
    Case case_;
};

inline constexpr StreamingChunkSize StreamingChunkSize::ms160{StreamingChunkSize::Case::ms160};
inline constexpr StreamingChunkSize StreamingChunkSize::ms320{StreamingChunkSize::Case::ms320};
inline constexpr StreamingChunkSize StreamingChunkSize::ms1280{StreamingChunkSize::Case::ms1280};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::StreamingChunkSize> {
    std::size_t operator()(const ombrisonic::StreamingChunkSize& size) const noexcept {
        return std::hash<int>{}(static_cast<int>(size.value()));
    }
};

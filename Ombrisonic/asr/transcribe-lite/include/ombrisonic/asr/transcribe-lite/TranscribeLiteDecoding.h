#pragma once
// Pure steps of the transcribe-lite engine: the window plan of both model
// stages, per-bin mel normalisation and greedy CTC decoding into timed words.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::TranscribeLiteDecoding {

inline constexpr std::int32_t blankId = 23862;
inline constexpr double ctcFrameSeconds = 0.04;

// Core [start, end) and the range fed to the model [contextStart, contextEnd),
// in frames of the stage.
struct Window {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t contextStart = 0;
    std::size_t contextEnd = 0;
    bool operator==(const Window&) const = default;
};

// ceil(frames / core) windows, at least one.
std::vector<Window> planWindows(std::size_t frames, std::size_t core, std::size_t context);

// Frame-major mel (rowLength frames of `bins` values) to bin-major rows of
// rowLength values, each bin normalised over the first `frames` frames
// (mean, sample deviation + 1e-5); columns from `frames` on stay 0.
std::vector<float> normalizePerFeature(std::span<const float> mel, std::size_t rowLength, std::size_t frames,
                                       std::size_t bins);

// Greedy CTC over one id per 40 ms: repeats merged, blanks, out-of-range and
// "<" pieces skipped, "▁" opens a word. (start seconds, text) per word.
std::vector<std::pair<double, std::string>> decodeWords(std::span<const std::int32_t> ids,
                                                        const std::vector<std::string>& vocabulary);

}  // namespace ombrisonic::TranscribeLiteDecoding

#pragma once
// Pause punctuation in a phoneme string: its runs, forcing their durations to
// the pause table's length, silencing pitch inside lengthened pauses, and
// splitting an over-long string at the pause nearest its middle. Stateless.

#include "ombrisonic/g2p/KokoroAneVocab.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrisonic::KokoroAnePauses {

// Half-open [lower, upper).
struct Range {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool empty() const noexcept { return upper <= lower; }
    bool operator==(const Range&) const = default;
};

struct Span {
    Range tokens;          // positions in the padded id sequence (0 is the leading pad)
    std::int32_t frames = 0;
    Range scalars;         // scalar offsets in the phoneme string
    bool operator==(const Span&) const = default;
};

// Scalar offset -> the punctuation character whose pause applies there.
using Overrides = std::map<std::int64_t, std::string>;
// Punctuation character -> frames.
using PauseTable = std::unordered_map<std::string, std::int32_t>;

std::vector<Span> spans(std::string_view phonemes, const KokoroAneVocab& vocab,
                        const std::optional<Overrides>& overrides, const PauseTable& pauses);

// Changes durations (one per padded id) in place; returns the frame ranges
// of lengthened pauses to silence, one frame at each edge left alone.
std::vector<Range> applyToDurations(const std::vector<Span>& spans, std::vector<std::int32_t>& durations);

// Zeroes F0 and levels N to the pads' median noise inside the silent ranges.
// Throws KokoroAneError unexpectedOutputShape when F0/N do not hold a whole
// number of values per frame (both left unchanged).
void applyToProsody(std::vector<float>& f0, std::vector<float>& n, const std::vector<Range>& silent,
                    const std::vector<std::int32_t>& durations);

struct Piece {
    std::string phonemes;
    std::optional<Overrides> overrides;
};
// Two pieces cut at the span end nearest the middle, or nothing without one.
std::optional<std::pair<Piece, Piece>> splitAtMiddlePause(std::string_view phonemes, const std::vector<Span>& spans,
                                                          const std::optional<Overrides>& overrides);

}  // namespace ombrisonic::KokoroAnePauses

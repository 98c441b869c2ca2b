/*
 * Holds the arithmetic around the models as free functions without shared state: cutting a long
 * input into windows with context, normalizing mel features before the encoder, and turning the
 * CTC head's ids into timed words.
 */
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteDecoding.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ombrisonic::TranscribeLiteDecoding {

std::vector<Window> planWindows(std::size_t frames, std::size_t core, std::size_t context) {
    std::vector<Window> windows;
    if (core == 0) return windows;
    // Rounds up, with at least one window even for zero frames. 4001 frames with core 4000 and
    // context 400 give [0, 4000) and [4000, 4001), the second with context from 3600.
    const std::size_t count = std::max<std::size_t>((frames + core - 1) / core, 1);
    for (std::size_t k = 0; k < count; ++k) {
        Window window;
        window.start = k * core;
        window.end = std::min(frames, window.start + core);
        // The comparison comes first because the subtraction is unsigned and would wrap.
        window.contextStart = window.start > context ? window.start - context : 0;
        window.contextEnd = std::min(frames, window.end + context);
        windows.push_back(window);
    }
    return windows;
}

// Input holds all bins of a frame together; output holds one row per bin, zero-padded to
// rowLength. Input shorter than the frames it claims yields all zeros.
std::vector<float> normalizePerFeature(std::span<const float> mel, std::size_t rowLength, std::size_t frames,
                                       std::size_t bins) {
    std::vector<float> rows(bins * rowLength, 0.0f);
    const std::size_t used = std::min(frames, rowLength);
    if (used == 0 || mel.size() < used * bins) return rows;
    for (std::size_t b = 0; b < bins; ++b) {
        double sum = 0;
        for (std::size_t f = 0; f < used; ++f) sum += mel[f * bins + b];
        const double mean = sum / static_cast<double>(used);
        double squares = 0;
        for (std::size_t f = 0; f < used; ++f) {
            const double deviation = mel[f * bins + b] - mean;
            squares += deviation * deviation;
        }
        // One frame has no spread: its deviation is the floor alone.
        const double spread = used > 1 ? std::sqrt(squares / static_cast<double>(used - 1)) : 0.0;
        // The small floor keeps the division finite: a constant bin becomes 0.
        const double deviation = spread + 1e-5;
        for (std::size_t f = 0; f < used; ++f)
            rows[b * rowLength + f] = static_cast<float>((mel[f * bins + b] - mean) / deviation);
    }
    return rows;
}

std::vector<std::pair<double, std::string>> decodeWords(std::span<const std::int32_t> ids,
                                                        const std::vector<std::string>& vocabulary) {
    static constexpr std::string_view mark = "\u2581";
    std::vector<std::pair<double, std::string>> words;
    std::int64_t previous = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int32_t id = ids[i];
        const bool repeated = id == previous;
        // Updated before any skip, so a blank separates equal ids: 5, 5 gives one piece, while 5,
        // blank, 5 gives two.
        previous = id;
        if (repeated || id == blankId || id < 0 || static_cast<std::size_t>(id) >= vocabulary.size()) continue;
        const std::string& piece = vocabulary[static_cast<std::size_t>(id)];
        if (!piece.empty() && piece.front() == '<') continue;
        const bool opens = piece.compare(0, mark.size(), mark) == 0;
        // The first piece opens a word even without the mark, as there is nothing to append it to.
        if (opens || words.empty()) {
            std::size_t skip = 0;
            while (piece.compare(skip, mark.size(), mark) == 0) skip += mark.size();
            words.emplace_back(static_cast<double>(i) * ctcFrameSeconds, piece.substr(skip));
        } else {
            words.back().second += piece;
        }
    }
    // A piece made of marks alone opens an empty word that later pieces may fill, keeping its
    // start time, so empties can only be dropped at the end.
    std::erase_if(words, [](const auto& word) { return word.second.empty(); });
    return words;
}

}  // namespace ombrisonic::TranscribeLiteDecoding

/*
 * Sets how long the pauses at punctuation marks last in synthesized speech, and finds a place to
 * cut long input. spans turns phoneme text into pause spans, each with a token range, a frame
 * count and a scalar range. applyToDurations fits the predicted durations to those spans and
 * returns the frame ranges to be silenced. applyToProsody must then get those ranges together with
 * the same adjusted durations. splitAtMiddlePause relies on the scalar ranges alone.
 */
#include "ombrisonic/tts/kokoro/KokoroAnePauses.h"

#include "KokoroText.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace ombrisonic::KokoroAnePauses {

// Token positions count only scalars found in the vocabulary, while scalar offsets count all of
// them. If "a, b" is fully in the vocabulary and a comma is worth 12 frames, the span has tokens 2
// up to 4, scalars 1 up to 3 and 12 frames.
std::vector<Span> spans(std::string_view phonemes, const KokoroAneVocab& vocab,
                        const std::optional<Overrides>& overrides, const PauseTable& pauses) {
    std::vector<Span> result;
    if (pauses.empty()) return result;
    std::optional<Span> open;
    std::int64_t position = 0;
    const auto scalars = kokoro_text::scalars(phonemes);
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const auto offset = static_cast<std::int64_t>(i);
        const auto& scalar = scalars[i];
        if (!vocab.map.contains(scalar.utf8)) continue;
        // Raised before use, so the first known scalar is token 1 and index 0 stays outside every
        // span.
        ++position;
        // Whitespace extends an open pause but can't start one. It is handled before the
        // overrides, so an override on it has no effect.
        if (kokoro_text::isWhitespace(scalar.value)) {
            if (open) {
                open->tokens.upper = position + 1;
                open->scalars.upper = offset + 1;
            }
            continue;
        }
        std::optional<std::int32_t> frames;
        if (overrides) {
            // An override names the mark whose pause applies here. If the table lacks that mark,
            // the scalar's own entry is tried next.
            if (const auto o = overrides->find(offset); o != overrides->end()) {
                if (const auto p = pauses.find(o->second); p != pauses.end()) frames = p->second;
            }
        }
        if (!frames) {
            if (const auto p = pauses.find(scalar.utf8); p != pauses.end()) frames = p->second;
        }
        if (frames) {
            if (!open) open = Span{{position, position}, 0, {offset, offset}};
            open->tokens.upper = position + 1;
            open->scalars.upper = offset + 1;
            // Neighbouring marks share one span and the longest wins: 8 and 12 frames give 12, not
            // 20.
            open->frames = std::max(open->frames, *frames);
        } else if (open) {
            result.push_back(*open);
            open.reset();
        }
    }
    if (open) result.push_back(*open);
    return result;
}

// Frame positions depend on all earlier durations, so every span is fitted before any range is
// computed. Shortened spans are not reported.
std::vector<Range> applyToDurations(const std::vector<Span>& spans, std::vector<std::int32_t>& durations) {
    std::vector<Range> lengthened;
    const auto size = static_cast<std::int64_t>(durations.size());
    for (const auto& span : spans) {
        const auto [a, b] = std::pair(span.tokens.lower, span.tokens.upper);
        if (span.tokens.empty() || a < 0 || b > size) continue;
        std::int64_t sum = 0;
        for (auto i = a; i < b; ++i) sum += durations[static_cast<std::size_t>(i)];
        const std::int64_t target = std::max<std::int64_t>(span.frames, b - a);
        if (sum < target) {
            // The first token takes the whole shortfall: durations 2 and 1 with a target of 10
            // become 9 and 1.
            durations[static_cast<std::size_t>(a)] += static_cast<std::int32_t>(target - sum);
            lengthened.push_back(span.tokens);
            continue;
        }
        std::int64_t excess = sum - target;
        for (auto i = a; i < b && excess > 0; ++i) {
            auto& d = durations[static_cast<std::size_t>(i)];
            // Takes frames from the front but leaves one per token: 3 and 5 with a target of 4
            // become 1 and 3.
            const std::int64_t give = std::max<std::int64_t>(0, std::min<std::int64_t>(d - 1, excess));
            d -= static_cast<std::int32_t>(give);
            excess -= give;
        }
    }
    std::vector<Range> silent;
    if (lengthened.empty()) return silent;
    std::vector<std::int64_t> prefix(durations.size() + 1, 0);
    for (std::size_t i = 0; i < durations.size(); ++i) prefix[i + 1] = prefix[i] + durations[i];
    for (const auto& r : lengthened) {
        // One frame at each end stays unsilenced. Frames 5 up to 15 give 6 up to 14, and a
        // two-frame span gives nothing.
        const std::int64_t start = prefix[static_cast<std::size_t>(r.lower)] + 1;
        const std::int64_t end = prefix[static_cast<std::size_t>(r.upper)] - 1;
        if (start < end) silent.push_back({start, end});
    }
    return silent;
}

void applyToProsody(std::vector<float>& f0, std::vector<float>& n, const std::vector<Range>& silent,
                    const std::vector<std::int32_t>& durations) {
    const std::int64_t total = std::accumulate(durations.begin(), durations.end(), std::int64_t{0});
    const auto count = static_cast<std::int64_t>(f0.size());
    // Testing total first keeps the modulo from dividing by zero, and a positive total means
    // durations has a front and a back.
    if (total <= 0 || f0.empty() || f0.size() != n.size() || count % total != 0) {
        throw KokoroAneError::unexpectedOutputShape(
            "prosody", "F0/N at a multiple of " + std::to_string(total) + " frames",
            "F0 " + std::to_string(f0.size()) + ", N " + std::to_string(n.size()));
    }
    const std::int64_t factor = count / total;
    const auto head = static_cast<std::size_t>(std::max<std::int64_t>(0, durations.front() * factor));
    const auto tail = static_cast<std::size_t>(std::max<std::int64_t>(0, durations.back() * factor));
    std::vector<float> edges(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(std::min(head, n.size())));
    edges.insert(edges.end(), n.end() - static_cast<std::ptrdiff_t>(std::min(tail, n.size())), n.end());
    float background = 0;
    if (!edges.empty()) {
        std::sort(edges.begin(), edges.end());
        // Median of N over the first and last tokens, taking the upper middle value when the count
        // is even.
        background = edges[edges.size() / 2];
    }
    for (const auto& r : silent) {
        // With two values per frame, silent frames 6 up to 14 cover indices 12 up to 28.
        const std::int64_t end = std::min(count, r.upper * factor);
        for (std::int64_t i = std::max<std::int64_t>(0, r.lower * factor); i < end; ++i) {
            f0[static_cast<std::size_t>(i)] = 0;
            n[static_cast<std::size_t>(i)] = background;
        }
    }
}

std::optional<std::pair<Piece, Piece>> splitAtMiddlePause(std::string_view phonemes, const std::vector<Span>& spans,
                                                          const std::optional<Overrides>& overrides) {
    const auto scalars = kokoro_text::scalars(phonemes);
    const auto count = static_cast<std::int64_t>(scalars.size());
    const std::int64_t middle = count / 2;
    std::optional<std::int64_t> cut;
    for (const auto& span : spans) {
        const auto end = span.scalars.upper;
        // Cutting at either end of the text would leave an empty piece.
        if (end <= 0 || end >= count) continue;
        // On a tie the earlier span stays. With 20 scalars and pauses ending at 7 and 12, the cut
        // is 12.
        if (!cut || std::llabs(end - middle) < std::llabs(*cut - middle)) cut = end;
    }
    if (!cut) return std::nullopt;
    auto makePiece = [&](std::int64_t from, std::int64_t to) {
        Piece piece;
        for (auto i = from; i < to; ++i) piece.phonemes += scalars[static_cast<std::size_t>(i)].utf8;
        if (overrides) {
            Overrides rebased;
            for (const auto& [key, value] : *overrides) {
                // Keys are scalar offsets, so they shift with the piece: key 15 after a cut at 12
                // becomes 3.
                if (key >= from && key < to) rebased.emplace(key - from, value);
            }
            piece.overrides = std::move(rebased);
        }
        return piece;
    };
    return std::pair(makePiece(0, *cut), makePiece(*cut, count));
}

}  // namespace ombrisonic::KokoroAnePauses

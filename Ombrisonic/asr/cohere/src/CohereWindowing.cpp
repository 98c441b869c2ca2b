/*
 * Cuts audio into sample ranges and joins the tokens and words recognised in them.
 * pauseAlignedPlan gives the sizes for pause cutting, and pauseAlignedWindows cuts at quiet spots
 * into ranges that touch without overlap, while slidingWindows yields ranges that may overlap.
 * mergeWindowOutputs takes the window outputs in order and uses mergeSeamTokens at overlaps to
 * drop doubled tokens, shifting the word ranges to match. alignmentUnits groups tokens into texts
 * with half-open index ranges.
 */
#include "ombrisonic/asr/cohere/CoherePipeline.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace ombrisonic {

bool CoherePipeline::isEffectivelySilent(std::span<const float> samples, float peakThreshold) {
    float peak = 0.0f;
    for (const float sample : samples) peak = std::max(peak, std::abs(sample));
    // An empty span counts as silent even with a threshold of 0, while a peak equal to the
    // threshold does not.
    return samples.empty() || peak < peakThreshold;
}

double CoherePipeline::windowOffsetSeconds(int64_t startSample) {
    // Rounds the start to the nearest multiple of 160 samples before dividing: 200 gives 160, or
    // 0.01 s, and 240 gives 320, or 0.02 s.
    return static_cast<double>((startSample + 80) / 160 * 160) / 16000.0;
}

std::optional<CoherePipeline::PausePlan> CoherePipeline::pauseAlignedPlan(
    const ChunkingMode& chunking, std::optional<CohereAsrConfig::Language> language, int64_t sampleRate) {
    using CohereAsrConfig::Language;
    float maxSeconds = 0, searchSeconds = 0;
    switch (chunking.kind()) {
    case ChunkingMode::Kind::sliding: return std::nullopt;
    case ChunkingMode::Kind::automatic:
        if (language != Language::japanese && language != Language::chinese) return std::nullopt;
        maxSeconds = CohereAsrConfig::pauseChunkSeconds;
        searchSeconds = CohereAsrConfig::pauseSearchSeconds;
        break;
    case ChunkingMode::Kind::pauseAligned:
        maxSeconds = chunking.maxSeconds();
        searchSeconds = chunking.searchSeconds();
        break;
    }
    // The limits are 5 to 35 seconds for the window and 1 second to half the window for the
    // search; NaN falls to the lower limit. A request of 60 and 30 becomes 35 and 17.5, which at a
    // rate of 16000 gives 560000 and 280000 samples.
    const float max = std::isnan(maxSeconds) || maxSeconds < 5.0f ? 5.0f : maxSeconds > 35.0f ? 35.0f : maxSeconds;
    const float search = std::isnan(searchSeconds) || searchSeconds < 1.0f ? 1.0f : std::min(searchSeconds, max / 2.0f);
    const auto rate = static_cast<float>(sampleRate);
    return PausePlan{static_cast<int64_t>(max * rate), static_cast<int64_t>(search * rate)};
}

std::vector<CohereRange> CoherePipeline::slidingWindows(int64_t count, int64_t window, int64_t hop) {
    std::vector<CohereRange> windows;
    if (window <= 0 || hop <= 0) return count > 0 ? std::vector<CohereRange>{{0, count}} : windows;
    // A count of 8 with window 4 and hop 3 gives 0-4, 3-7 and 6-8. The loop stops at the first
    // window that reaches the end, so no later one repeats samples already covered.
    for (int64_t start = 0; start < count; start += hop) {
        const int64_t end = std::min(count, start + window);
        if (!windows.empty() && end - start <= window - hop) break;  // inside the previous window
        windows.push_back({start, end});
        if (start + window >= count) break;
    }
    return windows;
}

std::vector<CohereRange> CoherePipeline::pauseAlignedWindows(std::span<const float> audio, int64_t maxSamples,
                                                             int64_t searchSamples, int64_t frame) {
    const auto count = static_cast<int64_t>(audio.size());
    if (maxSamples < 1 || maxSamples >= count) return count > 0 ? std::vector<CohereRange>{{0, count}} : std::vector<CohereRange>{};
    std::vector<CohereRange> windows;
    for (int64_t start = 0;;) {
        const int64_t limit = start + maxSamples;
        if (limit >= count) {
            windows.push_back({start, count});
            break;
        }
        const int64_t searchStart = std::max(start, limit - searchSamples);
        const int64_t span = limit - searchStart;
        int64_t cut = (searchStart + limit) / 2;
        // Tries frame starts from searchStart on and cuts at the start of the quietest, the
        // earliest on a tie. With start 0, maxSamples 100, searchSamples 40 and frame 10, the
        // candidates are 60, 70 and 80. A frame that is not smaller than the span leaves the cut
        // at the midpoint.
        if (frame > 0 && frame < span) {
            double bestEnergy = 0;
            for (int64_t p = searchStart; p == searchStart || p + frame < limit; p += frame) {
                float energy = 0.0f;
                for (int64_t i = p; i < p + frame; ++i) energy += audio[static_cast<size_t>(i)] * audio[static_cast<size_t>(i)];
                if (p == searchStart || energy < bestEnergy) {
                    bestEnergy = energy;
                    cut = p;
                }
            }
        }
        // When the search reaches back to start, the cut can equal start; moving on by at least
        // one sample keeps the window non-empty and the loop advancing.
        const int64_t next = std::max(cut, start + 1);
        windows.push_back({start, next});
        if (next >= count) break;
        start = next;
    }
    return windows;
}

// Finds the longest run shared by the last maxOverlap tokens of a and the first maxOverlap of b,
// then keeps a up to the run's end and b after it. For a = 1 2 3 4 9, b = 7 3 4 5, maxOverlap 4
// and minMatch 2, the run 3 4 gives 1 2 3 4 5 with kept 4 and dropped 3. Kept counts the tokens
// taken from a, dropped those left out of b.
CoherePipeline::SeamMerge CoherePipeline::mergeSeamTokens(const std::vector<int64_t>& a, const std::vector<int64_t>& b,
                                                          int64_t maxOverlap, int64_t minMatch) {
    const auto aCount = static_cast<int64_t>(a.size());
    if (a.empty()) return {b, 0, 0};
    if (b.empty()) return {a, aCount, 0};
    const auto joined = [&] {
        std::vector<int64_t> all(a);
        all.insert(all.end(), b.begin(), b.end());
        return SeamMerge{std::move(all), aCount, 0};
    };
    const int64_t tailCount = std::min(maxOverlap, aCount);
    const int64_t headCount = std::min(maxOverlap, static_cast<int64_t>(b.size()));
    if (tailCount <= 0 || headCount <= 0) return joined();
    const int64_t* tail = a.data() + (aCount - tailCount);
    // Longest common run; ties: latest end in the tail, then earliest end in the head.
    std::vector<int64_t> row(static_cast<size_t>(headCount + 1), 0), previous(row);
    int64_t length = 0, endTail = 0, endHead = 0;
    for (int64_t i = 1; i <= tailCount; ++i) {
        for (int64_t j = 1; j <= headCount; ++j) {
            // Holds the length of the common run ending at this pair, built from the pair
            // diagonally before it, so two rows are enough.
            row[static_cast<size_t>(j)] = tail[i - 1] == b[static_cast<size_t>(j - 1)] ? previous[static_cast<size_t>(j - 1)] + 1 : 0;
            const int64_t run = row[static_cast<size_t>(j)];
            if (run > 0 && (run > length || (run == length && (i > endTail || (i == endTail && j < endHead))))) {
                length = run;
                endTail = i;
                endHead = j;
            }
        }
        std::swap(row, previous);
    }
    if (length < minMatch) return joined();
    const int64_t after = tailCount - endTail;
    // The tokens cut from a and those skipped in b may not exceed maxOverlap together; a match
    // that would cost more is ignored and both lists are kept whole.
    if (after + endHead > maxOverlap) return joined();
    const int64_t kept = aCount - after;
    std::vector<int64_t> tokens(a.begin(), a.begin() + kept);
    tokens.insert(tokens.end(), b.begin() + endHead, b.end());
    return {std::move(tokens), kept, endHead};
}

CoherePipeline::MergedWindows CoherePipeline::mergeWindowOutputs(
    const std::vector<std::pair<CohereRange, WindowOutput>>& outputs, const CohereVocabulary::Vocabulary& vocabulary) {
    MergedWindows merged;
    std::vector<CohereRange> ranges;  // parallel to merged.words and merged.tokenTimings
    int64_t previousEnd = 0;
    for (size_t w = 0; w < outputs.size(); ++w) {
        const auto& [window, output] = outputs[w];
        const auto& tokens = output.result.tokenIds;
        static const std::vector<WordTiming> noWords;
        static const std::vector<TokenTiming> noTimings;
        const auto& words = output.result.wordTimings ? *output.result.wordTimings : noWords;
        const auto& timings = output.result.tokenTimings ? *output.result.tokenTimings : noTimings;
        const auto& wordRanges = output.timedWordTokenRanges;
        // Words lacking a timing or a token range at the same index are left out, which keeps the
        // merged lists in step.
        const size_t n = std::min({words.size(), timings.size(), wordRanges.size()});
        size_t first = 0;
        int64_t shift = 0;
        // Windows that merely touch are appended unmatched, since they share no audio and an equal
        // run there may be real repetition.
        if (w > 0 && window.lower < previousEnd) {
            auto seam = mergeSeamTokens(merged.tokens, tokens, seamMaxOverlap, seamMinMatch);
            merged.tokens = std::move(seam.tokens);
            const int64_t kept = seam.kept, dropped = seam.dropped;
            // Words whose tokens were cut off.
            while (!ranges.empty() && ranges.back().lower >= kept) {
                ranges.pop_back();
                merged.words.pop_back();
                merged.tokenTimings.pop_back();
            }
            size_t skip = 0;
            while (skip < n && wordRanges[skip].lower < dropped) ++skip;
            // A token at index x of this window, with x at or past dropped, lands at x - dropped +
            // kept in the merged list.
            shift = kept - dropped;
            if (!ranges.empty() && kept < ranges.back().upper) {
                // The last kept word straddles the cut: it takes the merged tokens' text.
                const int64_t lower = ranges.back().lower;
                int64_t end = kept;
                // With kept 4 and dropped 3, a skipped word covering 2-5 still has two tokens
                // after the cut, so the straddling word grows to end at 6. Its times stay those of
                // the earlier window.
                if (skip > 0 && dropped < wordRanges[skip - 1].upper) end = kept + (wordRanges[skip - 1].upper - dropped);
                end = std::min<int64_t>(end, static_cast<int64_t>(merged.tokens.size()));
                const std::vector<int64_t> piece(merged.tokens.begin() + lower, merged.tokens.begin() + end);
                const std::string wordText = CohereVocabulary::detokenize(piece, vocabulary);
                merged.words.back().word = wordText;
                merged.tokenTimings.back().token = "\xE2\x96\x81" + wordText;
                ranges.back() = {lower, end};
            }
            first = skip;
        } else {
            shift = static_cast<int64_t>(merged.tokens.size());
            merged.tokens.insert(merged.tokens.end(), tokens.begin(), tokens.end());
        }
        for (size_t k = first; k < n; ++k) {
            merged.words.push_back(words[k]);
            merged.tokenTimings.push_back(timings[k]);
            ranges.push_back({wordRanges[k].lower + shift, wordRanges[k].upper + shift});
        }
        previousEnd = window.upper;
    }
    return merged;
}

bool CoherePipeline::containsCJK(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F))
            return true;
    }
    return false;
}

// Word mode opens a unit at a piece with the leading mark, or at the first text piece after a
// break, and extends it to the next mark, non-text token or end: a marked piece, an unmarked one
// and another marked one give 0-2 and 2-3. Character mode makes one unit per text token.
std::vector<CohereAlignmentUnit> CoherePipeline::alignmentUnits(const std::vector<int64_t>& tokens,
                                                                const CohereVocabulary::Vocabulary& vocabulary,
                                                                bool characterUnits) {
    std::vector<CohereAlignmentUnit> units;
    std::optional<int64_t> open;
    const auto close = [&](int64_t at) {
        if (!open || *open >= at) {
            open.reset();
            return;
        }
        const std::vector<int64_t> piece(tokens.begin() + *open, tokens.begin() + at);
        units.push_back({CohereVocabulary::detokenize(piece, vocabulary), {*open, at}});
        open.reset();
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto index = static_cast<int64_t>(i);
        const auto found = tokens[i] >= 5 ? vocabulary.find(tokens[i]) : vocabulary.end();
        // The same tokens that detokenize skips end a unit here, so no unit's range spans one.
        const bool textual = found != vocabulary.end() && !found->second.empty() && !found->second.starts_with("<|");
        if (!textual) {
            close(index);
            continue;
        }
        const std::string& piece = found->second;
        if (characterUnits) {
            std::string text;
            if (CohereVocabulary::byteValue(piece)) {
                // A lone byte piece may be just part of a character, so it is shown as U+FFFD.
                text = "\xEF\xBF\xBD";
            } else {
                for (size_t k = 0; k < piece.size();) {
                    if (piece.compare(k, 3, "\xE2\x96\x81") == 0) {
                        text += ' ';
                        k += 3;
                    } else {
                        text += piece[k++];
                    }
                }
                const size_t b = text.find_first_not_of(" \t");
                const size_t e = text.find_last_not_of(" \t");
                text = b == std::string::npos ? std::string{} : text.substr(b, e - b + 1);
            }
            units.push_back({std::move(text), {index, index + 1}});
        } else if (piece.starts_with("\xE2\x96\x81") || !open) {
            close(index);
            open = index;
        }
    }
    close(static_cast<int64_t>(tokens.size()));
    return units;
}

}  // namespace ombrisonic

/*
 * Turns decoder scores and token ids into text and plans which stretches of audio to decode.
 * Speech segments in seconds become sorted sample ranges, which are then packed into groups of
 * bounded length. On the token side, the best score gives an id, the id lists of neighbouring
 * windows are joined without their shared part, and the result is turned into plain text. The
 * functions keep no state between calls that affects results, so they can be used separately.
 */
#include "ombrisonic/asr/canary/CanaryTokens.h"

#include "ombrisonic/asr/streaming/Tokenizer.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ombrisonic::CanaryTokens {

namespace {

// Blanks other than line breaks, as the engine trims them.
bool canaryIsTrimmable(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Line breaks at either end stay, and text made only of blanks becomes empty.
std::string canaryTrim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && canaryIsTrimmable(text[begin])) ++begin;
    while (end > begin && canaryIsTrimmable(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string canaryRemoveSpecialTokens(const std::string& text) {
    // Text without an opening mark skips the regular expression and the round trip through UTF-16.
    if (text.find("<|") == std::string::npos) return text;
    UErrorCode status = U_ZERO_ERROR;
    // Matches an opening mark, any run without a bar, and a closing mark: "<|en|>hi" becomes "hi",
    // while "<|a|b|>" stays because of its inner bar.
    static const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8("<\\|[^|]*\\|>");
    // The matcher reads the input in place: it must outlive the matcher.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::RegexMatcher matcher(pattern, input, 0, status);
    icu::UnicodeString replaced = matcher.replaceAll(icu::UnicodeString(), status);
    // One check is enough for both ICU calls, since ICU functions return early when handed a
    // status that already holds a failure.
    if (U_FAILURE(status)) throw std::runtime_error(std::string("special-token pattern failed: ") + u_errorName(status));
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

// Seconds to a sample index truncated toward zero; nothing for times that are
// not finite or do not fit.
std::optional<std::int64_t> canarySampleIndex(double seconds) {
    const double samples = seconds * 16000.0;
    // The bound lies just under the int64 maximum of about 9.22e18. Converting a double outside
    // the integer's range is undefined behaviour, so this test must come before the cast.
    if (!std::isfinite(samples) || std::fabs(samples) >= 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(samples);
}

}  // namespace

// Ties go to the lowest index. NaN compares false and is passed over; an empty span, or one with
// nothing above the lowest finite float, gives 0.
std::size_t argmaxIndex(std::span<const float> values) {
    float best = -std::numeric_limits<float>::max();
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > best) {
            best = values[i];
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Finds the longest run of equal tokens shared by the end of previous and the start of next, then
// appends next from just after that run. With lookback 4 and minimum 2, [1,2,3,4] and [3,4,5]
// share [3,4], so only 5 is added.
std::vector<std::int32_t> mergeOverlappingTokens(const std::vector<std::int32_t>& previous,
                                                 const std::vector<std::int32_t>& next, std::size_t lookback,
                                                 std::size_t minimumOverlap) {
    if (previous.empty()) return next;
    if (next.empty()) return previous;
    const std::size_t tailCount = std::min(lookback, previous.size());
    const std::size_t headCount = std::min(lookback, next.size());
    const std::int32_t* tail = previous.data() + (previous.size() - tailCount);
    const std::int32_t* head = next.data();

    // runs[j + 1]: length of the common run ending at tail[i] and head[j].
    std::vector<std::size_t> prevRow(headCount + 1, 0);
    std::vector<std::size_t> row(headCount + 1, 0);
    std::size_t bestLength = 0;
    std::size_t bestHeadEnd = 0;  // head tokens up to and including the run's last
    for (std::size_t i = 0; i < tailCount; ++i) {
        for (std::size_t j = 0; j < headCount; ++j) {
            // A run grows along the diagonal: equal tokens extend the run that ended one place
            // earlier in both lists, and a mismatch resets it to 0.
            row[j + 1] = tail[i] == head[j] ? prevRow[j] + 1 : 0;
            // The strict comparison keeps the first of equally long runs.
            if (row[j + 1] > bestLength) {
                bestLength = row[j + 1];
                bestHeadEnd = j + 1;
            }
        }
        // Only the previous row is needed, so two rows are swapped. Stale values in the reused row
        // do no harm because each cell from index 1 on is rewritten, and cell 0 stays 0.
        std::swap(prevRow, row);
    }

    std::vector<std::int32_t> merged = previous;
    // A run that is too short counts as chance, and next is then appended whole. Tokens of
    // previous that follow the run are kept, as are none of the tokens of next that precede it.
    const std::size_t skip = bestLength >= minimumOverlap ? bestHeadEnd : 0;
    merged.insert(merged.end(), next.begin() + static_cast<std::ptrdiff_t>(skip), next.end());
    return merged;
}

// Converts at 16,000 samples per second and clips to the audio: 0.5 s to 1.0 s becomes 8000 to
// 16000. Segments with unusable times, or empty after clipping, are dropped.
std::vector<SampleRange> speechSampleRanges(std::span<const std::pair<double, double>> segments,
                                            std::int64_t sampleCount) {
    std::vector<SampleRange> ranges;
    const std::int64_t n = std::max<std::int64_t>(sampleCount, 0);
    for (const auto& [startTime, endTime] : segments) {
        const auto startIndex = canarySampleIndex(startTime);
        const auto endIndex = canarySampleIndex(endTime);
        if (!startIndex || !endIndex) continue;
        const std::int64_t start = std::clamp<std::int64_t>(*startIndex, 0, n);
        // A negative end needs no clamp of its own, since start is at least 0 and the test below
        // then rejects the range.
        const std::int64_t end = std::min(n, *endIndex);
        if (start < end) ranges.emplace_back(start, end);
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const SampleRange& a, const SampleRange& b) { return a.first < b.first; });
    return ranges;
}

// Expects ranges sorted by start, because the length of a group is measured from its first range.
// Gaps between joined ranges count too: with a limit of 240000, (0,100000) and (120000,230000)
// form (0,230000), and (235000,300000) opens a new group. A single range over the limit is kept
// whole.
std::vector<SampleRange> groupSpeechRanges(std::span<const SampleRange> ranges, std::int64_t maxSamples) {
    std::vector<SampleRange> groups;
    bool open = false;
    SampleRange group{0, 0};
    for (const SampleRange& range : ranges) {
        if (range.first >= range.second) continue;
        if (!open) {
            group = range;
            open = true;
        } else if (range.second - group.first > maxSamples) {
            groups.push_back(group);
            group = range;
        } else {
            // A range may lie inside the group already, so the end must not move back.
            group.second = std::max(group.second, range.second);
        }
    }
    if (open) groups.push_back(group);
    return groups;
}

std::string detokenize(std::span<const std::int32_t> tokens, const Tokenizer& tokenizer) {
    std::string joined;
    const auto& table = tokenizer.vocabulary();
    // Ids absent from the vocabulary add nothing. Pieces are joined before any text handling, so
    // characters or special tokens split across pieces are whole again by then.
    for (std::int32_t token : tokens) {
        const auto found = table.find(token);
        if (found != table.end()) joined += found->second;
    }
    static constexpr std::string_view wordMarker = "\u2581";
    std::string spaced;
    spaced.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size();) {
        if (joined.compare(i, wordMarker.size(), wordMarker) == 0) {
            spaced += ' ';
            i += wordMarker.size();
        } else {
            spaced += joined[i++];
        }
    }
    // The second trim is needed because removing a leading special token can expose a blank:
    // "<|en|> hello" first becomes " hello".
    return canaryTrim(canaryRemoveSpecialTokens(canaryTrim(spaced)));
}

}  // namespace ombrisonic::CanaryTokens

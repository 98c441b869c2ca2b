// Turning decoded tokens into the parts of a result: unknown-token removal,
// token timings and the overall confidence.

#include "AsrManagerSnapshot.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/Environment.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace ombrisonic {
namespace {

constexpr double kFrameSeconds = ASRConstants::secondsPerEncoderFrame;

// Frames by which token timestamps are moved earlier; read on every call.
std::int64_t emissionDelayFrames() {
    const std::optional<std::string> value = environmentValue("TDT_EMISSION_DELAY_FRAMES");
    // Unset, empty, malformed or overflowing values all give the default of 1. "+2" gives 2, "-3"
    // gives -3, which moves timestamps later, and "2.5" gives 1.
    if (!value || value->empty()) return 1;
    std::string_view text = *value;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus. The digit
    // check that follows then rejects a lone or doubled sign.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 1;
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return 1;
    return negative ? -parsed : parsed;
}

// Filters one list that runs parallel to the tokens. If its length differs from the token count,
// positions do not correspond and it is returned whole; an empty list therefore stays empty.
template <typename T>
std::vector<T> keptEntries(std::span<const T> values, std::size_t tokenCount, const std::vector<std::size_t>& kept) {
    if (values.size() != tokenCount) return {values.begin(), values.end()};
    std::vector<T> out;
    out.reserve(kept.size());
    for (const std::size_t index : kept) out.push_back(values[index]);
    return out;
}

}  // namespace

AsrManager::TokenSequences AsrManager::removeUnknownTokens(std::span<const int> tokenIds,
                                                           std::span<const int> timestamps,
                                                           std::span<const float> confidences,
                                                           std::span<const int> durations) const {
    const TokenSequences unchanged{{tokenIds.begin(), tokenIds.end()},
                                   {timestamps.begin(), timestamps.end()},
                                   {confidences.begin(), confidences.end()},
                                   {durations.begin(), durations.end()}};
    if (tokenIds.empty()) return unchanged;
    const Snapshot s = snapshot();
    std::unordered_set<int> unknownIds;
    // The unknown token is found by its text rather than by a fixed id, and every id that carries
    // that text is collected.
    for (const auto& [id, piece] : *s.vocabulary) {
        if (piece == ASRConstants::sentencePieceUnknownToken) unknownIds.insert(id);
    }
    if (unknownIds.empty()) return unchanged;
    std::vector<std::size_t> kept;
    kept.reserve(tokenIds.size());
    for (std::size_t i = 0; i < tokenIds.size(); ++i) {
        if (!unknownIds.contains(tokenIds[i])) kept.push_back(i);
    }
    if (kept.size() == tokenIds.size()) return unchanged;

    // With id 0 unknown, ids 5, 0, 7 at timestamps 10, 11, 14 become ids 5, 7 at 10, 14.
    TokenSequences result;
    for (const std::size_t index : kept) result.tokenIds.push_back(tokenIds[index]);
    result.timestamps = keptEntries(timestamps, tokenIds.size(), kept);
    result.confidences = keptEntries(confidences, tokenIds.size(), kept);
    result.durations = keptEntries(durations, tokenIds.size(), kept);
    return result;
}

std::vector<TokenTiming> AsrManager::buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                                       std::span<const float> confidences,
                                                       std::span<const int> durations) const {
    const std::size_t n = tokenIds.size();
    // Timestamps and confidences must match the tokens one to one, or no timings are produced at
    // all. Durations may be missing or of another length.
    if (n == 0 || timestamps.size() != n || confidences.size() != n) return {};

    struct Record {
        int id;
        int timestamp;
        float confidence;
        int duration;
    };
    const bool hasDurations = !durations.empty();
    // A shorter duration list cuts the output: 5 tokens with 3 durations give 3 timings. Surplus
    // durations are ignored.
    const std::size_t count = hasDurations ? std::min(n, durations.size()) : n;
    std::vector<Record> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back({tokenIds[i], timestamps[i], confidences[i], hasDurations ? durations[i] : 0});
    }
    // The end of a token may depend on the start of the next one, so the records must be in time
    // order. The stable sort keeps tokens of the same frame in decoding order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.timestamp < b.timestamp; });

    const std::int64_t delay = emissionDelayFrames();
    const auto startFrame = [delay](int timestamp) {
        // Frames never go below zero: with a delay of 1, tokens at frames 0 and 1 both start at 0.
        return std::max<std::int64_t>(0, static_cast<std::int64_t>(timestamp) - delay);
    };
    const Snapshot s = snapshot();
    std::vector<TokenTiming> timings;
    timings.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        const double startTime = static_cast<double>(startFrame(record.timestamp)) * kFrameSeconds;
        double endTime = 0;
        // With a delay of 1, a token at frame 10 lasting 3 frames runs from frame 9 to 12,
        // whatever follows it. A duration of 0 is treated as missing and falls through to the
        // branches below.
        if (hasDurations && record.duration >= 1) {
            endTime = startTime + std::max(kFrameSeconds, record.duration * kFrameSeconds);
        } else if (i + 1 == records.size()) {
            endTime = startTime + kFrameSeconds;
        } else {
            const double nextStart = static_cast<double>(startFrame(records[i + 1].timestamp)) * kFrameSeconds;
            // Lasts until the next token starts, but at least one frame. With a delay of 1, tokens
            // at 10 and 14 make the first run from frame 9 to 13; two tokens on the same frame
            // each get one frame and overlap.
            endTime = std::max(startTime + kFrameSeconds, nextStart);
        }
        const auto found = s.vocabulary->find(record.id);
        // An id missing from the vocabulary stays visible as a placeholder, such as "token_42", so
        // the timing is not lost.
        std::string piece = found != s.vocabulary->end() ? found->second : "token_" + std::to_string(record.id);
        std::string text;
        const std::string_view marker = ASRConstants::sentencePieceWordBoundary;
        // Unlike in tokenIdsToText, the text is not trimmed: the leading space tells a reader of
        // the timings where a word begins.
        for (std::size_t k = 0; k < piece.size();) {
            if (piece.compare(k, marker.size(), marker) == 0) {
                text += ' ';
                k += marker.size();
            } else {
                text += piece[k++];
            }
        }
        timings.push_back({std::move(text), record.id, startTime, endTime, record.confidence});
    }
    return timings;
}

// Mean token confidence, limited to the range from minConfidence to maxConfidence.
float AsrManager::calculateConfidence(std::int64_t tokenCount, bool textIsEmpty,
                                      std::span<const float> confidences) const {
    // Tested before the confidences, so empty text gives the minimum without a warning even when
    // there are no confidences.
    if (textIsEmpty) return ASRConstants::minConfidence;
    // A list that does not match the token count gives a neutral 0.5 instead of a mean over the
    // wrong number of tokens. The check also rules out a division by zero below.
    if (confidences.empty() || static_cast<std::int64_t>(confidences.size()) != tokenCount) {
        logger_.warning("Expected token confidences but got none - this should not happen");
        return 0.5F;
    }
    float sum = 0;
    for (const float confidence : confidences) sum += confidence;
    const float mean = sum / static_cast<float>(tokenCount);
    return std::max(std::min(mean, ASRConstants::maxConfidence), ASRConstants::minConfidence);
}

std::vector<TimedToken> AsrManager::makeTimedTokens(std::span<const int> tokenIds,
                                                    std::optional<std::span<const int>> timestamps) {
    std::vector<TimedToken> tokens;
    tokens.reserve(tokenIds.size());
    // Timestamps are used for all tokens or for none: if the list is absent or its length differs,
    // every token gets -1.
    const bool paired = timestamps && timestamps->size() == tokenIds.size();
    for (std::size_t i = 0; i < tokenIds.size(); ++i) {
        tokens.push_back({tokenIds[i], paired ? (*timestamps)[i] : -1});
    }
    return tokens;
}

}  // namespace ombrisonic

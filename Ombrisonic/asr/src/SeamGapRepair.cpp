// Recovering speech lost at window seams: gaps between consecutive tokens
// that are far longer than a pause between words but carry speech energy are
// decoded again with fresh state, and the confident tokens that fit between
// the neighbouring words are inserted.
#include "ChunkProcessorDecodeRequest.h"
#include "ChunkWorkerScheduler.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "platform/concurrency/CancellationError.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ombrisonic {

namespace {

// Samples in one encoder frame. kSeamFrameSeconds is the same length in time and has to change
// with it: at the 16000 samples a second used below, 0.08 s is 1280 samples.
constexpr std::int64_t kSeamFrame = ChunkProcessor::encoderFrameSamples;
constexpr double kSeamFrameSeconds = 0.08;
constexpr std::int64_t kWideGapFrames = 18;       // 1.44 s: also try window-length placements
constexpr std::int64_t kContextSamples = 12800;  // 0.8 s each side of the gap
constexpr double kMinSpeechSeconds = 0.5;
constexpr float kMinMedianConfidence = 0.7f;
// Rounds count from 0, so at most three scans run.
constexpr int kLastRound = 2;

// Every scalar is punctuation (P*) or a symbol (S*); false for "".
bool isPurePunctuationText(const std::string& text) {
    if (text.empty()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves i past the scalar and gives a negative c for malformed UTF-8, which makes
        // the whole text count as not punctuation.
        if (c < 0 || (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) == 0) return false;
    }
    return true;
}

// The vocabulary has the id with a non-empty, pure-punctuation text.
bool isKnownPunctuation(int id, const ChunkProcessor::Vocabulary& vocabulary) {
    const auto it = vocabulary.find(id);
    return it != vocabulary.end() && isPurePunctuationText(it->second);
}

std::vector<int> idsIn(const std::vector<WindowToken>& tokens, std::size_t begin, std::size_t end) {
    std::vector<int> ids;
    for (std::size_t i = begin; i < end; ++i) ids.push_back(tokens[i].tokenId);
    return ids;
}

// Whether a token of the stream (sorted by frame) lies in [start, end). An
// excerpt that decodes to nothing although it holds words the windows heard
// has failed, and the length policies may rescue it; one that holds none
// agrees with the windows that decoded the same audio, and trying it again
// under other length policies would cost five more encoder runs (on audio
// with energy but no words, such as noise, for every excerpt of every gap)
// for a rescue the windows' own decodes did not need.
bool holdsHeardTokens(const std::vector<WindowToken>& tokens, std::int64_t startSample, std::int64_t endSample) {
    // Rounded up to a whole frame, so a token whose frame begins before the excerpt is not
    // counted: a start one sample into frame 5 gives first = 6. The binary search depends on the
    // tokens being sorted by timestamp.
    const std::int64_t first = (startSample + kSeamFrame - 1) / kSeamFrame;
    const auto it = std::lower_bound(tokens.begin(), tokens.end(), first,
                                     [](const WindowToken& token, std::int64_t frame) { return token.timestamp < frame; });
    return it != tokens.end() && it->timestamp * kSeamFrame < endSample;
}

}  // namespace

// One gap to decode again, covering the frames from gapStartFrame up to but not including
// gapEndFrame. The placements are alternative excerpts of audio around it, in the order
// decodeSeamGapProbe tries them. The anchors are the words on either side, used to drop repeats;
// leadWord is unset when the gap lies before the first token.
struct ChunkProcessor::SeamGapProbe {
    struct Placement {
        // Position in the whole recording, in samples, and a multiple of kSeamFrame.
        std::int64_t start = 0;
        std::vector<float> audio;
        bool isLastChunk = false;
        // The excerpt holds words the windows heard; see holdsHeardTokens.
        bool retryEmptyDecode = true;
    };
    std::int64_t gapStartFrame = 0;
    std::int64_t gapEndFrame = 0;
    std::optional<WordAnchor> leadWord;
    WordAnchor tailWord;
    std::vector<Placement> placements;
};

bool ChunkProcessor::isWordStartToken(int tokenId, const std::optional<TokenIdSet>& boundaryIds,
                                      const Vocabulary& vocabulary) {
    // Without boundary ids each token counts as a word of its own. With them, punctuation never
    // starts a word even when its id is in the set, so it stays attached to the word before it.
    if (!boundaryIds) return true;
    return boundaryIds->contains(tokenId) && !isKnownPunctuation(tokenId, vocabulary);
}

// Splits the tokens into half-open index ranges that cover them without holes. The first range
// begins at 0 even if that token is a continuation: start, continuation, start gives (0, 2) and
// (2, 3).
std::vector<ChunkProcessor::WordSpan> ChunkProcessor::wordSpans(const std::vector<WindowToken>& tokens,
                                                                const std::optional<TokenIdSet>& boundaryIds,
                                                                const Vocabulary& vocabulary) {
    std::vector<WordSpan> spans;
    if (tokens.empty()) return spans;
    std::size_t begin = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (isWordStartToken(tokens[i].tokenId, boundaryIds, vocabulary)) {
            spans.emplace_back(begin, i);
            begin = i;
        }
    }
    spans.emplace_back(begin, tokens.size());
    return spans;
}

// Removes tokens that continue a word whose beginning is not in the list. If no token starts a
// word, the list ends up empty; without boundary ids nothing is removed.
void ChunkProcessor::dropLeadingContinuations(std::vector<WindowToken>& tokens,
                                              const std::optional<TokenIdSet>& boundaryIds,
                                              const Vocabulary& vocabulary) {
    const auto first = std::find_if(tokens.begin(), tokens.end(), [&](const WindowToken& token) {
        return isWordStartToken(token.tokenId, boundaryIds, vocabulary);
    });
    tokens.erase(tokens.begin(), first);
}

std::string ChunkProcessor::spanWordKey(WordSpan span, const std::vector<WindowToken>& tokens,
                                        const Vocabulary& vocabulary) {
    return wordKey(idsIn(tokens, span.first, span.second), vocabulary);
}

// Finds the word nearest to `index`, which must be a valid position, going backwards for direction
// -1 and forwards for +1. Punctuation is stepped over, but the walk stops at either end of the
// stream, so the anchor can still be punctuation there. With boundary ids the anchor is widened to
// its whole word, and the timestamp returned is that of the word's first token.
ChunkProcessor::WordAnchor ChunkProcessor::probeWord(const std::vector<WindowToken>& tokens, std::int64_t index,
                                                     int direction, const std::optional<TokenIdSet>& boundaryIds,
                                                     const Vocabulary& vocabulary) {
    const auto count = static_cast<std::int64_t>(tokens.size());
    const auto at = [&](std::int64_t i) -> const WindowToken& { return tokens[static_cast<std::size_t>(i)]; };
    while (index + direction >= 0 && index + direction < count && isKnownPunctuation(at(index).tokenId, vocabulary)) {
        index += direction;
    }
    const WindowToken& anchor = at(index);
    if (!boundaryIds) return {wordKey({anchor.tokenId}, vocabulary), anchor.timestamp};

    // The token is looked up by id and frame, so among duplicates the earliest is used. The token
    // at `index` matches itself, which means the search ends before `count`.
    std::int64_t first = 0;
    while (first < count && !(at(first).tokenId == anchor.tokenId && at(first).timestamp == anchor.timestamp)) ++first;
    std::int64_t start = first;
    while (start > 0 && !isWordStartToken(at(start).tokenId, boundaryIds, vocabulary)) --start;
    std::int64_t end = start + 1;
    while (end < count && !isWordStartToken(at(end).tokenId, boundaryIds, vocabulary)) ++end;
    return {wordKey(idsIn(tokens, static_cast<std::size_t>(start), static_cast<std::size_t>(end)), vocabulary),
            at(start).timestamp};
}

// Picks from a fresh decode the tokens that may go into the gap: those inside its frames, with the
// last word completed, minus cut-off words at either edge and words that repeat a neighbour. The
// edge trimming works on whole words, so it has to come after the leading continuations are gone.
std::vector<WindowToken> ChunkProcessor::gapRecoveredTokens(const std::vector<WindowToken>& decoded,
                                                            std::int64_t gapStartFrame, std::int64_t gapEndFrame,
                                                            const std::optional<WordAnchor>& leadWord,
                                                            const WordAnchor& tailWord,
                                                            const std::optional<TokenIdSet>& boundaryIds,
                                                            const Vocabulary& vocabulary) {
    std::vector<WindowToken> candidates;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const std::int64_t t = decoded[i].timestamp;
        // The frame next to a neighbouring word is left out. For a gap from 10 to 30, frames 11 to
        // 28 are kept after a lead word; without one, frame 10 is kept too.
        const bool afterStart = leadWord ? gapStartFrame < t : gapStartFrame <= t;
        if (afterStart && t < gapEndFrame - 1) {
            candidates.push_back(decoded[i]);
            last = i;
        }
    }

    // Complete the last word when it runs on past the candidates.
    bool reachedPastGap = false;
    if (boundaryIds && last) {
        for (std::size_t j = *last + 1; j < decoded.size(); ++j) {
            const int id = decoded[j].tokenId;
            bool take = false;
            // Continuations belong to the word being completed, and an empty boundary set makes
            // every token one.
            if (boundaryIds->empty() || !boundaryIds->contains(id)) {
                take = true;
            } else if (isKnownPunctuation(id, vocabulary)) {
                // Punctuation from the boundary set is taken only when a continuation follows it,
                // meaning the word runs on through it. Before another boundary token or at the end
                // of the decode it closes the word and is left out.
                take = j + 1 < decoded.size() && !boundaryIds->contains(decoded[j + 1].tokenId);
            }
            if (!take) break;
            WindowToken token = decoded[j];
            // Clamping keeps the token ahead of the next word once the stream is sorted by frame.
            // With a gap end of 30, a token at 31 moves to 29, and the flag remembers that the
            // word really extended beyond the gap.
            if (token.timestamp >= gapEndFrame) reachedPastGap = true;
            token.timestamp = std::min(token.timestamp, gapEndFrame - 1);
            candidates.push_back(token);
        }
    }

    dropLeadingContinuations(candidates, boundaryIds, vocabulary);
    // A word that runs past the gap overlaps what the stream already has there, so it is dropped
    // whole, back to its first token. If it was the only word, nothing is left.
    if (reachedPastGap && !candidates.empty()) {
        candidates.resize(wordSpans(candidates, boundaryIds, vocabulary).back().first);
    }

    // Words that repeat the word on either side of the gap.
    const auto trimEdge = [&](const WordAnchor& anchor, bool front) {
        // Repeats until the edge word stays, since removing one exposes the next. Distance is
        // measured between word starts: with an anchor at frame 40, a word at 42 goes whatever its
        // text, one at 45 goes only if its key equals the anchor's, and one at 47 stays. An empty
        // anchor text matches nothing, leaving just the distance test.
        while (!candidates.empty()) {
            const std::vector<WordSpan> spans = wordSpans(candidates, boundaryIds, vocabulary);
            const WordSpan span = front ? spans.front() : spans.back();
            const std::int64_t distance = std::llabs(candidates[span.first].timestamp - anchor.timestamp);
            const bool repeats = distance < 3 || (!anchor.text.empty() && distance <= 6 &&
                                                  spanWordKey(span, candidates, vocabulary) == anchor.text);
            if (distance >= 3 && anchor.text.empty()) break;
            if (!repeats) break;
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(span.first),
                             candidates.begin() + static_cast<std::ptrdiff_t>(span.second));
        }
    };
    if (leadWord) trimEdge(*leadWord, true);
    trimEdge(tailWord, false);

    // A run of punctuation at the end shrinks to its first mark.
    while (candidates.size() >= 2 && isKnownPunctuation(candidates.back().tokenId, vocabulary) &&
           isKnownPunctuation(candidates[candidates.size() - 2].tokenId, vocabulary)) {
        candidates.pop_back();
    }
    dropLeadingContinuations(candidates, boundaryIds, vocabulary);
    return candidates;
}

// Judges by the median, so a few weak tokens do not reject a good recovery. For an even count the
// upper of the two middle values is used: 0.4, 0.6, 0.8, 0.9 gives 0.8 and passes. An empty list
// is never confident.
bool ChunkProcessor::isConfidentRecovery(const std::vector<WindowToken>& tokens) {
    if (tokens.empty()) return false;
    std::vector<float> confidences;
    for (const WindowToken& token : tokens) confidences.push_back(token.confidence);
    std::sort(confidences.begin(), confidences.end());
    return confidences[confidences.size() / 2] >= kMinMedianConfidence;
}

// Adds up the frames whose root mean square is above the threshold. Only whole frames are
// measured, and a shorter rest at the end is ignored. Against kMinSpeechSeconds this takes seven
// loud frames (0.56 s), as six give 0.48 s.
double ChunkProcessor::speechSecondsInRange(std::int64_t start, std::int64_t end, float threshold) const {
    std::int64_t frames = 0;
    for (std::int64_t a = start + kSeamFrame; a <= end; a += kSeamFrame) {
        const std::vector<float> frame = readSamples(a - kSeamFrame, a);
        double sum = 0.0;
        for (const float s : frame) sum += static_cast<double>(s) * s;
        if (std::sqrt(sum / static_cast<double>(kSeamFrame)) > static_cast<double>(threshold)) ++frames;
    }
    return static_cast<double>(frames) * kSeamFrameSeconds;
}

// Collects the gaps worth decoding again, with their audio and anchors. `accepted` and
// `probedStarts` belong to the caller and carry over between rounds, so the budget covers the
// whole repair and a gap start is probed once at most.
std::vector<ChunkProcessor::SeamGapProbe> ChunkProcessor::scanSeamGaps(
    const std::vector<WindowToken>& tokens, std::int64_t startIndex, std::int64_t minGapFrames, double minGapSeconds,
    std::int64_t windowLength, std::int64_t budget, std::int64_t& accepted,
    std::unordered_set<std::int64_t>& probedStarts, float silenceThreshold,
    const std::optional<TokenIdSet>& boundaryIds, const Vocabulary& vocabulary) const {
    std::vector<SeamGapProbe> probes;
    const auto count = static_cast<std::int64_t>(tokens.size());
    const auto at = [&](std::int64_t i) -> const WindowToken& { return tokens[static_cast<std::size_t>(i)]; };
    // Without boundary ids, a minimum under 19 frames is replaced by 18: 1.0 s is 12 frames and
    // becomes 18, while 2.1 s is 26 and stays.
    const std::int64_t required =
        boundaryIds || static_cast<std::int64_t>(minGapSeconds / kSeamFrameSeconds) >= 19 ? minGapFrames : kWideGapFrames;
    // i = -1 stands for the gap before the first token, whose `next` is token 0. An empty stream
    // never enters the loop, and a single token enters it only for that leading gap.
    for (std::int64_t i = startIndex; i <= count - 2; ++i) {
        if (accepted >= budget) break;
        const WindowToken& next = at(i + 1);
        // A gap must end at the start of a word; otherwise the inserted tokens would separate a
        // word from its continuation.
        if (boundaryIds && (boundaryIds->empty() || !boundaryIds->contains(next.tokenId) ||
                            isKnownPunctuation(next.tokenId, vocabulary))) {
            continue;
        }
        // A token takes up at least one frame: at 50 with duration 0 the gap starts at 51, and a
        // next token at 70 makes it 19 frames wide.
        const std::int64_t gapStart = i < 0 ? 0 : at(i).timestamp + std::max(1, at(i).duration);
        const std::int64_t gapFrames = next.timestamp - gapStart;
        if (gapFrames < required || probedStarts.contains(gapStart)) continue;
        const std::int64_t startSample = gapStart * kSeamFrame;
        const std::int64_t endSample = std::min(totalSamples, next.timestamp * kSeamFrame);
        if (startSample >= endSample) continue;
        if (speechSecondsInRange(startSample, endSample, silenceThreshold) < kMinSpeechSeconds) continue;
        // Recorded only after the energy test, so quiet gaps use no budget. Once tokens are
        // inserted, the part before them keeps its start and is skipped, while the part after them
        // has a new start and can be probed next round.
        probedStarts.insert(gapStart);
        ++accepted;

        SeamGapProbe probe;
        probe.gapStartFrame = gapStart;
        probe.gapEndFrame = next.timestamp;
        if (i < 0) {
            // The leading gap has a single placement from sample 0, cut to one window if the gap
            // is longer.
            const std::int64_t length = std::min(windowLength, endSample);
            probe.placements.push_back(
                {0, readSamples(0, length), length >= totalSamples, holdsHeardTokens(tokens, 0, length)});
        } else {
            std::vector<std::pair<std::int64_t, std::int64_t>> candidates;
            // Wide gaps first try a full window from the gap's start, then one centred on it. The
            // gap with context on both sides comes last, and is the only placement for narrower
            // gaps.
            if (gapFrames >= kWideGapFrames) {
                candidates.emplace_back(startSample, windowLength);
                candidates.emplace_back((startSample + endSample) / 2 - windowLength / 2, windowLength);
            }
            candidates.emplace_back(startSample - kContextSamples, endSample - startSample + 2 * kContextSamples);
            for (const auto& [candidateStart, candidateLength] : candidates) {
                const std::int64_t length = std::min(windowLength, candidateLength);
                // Shifted back to fit before the end of the audio, then held at 0 when the audio
                // is shorter than the excerpt. Rounding down puts the start on an encoder frame:
                // with 1280-sample frames, 5000 becomes 3840.
                std::int64_t start = std::max<std::int64_t>(std::min(totalSamples - length, candidateStart), 0);
                start = start / kSeamFrame * kSeamFrame;
                const std::int64_t end = std::min(totalSamples, start + length);
                if (end <= start) continue;
                probe.placements.push_back({start, readSamples(start, end), start + length >= totalSamples,
                                            holdsHeardTokens(tokens, start, end)});
            }
            probe.leadWord = probeWord(tokens, i, -1, boundaryIds, vocabulary);
        }
        probe.tailWord = probeWord(tokens, i + 1, +1, boundaryIds, vocabulary);
        probes.push_back(std::move(probe));
    }
    return probes;
}

std::vector<WindowToken> ChunkProcessor::decodeSeamGapProbe(const SeamGapProbe& probe, AsrManager& worker,
                                                            int decoderLayers, std::int64_t sampleLimit,
                                                            const std::optional<TokenIdSet>& boundaryIds,
                                                            const Vocabulary& vocabulary,
                                                            std::optional<Language> language,
                                                            const std::shared_ptr<BatchWindowReuseCache>& cache,
                                                            std::stop_token stop) const {
    // The first placement that gives a confident recovery wins, and later ones are not decoded or
    // compared. A decode without a result moves on to the next placement; an empty return means
    // none succeeded.
    for (const SeamGapProbe::Placement& placement : probe.placements) {
        if (placement.audio.empty()) continue;
        DecodeRequest request;
        request.samples = placement.audio;
        request.chunkStart = placement.start;
        request.isLastChunk = placement.isLastChunk;
        request.decoderLayers = decoderLayers;
        request.sampleLimit = sampleLimit;
        request.language = language;
        request.cache = cache;
        request.skipMisaligned = true;
        request.retryEmptyDecode = placement.retryEmptyDecode;
        const std::optional<std::vector<WindowToken>> decoded = runCoreDecode(request, worker, stop);
        if (!decoded) continue;
        std::vector<WindowToken> recovered = gapRecoveredTokens(*decoded, probe.gapStartFrame, probe.gapEndFrame,
                                                                probe.leadWord, probe.tailWord, boundaryIds,
                                                                vocabulary);
        if (!recovered.empty() && isConfidentRecovery(recovered)) return recovered;
    }
    return {};
}

// Runs rounds of scanning, parallel decoding and merging on a stream sorted by frame. It ends when
// a scan finds no probes, a round recovers nothing, or the last round is done. Later rounds look
// at what remains of the gaps after the insertions.
std::vector<WindowToken> ChunkProcessor::repairSeamGaps(std::vector<WindowToken> tokens, const WorkerPool& pool,
                                                        int decoderLayers, std::int64_t sampleLimit,
                                                        const std::vector<double>& encoderLadderSeconds,
                                                        double minGapSeconds, float silenceThreshold,
                                                        const std::optional<TokenIdSet>& boundaryIds,
                                                        const Vocabulary& vocabulary, std::optional<Language> language,
                                                        std::stop_token stop) const {
    if (pool.empty()) return tokens;
    const std::int64_t minGapFrames =
        std::max<std::int64_t>(2, static_cast<std::int64_t>(minGapSeconds / kSeamFrameSeconds));
    // The first ladder entry, when there is one, sets the window size only; the decodes still
    // receive sampleLimit.
    std::int64_t limit = sampleLimit;
    if (!encoderLadderSeconds.empty()) limit = static_cast<std::int64_t>(encoderLadderSeconds.front() * 16000.0);
    // Whole frames that fit after taking off 160 samples, and at least one: a limit of 240000 with
    // 1280-sample frames gives 187 frames, or 239360 samples.
    const std::int64_t windowLength = std::max(kSeamFrame, (limit - 160) / kSeamFrame * kSeamFrame);
    // Twelve probes per minute of audio, with a floor of 32: ten minutes allow 120, two minutes
    // would give 24 and get 32.
    const std::int64_t budget =
        std::max<std::int64_t>(32, static_cast<std::int64_t>(static_cast<double>(totalSamples) / 16000.0 / 60.0 * 12.0));
    const std::int64_t startIndex = isPauseAware(pool.front()->loadedVersion()) ? -1 : 0;

    std::int64_t accepted = 0;
    std::unordered_set<std::int64_t> probedStarts;
    for (int round = 0;; ++round) {
        const std::vector<SeamGapProbe> probes =
            scanSeamGaps(tokens, startIndex, minGapFrames, minGapSeconds, windowLength, budget, accepted,
                         probedStarts, silenceThreshold, boundaryIds, vocabulary);
        if (probes.empty()) return tokens;

        // One probe per worker at a time; results by probe index.
        std::vector<std::vector<WindowToken>> results(probes.size());
        using ProbeResult = std::pair<std::size_t, std::vector<WindowToken>>;
        detail::ChunkWorkerScheduler<ProbeResult> scheduler(pool.size(), stop, [&](ProbeResult&& done, std::int64_t) {
            results[done.first] = std::move(done.second);
        });
        scheduler.run([&] {
            for (std::size_t p = 0; p < probes.size(); ++p) {
                // `p` is captured by value because the loop moves on while the job may still wait
                // or run. `k` picks the pool's worker for the job, and the probes are shared by
                // reference, so they must outlive the run.
                scheduler.start([&, p](std::int64_t k, std::stop_token token) {
                    return ProbeResult{p, decodeSeamGapProbe(probes[p], *pool[static_cast<std::size_t>(k)],
                                                             decoderLayers, sampleLimit, boundaryIds, vocabulary,
                                                             language, reuse, std::move(token))};
                });
            }
        });

        bool recovered = false;
        for (std::size_t p = 0; p < probes.size(); ++p) {
            if (results[p].empty()) continue;
            recovered = true;
            logger.info(fmt::format("Seam-gap repair: recovered {} tokens in {:.2f}s\u2013{:.2f}s gap", results[p].size(),
                                    static_cast<double>(probes[p].gapStartFrame) * kSeamFrameSeconds,
                                    static_cast<double>(probes[p].gapEndFrame) * kSeamFrameSeconds));
            // Merging goes by probe index, not by completion, so the result does not depend on
            // which worker finished first.
            tokens.insert(tokens.end(), results[p].begin(), results[p].end());
        }
        if (!recovered) return tokens;
        // The next scan needs frame order again. Stability keeps the tokens of a recovered word in
        // sequence when they share a frame, and puts existing tokens ahead of inserted ones on a
        // tie.
        std::stable_sort(tokens.begin(), tokens.end(),
                         [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; });
        if (round == kLastRound) return tokens;
    }
}

}  // namespace ombrisonic

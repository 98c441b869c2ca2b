/*
 * Places words in time by forced alignment of their labels against per-frame class scores.
 * alignWindow drives the work: it splits the text with splitIntoUnits unless units are given,
 * encodes the units as labels, normalises the scores with logSoftmax, finds a path with
 * forcedAlign and folds it into spans with labelSpans. The spans must come out one per label and
 * in order, because words are read off them by counting labels. If boundary scores are given,
 * refineWordBoundaries then moves the word edges; should that fail, the earlier times stand.
 */
#include "ombrisonic/asr/cohere/CohereWordAligner.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ombrisonic::CohereWordAligner {
namespace {

constexpr float kAlignerNegInf = -std::numeric_limits<float>::infinity();
constexpr double kAlignerUnreachable = -1e18;
constexpr double kAlignerReachable = -5e17;

// Scalars of UTF-8 text with their byte ranges; malformed bytes read as U+FFFD.
template <typename F>
void forEachAlignerScalar(std::string_view text, F&& visit) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        const int32_t begin = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) c = 0xFFFD;
        visit(static_cast<char32_t>(c), static_cast<size_t>(begin), static_cast<size_t>(i));
    }
}

bool isAlignerSpace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; }

std::string_view trimAlignerSpace(std::string_view text) {
    // These starting values make text of nothing but white space end with first past last, which
    // gives the empty view. The result points into the caller's text and must not outlive it.
    size_t first = text.size(), last = 0;
    forEachAlignerScalar(text, [&](char32_t c, size_t begin, size_t end) {
        if (isAlignerSpace(c)) return;
        first = std::min(first, begin);
        last = end;
    });
    return first >= last ? std::string_view{} : text.substr(first, last - first);
}

// Counts equal neighbours: 5 5 5 7 gives 2. Each such pair needs a blank step between its labels,
// so a path takes at least the label count plus this number of steps.
int64_t alignerRepeats(const std::vector<int64_t>& labels) {
    int64_t repeats = 0;
    for (size_t k = 1; k < labels.size(); ++k)
        if (labels[k] == labels[k - 1]) ++repeats;
    return repeats;
}

std::string alignerNumber(int64_t value) { return std::to_string(value); }

}  // namespace

bool isCjkOrKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F) ||
           (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2A700 && c <= 0x2B73F) || (c >= 0x2B740 && c <= 0x2CEAF) ||
           (c >= 0x2F800 && c <= 0x2FA1F);
}

// A given language decides without a look at the text. Otherwise more than half of the letters
// must be CJK or kana: 3 of 5 is enough, 3 of 6 is not, and digits and punctuation do not count.
bool usesCharacterUnits(std::string_view text, std::optional<CohereAsrConfig::Language> language) {
    if (language) return CohereAsrConfig::writesWithoutSpaces(*language);
    int64_t letters = 0, cjk = 0;
    forEachAlignerScalar(text, [&](char32_t c, size_t, size_t) {
        const auto type = u_charType(static_cast<UChar32>(c));
        if (type != U_UPPERCASE_LETTER && type != U_LOWERCASE_LETTER && type != U_TITLECASE_LETTER &&
            type != U_MODIFIER_LETTER && type != U_OTHER_LETTER)
            return;
        ++letters;
        if (isCjkOrKana(c)) ++cjk;
    });
    return letters > 0 && letters < 2 * cjk;
}

std::vector<std::string> splitIntoUnits(std::string_view text, bool characterUnits) {
    const std::string_view trimmed = trimAlignerSpace(text);
    std::vector<std::string> units;
    std::string run;
    const auto flush = [&] {
        if (!run.empty()) units.push_back(std::move(run));
        run.clear();
    };
    forEachAlignerScalar(trimmed, [&](char32_t c, size_t begin, size_t end) {
        const std::string_view bytes = trimmed.substr(begin, end - begin);
        if (isAlignerSpace(c)) {
            flush();
        } else if (characterUnits && isCjkOrKana(c)) {
            // The pending run is closed first so that units keep the order of the text; other
            // characters, such as Latin letters, still gather into runs between CJK ones.
            flush();
            units.emplace_back(bytes);
        } else {
            run.append(bytes);
        }
    });
    flush();
    return units;
}

std::vector<float> logSoftmax(std::span<const float> logits, int64_t rows, int64_t classes) {
    std::vector<float> out(logits.begin(), logits.begin() + static_cast<std::ptrdiff_t>(rows * classes));
    for (int64_t r = 0; r < rows; ++r) {
        float* row = out.data() + r * classes;
        const float peak = *std::max_element(row, row + classes);
        float sum = 0.0f;
        for (int64_t k = 0; k < classes; ++k) {
            // With the peak taken off, the largest exponential is 1, so large finite logits cannot
            // overflow the sum and its logarithm stays finite.
            row[k] -= peak;
            sum += std::exp(row[k]);
        }
        const float logSum = std::log(sum);
        for (int64_t k = 0; k < classes; ++k) row[k] -= logSum;
    }
    return out;
}

// Searches for a high-scoring CTC path through the labels by dynamic programming over steps and
// states, then walks the stored moves back from the end. Each row of logProbs serves repeat steps
// in succession. Labels outside the classes, a label equal to the blank, or too few steps give
// nullopt.
std::optional<ForcedAlignment> forcedAlign(std::span<const float> logProbs, int64_t steps, int64_t classes,
                                           const std::vector<int64_t>& labels, int64_t blank, int64_t repeat) {
    const auto L = static_cast<int64_t>(labels.size());
    if (blank < 0 || blank >= classes || repeat <= 0 || steps <= 0 || L == 0) return std::nullopt;
    for (const int64_t label : labels)
        if (label < 0 || label >= classes || label == blank) return std::nullopt;
    const int64_t R = alignerRepeats(labels);
    // Labels 7 7 need three steps, 7 blank 7, so L + R is the length of the shortest possible
    // path.
    if (L + R > steps) return std::nullopt;
    if (static_cast<int64_t>(logProbs.size()) < classes * ((steps - 1) / repeat + 1)) return std::nullopt;

    const int64_t S = 2 * L + 1;
    // Even states are blanks and odd ones labels: two labels a b give blank a blank b blank, and
    // state 3 reads label 1.
    const auto ext = [&](int64_t s) { return s % 2 == 0 ? blank : labels[static_cast<size_t>(s / 2)]; };
    const auto lp = [&](int64_t t, int64_t s) { return logProbs[static_cast<size_t>((t / repeat) * classes + ext(s))]; };
    const auto label = [&](int64_t i) { return labels[static_cast<size_t>(i)]; };

    std::vector<float> previous(static_cast<size_t>(S), kAlignerNegInf), current(static_cast<size_t>(S), kAlignerNegInf);
    std::vector<uint8_t> back(static_cast<size_t>(steps * S), 0);
    // start and end bound the states, end excluded, that can be reached by now and still finish in
    // time. With no slack the path cannot open with a blank, so start is 1.
    int64_t start = steps > L + R ? 0 : 1;
    int64_t end = 2;
    for (int64_t s = start; s < end; ++s) previous[static_cast<size_t>(s)] = lp(0, s);

    for (int64_t t = 1; t < steps; ++t) {
        // Once the steps left are no more than L + R, the lower edge must rise, and by two where
        // the blank between two differing labels can be skipped.
        if (steps - t <= L + R) {
            if (start % 2 == 1 && start / 2 + 1 < L && label(start / 2) != label(start / 2 + 1)) start += 1;
            start += 1;
        }
        // The upper edge grows in the same way, by one state a step or by two where a blank can be
        // skipped.
        if (t <= L + R) {
            if (end % 2 == 0 && end < 2 * L && label(end / 2 - 1) != label(end / 2)) end += 1;
            end += 1;
        }
        end = std::min(end, S);
        // After the first turn this buffer holds scores from two steps back; states outside the
        // bounds must read as impossible in the next step.
        std::fill(current.begin(), current.end(), kAlignerNegInf);
        uint8_t* row = back.data() + t * S;
        int64_t begin = start;
        if (start == 0) {
            current[0] = previous[0] + lp(t, 0);
            row[0] = 0;
            begin = 1;
        }
        for (int64_t s = begin; s < end; ++s) {
            const float stay = previous[static_cast<size_t>(s)];
            const float advance = s >= 1 ? previous[static_cast<size_t>(s - 1)] : kAlignerNegInf;
            // A blank may be skipped just between differing labels; skipping it between equal ones
            // would fold both into one span and lose a label.
            const float skip = s % 2 == 1 && s != 1 && label(s / 2) != label(s / 2 - 1)
                                   ? previous[static_cast<size_t>(s - 2)]
                                   : kAlignerNegInf;
            float taken = stay;
            uint8_t move = 0;
            if (skip > advance && skip > stay) {
                taken = skip;
                move = 2;
            } else if (advance > stay && advance > skip) {
                taken = advance;
                move = 1;
            }
            row[s] = move;
            current[static_cast<size_t>(s)] = taken + lp(t, s);
        }
        std::swap(previous, current);
    }

    // A full path ends in the last label or in the blank after it; on a tie the label wins.
    int64_t state = previous[static_cast<size_t>(S - 1)] > previous[static_cast<size_t>(S - 2)] ? S - 1 : S - 2;
    ForcedAlignment result;
    result.path.assign(static_cast<size_t>(steps), blank);
    result.stepScores.assign(static_cast<size_t>(steps), 0.0f);
    for (int64_t t = steps - 1; t >= 0; --t) {
        result.path[static_cast<size_t>(t)] = ext(state);
        result.stepScores[static_cast<size_t>(t)] = lp(t, state);
        // The stored move is how many states to go back: 0, 1 or 2. Row 0 holds zeros, so the
        // state does not change there.
        state -= back[static_cast<size_t>(t * S + state)];
        state = std::max<int64_t>(state, 0);
    }
    return result;
}

// Equal neighbours fold into one span with an exclusive end, and blanks are dropped: with blank 0,
// the path 0 7 7 0 7 gives 7 at 1-3 and 7 at 4-5.
std::vector<LabelSpan> labelSpans(const std::vector<int64_t>& path, int64_t blank) {
    std::vector<LabelSpan> spans;
    for (size_t t = 0; t < path.size();) {
        size_t u = t + 1;
        while (u < path.size() && path[u] == path[t]) ++u;
        if (path[t] != blank) spans.push_back({path[t], static_cast<int64_t>(t), static_cast<int64_t>(u)});
        t = u;
    }
    return spans;
}

// Chooses the starts and ends of the words together, by dynamic programming over the boundaries in
// order, so that the sum of scores less the distance penalties is greatest. Ends come at least
// minDuration after their starts, and no word starts before the previous end. If no such placement
// is found the result is nullopt; no words give an empty list.
std::optional<std::vector<std::pair<int64_t, int64_t>>> refineWordBoundaries(
    const std::vector<double>& startScore, const std::vector<double>& endScore,
    const std::vector<std::pair<int64_t, int64_t>>& words, int64_t minDuration, int64_t window, double penalty) {
    if (words.empty()) return std::vector<std::pair<int64_t, int64_t>>{};
    if (startScore.empty() || startScore.size() != endScore.size()) return std::nullopt;
    const auto G = static_cast<int64_t>(startScore.size());
    const size_t boundaries = 2 * words.size();

    struct Boundary {
        int64_t lo = 0, hi = 0;
        std::vector<double> best;     // per position lo..hi
        std::vector<int64_t> from;    // chosen position of the previous boundary
    };
    std::vector<Boundary> table(boundaries);
    for (size_t v = 0; v < boundaries; ++v) {
        const auto& word = words[v / 2];
        const double b = static_cast<double>(v % 2 == 0 ? word.first : word.second);
        const auto& score = v % 2 == 0 ? startScore : endScore;
        Boundary& cur = table[v];
        cur.lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(b - static_cast<double>(window))));
        cur.hi = std::min<int64_t>(static_cast<int64_t>(std::ceil(b + static_cast<double>(window))), G - 1);
        if (cur.hi < cur.lo) return std::nullopt;
        const auto count = static_cast<size_t>(cur.hi - cur.lo + 1);
        cur.best.assign(count, kAlignerUnreachable);
        cur.from.assign(count, -1);
        const auto local = [&](int64_t p) {
            return score[static_cast<size_t>(p)] - std::abs(static_cast<double>(p) - b) * penalty;
        };
        if (v == 0) {
            for (int64_t p = cur.lo; p <= cur.hi; ++p) cur.best[static_cast<size_t>(p - cur.lo)] = local(p);
        } else {
            const Boundary& prev = table[v - 1];
            // Running maximum of the previous boundary; ties go to the later position.
            std::vector<double> prefix(prev.best.size());
            std::vector<int64_t> prefixAt(prev.best.size());
            // This lets each position find its best predecessor with one lookup instead of a scan
            // of the whole previous range.
            for (size_t i = 0; i < prev.best.size(); ++i) {
                if (i == 0 || prev.best[i] >= prefix[i - 1]) {
                    prefix[i] = prev.best[i];
                    prefixAt[i] = prev.lo + static_cast<int64_t>(i);
                } else {
                    prefix[i] = prefix[i - 1];
                    prefixAt[i] = prefixAt[i - 1];
                }
            }
            const int64_t gap = v % 2 == 1 ? minDuration : 0;
            for (int64_t p = cur.lo; p <= cur.hi; ++p) {
                // The latest place the previous boundary may take: with minDuration 2, an end at
                // 12 allows starts up to 10.
                const int64_t q = std::min(prev.hi, p - gap);
                if (q < prev.lo) continue;
                const auto i = static_cast<size_t>(q - prev.lo);
                if (prefix[i] <= kAlignerReachable) continue;
                cur.best[static_cast<size_t>(p - cur.lo)] = prefix[i] + local(p);
                cur.from[static_cast<size_t>(p - cur.lo)] = prefixAt[i];
            }
        }
        if (std::all_of(cur.best.begin(), cur.best.end(), [](double x) { return x < kAlignerReachable; }))
            return std::nullopt;
    }

    std::vector<int64_t> positions(boundaries);
    const Boundary& last = table.back();
    size_t bestIndex = 0;
    for (size_t i = 1; i < last.best.size(); ++i)
        if (last.best[i] > last.best[bestIndex]) bestIndex = i;
    int64_t position = last.lo + static_cast<int64_t>(bestIndex);
    // Follows the stored choices from the last boundary back to the first, whose from entries stay
    // -1 and are not read.
    for (size_t v = boundaries; v-- > 0;) {
        positions[v] = position;
        if (v > 0) position = table[v].from[static_cast<size_t>(position - table[v].lo)];
    }
    std::vector<std::pair<int64_t, int64_t>> placed;
    for (size_t w = 0; w < words.size(); ++w) placed.emplace_back(positions[2 * w], positions[2 * w + 1]);
    return placed;
}

// Missing frames, classes or labels give an empty result without an error, while input that cannot
// be aligned gives one with alignmentError set.
AlignmentResult alignWindow(std::string_view text, const std::optional<std::vector<std::string>>& givenUnits,
                            std::span<const float> wordTimestampLogits, int64_t vocabSize, int64_t validMelFrames,
                            std::optional<std::span<const float>> wordBoundaryLogits,
                            const CohereAlignmentTokenizer& tokenizer,
                            std::optional<CohereAsrConfig::Language> language, double timeOffsetSeconds,
                            const Config& config) {
    AlignmentResult result;
    const int64_t M = validMelFrames, V = vocabSize;
    if (M <= 0 || V <= 0) return result;
    const int64_t sub = std::max<int64_t>(1, config.subsamplingFactor);
    // Rounds up: 17 mel frames with a factor of 8 make 3 CTC frames.
    const int64_t F = (M + sub - 1) / sub;
    const auto fail = [&](std::string message) {
        AlignmentResult failed;
        failed.alignmentError = std::move(message);
        return failed;
    };
    if (static_cast<int64_t>(wordTimestampLogits.size()) < F * V)
        return fail("Insufficient CTC logits: expected at least " + alignerNumber(F * V) + " floats, got " +
                    alignerNumber(static_cast<int64_t>(wordTimestampLogits.size())) + ".");
    if (tokenizer.blankId() >= V)
        return fail("Blank id " + alignerNumber(tokenizer.blankId()) + " is outside the " + alignerNumber(V) +
                    " CTC classes.");

    const std::vector<std::string> units =
        givenUnits ? *givenUnits : splitIntoUnits(text, usesCharacterUnits(text, language));
    std::vector<std::vector<int64_t>> unitLabels;
    std::vector<int64_t> labels;
    for (const auto& unit : units) {
        // A unit that encodes to nothing stays in the list with no labels, so later indices still
        // count it although it gets no timing.
        unitLabels.push_back(tokenizer.encodeWord(unit));
        labels.insert(labels.end(), unitLabels.back().begin(), unitLabels.back().end());
    }
    const auto L = static_cast<int64_t>(labels.size());
    if (L == 0) return result;
    const auto failUnaligned = [&](std::string message) {
        AlignmentResult failed = fail(std::move(message));
        int64_t index = 0;
        for (size_t u = 0; u < units.size(); ++u)
            if (!unitLabels[u].empty()) failed.unalignedWords.push_back({units[u], index++});
        return failed;
    };
    for (const int64_t label : labels)
        if (label < 0 || label >= V)
            return failUnaligned("A CTC label is outside the " + alignerNumber(V) +
                                 " classes; tokenizer and head do not match.");
    const int64_t R = alignerRepeats(labels);
    int64_t repeat = 1;
    if (F < L + R) {
        if (2 * F < L + R)
            return failUnaligned(alignerNumber(F) + " frames are too few for " + alignerNumber(L) +
                                 " CTC labels with " + alignerNumber(R) +
                                 " adjacent repeats, even with each frame split in two.");
        // Each frame is used twice: 5 frames cannot hold 5 labels with 1 repeat, which take 6
        // steps, but 10 steps can.
        repeat = 2;
    }
    const auto logProbs = logSoftmax(wordTimestampLogits, F, V);
    const int64_t T = F * repeat;
    const auto alignment = forcedAlign(logProbs, T, V, labels, tokenizer.blankId(), repeat);
    if (!alignment)
        return failUnaligned("Forced alignment rejected " + alignerNumber(L) + " labels on " + alignerNumber(T) +
                             " frames.");
    const auto spans = labelSpans(alignment->path, tokenizer.blankId());
    // The word loop below indexes spans by label position, so a missing span would shift later
    // words onto the wrong steps or read past the end.
    if (static_cast<int64_t>(spans.size()) != L)
        return failUnaligned("Forced alignment produced " + alignerNumber(static_cast<int64_t>(spans.size())) +
                             " spans for " + alignerNumber(L) + " CTC labels.");
    const int64_t stepFrames = sub / repeat;

    struct WordSpan {
        std::string word;
        int64_t unitIndex = 0, startFrame = 0, endFrame = 0;
        float confidence = 0;
    };
    std::vector<WordSpan> words;
    size_t j = 0;
    for (size_t u = 0; u < units.size(); ++u) {
        const size_t n = unitLabels[u].size();
        if (n == 0) continue;
        float sum = 0.0f;
        int64_t count = 0;
        // Averages the log-probabilities over the steps spent on labels, leaving out blanks, so
        // the confidence is a geometric mean: 0.9 and 0.4 give 0.6.
        for (size_t k = j; k < j + n; ++k)
            for (int64_t t = spans[k].start; t < spans[k].end; ++t, ++count) sum += alignment->stepScores[static_cast<size_t>(t)];
        words.push_back({units[u], static_cast<int64_t>(u), spans[j].start * stepFrames, spans[j + n - 1].end * stepFrames,
                         count > 0 ? std::exp(sum / static_cast<float>(count)) : 0.0f});
        j += n;
    }
    std::vector<std::pair<double, double>> times;
    // The last CTC frame can reach past the audio: 17 mel frames with a factor of 8 give 3 * 8 =
    // 24, so the end is cut to 17.
    for (const auto& word : words)
        times.emplace_back(static_cast<double>(word.startFrame) * config.hopDuration,
                           static_cast<double>(std::min(M, word.endFrame)) * config.hopDuration);

    if (wordBoundaryLogits) {
        const auto& boundary = *wordBoundaryLogits;
        if (static_cast<int64_t>(boundary.size()) < 2 * M) {
            result.alignmentError = "Insufficient word boundary logits: expected " + alignerNumber(2 * M) +
                                    " floats, got " + alignerNumber(static_cast<int64_t>(boundary.size())) +
                                    "; the words keep the word timestamp head's times.";
        } else {
            // Both branches keep the exponent at or below 0, so large logits do not overflow.
            const auto logSigmoid = [](double x) { return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x)); };
            // Word ends are exclusive and may equal M, so there is one more position than frames;
            // it borrows the last frame's score. The logits alternate start and end for each
            // frame.
            std::vector<double> startScore(static_cast<size_t>(M + 1)), endScore(static_cast<size_t>(M + 1));
            for (int64_t k = 0; k < M; ++k) {
                startScore[static_cast<size_t>(k)] = logSigmoid(boundary[static_cast<size_t>(2 * k)]);
                endScore[static_cast<size_t>(k)] = logSigmoid(boundary[static_cast<size_t>(2 * k + 1)]);
            }
            startScore[static_cast<size_t>(M)] = startScore[static_cast<size_t>(M - 1)];
            endScore[static_cast<size_t>(M)] = endScore[static_cast<size_t>(M - 1)];
            std::vector<std::pair<int64_t, int64_t>> frames;
            for (const auto& word : words) frames.emplace_back(word.startFrame, word.endFrame);
            const auto placed = refineWordBoundaries(startScore, endScore, frames, config.wordBoundaryMinDurationFrames,
                                                     config.wordBoundaryWindowFrames, config.wordBoundaryPenalty);
            if (placed) {
                for (size_t w = 0; w < words.size(); ++w)
                    times[w] = {static_cast<double>((*placed)[w].first) * config.hopDuration,
                                static_cast<double>((*placed)[w].second) * config.hopDuration};
            } else {
                // Unlike the failures before it, this one still returns the words, with their CTC
                // times, beside the error.
                result.alignmentError =
                    "Infeasible word boundary placement: " + alignerNumber(static_cast<int64_t>(words.size())) +
                    " words in " + alignerNumber(M) + " spectrogram frames with `word_boundary_min_duration_frames=" +
                    alignerNumber(config.wordBoundaryMinDurationFrames) + "` and `word_boundary_window_frames=" +
                    alignerNumber(config.wordBoundaryWindowFrames) + "`; the words keep the word timestamp head's times.";
            }
        }
    }

    for (size_t w = 0; w < words.size(); ++w) {
        // Rounds to hundredths before the offset is added, so 1.234 with an offset of 10 gives
        // 11.23 and the offset itself is not rounded.
        const double s = std::round(times[w].first * 100.0) / 100.0 + timeOffsetSeconds;
        const double e = std::round(times[w].second * 100.0) / 100.0 + timeOffsetSeconds;
        result.wordTimings.push_back({words[w].word, s, e});
        result.tokenTimings.push_back({"\xE2\x96\x81" + words[w].word, -1, s, e, words[w].confidence});
        // Units without labels have been left out, so this index leads from a timing back to its
        // place in units.
        result.timedUnitIndices.push_back(words[w].unitIndex);
    }
    return result;
}

}  // namespace ombrisonic::CohereWordAligner

/*
 * Runs the greedy TDT decode loop on scripted frames, each giving the token, duration bin and
 * confidence the joint is to report, so expected sequences can be worked out by hand. A test
 * builds frames and usually a TdtDecoderState, decodes, then compares the hypothesis and what is
 * left in the state. The state links windows: its timeJump, last token, LSTM arrays and carried
 * prediction decide where and how the next decode starts. The fixture's prediction network adds
 * one to the hidden state per run, so hiddenState->value(0) counts the runs since the state was
 * created.
 */
#include "ombrisonic/asr/TdtDecoderV3.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "TdtDecoderTestFixture.h"
#include "platform/concurrency/CancellationError.h"

namespace ombrisonic {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using tdttest::blank;
using tdttest::Frame;
using tdttest::tok;

// The base fixture supplies the shared networks decoder_ and joint_; the empty subclass gives
// these tests their own suite name.
class TdtDecoder : public tdttest::TdtDecodeTest {};

// Sets the three limits under test and leaves other TdtConfig fields, such as blankId, at their
// defaults. The default arguments matter too: tdtWith(2) still decodes with a blank limit of 5 and
// a cap of 150 tokens.
TdtConfig tdtWith(std::int64_t maxSymbolsPerStep, std::int64_t consecutiveBlankLimit = 5,
                  std::int64_t maxTokensPerChunk = 150) {
    TdtConfig config;
    config.maxSymbolsPerStep = maxSymbolsPerStep;
    config.consecutiveBlankLimit = consecutiveBlankLimit;
    config.maxTokensPerChunk = maxTokensPerChunk;
    return config;
}

// The pass by hand: 5 at frame 0 steps to 1, the blank to 2, 7 with duration 2 to 4, 9 to 5, and
// three blanks end at 8. The window offset of 100 is added to the timestamps but not to the
// durations.
TEST_F(TdtDecoder, EmitsTokensWithRecordingFramesDurationsAndConfidences) {
    const std::vector<Frame> frames{tok(5, 1, 0.9f), blank(), tok(7, 2, 0.8f), tok(99, 1), tok(9, 1, 0.7f),
                                    blank(),        blank(), blank()};
    TdtDecoderState state(2);
    const auto hypothesis = decode(frames, state, {.windowFrameOffset = 100});

    EXPECT_THAT(hypothesis.ySequence, ElementsAre(5, 7, 9));  // 99 is jumped over by 7's duration
    EXPECT_THAT(hypothesis.timestamps, ElementsAre(100, 102, 104));
    EXPECT_THAT(hypothesis.tokenDurations, ElementsAre(1, 2, 1));
    EXPECT_THAT(hypothesis.tokenConfidences, ElementsAre(0.9f, 0.8f, 0.7f));
    // The score is the sum of the emitted confidences, 0.9 + 0.8 + 0.7; the jumped-over 99 adds
    // nothing.
    EXPECT_NEAR(hypothesis.score, 2.4f, 1e-6);
    EXPECT_EQ(hypothesis.lastToken, 9);
    EXPECT_TRUE(hypothesis.suppressedTokens.empty());

    EXPECT_EQ(state.lastToken, 9);
    EXPECT_EQ(state.timeJump, 0);  // the trailing blanks ran exactly to the end
    EXPECT_EQ(state.predictorOutput, nullptr);
    // Primed once with the blank, then one prediction run per emitted token (h_out = h_in + 1).
    EXPECT_EQ(state.hiddenState->value(0), 4);
    // The last element of the second 640-wide layer, so the update must cover the whole array and
    // not just its start.
    EXPECT_EQ(state.hiddenState->value(2 * 640 - 1), 4);
    // Four runs leave the cell state at 0 while the hidden state counts to 4, so swapping the two
    // arrays would show here.
    EXPECT_EQ(state.cellState->value(0), 0);
    ASSERT_TRUE(hypothesis.decState.has_value());
    // Compares pointers: the hypothesis refers to the same array as the state, so a later decode
    // that updates the array in place is visible through both.
    EXPECT_EQ(hypothesis.decState->hiddenState, state.hiddenState);
}

// The blank sits at frame 1, so duration d leads to frame 1 + d, with 0 counted as 1 so that the
// loop cannot stall. With d = 2 frame 3 comes next and only 8 is still emitted; with d = 3 it is
// frame 4, a blank.
TEST_F(TdtDecoder, BlankDurationsSkipFrames) {
    const struct {
        Frame blankFrame;
        std::vector<int> tokens;
    } cases[] = {
        {blank(0), {5, 7, 8}},  // a blank of duration 0 advances one frame
        {blank(1), {5, 7, 8}},
        {blank(2), {5, 8}},  // jumps over frame 2
        {blank(3), {5}},     // lands past the last token frame
    };
    for (const auto& c : cases) {
        const std::vector<Frame> frames{tok(5, 1), c.blankFrame, tok(7, 1), tok(8, 1), blank(), blank()};
        EXPECT_EQ(decodeFresh(frames).ySequence, c.tokens) << c.blankFrame.durationBin;
    }
}

TEST_F(TdtDecoder, ReadsTimeMajorEncoderOutputTheSameWay) {
    const std::vector<Frame> frames{blank(), tok(3, 2), blank(), tok(4, 1), blank()};
    TdtDecoderState state(2);
    TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    // Passes a time-major encoder output straight to the decoder. Token 3 at frame 1 with duration
    // 2 leads to token 4 at frame 3, so the result depends on the axes being told apart.
    const auto hypothesis =
        decoder.decodeTdtGreedy(tdttest::encoderOutput(frames, 1024, true), 5, 5, *decoder_, *joint_, state, 0, false,
                                std::nullopt, 0, std::nullopt, nullptr, nullptr, std::nullopt, std::nullopt);
    EXPECT_THAT(hypothesis.ySequence, ElementsAre(3, 4));
    EXPECT_THAT(hypothesis.timestamps, ElementsAre(1, 3));
}

// Every frame asks for duration 0, which would hold the loop at frame 0 without a limit. With 2
// symbols per step, the emissions at frame 4 would lead to frame 6, yet decoding continues at 5:
// the extra advance stops at the last frame. A second token there is forced to duration 1, reaches
// the end and is not emitted, so 5 appears once.
TEST_F(TdtDecoder, ZeroDurationTokensAreLimitedPerFrame) {
    const std::vector<Frame> frames(6, tok(5, 0));
    const struct {
        std::int64_t maxSymbolsPerStep;
        std::vector<int> timestamps;
        std::vector<int> durations;
    } cases[] = {
        // The second emission at a frame is forced to duration 1.
        {10, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        // ... and with 2 symbols per step it also forces one extra frame.
        {2, {0, 0, 2, 2, 4, 4, 5}, {0, 1, 0, 1, 0, 1, 0}},
        // One symbol per step: every emission moves on, and the last frame is used up once.
        {1, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
        {0, {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        const auto hypothesis = decode(frames, state, {}, tdttest::configWith(tdtWith(c.maxSymbolsPerStep)));
        EXPECT_EQ(hypothesis.timestamps, c.timestamps) << c.maxSymbolsPerStep;
        // Durations forced by the second emission are recorded as 1, but the extra frame forced by
        // the symbol limit is not: at limit 1 every emission moves on and still records 0.
        EXPECT_EQ(hypothesis.tokenDurations, c.durations) << c.maxSymbolsPerStep;
        EXPECT_EQ(state.timeJump, 0) << c.maxSymbolsPerStep;
    }
}

TEST_F(TdtDecoder, StopsTheMainLoopAtTheTokenCap) {
    std::vector<Frame> frames;
    // Ids cycle through 1 to 50, and a duration of 1 gives one token per frame, so the nth emitted
    // token has timestamp n - 1.
    for (int f = 0; f < 200; ++f) frames.push_back(tok(f % 50 + 1, 1));
    const struct {
        std::int64_t cap;
        std::size_t emitted;
    } cases[] = {{150, 150}, {3, 3}, {0, 0}};
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        const auto hypothesis = decode(frames, state, {}, tdttest::configWith(tdtWith(10, 5, c.cap)));
        EXPECT_EQ(hypothesis.ySequence.size(), c.emitted);
        ASSERT_EQ(hypothesis.timestamps.size(), c.emitted);
        // Calling back() on an empty vector is undefined, so the cap of 0 skips this check.
        if (c.emitted > 0) {
            EXPECT_EQ(hypothesis.timestamps.back(), static_cast<int>(c.emitted) - 1);
        }
        // The loop stopped at the frame after the last emission; the rest of the window was not decoded.
        EXPECT_EQ(state.timeJump, static_cast<int>(c.emitted) + 1 - 200);
    }
}

// An explicit initialTimeIndex wins. Otherwise the start is timeJump plus the context frames, with
// a missing jump counted as 0 and a negative sum raised to 0: 2 + 4 gives 6, -5 + 10 gives 5, 3 -
// 25 gives 0. A present jump of 0 without context is a case of its own and starts at 25, so 0 and
// an absent jump must stay distinct.
TEST_F(TdtDecoder, ChoosesTheFirstFrame) {
    std::vector<Frame> frames;
    // Id 100 + f names its own frame, so the first emitted id proves which frame was read,
    // independently of the timestamp.
    for (int f = 0; f < 40; ++f) frames.push_back(tok(100 + f, 1));
    const struct {
        std::optional<int> timeJump;
        int leadingContextFrames;
        std::optional<int> initialTimeIndex;
        int expectedStart;
    } cases[] = {
        {std::nullopt, 0, std::nullopt, 0},
        {std::nullopt, 3, std::nullopt, 3},
        {0, 0, std::nullopt, 25},
        {3, -25, std::nullopt, 0},
        {2, 4, std::nullopt, 6},
        {-5, 10, std::nullopt, 5},
        {0, 0, 7, 7},
        {std::nullopt, 9, 2, 2},
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        state.timeJump = c.timeJump;
        const auto hypothesis = decode(frames, state,
                                       {.leadingContextFrames = c.leadingContextFrames,
                                        .initialTimeIndex = c.initialTimeIndex});
        ASSERT_FALSE(hypothesis.ySequence.empty());
        EXPECT_EQ(hypothesis.timestamps.front(), c.expectedStart);
        EXPECT_EQ(hypothesis.ySequence.front(), 100 + c.expectedStart);
    }
}

TEST_F(TdtDecoder, ReturnsEmptyWithoutTouchingTheStateWhenNothingCanBeDecoded) {
    const std::vector<Frame> frames(40, tok(5, 1));
    const struct {
        int encoderSequenceLength;
        int validFrameCount;
        int leadingContextFrames;
    } cases[] = {
        {1, 40, 0},   // too short to decode
        {40, 40, 40},  // starts at the end
        {40, 10, 12},  // starts past the valid frames
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        // Values other than the defaults make an unwanted write to the state visible after the
        // call.
        state.timeJump = 3;
        state.lastToken = 11;
        // The carried jump of 3 is added to the context, so subtracting 3 makes the start frame
        // equal the table's value: 0, 40 or 12.
        const auto hypothesis = decode(frames, state,
                                       {.encoderSequenceLength = c.encoderSequenceLength,
                                        .validFrameCount = c.validFrameCount,
                                        .leadingContextFrames = c.leadingContextFrames - 3});
        EXPECT_TRUE(hypothesis.ySequence.empty());
        EXPECT_EQ(hypothesis.score, 0);
        // Empty although the state still carries 11, so the carried token has to be taken from the
        // state and not from this hypothesis.
        EXPECT_EQ(hypothesis.lastToken, std::nullopt);
        ASSERT_TRUE(hypothesis.decState.has_value());
        EXPECT_EQ(hypothesis.decState->hiddenState, state.hiddenState);
        EXPECT_EQ(state.timeJump, 3);
        EXPECT_EQ(state.lastToken, 11);
        EXPECT_EQ(state.hiddenState->value(0), 0);  // no prediction ran
    }
}

TEST_F(TdtDecoder, FailsWhenTheValidLengthRunsPastTheEncoderOutput) {
    const std::vector<Frame> frames(4, blank());
    // The blanks step through frames 0 to 3. Index 4 is the first one the four-frame output lacks,
    // and reading it throws instead of ending the decode early with a partial result.
    EXPECT_EQ(tdttest::processingFailure(
                  [&] { decodeFresh(frames, {.encoderSequenceLength = 6, .validFrameCount = 6}); }),
              "Encoder frame index out of range: 4");
    // The valid frame count bounds the decode before the output's end.
    EXPECT_TRUE(decodeFresh(frames, {.encoderSequenceLength = 6, .validFrameCount = 4}).ySequence.empty());
}

TEST_F(TdtDecoder, CarriesAPendingTokenIntoTheNextWindowThroughTimeJump) {
    // Window 1: frame 8's token needs 4 frames and runs 2 past the window's 10.
    std::vector<Frame> first(10, blank());
    first[2] = tok(11, 1);
    // The step to 8 + 4 = 12 passes the end, so the token is left out of this window's output and
    // only the overshoot, 12 - 10 = 2, is kept as the jump.
    first[8] = tok(20, 4);
    TdtDecoderState state(2);
    const auto one = decode(first, state);
    EXPECT_THAT(one.ySequence, ElementsAre(11));
    EXPECT_EQ(state.timeJump, 2);
    EXPECT_EQ(state.lastToken, 11);
    EXPECT_EQ(state.hiddenState->value(0), 2);  // primed + one emission

    // Window 2 starts 3 frames of context earlier than window 1's end: jump 2 + context 3 = frame 5.
    std::vector<Frame> second(10, blank());
    // Decoys before the expected start frame: any of 30 to 34 in the output would mean that the
    // jump or the context was not counted.
    for (int f = 0; f < 5; ++f) second[static_cast<std::size_t>(f)] = tok(30 + f, 1);
    second[5] = tok(20, 1);
    second[7] = tok(21, 1);
    // The offset 7 is window 1's length of 10 less the 3 context frames. Local frame 5 is
    // therefore frame 12 overall, where token 20's duration from window 1 ended.
    const auto two = decode(second, state, {.leadingContextFrames = 3, .windowFrameOffset = 7});
    EXPECT_THAT(two.ySequence, ElementsAre(20, 21));
    EXPECT_THAT(two.timestamps, ElementsAre(12, 14));
    // No priming the second time: one run for the carried last token, then one per emission.
    EXPECT_EQ(state.hiddenState->value(0), 5);
    EXPECT_EQ(state.timeJump, 0);

    // A last window leaves no jump behind.
    decode(second, state, {.isLastChunk = true, .flushPendingTokens = false, .initialTimeIndex = 9});
    // Empty differs from 0: a decode that follows starts at its context frames, as a first window
    // does, instead of being treated as a continuation.
    EXPECT_EQ(state.timeJump, std::nullopt);
}

// The flush reads frames 9, 9, 8 in turn for up to maxSymbolsPerStep steps. Ten steps give 22, 22,
// 21 three times and then 22; three steps give one round. An unset flush option follows
// isLastChunk.
TEST_F(TdtDecoder, FlushRotatesOverThePendingLastAndSecondToLastFrames) {
    std::vector<Frame> frames(10, blank());
    // Its step ends at frame 9, still inside the window, so the main loop emits 21 in every case
    // and it heads each expected list.
    frames[8] = tok(21, 1);
    frames[9] = tok(22, 1);  // pending: its step reaches the end
    const struct {
        bool isLastChunk;
        std::optional<bool> flush;
        std::int64_t maxSymbolsPerStep;
        std::vector<int> tokens;
    } cases[] = {
        {true, std::nullopt, 10, {21, 22, 22, 21, 22, 22, 21, 22, 22, 21, 22}},
        {true, std::nullopt, 3, {21, 22, 22, 21}},
        {true, false, 10, {21}},
        {false, std::nullopt, 10, {21}},
    };
    for (const auto& c : cases) {
        const auto hypothesis = decodeFresh(frames, {.isLastChunk = c.isLastChunk, .flushPendingTokens = c.flush},
                                            tdttest::configWith(tdtWith(c.maxSymbolsPerStep)));
        EXPECT_EQ(hypothesis.ySequence, c.tokens);
        // Flushed tokens sit at the last valid frame with their bin duration.
        std::vector<int> timestamps(c.tokens.size(), 9);
        // The first token keeps its own frame 8 from the main loop, while later 21s, though read
        // from frame 8 again, are stamped 9.
        timestamps[0] = 8;
        EXPECT_EQ(hypothesis.timestamps, timestamps);
        EXPECT_EQ(hypothesis.tokenDurations, std::vector<int>(c.tokens.size(), 1));
    }
}

// The flush reads blank, blank, 21 in rotation. Limits 1 and 2 are reached before frame 8 comes
// round, leaving just the main loop's 21. From 3 on, the token arrives first and resets the count,
// so ten steps add a 21 at steps 3, 6 and 9, four tokens in total.
TEST_F(TdtDecoder, FlushEndsAfterConsecutiveBlanks) {
    std::vector<Frame> frames(10, blank());
    frames[8] = tok(21, 1);
    const struct {
        std::int64_t consecutiveBlankLimit;
        std::size_t tokens;
    } cases[] = {{1, 1}, {2, 1}, {3, 4}, {5, 4}};
    for (const auto& c : cases) {
        const auto hypothesis =
            decodeFresh(frames, {.isLastChunk = true}, tdttest::configWith(tdtWith(10, c.consecutiveBlankLimit)));
        EXPECT_EQ(hypothesis.ySequence, std::vector<int>(c.tokens, 21)) << c.consecutiveBlankLimit;
    }
}

TEST_F(TdtDecoder, FlushOfANonLastWindowKeepsOnlyWordContinuations) {
    std::vector<Frame> frames(10, blank());
    // The main loop emits 23 before the flush begins, so it appears even where the flush filter
    // would reject it.
    frames[8] = tok(23, 1);
    frames[9] = tok(22, 1);  // "lo": continues the word
    // The unfiltered result: the main loop's 23, then ten flush steps over frames 9, 9 and 8.
    const std::vector<int> all{23, 22, 22, 23, 22, 22, 23, 22, 22, 23, 22};
    const TdtVocabulary wordStart{{22, "lo"}, {23, "\u2581world"}};
    const TdtVocabulary markedPunctuation{{22, "lo"}, {23, "\u2581."}};
    const std::set<int> punctuation{23};
    const struct {
        const TdtVocabulary* vocabulary;
        const std::set<int>* punctuation;
        bool isLastChunk;
        std::vector<int> tokens;
    } cases[] = {
        {&wordStart, nullptr, false, {23, 22, 22}},        // stops at the word-initial piece
        {&markedPunctuation, &punctuation, false, all},    // punctuation always continues
        {&markedPunctuation, nullptr, false, {23, 22, 22}},  // the default set does not apply here
        {nullptr, nullptr, false, {23}},                   // without a vocabulary nothing continues
        {nullptr, nullptr, true, all},                     // a last window keeps everything
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        const auto hypothesis = decode(frames, state,
                                       {.isLastChunk = c.isLastChunk,
                                        .flushPendingTokens = true,
                                        .vocabulary = c.vocabulary,
                                        .punctuationTokenIds = c.punctuation});
        EXPECT_EQ(hypothesis.ySequence, c.tokens);
        // After a flush, a window that is not the last still leaves a jump of 0, so the next one
        // counts as a continuation.
        EXPECT_EQ(state.timeJump, c.isLastChunk ? std::nullopt : std::optional<int>(0));
    }
}

// The bound is inclusive and is compared after the window offset is added: with 102, the token at
// local frame 2 is kept and the score is 0.3 + 0.4 = 0.7. Earlier tokens move to the suppressed
// lists with their frames and do not count towards the score.
TEST_F(TdtDecoder, SuppressesTokensBeforeTheEmissionFrame) {
    const std::vector<Frame> frames{tok(5, 1, 0.1f), tok(6, 1, 0.2f), tok(7, 1, 0.3f), tok(8, 1, 0.4f), blank(),
                                    blank()};
    const struct {
        std::optional<int> emitAfter;
        std::vector<int> emitted;
        std::vector<int> suppressed;
        std::vector<int> suppressedFrames;
        float score;
    } cases[] = {
        {std::nullopt, {5, 6, 7, 8}, {}, {}, 1.0f},
        {102, {7, 8}, {5, 6}, {100, 101}, 0.7f},
        {1000, {}, {5, 6, 7, 8}, {100, 101, 102, 103}, 0.0f},
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        const auto hypothesis =
            decode(frames, state, {.windowFrameOffset = 100, .emitTokensAfterFrame = c.emitAfter});
        EXPECT_EQ(hypothesis.ySequence, c.emitted);
        EXPECT_EQ(hypothesis.timestamps.size(), c.emitted.size());
        EXPECT_EQ(hypothesis.suppressedTokens, c.suppressed);
        EXPECT_EQ(hypothesis.suppressedTimestamps, c.suppressedFrames);
        EXPECT_NEAR(hypothesis.score, c.score, 1e-6);
        // Suppressed tokens still feed the prediction network.
        EXPECT_EQ(hypothesis.lastToken, 8);
        EXPECT_EQ(state.lastToken, 8);
        // One priming run plus four tokens, whatever the number suppressed. Skipping a run for a
        // suppressed token would give later tokens the wrong history.
        EXPECT_EQ(state.hiddenState->value(0), 5);
    }
}

TEST_F(TdtDecoder, ReplacesTokensOfTheWrongScriptByATopKAlternative) {
    const TdtVocabulary vocabulary{{5, "\u2581\u043f\u0440\u0438"},  // Cyrillic "при"
                                   {6, "\u2581pri"},
                                   {7, "\u2581x"},
                                   {8, "\u2581\u0434\u0430"},  // Cyrillic "да"
                                   {12, "\u2581b"},
                                   {13, "\u2581\u0436"},
                                   {506, "\u2581a"}};
    // The confidence expected for a replacement is its softmax share of the three top-K logits.
    // Subtracting 3, the largest logit in every case, cancels out. Picking 2 from {3, 2, 1} gives
    // 0.368 / 1.503, about 0.245.
    const auto softmax = [](float pick, std::vector<float> logits) {
        double sum = 0;
        for (const float l : logits) sum += std::exp(static_cast<double>(l) - 3.0);
        return static_cast<float>(std::exp(static_cast<double>(pick) - 3.0) / sum);
    };
    // The first logit belongs to the token itself, the other two to the alternatives in order. The
    // second case puts 6 last but with the higher logit, so the choice goes by logit and not by
    // position. Where nothing is replaced, the joint's own confidence of 0.6 stays.
    const struct {
        std::optional<Language> language;
        int token;
        std::array<int, 2> alternatives;
        std::array<float, 3> logits;
        bool withVocabulary;
        int expectedToken;
        float expectedConfidence;
    } cases[] = {
        {Language::english, 5, {6, 7}, {3, 2, 1}, true, 6, softmax(2, {3, 2, 1})},
        {Language::english, 5, {7, 6}, {3, 1, 2}, true, 6, softmax(2, {3, 1, 2})},
        {Language::english, 5, {8, tdttest::kBlank}, {3, 2, 1}, true, 5, 0.6f},  // no Latin alternative
        {Language::russian, 5, {6, 7}, {3, 2, 1}, true, 5, 0.6f},
        {std::nullopt, 5, {6, 7}, {3, 2, 1}, true, 5, 0.6f},
        {Language::english, 5, {6, 7}, {3, 2, 1}, false, 5, 0.6f},
        // French: a suppressed id gives way to the best Latin candidate outside the set.
        {Language::french, 506, {13, 12}, {3, 2, 1}, true, 12, softmax(1, {3, 2, 1})},
        {Language::french, 506, {13, tdttest::kBlank}, {3, 2, 1}, true, 506, 0.6f},
        {Language::english, 506, {13, 12}, {3, 2, 1}, true, 506, 0.6f},
    };
    for (const auto& c : cases) {
        Frame frame = tok(c.token, 1, 0.6f);
        frame.alternatives = c.alternatives;
        frame.logits = c.logits;
        // Frame 1 is reached through blank skipping, frame 3 by the main loop.
        const std::vector<Frame> frames{blank(), frame, tok(7, 1), frame, blank()};
        const auto hypothesis = decodeFresh(
            frames, {.language = c.language, .vocabulary = c.withVocabulary ? &vocabulary : nullptr},
            ASRConfig::defaultConfig(), true);
        ASSERT_EQ(hypothesis.ySequence.size(), 3u);
        EXPECT_EQ(hypothesis.ySequence[0], c.expectedToken);
        EXPECT_EQ(hypothesis.ySequence[2], c.expectedToken);
        EXPECT_THAT(hypothesis.tokenConfidences[0], FloatNear(c.expectedConfidence, 1e-6));
        EXPECT_THAT(hypothesis.tokenConfidences[2], FloatNear(c.expectedConfidence, 1e-6));
    }
}

// In the main loop this token would become 6, as the English cases of the previous test show. A
// pending token bypasses that rule in the flush, so it also keeps the joint's 0.6 instead of a
// softmax share.
TEST_F(TdtDecoder, FlushKeepsTheJointsOwnTokens) {
    const TdtVocabulary vocabulary{{5, "\u2581\u043f\u0440\u0438"}, {6, "\u2581pri"}};
    Frame pending = tok(5, 1, 0.6f);
    pending.alternatives = {6, tdttest::kBlank};
    pending.logits = {3, 2, 1};
    // The main loop leaves frame 3's token pending; the one flush step emits it unfiltered.
    const auto hypothesis =
        decodeFresh({blank(), blank(), blank(), pending},
                    {.isLastChunk = true, .language = Language::english, .vocabulary = &vocabulary},
                    tdttest::configWith(tdtWith(1)), true);
    EXPECT_THAT(hypothesis.ySequence, ElementsAre(5));
    EXPECT_THAT(hypothesis.tokenConfidences, ElementsAre(0.6f));
    EXPECT_THAT(hypothesis.timestamps, ElementsAre(3));
}

TEST_F(TdtDecoder, ClampsConfidences) {
    const std::vector<Frame> frames{tok(5, 1, 1.5f), tok(6, 1, -0.5f), tok(7, 1, NAN), tok(8, 1, INFINITY), blank()};
    // Finite values are clamped to the range 0 to 1, while NaN and infinity both become 0;
    // infinity is not clamped down to 1.
    EXPECT_THAT(decodeFresh(frames).tokenConfidences, ElementsAre(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(TdtDecoder, ClearsTheCarriedPredictionAfterPunctuation) {
    const std::set<int> customPunctuation{9};
    const struct {
        int lastEmitted;
        const std::set<int>* punctuation;
        bool keepsPrediction;
    } cases[] = {
        {9, nullptr, true},
        {7883, nullptr, false},  // default set
        {8020, nullptr, false},
        {9, &customPunctuation, false},
        {7883, &customPunctuation, true},  // a given set replaces the default
    };
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        // A last token together with a carried prediction makes this a continuation, so no priming
        // run is due.
        state.lastToken = 4;
        auto carried = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1, 640, 1},
                                                                  platform::ml::DataType::float32);
        state.predictorOutput = carried;
        const auto hypothesis =
            decode({tok(c.lastEmitted, 1), blank(), blank()}, state, {.punctuationTokenIds = c.punctuation});
        EXPECT_THAT(hypothesis.ySequence, ElementsAre(c.lastEmitted));
        // Compares identity, not contents: a kept prediction is the very array passed in. Once
        // cleared, the next window has to run the network for its last token before it can call
        // the joint.
        EXPECT_EQ(state.predictorOutput, c.keepsPrediction ? carried : nullptr) << c.lastEmitted;
        // The carried prediction served the first joint call: only the emission ran the network.
        EXPECT_EQ(state.hiddenState->value(0), 1);
    }
}

// The default table has five entries, bins 0 to 4, so 5 is the first index past it. Token and
// blank frames are both checked.
TEST_F(TdtDecoder, RejectsDurationBinsOutsideTheTable) {
    const struct {
        Frame frame;
        std::string message;
    } cases[] = {
        {tok(5, 7), "Duration bin index out of range: 7"},
        {tok(5, 5), "Duration bin index out of range: 5"},
        {tok(5, -1), "Duration bin index out of range: -1"},
        {blank(9), "Duration bin index out of range: 9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tdttest::processingFailure([&] { decodeFresh({c.frame, blank(), blank()}); }), c.message);
    }
    EXPECT_EQ(TdtDecoderV3::durationForBin(4, {0, 1, 2, 3, 4}), 4);
    // The bin is an index, not a duration: bin 0 of {2, 5} means two frames.
    EXPECT_EQ(TdtDecoderV3::durationForBin(0, {2, 5}), 2);
}

TEST_F(TdtDecoder, AFailedDecodeLeavesTheLastLstmStateInTheCallersArrays) {
    // Primed, then two emissions: three prediction-network runs before the bad bin.
    TdtDecoderState state(2);
    // Pointers taken before the call show that the decoder writes into the caller's arrays in
    // place. A failure does not roll them back, so a retry with the same state would start from
    // the advanced values.
    const auto hidden = state.hiddenState;
    const auto cell = state.cellState;
    EXPECT_EQ(tdttest::processingFailure([&] { decode({tok(5, 1), tok(6, 1), tok(5, 7), blank()}, state); }),
              "Duration bin index out of range: 7");
    EXPECT_EQ(state.hiddenState, hidden);
    EXPECT_EQ(state.cellState, cell);
    EXPECT_EQ(hidden->value(0), 3);
    EXPECT_EQ(hidden->value(2 * 640 - 1), 3);
}

TEST_F(TdtDecoder, HonoursAStopRequest) {
    std::stop_source source;
    source.request_stop();
    TdtDecoderState state(2);
    // A stop surfaces as an exception and not as a short hypothesis, and the state still has no
    // last token.
    EXPECT_THROW(decode({tok(5, 1), blank()}, state, {.stop = source.get_token()}), platform::CancellationError);
    EXPECT_EQ(state.lastToken, std::nullopt);
}

TEST_F(TdtDecoder, DecodesConcurrentlyWithSeparateStatesOnSharedModels) {
    std::vector<Frame> frames;
    for (int f = 0; f < 60; ++f) frames.push_back(f % 3 == 0 ? tok(f + 1, 1) : blank());
    const auto expected = decodeFresh(frames).ySequence;
    // Rules out a match between empty results; frames 0, 3 and so on up to 57 hold the 20 tokens.
    ASSERT_EQ(expected.size(), 20u);
    // Sized before the threads start and not resized afterwards, so each worker's reference stays
    // valid and each writes its own element.
    std::vector<std::vector<int>> results(4);
    {
        // A jthread joins when destroyed, so leaving this scope is what makes reading the results
        // below free of races.
        std::vector<std::jthread> workers;
        for (auto& result : results) {
            workers.emplace_back([&frames, &result] { result = decodeFresh(frames).ySequence; });
        }
    }
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace ombrisonic

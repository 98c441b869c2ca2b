/*
 * Runs transcription end to end on synthetic audio in which each slot holds a tone or silence, and
 * the fixture models turn every tone into a known token. Expected text, token ids and word times
 * therefore follow from the list of slot codes. Long audio is cut into windows, either sliding
 * ones that overlap or ones that end in pauses, and the window results are merged back into one
 * transcript. The later tests call the static helpers behind those steps directly, with small
 * inputs whose results can be checked by hand.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CoherePipeline.h"

#include "CohereToneAudio.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

using CohereAsrConfig::Language;
using CohereAsrConfig::Model;
using CohereAsrConfig::TranscriptMode;

// A hop of 160 samples at 16 kHz makes one mel frame 10 ms long, so 2 s of audio is 200 frames and
// a 35 s window is 3500.
const CohereMelSpectrogram::Config kMel{16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 5.96e-8f, 1e-5f};

CohereLoadedModels loadSet(const std::string& name, Model model, bool wordTimestamps = true) {
    const auto dir = tvtest::fixturePath("cohere/" + name);
    CohereLoadOptions options;
    options.wordTimestamps = wordTimestamps;
    return CohereModelLoading::loadModels(dir, dir, dir, model, options);
}

// Codes of n slots: a fixed pseudo-random tone in about two of three slots.
std::vector<int> slotCodes(size_t n, uint32_t seed) {
    std::vector<int> codes(n);
    for (auto& code : codes) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same codes on every
        // platform. A code of -1 is a silent slot, and the others run from 0 to 15.
        seed = seed * 1103515245u + 12345u;
        code = (seed >> 16) % 3 == 0 ? -1 : static_cast<int>((seed >> 20) % 16);
    }
    return codes;
}

// Returns "no error" when the call does not throw, so a missing exception shows up as a text
// mismatch in the caller.
std::string errorMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const CohereAsrError& error) {
        return error.message();
    }
    return "no error";
}

TEST(CoherePipeline, TranscribesKnownAudioPerLayout) {
    const CoherePipeline pipeline(kMel);
    // The pairs 15 15 and 4 4 check that a tone repeated in neighbouring slots gives two tokens
    // and is not collapsed into one.
    const std::vector<int> codes{3, -1, 0, 15, 15, -1, 7, 2, 9, 4, 4, 11, 6};
    const auto audio = cohere_test::toneSlots(codes, 6 * 16000);
    struct Case {
        std::string set;
        Model model;
        std::optional<Language> language;
    };
    for (const auto& c : std::vector<Case>{{"2.0", Model::transcribe2, std::nullopt},          // float32 logits
                                           {"2.0-nano", Model::transcribe2Nano, Language::english},  // float16 logits
                                           {"03-2026", Model::transcribeMarch2026, Language::german},  // ten-token prompt
                                           {"base", Model::transcribe2, std::nullopt}}) {
        // The same audio goes through every layout and must give the same text and ids, whether
        // the language is passed or left to detection.
        const auto models = loadSet(c.set, c.model);
        const auto result = pipeline.transcribe(audio, models, c.language, TranscriptMode::verbatim);
        EXPECT_EQ(result.text, cohere_test::toneText(codes)) << c.set;
        EXPECT_EQ(result.tokenIds, cohere_test::toneTokens(codes)) << c.set;
        EXPECT_EQ(result.cappedWindows, 0) << c.set;
        // Timings exist exactly when the loaded set has an alignment head. Without one the fields
        // stay empty instead of holding empty lists.
        EXPECT_EQ(result.wordTimings.has_value(), models.alignment.has_value()) << c.set;
        EXPECT_EQ(result.tokenTimings.has_value(), models.alignment.has_value()) << c.set;
        if (!models.alignment) {
            EXPECT_EQ(result.alignmentSeconds, 0.0);
        }
    }
}

TEST(CoherePipeline, TimesEveryWordOfKnownAudio) {
    const CoherePipeline pipeline(kMel);
    const std::vector<int> codes{3, -1, 0, 15, 15, -1, 7, 2, 9, 4, 4, 11, 6};
    const auto result = pipeline.transcribe(cohere_test::toneSlots(codes, 6 * 16000), loadSet("2.0", Model::transcribe2),
                                            std::nullopt, TranscriptMode::verbatim);
    ASSERT_TRUE(result.wordTimings);
    EXPECT_FALSE(result.alignmentError) << *result.alignmentError;
    // Silent slots produce no word, so this maps word w to its slot. Two of the 13 codes are
    // silent, which leaves 11 words, and word 1 belongs to slot 2.
    std::vector<size_t> slots;
    for (size_t k = 0; k < codes.size(); ++k)
        if (codes[k] >= 0) slots.push_back(k);
    ASSERT_EQ(result.wordTimings->size(), slots.size());
    for (size_t w = 0; w < slots.size(); ++w) {
        const auto& word = (*result.wordTimings)[w];
        const auto& token = (*result.tokenTimings)[w];
        // Codes map to letters from 'a', so the first code, 3, is heard as "d".
        EXPECT_EQ(word.word, std::string(1, static_cast<char>('a' + codes[slots[w]])));
        // The boundary head peaks at the edges of the tone's slot.
        EXPECT_NEAR(word.startTime, cohere_test::slotSeconds(slots[w]), 0.015) << w;
        EXPECT_NEAR(word.endTime, cohere_test::slotSeconds(slots[w] + 1), 0.015) << w;
        // The prefix is U+2581, the mark that SentencePiece puts at the start of a word.
        EXPECT_EQ(token.token, "\xE2\x96\x81" + word.word);
        // An entry describes an aligned word, not a decoder token, so it carries -1 in place of a
        // vocabulary id.
        EXPECT_EQ(token.tokenId, -1);
        EXPECT_EQ(token.startTime, word.startTime);
        EXPECT_GT(token.confidence, 0.9f);
    }
}

TEST(CoherePipeline, LongAudioGivesTheSameTextAndTimesAtAnyConcurrency) {
    const CoherePipeline pipeline(kMel);
    const auto models = loadSet("2.0", Model::transcribe2);
    // With 35 s windows starting every 30 s, 100 s of audio gives four windows. Neighbours share 5
    // s of sound, so the merge has to remove speech that was decoded twice.
    const auto codes = slotCodes(312, 7);  // 99.84 s
    const auto audio = cohere_test::toneSlots(codes, 100 * 16000);
    std::optional<CoherePipeline::TranscriptionResult> first;
    // The sequential run is kept as the reference. The run with four windows in flight must match
    // it exactly, so the order in which windows finish must not reach the merged result.
    for (const int64_t concurrency : {1, 4}) {
        dltest::LogCapture logs;
        const auto result = pipeline.transcribeLong(audio, models, std::nullopt, TranscriptMode::verbatim, std::nullopt,
                                                    std::nullopt, std::nullopt, CoherePipeline::ChunkingMode::automatic(),
                                                    true, concurrency);
        EXPECT_TRUE(logs.contains("Long audio with language detection uses the 35 s sliding window; pass .japanese or "
                                  ".chinese, or chunking: .pauseAligned(), for pause-aligned chunks (#1140)."));
        // Equality with the full code list shows that no tone was lost or doubled at a seam.
        EXPECT_EQ(result.text, cohere_test::toneText(codes));
        EXPECT_EQ(result.tokenIds, cohere_test::toneTokens(codes));
        EXPECT_EQ(result.cappedWindows, 0);
        ASSERT_TRUE(result.wordTimings);
        EXPECT_FALSE(result.alignmentError) << *result.alignmentError;
        // Each token of the fixture vocabulary is a whole word, so both lists have the same
        // length.
        ASSERT_EQ(result.wordTimings->size(), result.tokenIds.size());
        // Words must stay in order and must not overlap, even where one comes from the earlier
        // window and the next from the later one.
        for (size_t w = 1; w < result.wordTimings->size(); ++w)
            EXPECT_GE((*result.wordTimings)[w].startTime, (*result.wordTimings)[w - 1].endTime) << w;
        size_t w = 0;
        for (size_t k = 0; k < codes.size(); ++k) {
            if (codes[k] >= 0) {
                // w advances on sounding slots only, which keeps word and slot in step. An error
                // in adding a window's offset would show up here from the second window on.
                EXPECT_NEAR((*result.wordTimings)[w++].startTime, cohere_test::slotSeconds(k), 0.015) << k;
            }
        }
        if (!first) {
            first = result;
        } else {
            EXPECT_EQ(result.wordTimings, first->wordTimings);
            EXPECT_EQ(result.tokenTimings, first->tokenTimings);
        }
    }
}

TEST(CoherePipeline, PauseAlignedWindowsJoinTheirTexts) {
    const CoherePipeline pipeline(kMel);
    // The set has an alignment head, but timestamps are switched off at load, so both timing
    // fields must stay empty below.
    const auto models = loadSet("2.0", Model::transcribe2, false);
    const auto codes = slotCodes(150, 3);  // 48 s: windows of at most 20 s cut in pauses
    const auto audio = cohere_test::toneSlots(codes);
    // The chunking mode is passed explicitly because automatic chunking would choose sliding
    // windows for English.
    const auto result = pipeline.transcribeLong(audio, models, Language::english, TranscriptMode::verbatim, std::nullopt,
                                                std::nullopt, std::nullopt, CoherePipeline::ChunkingMode::pauseAligned());
    EXPECT_EQ(result.text, cohere_test::toneText(codes));
    EXPECT_FALSE(result.wordTimings);
    EXPECT_FALSE(result.tokenTimings);
    EXPECT_EQ(result.alignmentSeconds, 0.0);

    // Japanese: 20 s windows cut in pauses, their texts joined with nothing between.
    std::string joined;
    // Repeats the plan used for Japanese at 16 kHz: windows of at most 320000 samples (20 s), a
    // cut searched for in the last 160000 (10 s), and frames of 1600 (100 ms).
    for (const auto& window : CoherePipeline::pauseAlignedWindows(audio, 320000, 160000, 1600)) {
        std::vector<int> inside;
        for (size_t k = 0; k < codes.size(); ++k) {
            // A tone belongs to the window that contains its first sound, after the lead at the
            // start of the slot. The ranges are half-open, so no tone is counted in two windows.
            const auto start = static_cast<int64_t>(k * cohere_test::kSlotSamples + cohere_test::kToneLead);
            if (start >= window.lower && start < window.upper) inside.push_back(codes[k]);
        }
        joined += cohere_test::toneText(inside);
    }
    const auto japanese = pipeline.transcribeLong(audio, models, Language::japanese, TranscriptMode::verbatim);
    EXPECT_EQ(japanese.text, joined);
    // Only the joining of the texts depends on the language; the token ids are the same as for
    // English.
    EXPECT_EQ(japanese.tokenIds, cohere_test::toneTokens(codes));
}

TEST(CoherePipeline, SilenceAndEmptyAudio) {
    const CoherePipeline pipeline(kMel);
    const auto models = loadSet("2.0", Model::transcribe2);
    // The single-window call treats missing samples as an error, while quiet audio passed to
    // transcribeLong() gives an empty transcript.
    EXPECT_EQ(errorMessage([&] { pipeline.transcribe({}, models, std::nullopt, TranscriptMode::verbatim); }),
              "Audio too short to extract mel features");
    std::vector<float> quiet(16000, 0.0f);
    asrtest::addNoiseFloor(quiet, 0.0005f);
    const auto skipped = pipeline.transcribeLong(quiet, models, std::nullopt, TranscriptMode::verbatim);
    EXPECT_EQ(skipped.text, "");
    // An encoder time of exactly zero shows that the silent audio was skipped before any model
    // ran.
    EXPECT_EQ(skipped.encoderSeconds, 0.0);
    // The final false turns silence skipping off, so the encoder runs on the same samples and the
    // text still comes out empty.
    const auto run = pipeline.transcribeLong(quiet, models, std::nullopt, TranscriptMode::verbatim, std::nullopt,
                                             std::nullopt, std::nullopt, CoherePipeline::ChunkingMode::automatic(), false);
    EXPECT_GT(run.encoderSeconds, 0.0);
    EXPECT_EQ(run.text, "");

    dltest::LogCapture logs;
    // The windows start at 0, 480000 and 960000, and the last is cut short at the end of the
    // audio.
    const std::vector<float> longQuiet(1120000, 0.0f);  // three sliding windows
    const auto none = pipeline.transcribeLong(longQuiet, models, Language::english, TranscriptMode::verbatim);
    EXPECT_EQ(none.text, "");
    EXPECT_TRUE(logs.contains("Skipped 3 silent window(s) of 3."));
}

TEST(CoherePipeline, SettingsBudgetAndPenalty) {
    const auto models = loadSet("2.0", Model::transcribe2);
    struct Case {
        std::optional<int64_t> maxNew;
        int64_t budget;
    };
    // The cache has 108 slots and the prompt takes 6, which leaves 108 - 6 + 1 = 103 new tokens,
    // since the last one produced need not be fed back. Requests above that are cut to 103, and
    // negative ones become 0.
    for (const auto& c : std::vector<Case>{{std::nullopt, 103}, {10, 10}, {500, 103}, {-5, 0}, {0, 0}}) {
        const auto settings = CoherePipeline::windowSettings(models, std::nullopt, TranscriptMode::clean, c.maxNew,
                                                             std::nullopt, std::nullopt);
        EXPECT_EQ(settings.budget, c.budget);
        EXPECT_EQ(settings.prompt.size(), 6u);
    }
    // Explicit settings are passed through unchanged, including the negative n-gram size.
    const auto explicitSettings = CoherePipeline::windowSettings(models, Language::french, TranscriptMode::clean, 3,
                                                                 1.5f, -2);
    EXPECT_EQ(explicitSettings.repetitionPenalty, 1.5f);
    EXPECT_EQ(explicitSettings.noRepeatNgram, -2);
    EXPECT_EQ(explicitSettings.language, Language::french);
    // NaN needs a case of its own: it compares false with everything, so a test for values of zero
    // or less would let it through.
    for (const auto& [penalty, text] : std::vector<std::pair<float, std::string>>{
             {0.0f, "0.0"}, {-1.5f, "-1.5"}, {std::numeric_limits<float>::quiet_NaN(), "nan"}})
        EXPECT_EQ(errorMessage([&, rejected = penalty] {
                      CoherePipeline::windowSettings(models, std::nullopt, TranscriptMode::clean, std::nullopt,
                                                     rejected, std::nullopt);
                  }),
                  "repetitionPenalty must be positive (1.0 disables it), got " + text);

    const CoherePipeline pipeline(kMel);
    dltest::LogCapture logs;
    // A limit of -5 becomes a budget of 0, so decoding ends before any token. The window still
    // counts as capped, because it stopped without reaching the end token.
    const auto capped = pipeline.transcribe(cohere_test::toneSlots({1, 2}, 16000), models, std::nullopt,
                                            TranscriptMode::verbatim, -5);
    EXPECT_TRUE(capped.tokenIds.empty());
    EXPECT_EQ(capped.cappedWindows, 1);
    EXPECT_TRUE(logs.contains("Window hit the 0-token decode cap without EOS (108-slot cache); trailing speech in this "
                              "window was dropped."));
}

TEST(CoherePipeline, AlignmentHeadFaultsFailTheCall) {
    const CoherePipeline pipeline(kMel);
    const auto audio = cohere_test::toneSlots({1, 2, 3}, 2 * 16000);
    struct Case {
        std::string file;
        std::string message;
    };
    // The expected counts follow from one CTC frame per 8 mel frames, rounded up: 3500 mel frames
    // give 438, and 2 s of audio, or 200 mel frames, needs 25.
    for (const auto& c : std::vector<Case>{
             {"head_missing.onnx", "Alignment head output missing 'word_timestamp_logits' or 'word_boundary_logits'"},
             {"head_classes.onnx",
              "Alignment head outputs have shapes [1, 438, 5] / [1, 3500, 2]; expected [1, frames, 27] and [1, melFrames, 2]"},
             {"head_short.onnx", "Alignment head returned 10 CTC frames for 200 mel frames (25 needed)"}}) {
        // The models are loaded again for each case because the head is replaced in place.
        auto models = loadSet("2.0", Model::transcribe2);
        // Only the head is faulty, so the text could still be decoded. Malformed head output must
        // nevertheless throw and not be reported through alignmentError.
        models.alignment->head = platform::ml::Model::load(tvtest::fixturePath("cohere/faulty-heads/" + c.file));
        try {
            pipeline.transcribe(audio, models, std::nullopt, TranscriptMode::verbatim);
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.file;
        } catch (const CohereAsrError& error) {
            EXPECT_EQ(error.code(), CohereAsrError::Code::encodingFailed);
            EXPECT_EQ(error.message(), c.message);
        }
        // A failing window fails the whole long call, whatever else is in flight.
        const auto longAudio = cohere_test::toneSlots(slotCodes(150, 5));
        EXPECT_THROW(pipeline.transcribeLong(longAudio, models, Language::english, TranscriptMode::verbatim, std::nullopt,
                                             std::nullopt, std::nullopt, CoherePipeline::ChunkingMode::sliding(), true, 4),
                     CohereAsrError);
    }
}

TEST(CoherePipeline, StopEndsTheCall) {
    const CoherePipeline pipeline(kMel);
    const auto models = loadSet("2.0", Model::transcribe2);
    std::stop_source stop;
    // The stop is requested before either call starts, so both must notice a token that is already
    // set. They throw CancellationError and return no partial transcript.
    stop.request_stop();
    EXPECT_THROW(pipeline.transcribe(cohere_test::toneSlots({1}, 16000), models, std::nullopt, TranscriptMode::verbatim,
                                     std::nullopt, std::nullopt, std::nullopt, stop.get_token()),
                 platform::CancellationError);
    EXPECT_THROW(pipeline.transcribeLong(cohere_test::toneSlots(slotCodes(150, 5)), models, std::nullopt,
                                         TranscriptMode::verbatim, std::nullopt, std::nullopt, std::nullopt,
                                         CoherePipeline::ChunkingMode::sliding(), true, 2, stop.get_token()),
                 platform::CancellationError);
}

TEST(CoherePipeline, Plans) {
    using Chunking = CoherePipeline::ChunkingMode;
    using Plan = CoherePipeline::PausePlan;
    struct PlanCase {
        Chunking chunking;
        std::optional<Language> language;
        std::optional<Plan> plan;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Windows are held between 5 s and 35 s, and the search span between 1 s and half the window.
    // So (100, 50) becomes 35 s and 17.5 s, (3, 0.5) becomes 5 s and 1 s, and (10, 8) keeps 10 s
    // but searches 5 s. NaN ends up at the lower bounds.
    for (const auto& c : std::vector<PlanCase>{{Chunking::sliding(), Language::japanese, std::nullopt},
                                               {Chunking::automatic(), Language::japanese, Plan{320000, 160000}},
                                               {Chunking::automatic(), Language::chinese, Plan{320000, 160000}},
                                               {Chunking::automatic(), Language::english, std::nullopt},
                                               {Chunking::automatic(), std::nullopt, std::nullopt},
                                               {Chunking::pauseAligned(100, 50), std::nullopt, Plan{560000, 280000}},
                                               {Chunking::pauseAligned(3, 0.5f), std::nullopt, Plan{80000, 16000}},
                                               {Chunking::pauseAligned(10, 8), std::nullopt, Plan{160000, 80000}},
                                               {Chunking::pauseAligned(nan, nan), std::nullopt, Plan{80000, 16000}}})
        EXPECT_EQ(CoherePipeline::pauseAlignedPlan(c.chunking, c.language, 16000), c.plan);
    // Modes compare their durations as floats, and NaN is not equal to itself, so two modes built
    // alike can still differ.
    EXPECT_FALSE(Chunking::pauseAligned(nan, 1) == Chunking::pauseAligned(nan, 1));
    EXPECT_EQ(Chunking::pauseAligned(), Chunking::pauseAligned(20, 10));
    EXPECT_FALSE(Chunking::automatic() == Chunking::sliding());

    using Ranges = std::vector<CohereRange>;
    struct SlidingCase {
        int64_t count;
        Ranges windows;
    };
    // Each window starts 480000 samples after the previous one and overlaps it by 80000, or 5 s.
    // Planning stops once a window reaches the end: 1040000 samples need two windows, as a third
    // would hold nothing but overlap.
    for (const auto& c : std::vector<SlidingCase>{
             {1120000, {{0, 560000}, {480000, 1040000}, {960000, 1120000}}},
             {600000, {{0, 560000}, {480000, 600000}}},
             {1040000, {{0, 560000}, {480000, 1040000}}},
             {560000, {{0, 560000}}},
             {0, {}}})
        EXPECT_EQ(CoherePipeline::slidingWindows(c.count, 560000, 480000), c.windows) << c.count;

    // Digital silence cuts at the first frame of each search span.
    const std::vector<float> silence(50000, 0.0f);
    // The first window may end no later than 20000 and the search covers the 8000 samples before
    // that, so it cuts at 12000. After the cut at 36000 the remaining 14000 samples fit in one
    // window and are not cut again.
    EXPECT_EQ(CoherePipeline::pauseAlignedWindows(silence, 20000, 8000, 1600),
              (Ranges{{0, 12000}, {12000, 24000}, {24000, 36000}, {36000, 50000}}));
    // Audio exactly as long as the maximum stays whole.
    EXPECT_EQ(CoherePipeline::pauseAlignedWindows(silence, 50000, 8000, 1600), (Ranges{{0, 50000}}));
    EXPECT_TRUE(CoherePipeline::pauseAlignedWindows({}, 100, 10, 1600).empty());
    // The quietest frame wins; the earliest of equal ones.
    // Frames of the first search span start at 12000, 13600, 15200 and 16800.
    std::vector<float> loud(40000, 0.5f);
    // Only the frame from 16800 to 18400 is quieter than the rest, so the cut falls at its start.
    std::fill(loud.begin() + 16800, loud.begin() + 18400, 0.1f);
    EXPECT_EQ(CoherePipeline::pauseAlignedWindows(loud, 20000, 8000, 1600).front(), (CohereRange{0, 16800}));
    // Now the frames at 13600, 15200 and 16800 are equally quiet, and the earliest one is taken.
    std::fill(loud.begin() + 13600, loud.begin() + 18400, 0.0f);
    EXPECT_EQ(CoherePipeline::pauseAlignedWindows(loud, 20000, 8000, 1600).front(), (CohereRange{0, 13600}));

    EXPECT_TRUE(CoherePipeline::isEffectivelySilent({}, 0.001f));
    const std::vector<float> edge{0.0f, -0.001f};
    // The test looks at the largest magnitude, so negative samples count, and a sample equal to
    // the threshold is already not silent. An average over the two samples would fall below the
    // limit.
    EXPECT_FALSE(CoherePipeline::isEffectivelySilent(edge, 0.001f));
    EXPECT_EQ(CoherePipeline::windowOffsetSeconds(480000), 30.0);
    // Offsets are rounded to whole 160-sample hops so that they line up with mel frames: 239
    // samples are 1.49 hops and give one, while 240 are 1.5 and give two.
    EXPECT_EQ(CoherePipeline::windowOffsetSeconds(239), 0.01);
    EXPECT_EQ(CoherePipeline::windowOffsetSeconds(240), 0.02);
}

TEST(CoherePipeline, SeamTokens) {
    using Tokens = std::vector<int64_t>;
    struct Case {
        // The merged list is the first kept tokens of a followed by b without its first dropped
        // tokens. In the third case below, the shared run 3 4 5 6 ends after 6 tokens of a and 5
        // of b, so the 9 and the leading 0 both go.
        Tokens a, b;
        Tokens merged;
        int64_t kept, dropped;
    };
    Tokens longTail(50), longHead{90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    for (size_t i = 0; i < longTail.size(); ++i) longTail[i] = static_cast<int64_t>(100 + i);
    // A run of 4 at the start of the last 48 tokens, ending 40 before the end, 10 into the window: not reconciled.
    Tokens far = longTail;
    far[6] = 90, far[7] = 91, far[8] = 92, far[9] = 93;
    // Joining at this run would discard the 40 tokens after it in the first list and the six 7s
    // before it in the second. It is long enough to match but too far from the seam, so both lists
    // are kept whole.
    Tokens farHead{7, 7, 7, 7, 7, 7, 90, 91, 92, 93, 8};
    Tokens farJoined = far;
    farJoined.insert(farJoined.end(), farHead.begin(), farHead.end());
    for (const auto& c : std::vector<Case>{
             {{1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 6, 4},
             {{1, 2, 3, 4, 5, 9}, {3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 9, 3, 4, 5, 6, 7}, 6, 0},  // 3 tokens: both copies stay
             {{1, 2, 3, 4, 5, 6, 9}, {0, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, 6, 5},     // the tail after the run goes
             {{}, {1, 2}, {1, 2}, 0, 0},
             {{1, 2}, {}, {1, 2}, 2, 0},
             {far, farHead, farJoined, 50, 0}}) {
        // Matches are searched for within 48 tokens of the seam, and a shared run must have at
        // least 4 tokens to count.
        const auto merge = CoherePipeline::mergeSeamTokens(c.a, c.b, 48, 4);
        EXPECT_EQ(merge.tokens, c.merged);
        EXPECT_EQ(merge.kept, c.kept);
        EXPECT_EQ(merge.dropped, c.dropped);
    }
}

TEST(CoherePipeline, MergesWordsAcrossASeam) {
    // Pieces without the U+2581 mark, such as 12 and 17, continue the word before them. The
    // literals are split after the mark because a hex escape takes in every hex digit that
    // follows, and the b of "big" would become part of it.
    CohereVocabulary::Vocabulary vocabulary{{10, "\xE2\x96\x81" "new"}, {11, "\xE2\x96\x81" "yo"}, {12, "rk"},
                                            {13, "\xE2\x96\x81" "is"}, {14, "\xE2\x96\x81" "big"}, {15, "\xE2\x96\x81" "ok"},
                                            {16, "\xE2\x96\x81" "so"}, {17, "zz"}};
    // Builds one window's result. Word k starts k seconds after the offset and lasts half a
    // second, and each range gives the half-open span of token indexes that makes up the word at
    // the same position.
    const auto output = [](std::vector<int64_t> tokens, std::vector<std::string> words, std::vector<CohereRange> ranges,
                           double offset) {
        CoherePipeline::WindowOutput out;
        out.result.tokenIds = std::move(tokens);
        out.result.wordTimings.emplace();
        out.result.tokenTimings.emplace();
        for (size_t k = 0; k < words.size(); ++k) {
            const double t = offset + static_cast<double>(k);
            out.result.wordTimings->push_back({words[k], t, t + 0.5});
            out.result.tokenTimings->push_back({"\xE2\x96\x81" + words[k], -1, t, t + 0.5, 0.9f});
        }
        out.timedWordTokenRanges = std::move(ranges);
        return out;
    };
    // The common run 15 16 10 11 ends inside window 0's last word (11 17, misheard at
    // the window's end); window 1 has it as 11 12 ("york").
    const auto first = output({15, 16, 10, 11, 17}, {"ok", "so", "new", "yozz"}, {{0, 1}, {1, 2}, {2, 3}, {3, 5}}, 0);
    const auto second = output({15, 16, 10, 11, 12, 13, 14}, {"ok", "so", "new", "york", "is", "big"},
                               {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {5, 6}, {6, 7}}, 2);
    // The sample ranges overlap from 80 to 100, so the seam is reconciled. The shared run has
    // exactly 4 tokens: the first window keeps 15 16 10 11, and the second continues with 12 13
    // 14.
    const auto merged = CoherePipeline::mergeWindowOutputs({{{0, 100}, first}, {{80, 200}, second}}, vocabulary);
    EXPECT_EQ(merged.tokens, (std::vector<int64_t>{15, 16, 10, 11, 12, 13, 14}));
    std::vector<std::string> words;
    for (const auto& word : merged.words) words.push_back(word.word);
    EXPECT_EQ(words, (std::vector<std::string>{"ok", "so", "new", "york", "is", "big"}));
    // The straddling word keeps the first window's times and takes the merged text.
    EXPECT_EQ(merged.words[3].startTime, 3.0);
    EXPECT_EQ(merged.tokenTimings[3].token, "\xE2\x96\x81york");
    EXPECT_EQ(merged.tokenTimings[3].startTime, 3.0);
    // "is" lies wholly after the run, so it keeps the time from its own window: offset 2 plus
    // position 4.
    EXPECT_EQ(merged.words[4].startTime, 2.0 + 4);
    // Words and token timings are parallel lists, so the merge has to remove and rewrite entries
    // in both.
    ASSERT_EQ(merged.tokenTimings.size(), merged.words.size());

    // Windows that do not overlap are appended.
    const auto apart = CoherePipeline::mergeWindowOutputs({{{0, 100}, first}, {{100, 200}, second}}, vocabulary);
    EXPECT_EQ(apart.tokens.size(), 12u);
    EXPECT_EQ(apart.words.size(), 10u);
}

TEST(CoherePipeline, AlignmentUnitsAndScripts) {
    CohereVocabulary::Vocabulary vocabulary{{5, "\xE2\x96\x81New"}, {6, "\xE2\x96\x81Yo"}, {7, "rk"}, {8, "<|pnc|>"},
                                            {9, "<0xE4>"}, {10, "\xE6\x97\xA5"}};
    using Units = std::vector<CohereAlignmentUnit>;
    // Pieces are gathered into words at each U+2581 mark, which is stripped from the text. 6 and 7
    // form "York" over token indexes 1 and 2, written as the half-open range 1 to 3.
    EXPECT_EQ(CoherePipeline::alignmentUnits({5, 6, 7}, vocabulary, false),
              (Units{{"New", {0, 1}}, {"York", {1, 3}}}));
    // The special token 8 and the id 3, which is not in the vocabulary, give no unit but still end
    // the current word, so "rk" is not joined to "Yo". The ranges go on counting the skipped
    // tokens.
    EXPECT_EQ(CoherePipeline::alignmentUnits({6, 8, 7, 3, 5}, vocabulary, false),
              (Units{{"Yo", {0, 1}}, {"rk", {2, 3}}, {"New", {4, 5}}}));
    // With the flag set, every token becomes a unit of its own. A single byte piece such as 0xE4
    // is not valid UTF-8, so its text becomes the replacement character U+FFFD.
    EXPECT_EQ(CoherePipeline::alignmentUnits({9, 10, 5}, vocabulary, true),
              (Units{{"\xEF\xBF\xBD", {0, 1}}, {"\xE6\x97\xA5", {1, 2}}, {"New", {2, 3}}}));
    // U+3042, a hiragana letter, is enough to mark mixed text as CJK, and the halfwidth katakana
    // range counts too. The sharp s in the last check shows that being outside ASCII does not
    // suffice.
    EXPECT_TRUE(CoherePipeline::containsCJK("abc \xE3\x81\x82"));
    EXPECT_TRUE(CoherePipeline::containsCJK("\xEF\xBD\xA6"));  // U+FF66
    EXPECT_FALSE(CoherePipeline::containsCJK("Stra\xC3\x9F" "e"));
}

}  // namespace
}  // namespace ombrisonic

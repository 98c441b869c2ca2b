/*
 * Drives the whole streaming engine with synthetic tones whose codes name the token that a fixture
 * model should emit, one code per 80 ms frame and two frames per chunk. Audio enters through
 * process(), which buffers it until a chunk is full, and finish() pads the rest and returns the
 * text. The tests compare text, timings, partials and statistics across decode paths, encoders,
 * the energy gate, vocabulary bias and blank-span rescue. Some settings are cached for the
 * process, so tests that change their variables create FreshSettings after the environment and
 * before the engine.
 */
#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/ml/Model.h"
#include "LogCapture.h"
#include "MultilingualEngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace {

using namespace multilingualtest;

// Accepts an ASRError with the given code and nothing else; a call that returns normally fails the
// test, and another exception type is not caught here.
void expectAsrError(const std::function<void()>& call, ASRError::Code code) {
    try {
        call();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), code) << error.what();
    }
}

// Rounds to hundredths, because a start computed as frame times 0.08 need not equal the literal in
// the test exactly.
std::vector<double> starts(const std::vector<TokenTiming>& timings) {
    std::vector<double> out;
    for (const auto& timing : timings) out.push_back(std::round(timing.startTime * 100.0) / 100.0);
    return out;
}

// Silence, hello, world, silence, good, bye, !, silence: eight frames, four chunks.
const std::vector<int> kSentence{kSilence, 9, 10, kSilence, 11, 12, 13, kSilence};
// The five tokens sit on frames 1, 2, 4, 5 and 6, each multiplied by 0.08 s.
const std::vector<double> kSentenceStarts{0.08, 0.16, 0.32, 0.40, 0.48};

struct DecodeCase {
    const char* name;
    // Names of the step model files to copy. This choice decides which decode path the engine
    // takes.
    std::set<std::string> steps;
    bool stateful;
    bool split;
    bool prefetch;
};

class MultilingualEngineDecode : public ::testing::TestWithParam<DecodeCase> {
protected:
    tvtest::ScratchDir dir_;
};

// Whatever the step models, encoder or prefetch setting, the same audio must give the same text
// and the same starts. This is what allows one path to replace another.
TEST_P(MultilingualEngineDecode, ToneSentenceGivesOneTextAndOneTiming) {
    const DecodeCase& c = GetParam();
    std::map<std::string, std::string> switches;
    if (!c.prefetch) switches["OMBRISONIC_DISABLE_TRIPLE_STAGE"] = "0";
    ScopedEnvironment environment(switches);
    auto engine = loadEngine(variantCopy(dir_ / "set", c.steps, c.stateful), c.split);
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });

    engine->process(tones(kSentence));
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "hello world goodbye!");
    EXPECT_EQ(starts(timings), kSentenceStarts);
    ASSERT_FALSE(partials.empty());
    EXPECT_EQ(partials.back(), "hello world goodbye!");
    const auto stats = engine->statistics();
    // Eight frames fill exactly four chunks, so finish() has no rest to pad and adds no fifth one.
    EXPECT_EQ(stats.processedChunks, 4);
    EXPECT_EQ(stats.chunkCount, 4);
    EXPECT_EQ(engine->lastDecodeStats().tokenCount, 5);
    EXPECT_EQ(engine->absoluteFrameBase(), 8);
    // Speculation needs the batched joint to scan windows and the separate decoder to advance the
    // state after a hit.
    const bool speculative = c.steps.contains("joint_noencproj_batched") && c.steps.contains("decoder");
    EXPECT_EQ(stats.specWindowsTotal > 0, speculative);
}

// The last argument turns the case name into the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PathsEncodersPrefetch, MultilingualEngineDecode,
    ::testing::Values(
        DecodeCase{"b1", {"decoder_joint"}, false, false, true},
        DecodeCase{"b2", {"decoder_joint_argmax"}, false, false, true},
        DecodeCase{"b3", {"decoder_joint_noencproj"}, false, false, true},
        DecodeCase{"split", {"decoder", "joint"}, false, false, true},
        DecodeCase{"speculative_split_drain", {"decoder", "joint", "joint_noencproj_batched"}, false, false, true},
        DecodeCase{"speculative_b3_drain", {"decoder", "decoder_joint_noencproj", "joint_noencproj_batched"}, false,
                   false, true},
        DecodeCase{"b1_no_prefetch", {"decoder_joint"}, false, false, false},
        DecodeCase{"speculative_no_prefetch", {"decoder", "joint", "joint_noencproj_batched"}, false, false, false},
        DecodeCase{"b1_stateful", {"decoder_joint"}, true, false, true},
        DecodeCase{"speculative_stateful", {"decoder", "joint", "joint_noencproj_batched"}, true, false, true},
        DecodeCase{"b2_split_encoder", {"decoder_joint_argmax"}, false, true, true},
        DecodeCase{"speculative_split_encoder", {"decoder", "joint", "joint_noencproj_batched"}, false, true, true}),
    [](const ::testing::TestParamInfo<DecodeCase>& c) { return std::string(c.param.name); });

class MultilingualEngine : public ::testing::Test {
protected:
    std::unique_ptr<StreamingNemotronMultilingualAsrManager> load(const std::set<std::string>& steps) {
        return loadEngine(variantCopy(dir_ / "set", steps));
    }
    tvtest::ScratchDir dir_;
};

// Even an empty buffer is refused, so the model check comes before any look at the samples.
// Reading the transcript or the prompt id is allowed before loading.
TEST(MultilingualEngineCreated, RefusesToDecodeWithoutModels) {
    StreamingNemotronMultilingualAsrManager engine;
    EXPECT_EQ(engine.getPartialTranscript(), "");
    EXPECT_EQ(engine.mlConfiguration().computeUnits, platform::ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(engine.promptId(), 101);
    expectAsrError([&] { engine.process(std::vector<float>{}); }, ASRError::Code::notInitialized);
    expectAsrError([&] { engine.finish(); }, ASRError::Code::notInitialized);
}

TEST_F(MultilingualEngine, PrefetchedChunksSkipTheirOwnEncoderRun) {
    auto engine = load({"decoder_joint"});
    // Three chunks at once: the first two find the next chunk buffered.
    engine->process(tones({9, 10, kSilence, 11, kSilence, kSilence}));
    const auto stats = engine->statistics();
    // A chunk encoded ahead of time is counted once, when it is decoded, so three chunks stay
    // three.
    EXPECT_EQ(stats.processedChunks, 3);
    EXPECT_EQ(engine->getPartialTranscript(), "hello world good");
    EXPECT_GT(stats.encNanos, 0u);
}

TEST_F(MultilingualEngine, SpeculativeWindowsAreCountedAndCanBeSwitchedOff) {
    {
        auto engine = load({"decoder", "joint", "joint_noencproj_batched"});
        engine->process(tones(kSentence));
        // Two frames a chunk: [_ hello], [world _], [good bye], [! _]; a hit restarts after its frame.
        const auto stats = engine->statistics();
        // The four chunks need 1, 2, 2 and 2 windows. In the first the hit is on the last frame
        // and nothing remains to scan. The two trailing silences after "world" and "!" give the
        // blank windows, and the other five are hits.
        EXPECT_EQ(stats.specWindowsTotal, 7);
        EXPECT_EQ(stats.specWindowsAllBlank, 2);
        EXPECT_EQ(stats.specWindowsHitNonBlank, 5);
    }
    // The switch ignores case. With it off, the engine decodes with the plain decoder and joint
    // and must reach the same text.
    for (const char* off : {"No", "FALSE", "0"}) {
        ScopedEnvironment environment{{"OMBRISONIC_ENABLE_SMART_SPECULATIVE", off}};
        auto engine = load({"decoder", "joint", "joint_noencproj_batched"});
        engine->process(tones(kSentence));
        EXPECT_EQ(engine->statistics().specWindowsTotal, 0) << off;
        EXPECT_EQ(engine->finish(), "hello world goodbye!");
    }
}

// Token 0 comes from the first frame, then the repeating code would go on without end, so the
// limit leaves tokens 1 to 10. Both the fused and the speculative path must stop at the same
// place.
TEST_F(MultilingualEngine, AFrameYieldsAtMostTenTokens) {
    for (const auto& steps : std::vector<std::set<std::string>>{
             {"decoder_joint"}, {"decoder", "joint", "joint_noencproj_batched"}}) {
        auto engine = load(steps);
        engine->process(tones({0, kRepeat, kSilence, kSilence}));
        const auto [text, timings] = engine->finishWithTokenTimings();
        EXPECT_EQ(text, "the quick brown fox jumps over lazy dog hello world");
        ASSERT_EQ(timings.size(), 11u);
        // All ten tokens of the second frame share its start, because the time belongs to the
        // frame and not to the token.
        EXPECT_DOUBLE_EQ(timings.back().startTime, 0.08);
    }
}

TEST_F(MultilingualEngine, TheLanguageThePromptNamesIsDetected) {
    auto engine = load({"decoder_joint"});
    engine->setLanguage("de");
    EXPECT_EQ(engine->promptId(), 2);
    engine->process(tones({kSilence, 9, kSilence, kSilence}));
    EXPECT_EQ(engine->detectedLanguage(), "de");
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(timings.size(), 1u);  // the tag has no timing
    // The language tag counts as a decoded token although it appears in neither the text nor the
    // timings: one for "hello" and one for the tag.
    EXPECT_EQ(engine->lastDecodeStats().tokenCount, 2);
    EXPECT_EQ(engine->lastDecodeStats().detectedLanguage, "de");
}

// The seed is the tag of the current language, so setLanguage() comes first here. The language is
// then known before any audio arrives, and reset() has to seed again because it discards the
// decoder state.
TEST_F(MultilingualEngine, ForcedPrefixSeedsTheLanguage) {
    dltest::LogCapture logs;
    auto engine = load({"decoder", "joint"});
    engine->setLanguage("en");
    engine->setForcedPrefix(true);
    EXPECT_TRUE(engine->forcedPrefixEnabled());
    EXPECT_EQ(engine->detectedLanguage(), "en");
    EXPECT_TRUE(logs.contains("Forced prefix: seeded decoder with lang-tag token id 14 for en"));
    engine->reset();
    EXPECT_EQ(engine->detectedLanguage(), "en");  // seeded again
}

TEST_F(MultilingualEngine, FinishPadsTheRestAndTwiceGivesNothing) {
    auto engine = load({"decoder_joint"});
    engine->process(tones({9}));  // half a chunk: buffered
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_EQ(engine->finish(), "hello");
    // The first finish() ends the utterance and clears its tokens, so a second one must not repeat
    // the text or keep the old token count.
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->lastDecodeStats().tokenCount, 0);
}

// Asking for terminal punctuation also capitalises the first letter, as the result shows.
TEST_F(MultilingualEngine, TerminalPunctuationWhenAsked) {
    auto engine = load({"decoder_joint"});
    engine->setAppendTerminalPunctuation(true);
    engine->process(tones({9, 10, kSilence, kSilence}));
    EXPECT_EQ(engine->finish(), "Hello world.");
}

// The text is trimmed, capitalised and closed with a mark chosen by language: a full stop by
// default and the ideographic one for Chinese and Japanese, with or without a region. Text that
// already ends in a question mark or an ellipsis gets nothing more, and text of whitespace alone
// comes back untouched.
TEST(MultilingualTerminalPunctuation, Table) {
    using M = StreamingNemotronMultilingualAsrManager;
    EXPECT_EQ(M::applyTerminalPunctuation("  hello world \n", std::nullopt), "Hello world.");
    EXPECT_EQ(M::applyTerminalPunctuation("\u4f60\u597d", std::string("zh")), "\u4f60\u597d\u3002");
    EXPECT_EQ(M::applyTerminalPunctuation("\u3053\u3093", std::string("ja-JP")), "\u3053\u3093\u3002");
    EXPECT_EQ(M::applyTerminalPunctuation("why?", std::string("en")), "Why?");
    EXPECT_EQ(M::applyTerminalPunctuation("wait\u2026", std::nullopt), "Wait\u2026");
    EXPECT_EQ(M::applyTerminalPunctuation(" \n ", std::nullopt), " \n ");
}

TEST_F(MultilingualEngine, ResetStartsTheTimelineAgain) {
    auto engine = load({"decoder_joint"});
    engine->process(tones({9, 10, kSilence, kSilence}));
    engine->reset();
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_EQ(engine->absoluteFrameBase(), 0);
    engine->process(tones({kSilence, 11, kSilence, kSilence}));
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "good");
    // The word sits on frame 1 of the new timeline. Had the two earlier chunks still counted, it
    // would be on frame 5 and start at 0.40 s.
    EXPECT_EQ(starts(timings), std::vector<double>{0.08});
    EXPECT_EQ(engine->statistics().chunkCount, 4);  // statistics outlive a reset
}

TEST_F(MultilingualEngine, CleanupReleasesTheModels) {
    auto engine = load({"decoder_joint"});
    engine->cleanup();
    // After cleanup() the engine answers just as one that never loaded its models.
    expectAsrError([&] { engine->process(std::vector<float>{}); }, ASRError::Code::notInitialized);
}

// An argmax model returns a chosen id without scores, so there is nothing for a bonus to change.
// Once a vocabulary is set, the engine must move to decoder_joint, which gives logits, and it does
// so in mid-stream while keeping the decoder state.
TEST_F(MultilingualEngine, BiasMovesTheArgmaxPathToLogits) {
    const auto folder = variantCopy(dir_ / "set", {"decoder_joint_argmax", "decoder_joint"});
    const auto shared = SharedNemotronMultilingualModels::load(folder, std::nullopt, {});
    StreamingNemotronMultilingualAsrManager engine(platform::ml::ModelConfiguration{});
    engine.loadFromShared(shared);
    engine.process(tones({9, kSilence}));
    EXPECT_GT(shared.decoderJointArgmax->runStatistics().calls, 0u);
    EXPECT_EQ(shared.decoderJoint->runStatistics().calls, 0u);
    // False although a logits model is loaded, because no vocabulary has been set yet.
    EXPECT_FALSE(engine.canApplyVocabularyBias());

    // A bonus below the fixture's one-hot margin: the choice stays, the path changes.
    engine.setCustomVocabulary({CustomVocabularyTerm("goodbye", 0.5f)});
    EXPECT_TRUE(engine.canApplyVocabularyBias());
    // Both engine and test hold the same model objects, so the call counters show which path ran.
    const auto argmaxCalls = shared.decoderJointArgmax->runStatistics().calls;
    engine.process(tones({10, kSilence}));
    EXPECT_EQ(shared.decoderJointArgmax->runStatistics().calls, argmaxCalls);
    EXPECT_GT(shared.decoderJoint->runStatistics().calls, 0u);
    // "hello" came from the argmax path and "world" from the logits path, in one unbroken
    // utterance.
    EXPECT_EQ(engine.finish(), "hello world");

    engine.setCustomVocabulary({});
    EXPECT_FALSE(engine.canApplyVocabularyBias());
}

// With only the argmax model in the folder, the vocabulary cannot take effect. The engine logs
// this once and goes on without bias instead of throwing.
TEST_F(MultilingualEngine, BiasNeedsALogitsModel) {
    dltest::LogCapture logs;
    auto engine = load({"decoder_joint_argmax"});
    engine->setCustomVocabulary({CustomVocabularyTerm("goodbye")});
    EXPECT_FALSE(engine->canApplyVocabularyBias());
    EXPECT_EQ(logs.countStartingWith("Custom vocabulary requires a logits-producing step decoder"), 1u);
}

TEST_F(MultilingualEngine, BiasLoadsDecoderJointFromTheModelFolder) {
    dltest::LogCapture logs;
    const auto folder = variantCopy(dir_ / "set", {"decoder_joint_argmax"});
    auto engine = loadEngine(folder);
    // Arrives after the set was loaded: found when the vocabulary needs it.
    fs::copy_file(engineSet() / "decoder_joint.onnx", folder / "decoder_joint.onnx");
    // A weight of 8 is above the limit of 6, so the term is kept with the default weight of 4.5
    // and the log says so.
    engine->setCustomVocabulary({CustomVocabularyTerm("goodbye", 8.0f)});
    EXPECT_TRUE(engine->canApplyVocabularyBias());
    EXPECT_EQ(logs.countStartingWith("Loaded decoder_joint for custom vocabulary"), 1u);
    EXPECT_EQ(logs.countStartingWith("Custom vocabulary: 1 term(s) with weight > 6 use the 4.5 default"), 1u);
}

struct GateCase {
    const char* threshold;
    const char* hangover;
    // Expected number of skipped chunks out of the six that the test sends.
    std::int64_t skipped;
};

class MultilingualEnergyGate : public ::testing::TestWithParam<GateCase> {
protected:
    tvtest::ScratchDir dir_;
};

TEST_P(MultilingualEnergyGate, QuietChunksAfterTheHangoverAreSkipped) {
    const GateCase& c = GetParam();
    ScopedEnvironment environment{{"OMBRISONIC_VAD_RMS_THRESHOLD", c.threshold},
                                  {"OMBRISONIC_VAD_HANGOVER_CHUNKS", c.hangover}};
    // The settings are read once per process, so without this the engine could run with the values
    // of an earlier case.
    FreshSettings fresh;
    auto engine = loadEngine(variantCopy(dir_ / "set", {"decoder_joint"}));
    // Loud, then four quiet chunks, then loud.
    auto samples = tones({9, 10});
    // The first two tones fill one chunk; growing the buffer to five chunks adds the four silent
    // ones.
    samples.resize(5 * kChunkSamples, 0.0f);
    const auto tail = tones({11, kSilence});
    samples.insert(samples.end(), tail.begin(), tail.end());
    engine->process(samples);
    const auto stats = engine->statistics();
    EXPECT_EQ(stats.chunkCount, 6);
    EXPECT_EQ(stats.vadSkipCount, c.skipped);
    EXPECT_EQ(stats.processedChunks, 6 - c.skipped);
    EXPECT_EQ(engine->absoluteFrameBase(), 12);  // skipped chunks keep the timeline
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "hello world good");
    // "good" is the first frame of the sixth chunk, frame 10, and so starts at 0.80 s however many
    // chunks before it were skipped.
    EXPECT_EQ(starts(timings), (std::vector<double>{0.0, 0.08, 0.80}));
}

// With a hangover of 2 the first of the four quiet chunks is still decoded and three are skipped;
// with 1 all four are. A hangover of 5 is longer than the quiet run, so none are. The value -3
// falls back to 2, and thresholds of 0 and 1.5 switch the gate off.
INSTANTIATE_TEST_SUITE_P(Settings, MultilingualEnergyGate,
                         ::testing::Values(GateCase{"0", "2", 0}, GateCase{"1.5", "2", 0}, GateCase{"0.01", "2", 3},
                                           GateCase{"0.01", "1", 4}, GateCase{"0.01", "+5", 0},
                                           GateCase{"0.01", "-3", 3}));

// The spoken frames are 22 and 23. The span that is decoded again covers seven frames from 19 to
// 25, which is the logged 0.56 s, so it includes some context on both sides.
TEST_F(MultilingualEngine, BlankSpanIsDecodedAgainFromAFreshState) {
    dltest::LogCapture logs;
    auto engine = load({"decoder_joint"});
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    // The encoder falls silent after ten chunks: speech in chunk 12 decodes blank live.
    std::vector<int> codes(22, kSilence);
    codes[1] = 11;
    codes.insert(codes.end(), {9, 10, kSilence, kSilence, kSilence, kSilence});
    engine->process(tones(codes));
    const auto stats = engine->statistics();
    EXPECT_EQ(stats.detectedBlankSpanCount, 1);
    EXPECT_EQ(stats.blankRescueCount, 1);
    EXPECT_TRUE(logs.contains("Blank-span rescue recovered 2 token(s) from a 0.56s span at frame 19"));
    // The 28 codes make 14 chunks. Counting the second decode as well would break the link between
    // chunks and the timeline.
    EXPECT_EQ(stats.processedChunks, 14);  // the re-decode's chunks are not counted
    EXPECT_EQ(engine->absoluteFrameBase(), 28);
    EXPECT_EQ(partials.back(), "good hello world");
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "good hello world");
    // Recovered tokens keep their place in the stream: frame 22 is 1.76 s and frame 23 is 1.84 s,
    // not times relative to the span.
    EXPECT_EQ(starts(timings), (std::vector<double>{0.08, 1.76, 1.84}));
}

// A partial that has been shown should not have words inserted into its middle later. While a loud
// span without words is open, tokens from around it are therefore held back until the rescue has
// decided.
TEST_F(MultilingualEngine, PartialsHoldBackWhatARescueCouldPrecede) {
    dltest::LogCapture logs;
    auto engine = load({"decoder_joint"});
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    // hello; then a loud span whose only live token is "!" (frame 4 repeats the
    // running token, so live it is blank). Fresh, frame 4 reads "hello" again.
    engine->process(tones({kSilence, 9, kSilence, kSilence, 9, 13, 13, kSilence, kSilence, kSilence}));
    // "hello!" was decoded at chunk 3 but never shown while the span stayed open.
    EXPECT_EQ(partials, (std::vector<std::string>{"hello", "hello hello!!"}));
    EXPECT_TRUE(logs.contains("Blank-span rescue recovered 2 token(s) from a 0.40s span at frame 4"));
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "hello hello!!");
    // Inserted before the first token that starts later.
    EXPECT_EQ(starts(timings), (std::vector<double>{0.08, 0.32, 0.40, 0.40}));
}

// A detected span is not yet a rescue. The fresh decode yields only a mark, so its result is
// dropped, the rescue count stays 0 and no token or timing enters the stream.
TEST_F(MultilingualEngine, ARescueOfPunctuationOnlyInsertsNothing) {
    dltest::LogCapture logs;
    auto engine = load({"decoder_joint"});
    std::vector<int> codes(22, kSilence);
    codes.insert(codes.end(), {13, 13, kSilence, kSilence, kSilence, kSilence});
    engine->process(tones(codes));
    const auto stats = engine->statistics();
    EXPECT_EQ(stats.detectedBlankSpanCount, 1);
    EXPECT_EQ(stats.blankRescueCount, 0);
    EXPECT_TRUE(logs.contains("Blank-span rescue found no lexical content in a 0.56s span at frame 19"));
    EXPECT_TRUE(engine->getTokenTimings().empty());
    EXPECT_EQ(engine->finish(), "");
}

TEST_F(MultilingualEngine, RescueSwitchedOffLeavesTheSpanBlank) {
    // An empty value is enough to switch the rescue off.
    ScopedEnvironment environment{{"OMBRISONIC_DISABLE_BLANK_RESCUE", ""}};
    FreshSettings fresh;
    auto engine = load({"decoder_joint"});
    std::vector<int> codes(22, kSilence);
    codes.insert(codes.end(), {9, 10, kSilence, kSilence, kSilence, kSilence});
    engine->process(tones(codes));
    // With the rescue off, spans are not even detected, so the two spoken frames near the end stay
    // blank.
    EXPECT_EQ(engine->statistics().detectedBlankSpanCount, 0);
    EXPECT_EQ(engine->finish(), "");
}

TEST_F(MultilingualEngine, HeldBytesCountTheStreamsOwnArrays) {
    auto engine = load({"decoder_joint"});
    // Two cache sets of [1,4,4,64] + [1,4,64,4] floats at least.
    EXPECT_GE(engine->heldBytes(), 2 * 2 * 4 * 4 * 64 * 4);
}

}  // namespace
}  // namespace ombrisonic

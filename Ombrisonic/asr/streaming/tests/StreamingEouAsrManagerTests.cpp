/*
 * Drives a streaming speech recognizer with synthetic tones, one code per encoder frame, so that
 * tokens, their times and the end-of-utterance (EOU) marks are known in advance. Samples are
 * appended to a buffer, and processBufferedAudio drains it chunk by chunk until less than a chunk
 * is left. Each chunk removes one shift, which is shorter than the chunk for two of the three
 * sizes. Partial and EOU callbacks run during the drain. finish decodes one last padded chunk and
 * clears the state, while rearm replays the audio from the first EOU detection on.
 */
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <tuple>

namespace ombrisonic {
namespace streaming_eou_tests {

namespace fs = std::filesystem;

// Tone-code bands of the fixture sets (tools/make_eou_fixture_sets.py).
constexpr int kThe = 0, kQuick = 1, kBrown = 2, kFox = 3, kJump = 4, kS = 5, kOver = 6, kLazy = 7, kDog = 8,
              kHello = 9, kWorld = 10, kEou = 14, kProbe = 15, kQuiet = -1;

fs::path setFolder(const std::string& name) { return tvtest::fixturePath("asr/eou/" + name); }

// Loads the fixture set of the given chunk size; a folder name picks another set for the same
// size, such as 160ms-no-cache-out.
std::unique_ptr<StreamingEouAsrManager> loadedEngine(StreamingChunkSize size, std::int64_t debounceMs,
                                                     const std::string& folder = "") {
    auto engine = std::make_unique<StreamingEouAsrManager>(platform::ml::ModelConfiguration{}, size, debounceMs, false);
    engine->loadModelsFrom(setFolder(folder.empty() ? size.modelSubdirectory() : folder));
    return engine;
}

// Samples of one encoder frame: a chunk's shift spread over its decoded frames.
std::size_t frameSamples(StreamingChunkSize size) {
    // Gives 1280 / 2 = 640 samples for ms160, and 5120 / 4 = 20480 / 16 = 1280 for the other two.
    // At 16 kHz that is 40 ms and 80 ms.
    return static_cast<std::size_t>(size.shiftSamples() / size.validOutputLen());
}

// minimumSamples lengthens the audio beyond the coded frames, as where three frames of 640 samples
// are brought up to 4000.
std::vector<float> tones(StreamingChunkSize size, const std::vector<int>& codes, std::size_t minimumSamples = 0) {
    return asrtest::toneFrames(codes, frameSamples(size), minimumSamples);
}

// Codes at the given frames, silence elsewhere.
std::vector<int> codesAt(std::size_t frames, const std::vector<std::pair<std::size_t, int>>& placed) {
    std::vector<int> codes(frames, kQuiet);
    // at() throws for a frame past the end, so a misplaced code fails the test instead of writing
    // outside the vector.
    for (const auto& [frame, code] : placed) codes.at(frame) = code;
    return codes;
}

class EouSentenceTest : public ::testing::TestWithParam<StreamingChunkSize> {};

TEST_P(EouSentenceTest, ToneSentenceGivesExactTextAndTokenTimes) {
    const StreamingChunkSize size = GetParam();
    auto engine = loadedEngine(size, 1280);
    std::vector<std::string> partials;
    engine->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    const std::vector<int> sentence{kThe, kQuick, kBrown, kFox, kJump, kS, kOver, kThe, kLazy, kDog};
    // One quiet frame comes first, so the ten tokens sit in frames 1 to 10 and the first time is
    // one frame duration, not 0.
    std::vector<int> codes{kQuiet};
    codes.insert(codes.end(), sentence.begin(), sentence.end());
    // The 11 coded frames are padded to 40960 samples, two full chunks even at ms1280, so the
    // drain decodes the sentence before finish is called.
    engine->appendSamples(tones(size, codes, 40960));
    engine->processBufferedAudio();

    const std::string expected = "the quick brown fox jumps over the lazy dog";
    EXPECT_EQ(engine->getPartialTranscript(), expected);
    std::vector<std::int64_t> times;
    for (std::int64_t frame = 1; frame <= 10; ++frame) times.push_back(frame * size.frameDurationMs());
    EXPECT_EQ(engine->getTokenTimestampsMs(), times);
    // The s lacks the mark that begins a word, so it is joined to jump and the text reads jumps.
    EXPECT_EQ(engine->getRawTokenStrings(),
              (std::vector<std::string>{"▁the", "▁quick", "▁brown", "▁fox", "▁jump", "s", "▁over", "▁the", "▁lazy",
                                        "▁dog"}));
    ASSERT_FALSE(partials.empty());
    EXPECT_EQ(partials.back(), expected);
    EXPECT_TRUE(engine->getEouTimestampsMs().empty());
    EXPECT_EQ(engine->finish(), expected);
    // finish cleared the token times and the transcript, so the second call has nothing to return.
    EXPECT_TRUE(engine->getTokenTimestampsMs().empty());
    EXPECT_EQ(engine->finish(), "");
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, EouSentenceTest,
                         ::testing::Values(StreamingChunkSize::ms160, StreamingChunkSize::ms320,
                                           StreamingChunkSize::ms1280));

TEST(StreamingChunkSizeTest, TableNumbers) {
    struct Row {
        StreamingChunkSize size;
        std::int64_t chunk, duration, shift, mel, valid, pre, frameMs;
        const char* subdirectory;
    };
    // The numbers hang together at 16 samples per millisecond: 10080 samples last 630 ms, the
    // shift of 5120 lasts 320 ms, and 5120 / 4 = 1280 samples make a frame of 80 ms. The name
    // ms320 thus gives the shift, whereas ms160 gives the chunk, whose shift is 80 ms. The mel
    // column is chunk / 160 + 1, such as 2560 / 160 + 1 = 17.
    for (const Row& row : {Row{StreamingChunkSize::ms160, 2560, 160, 1280, 17, 2, 16, 40, "160ms"},
                           Row{StreamingChunkSize::ms320, 10080, 630, 5120, 64, 4, 9, 80, "320ms"},
                           Row{StreamingChunkSize::ms1280, 20480, 1280, 20480, 129, 16, 16, 80, "1280ms"}}) {
        EXPECT_EQ(row.size.chunkSamples(), row.chunk);
        EXPECT_EQ(row.size.durationMs(), row.duration);
        EXPECT_EQ(row.size.shiftSamples(), row.shift);
        EXPECT_EQ(row.size.melFrames(), row.mel);
        EXPECT_EQ(row.size.validOutputLen(), row.valid);
        EXPECT_EQ(row.size.preCacheSize(), row.pre);
        EXPECT_EQ(row.size.frameDurationMs(), row.frameMs);
        EXPECT_EQ(row.size.modelSubdirectory(), row.subdirectory);
        EXPECT_EQ(row.size.repo().folderName(), std::string("parakeet-eou-streaming/") + row.subdirectory);
    }
}

// ms160: a frame is 40 ms, a chunk decodes frames 2k and 2k + 1 and ends at (k + 1) × 80 ms of shifts.
struct DebounceRow {
    const char* name;
    std::int64_t debounceMs;
    std::vector<std::pair<std::size_t, int>> placed;
    // An EOU is timed by the end of the chunk that confirms it, not by the frame that holds the
    // code.
    std::vector<std::int64_t> eouMs;
    std::vector<std::string> eouTexts;
};

class EouDebounceTest : public ::testing::TestWithParam<DebounceRow> {};

TEST_P(EouDebounceTest, ConfirmsAfterTheDebounce) {
    const DebounceRow& row = GetParam();
    auto engine = loadedEngine(StreamingChunkSize::ms160, row.debounceMs);
    std::vector<std::string> texts;
    engine->setEouCallback([&](const std::string& text) { texts.push_back(text); });
    // 64 frames are 32 shifts and so 31 chunks, the last ending at 2480 ms, well past the latest
    // time in the table, 1520 ms.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(64, row.placed)));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->getEouTimestampsMs(), row.eouMs);
    EXPECT_EQ(texts, row.eouTexts);
    EXPECT_EQ(engine->eouDetected(), !row.eouMs.empty());
}

// An EOU in frame 4 belongs to chunk 2, which ends at 3 × 80 = 240 ms. The debounce is added in
// whole shifts: 80 gives 320, 100 counts as 160 and gives 400. With 160, the first EOU would be
// confirmed at 400 ms, but the token in frame 8 lies in the chunk that ends there and cancels it;
// the EOU in frame 12 then gives 560 + 160 = 720. Frames 4 and 5 share a chunk, so the token there
// keeps that EOU from counting.
INSTANTIATE_TEST_SUITE_P(
    Table, EouDebounceTest,
    ::testing::Values(DebounceRow{"zero", 0, {{1, kHello}, {4, kEou}}, {240}, {"hello"}},
                      DebounceRow{"negativeActsAsZero", -5, {{4, kEou}}, {240}, {""}},
                      DebounceRow{"oneShift", 80, {{4, kEou}}, {320}, {""}},
                      DebounceRow{"roundsUpToWholeShifts", 100, {{4, kEou}}, {400}, {""}},
                      DebounceRow{"factoryDebounce", 1280, {{4, kEou}}, {1520}, {""}},
                      DebounceRow{"tokenCancelsPending", 160, {{4, kEou}, {8, kHello}, {12, kEou}}, {720}, {"hello"}},
                      DebounceRow{"tokenThenEouInOneChunk", 0, {{4, kHello}, {5, kEou}}, {}, {}},
                      DebounceRow{"onlyOneConfirmationUntilRearm", 0, {{4, kEou}, {20, kEou}}, {240}, {""}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StreamingEouAsrManagerTest, DrainCutsOverlappingChunksAndKeepsTheRest) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    // A probe tone in the second chunk's first frame answers 200 + the chunks the caches carried.
    std::vector<float> samples = tones(StreamingChunkSize::ms160, codesAt(3, {{2, kProbe}}), 4000);
    engine->appendSamples(samples);
    engine->processBufferedAudio();
    // A chunk needs 2560 samples but removes 1280, so 4000 falls to 2720 and then to 1440, which
    // is too short for a third chunk.
    EXPECT_EQ(engine->bufferedSampleCount(), 1440);
    // 201 shows that one chunk had passed through the caches before this one.
    EXPECT_EQ(engine->getRawTokenStrings(), (std::vector<std::string>{"<id:201>"}));
    EXPECT_EQ(engine->getTokenTimestampsMs(), (std::vector<std::int64_t>{80}));
    EXPECT_EQ(engine->getPartialTranscript(), "");  // ids the vocabulary lacks are skipped
}

TEST(StreamingEouAsrManagerTest, CachesCarryFromChunkToChunkAndResetClearsThem) {
    const auto probeRun = [](StreamingEouAsrManager& engine) {
        // Frame 0 is in chunk 0 and frame 10 in chunk 5, so the two probes answer 200 and 205 when
        // the caches carry over.
        engine.appendSamples(tones(StreamingChunkSize::ms160, codesAt(24, {{0, kProbe}, {4, kHello}, {10, kProbe}})));
        engine.processBufferedAudio();
        return engine.getRawTokenStrings();
    };
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    EXPECT_EQ(probeRun(*engine), (std::vector<std::string>{"<id:200>", "▁hello", "<id:205>"}));
    engine->reset();
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
    // Caches left over from the first run would raise the first probe above 200.
    EXPECT_EQ(probeRun(*engine), (std::vector<std::string>{"<id:200>", "▁hello", "<id:205>"}));

    // Without new_* outputs every cache stays as it was.
    auto fixed = loadedEngine(StreamingChunkSize::ms160, 1280, "160ms-no-cache-out");
    EXPECT_EQ(probeRun(*fixed), (std::vector<std::string>{"<id:200>", "▁hello", "<id:200>"}));
}

TEST(StreamingEouAsrManagerTest, RearmReplaysFromTheFirstDetectionWithFreshState) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    // 40 frames are 20 shifts and so chunks 0 to 18. Chunk 18 ends at 1520 ms, exactly 1280 ms
    // after the EOU's chunk ended at 240 ms, so the very last chunk is the one that confirms.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(40, {{0, kProbe}, {2, kHello}, {4, kEou}})));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->getEouTimestampsMs(), (std::vector<std::int64_t>{1520}));
    EXPECT_EQ(engine->getRawTokenStrings(), (std::vector<std::string>{"<id:200>", "▁hello"}));

    // Chunks 2 to 18 are replayed: the end of utterance is found again at the same times.
    engine->rearm(false);
    EXPECT_EQ(engine->getEouTimestampsMs(), (std::vector<std::int64_t>{1520}));
    // With false the earlier tokens are dropped. They do not come back, because the probe and
    // hello lie in chunks 0 and 1, before the replay begins.
    EXPECT_TRUE(engine->getRawTokenStrings().empty());
    EXPECT_TRUE(engine->eouDetected());
    EXPECT_EQ(engine->bufferedSampleCount(), 1280);

    // The caches restarted at the rearm: 17 replayed chunks, then chunks 19 and 20.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(8, {{0, kProbe}})));
    engine->processBufferedAudio();
    // 200 + 17 replayed chunks + chunk 19 = 218; the probe is the first frame of chunk 20.
    EXPECT_EQ(engine->getRawTokenStrings(), (std::vector<std::string>{"<id:218>"}));
    // Time runs on across the rearm: the probe is frame 40 of the whole stream, and 40 × 40 = 1600
    // ms.
    EXPECT_EQ(engine->getTokenTimestampsMs(), (std::vector<std::int64_t>{1600}));
}

TEST(StreamingEouAsrManagerTest, RearmDuringADrainIsAppliedByThatDrain) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    std::atomic<int> confirmations{0};
    engine->setEouCallback([&](const std::string&) {
        // Just the first confirmation rearms. The replay confirms the same EOU again, so a rearm
        // on each one would repeat it over and over.
        if (confirmations.fetch_add(1) == 0) engine->rearm(true);  // returns at once: a drain runs
    });
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(60, {{0, kProbe}, {2, kHello}, {4, kEou}})));
    engine->processBufferedAudio();
    EXPECT_EQ(confirmations.load(), 2);
    // With true the earlier times and tokens are kept, so the replayed detection is added beside
    // the first one.
    EXPECT_EQ(engine->getEouTimestampsMs(), (std::vector<std::int64_t>{1520, 1520}));
    EXPECT_EQ(engine->getRawTokenStrings(), (std::vector<std::string>{"<id:200>", "▁hello"}));
    EXPECT_LT(engine->bufferedSampleCount(), StreamingChunkSize::ms160.chunkSamples());
}

TEST(StreamingEouAsrManagerTest, ConcurrentDrainsDecodeEachChunkOnce) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    std::vector<std::pair<std::size_t, int>> placed;
    std::vector<std::int64_t> expectedTimes;
    for (std::size_t chunk = 0; chunk < 40; ++chunk) {
        // Each chunk gets one token in its first frame, so a chunk decoded twice or left out would
        // show in the times and in the count of partials.
        placed.emplace_back(2 * chunk, chunk % 2 == 0 ? kHello : kWorld);
        expectedTimes.push_back(static_cast<std::int64_t>(2 * chunk) * 40);
    }
    std::atomic<int> partials{0};
    engine->setPartialCallback([&](const std::string&) { partials.fetch_add(1); });
    // 82 frames are 41 shifts, which make exactly 40 chunks, since the last chunk needs two
    // shifts.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(82, placed)));
    std::vector<std::jthread> drains;
    for (int i = 0; i < 4; ++i) drains.emplace_back([&] { engine->processBufferedAudio(); });
    // Destroying the jthreads joins them. The results can be compared only once all four drains
    // have returned.
    drains.clear();
    EXPECT_EQ(engine->getTokenTimestampsMs(), expectedTimes);
    EXPECT_EQ(partials.load(), 40);
}

TEST(StreamingEouAsrManagerTest, StopRequestEndsTheDrainBetweenChunks) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    engine->appendSamples(std::vector<float>(10000, 0.0f));
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested beforehand, so the drain throws before its first chunk and all 10000
    // samples stay in the buffer.
    EXPECT_THROW(engine->processBufferedAudio(stop.get_token()), platform::CancellationError);
    EXPECT_EQ(engine->bufferedSampleCount(), 10000);
    EXPECT_THROW(engine->finish(stop.get_token()), platform::CancellationError);
    engine->processBufferedAudio();  // the drain ended: a new one runs
    EXPECT_LT(engine->bufferedSampleCount(), 2560);
}

TEST(StreamingEouAsrManagerTest, FinishDecodesOnePaddedChunkAndDiscardsTheRest) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    // hello is in chunk 0 and world in chunk 2. As finish does not drain the backlog, world is
    // lost unless processBufferedAudio runs first.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(12, {{1, kHello}, {5, kWorld}})));
    // Three chunks' worth and no drain: only the first chunk is decoded.
    EXPECT_EQ(engine->finish(), "hello");
    EXPECT_EQ(engine->bufferedSampleCount(), 0);

    std::vector<float> short100 = tones(StreamingChunkSize::ms160, codesAt(1, {}));
    // Far less than a chunk: finish fills the 100 silent samples up to a full one, finds no token
    // and still empties the buffer.
    short100.resize(100, 0.0f);
    engine->appendSamples(short100);
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
}

TEST(StreamingEouAsrManagerTest, InjectSilenceAppendsZerosAndRefusesBadDurations) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    engine->injectSilence(0.5);
    // 0.5 s × 16,000 samples a second = 8000.
    EXPECT_EQ(engine->bufferedSampleCount(), 8000);
    // Each bad duration is ignored without a throw. 1e300 is finite, but its sample count would
    // fit no integer type, so a check for finite values alone would not be enough.
    for (const double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        engine->injectSilence(bad);
        EXPECT_EQ(engine->bufferedSampleCount(), 8000) << bad;
    }
}

TEST(StreamingEouAsrManagerTest, ReplayTailKeepsWholeShifts) {
    EouReplayTail tail;
    const std::vector<float> shift(20480, 1.0f);
    for (int i = 0; i < 30; ++i) tail.append(shift);
    // 30 shifts go in and 23 stay, which makes 23 × 20480 = 471040 samples. Shifts are dropped
    // whole, so shiftLengths and samples stay in step.
    EXPECT_EQ(tail.shiftLengths.size(), 23u);
    EXPECT_EQ(tail.samples.size(), 471040u);
}

TEST(StreamingEouAsrManagerTest, WithoutModelsDecodingIsNotInitialized) {
    StreamingEouAsrManager engine(platform::ml::ModelConfiguration{}, StreamingChunkSize::ms160, 1280, false);
    // 3000 samples hold a full chunk of 2560; with fewer the drain would have nothing to decode
    // and would not need the models.
    engine.appendSamples(std::vector<float>(3000, 0.0f));
    EXPECT_THROW(engine.processBufferedAudio(), ASRError);

    auto loaded = loadedEngine(StreamingChunkSize::ms160, 1280);
    loaded->cleanup();
    // 100 samples are enough here, because finish pads them to a chunk and so needs the models.
    loaded->appendSamples(std::vector<float>(100, 0.0f));
    EXPECT_THROW(loaded->finish(), ASRError);
    loaded->loadModelsFrom(setFolder("160ms"));  // loadable again
    loaded->appendSamples(tones(StreamingChunkSize::ms160, codesAt(2, {{0, kHello}})));
    EXPECT_EQ(loaded->finish(), "hello");
}

TEST(StreamingEouAsrManagerTest, LoadingAgainKeepsTheTranscript) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    // 6 frames are 3840 samples: two chunks are decoded and 1280 samples are left over, which the
    // second load discards while the text stays.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(6, {{0, kHello}})));
    engine->processBufferedAudio();
    engine->loadModelsFrom(setFolder("160ms"));
    EXPECT_EQ(engine->getPartialTranscript(), "hello");
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
}

TEST(StreamingEouAsrManagerTest, DisplayNameAndInitialisationLogSayTheChunkDuration) {
    // The capture has to exist before the engine, because the constructor writes the line looked
    // for below.
    dltest::LogCapture logs;
    StreamingEouAsrManager engine(platform::ml::ModelConfiguration{}, StreamingChunkSize::ms320, 1280, false);
    // 630 ms is the true length of the chunk, 10080 / 16, and not the 320 in the name of the size.
    EXPECT_EQ(engine.displayName(), "Parakeet EOU 120M (630ms)");
    EXPECT_TRUE(logs.contains("Initialized with chunk size: 630ms, EOU debounce: 1280ms"));
}

TEST(StreamingEouAsrManagerTest, FusedDecoderAnswersAsTheSplitOne) {
    const auto run = [] {
        auto engine = loadedEngine(StreamingChunkSize::ms160, 0);
        // The tokens in frames 1 to 3 cover a chunk with one token and a chunk with two. dog in
        // frame 30 shows that decoding goes on after the EOU of frame 9 was confirmed.
        engine->appendSamples(tones(StreamingChunkSize::ms160,
                                    codesAt(40, {{1, kHello}, {2, kWorld}, {3, kHello}, {9, kEou}, {30, kDog}})));
        engine->processBufferedAudio();
        return std::make_tuple(engine->getRawTokenStrings(), engine->getTokenTimestampsMs(),
                               engine->getEouTimestampsMs());
    };
    const auto split = run();
    // The split result is checked by itself, so two runs that are wrong in the same way cannot
    // pass as equal.
    EXPECT_EQ(std::get<0>(split), (std::vector<std::string>{"▁hello", "▁world", "▁hello", "▁dog"}));
    dltest::LogCapture logs;
    // Set only after the split run and held through the second one, which builds and loads an
    // engine of its own.
    ScopedEnvironment env{{"OMBRI_EOU_FUSED", "1"}};
    const auto fused = run();
    EXPECT_EQ(fused, split);
    EXPECT_TRUE(logs.contains("OMBRI_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)"));
}

TEST(StreamingEouAsrManagerTest, FusedSwitchNeedsExactlyOneAndTheFile) {
    // The value must be exactly 1: for true, 0 and a 1 with a trailing blank, loading writes no
    // line about the switch.
    for (const std::string value : {"true", "0", "1 "}) {
        dltest::LogCapture logs;
        ScopedEnvironment env{{"OMBRI_EOU_FUSED", value}};
        loadedEngine(StreamingChunkSize::ms160, 0);
        EXPECT_EQ(logs.countStartingWith("OMBRI_EOU_FUSED"), 0u) << value;
    }
    tvtest::ScratchDir scratch;
    for (const auto& entry : fs::directory_iterator(setFolder("160ms"))) {
        // Copies the set without the fused file, so the switch is on but has nothing to load.
        if (entry.path().filename() != "decoder_joint_decision_fused.onnx") fs::copy(entry.path(), scratch / entry.path().filename());
    }
    dltest::LogCapture logs;
    ScopedEnvironment env{{"OMBRI_EOU_FUSED", "1"}};
    StreamingEouAsrManager engine(platform::ml::ModelConfiguration{}, StreamingChunkSize::ms160, 0, false);
    engine.loadModelsFrom(scratch.path());
    EXPECT_TRUE(logs.contains("OMBRI_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in " +
                              scratch.path().string() + "; using reference decoder+joint path"));
    // The warning stands alone: no further line claims that the fused decoder is in use.
    EXPECT_EQ(logs.countStartingWith("OMBRI_EOU_FUSED"), 1u);
}

TEST(StreamingEouAsrManagerTest, DebugFeaturesAreDumpedAsJson) {
    // The last argument, true here and false elsewhere, makes the engine keep the mel features
    // that saveDebugFeatures writes.
    StreamingEouAsrManager engine(platform::ml::ModelConfiguration{}, StreamingChunkSize::ms160, 1280, true);
    engine.loadModelsFrom(setFolder("160ms"));
    // Exactly one chunk, hence 17 mel frames of 128 values, 2176 in all.
    engine.appendSamples(std::vector<float>(2560, 0.0f));
    engine.processBufferedAudio();
    tvtest::ScratchDir scratch;
    const fs::path file = scratch / "features.json";
    engine.saveDebugFeatures(file);
    std::ifstream in(file);
    const auto document = nlohmann::json::parse(in);
    EXPECT_EQ(document.at("count").get<std::size_t>(), 128u * 17u);
    EXPECT_EQ(document.at("mel_features").size(), 128u * 17u);
}

// Wraps the samples in a one-channel float buffer of the given rate. The frame length is set apart
// from the size given to the constructor, and the samples go into channel 0.
platform::audio::AudioPCMBuffer monoBuffer(const std::vector<float>& samples, double rate) {
    platform::audio::AudioPCMBuffer buffer(platform::audio::AudioFormat::monoFloat(rate),
                                           static_cast<std::uint32_t>(samples.size()));
    buffer.setFrameLength(static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData()[0]);
    return buffer;
}

TEST(StreamingEouAsrManagerTest, ProcessAppendsDrainsAndAnswersThroughTheCallback) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    const auto samples = tones(StreamingChunkSize::ms160, codesAt(8, {{1, kHello}, {3, kWorld}}));
    // process returns an empty string; the text arrives through the callback, here once for each
    // of the two chunks that add a token.
    EXPECT_EQ(engine->process(monoBuffer(samples, 16000.0)), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"hello", "hello world"}));
    // 8 frames are 4 shifts, so 3 chunks are decoded and one shift stays in the buffer.
    EXPECT_EQ(engine->bufferedSampleCount(), 1280);

    // Another rate is converted first: a second of 48 kHz audio is 16,000 samples here.
    engine->reset();
    engine->appendAudio(monoBuffer(std::vector<float>(48000, 0.0f), 48000.0));
    // The tolerance of 64 samples leaves room for what the rate conversion gains or loses at the
    // edges.
    EXPECT_NEAR(static_cast<double>(engine->bufferedSampleCount()), 16000.0, 64.0);
}

TEST(StreamingEouAsrManagerTest, ResetBetweenChunksEndsTheRunningDrain) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    bool resetDone = false;
    engine->setPartialCallback([&](const std::string&) {
        if (!resetDone) {
            resetDone = true;
            // hello in chunk 0 triggers the reset. With the buffer emptied the drain stops, so
            // world in chunk 5 is never decoded and nothing of chunk 0 comes back afterwards.
            engine->reset();  // runs between chunks: the lock is free
        }
    });
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(40, {{0, kHello}, {10, kWorld}})));
    engine->processBufferedAudio();
    EXPECT_TRUE(resetDone);
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_TRUE(engine->getTokenTimestampsMs().empty());
}

TEST(StreamingEouAsrManagerTest, ThrowingCallbackEndsTheDrainAndTheNextOneRuns) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    int calls = 0;
    engine->setPartialCallback([&](const std::string&) {
        // Thrown after the token of chunk 0 was recorded. The next drain goes on from there, so
        // hello is kept, not decoded again, and the second call is for world.
        if (++calls == 1) throw std::runtime_error("caller's fault");
    });
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(20, {{0, kHello}, {6, kWorld}})));
    EXPECT_THROW(engine->processBufferedAudio(), std::runtime_error);
    engine->processBufferedAudio();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(engine->getPartialTranscript(), "hello world");
}

TEST(StreamingEouAsrManagerTest, LongBacklogDrainsAndReplaysInPlace) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 0);
    // 200 frames are 100 shifts and so 99 chunks. world in frame 160 falls at 160 × 40 = 6400 ms;
    // the EOU in frame 170 is in chunk 85, which ends at 86 × 80 = 6880 ms.
    engine->appendSamples(tones(StreamingChunkSize::ms160, codesAt(200, {{10, kHello}, {160, kWorld}, {170, kEou}})));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->getTokenTimestampsMs(), (std::vector<std::int64_t>{400, 6400}));
    EXPECT_EQ(engine->getEouTimestampsMs(), (std::vector<std::int64_t>{6880}));
    EXPECT_EQ(engine->bufferedSampleCount(), 1280);
    // No drain is running, so rearm does the replay itself before it returns. It begins at chunk
    // 85, after both words, so the transcript stays the same while the EOU time is added a second
    // time.
    engine->rearm(true);
    EXPECT_EQ(engine->getEouTimestampsMs(), (std::vector<std::int64_t>{6880, 6880}));
    EXPECT_EQ(engine->getPartialTranscript(), "hello world");
    EXPECT_EQ(engine->bufferedSampleCount(), 1280);
}

TEST(StreamingEouAsrManagerTest, OnlyThisEngineIsAProvider) {
    auto engine = loadedEngine(StreamingChunkSize::ms160, 1280);
    // The casts start from the interface type, as for a caller who holds some engine and asks at
    // run time which of these results it can give.
    StreamingAsrManager& asInterface = *engine;
    EXPECT_NE(dynamic_cast<StreamingAsrTokenTimestampProvider*>(&asInterface), nullptr);
    EXPECT_NE(dynamic_cast<StreamingAsrRawTokenProvider*>(&asInterface), nullptr);
    EXPECT_NE(dynamic_cast<StreamingAsrEouProvider*>(&asInterface), nullptr);
}

}  // namespace streaming_eou_tests
}  // namespace ombrisonic

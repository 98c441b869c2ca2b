// Ten minutes of audio written in the fixture frame code go through the whole
// long-audio pipeline on the fixture model sets and come back token for
// token: nothing lost or repeated at any seam.

#include "ChunkTestRecordings.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {
namespace chunk_processor_end_to_end_tests {

struct SetCase {
    const char* folder;
    AsrModelVersion version;
    int firstId;  // ids from here on are word starts "w<id>" in the fixture vocabulary
    int idCount;
};

// Most tests below take the first row by index, so the v3 set has to stay on top.
const SetCase kSets[]{
    {"parakeet-tdt-0.6b-v3", AsrModelVersion::v3, 30, 900},
    {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m, 30, 990},
    {"parakeet-ja", AsrModelVersion::tdtJa, 10, 3000},
};

constexpr std::size_t kTenMinutesOfFrames = 7500;  // 600 s / 80 ms

// Settings not named here keep their defaults. Designated initializers must follow the order in
// which ASRConfig declares its members.
ASRConfig configWith(std::int64_t concurrency, bool dualDecode = false, bool seamGapRepair = true) {
    return ASRConfig{
        .parallelChunkConcurrency = concurrency, .dualDecodeArbitration = dualDecode, .seamGapRepair = seamGapRepair};
}

// Throws when the result has no timings, so callers check for them first.
std::vector<int> idsOf(const ASRResult& result) {
    std::vector<int> ids;
    for (const TokenTiming& timing : result.tokenTimings.value()) ids.push_back(static_cast<int>(timing.tokenId));
    return ids;
}

// The common check for a lossless run: same ids, same order, each at its own frame. A fatal
// assertion here leaves this helper only, so the calling test carries on after it.
void expectExactRecording(const ASRResult& result, const chunktest::Recording& recording) {
    ASSERT_TRUE(result.tokenTimings.has_value());
    const std::vector<int> ids = idsOf(result);
    // Works out a readable hint before the plain comparison fails, since thousands of ids are hard
    // to compare by eye. It finds the first index that differs and prints from four tokens before
    // it to five after, so a difference at 10 shows tokens 6 to 15.
    if (ids != recording.tokens) {
        std::size_t i = 0;
        while (i < ids.size() && i < recording.tokens.size() && ids[i] == recording.tokens[i]) ++i;
        std::string context;
        for (std::size_t j = (i > 4 ? i - 4 : 0); j < std::min(ids.size(), i + 6); ++j) {
            // Turns a start time back into a frame number, the reverse of (frame - 1) × 0.08: a
            // start of 0.16 s is frame 3.
            context += std::to_string(ids[j]) + "@" + std::to_string((*result.tokenTimings)[j].startTime / 0.08 + 1) + " ";
        }
        ADD_FAILURE() << "first difference at " << i << ": " << context << " expected frame "
                      << (i < recording.frames.size() ? recording.frames[i] : -1);
    }
    // Stops here when the lengths differ, so that the loop below cannot index past the end of the
    // recording's frames.
    ASSERT_EQ(ids.size(), recording.tokens.size());
    EXPECT_EQ(ids, recording.tokens);
    const auto& timings = *result.tokenTimings;
    for (std::size_t i = 0; i < timings.size(); ++i) {
        // One frame of emission delay.
        ASSERT_NEAR(timings[i].startTime, static_cast<double>(recording.frames[i] - 1) * 0.08, 1e-9) << i;
    }
    // One figure for the whole result, so a seam that mixed in other confidences would shift it.
    EXPECT_NEAR(result.confidence, 0.9, 1e-4);
}

TEST(ChunkProcessorEndToEndTest, TenMinutesComeBackTokenForTokenOnEveryFixtureSet) {
    const ScopedEnvironment environment{};
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.folder);
        const AsrModels models = managertest::loadFixtureSet(c.folder, c.version);
        const auto manager = std::make_shared<AsrManager>(configWith(4), models);
        const chunktest::Recording recording =
            chunktest::codedRecording(kTenMinutesOfFrames, c.firstId, c.idCount);
        std::vector<double> progress;
        std::vector<std::int64_t> reported;
        manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { reported.push_back(p.index); });
        const ChunkProcessor processor = chunktest::processorFor(recording.samples);
        // The empty optional is the language. Other tests give a language here and expect the same
        // tokens.
        const ASRResult result = processor.processWindows(*manager, std::chrono::steady_clock::now(),
                                                          [&](double v) { progress.push_back(v); }, std::nullopt);
        expectExactRecording(result, recording);
        // 7,500 frames of 1,280 samples at 16 kHz are 600 s.
        EXPECT_DOUBLE_EQ(result.duration, 600.0);
        EXPECT_FALSE(result.performanceMetrics.has_value());
        // Every window reported once; progress once per window but the last, rising.
        std::sort(reported.begin(), reported.end());
        // Windows may finish in any order with four workers, which is why the indices are sorted
        // first. This check also guards the subtraction below, which would wrap around on an empty
        // list.
        ASSERT_FALSE(reported.empty());
        for (std::size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], static_cast<std::int64_t>(i));
        EXPECT_EQ(progress.size(), reported.size() - 1);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

TEST(ChunkProcessorEndToEndTest, QuietGapsBetweenTokensStillJoinExactly) {
    // Without the loud filler the pause-aware plan starts windows in the
    // two blank frames between tokens.
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const auto manager = std::make_shared<AsrManager>(configWith(2), managertest::loadFixtureSet(c.folder, c.version));
    // A token every third frame leaves two blank frames in between, and the last argument turns
    // the loud filler off. The filler is what keeps the other recordings from having pauses.
    const chunktest::Recording recording = chunktest::codedRecording(4000, c.firstId, c.idCount, 3, false);
    const ChunkProcessor processor = chunktest::processorFor(recording.samples);
    expectExactRecording(processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt),
                         recording);
}

TEST(ChunkProcessorEndToEndTest, OneWorkerAndFourWorkersGiveTheSameResult) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const AsrModels models = managertest::loadFixtureSet(c.folder, c.version);
    const chunktest::Recording recording = chunktest::codedRecording(3000, c.firstId, c.idCount, 4);
    const ChunkProcessor processor = chunktest::processorFor(recording.samples);
    std::vector<std::vector<std::int64_t>> orders;
    std::vector<ASRResult> results;
    // The models are loaded once and shared, while each round gets its own manager, so no manager
    // state carries over from one worker count to the next.
    for (const std::int64_t workers : {0, 1, 4}) {
        const auto manager = std::make_shared<AsrManager>(configWith(workers), models);
        std::vector<std::int64_t> order;
        // The handler refers to a vector local to this round. That holds because processWindows
        // returns, and the order is copied out, before the round ends.
        manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { order.push_back(p.index); });
        results.push_back(processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt));
        orders.push_back(order);
    }
    // Concurrency below 1 means one worker: strictly the plan order.
    for (const auto& order : {orders[0], orders[1]}) {
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<std::int64_t>(i));
    }
    for (const ASRResult& result : results) {
        EXPECT_EQ(result.text, results[0].text);
        // Equality here is exact, timings and confidences included, so the number of workers must
        // not influence even the arithmetic.
        EXPECT_EQ(result.tokenTimings, results[0].tokenTimings);
        expectExactRecording(result, recording);
    }
}

TEST(ChunkProcessorEndToEndTest, DualDecodePathAlsoJoinsExactly) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    // The second argument switches dual decoding on, which takes another route with its own
    // reporting, checked below.
    const auto manager = std::make_shared<AsrManager>(configWith(4, true),
                                                      managertest::loadFixtureSet(c.folder, c.version));
    const chunktest::Recording recording = chunktest::codedRecording(3000, c.firstId, c.idCount);
    const ChunkProcessor processor = chunktest::processorFor(recording.samples);
    std::vector<double> progress;
    std::vector<AsrManager::WindowProgress> reports;
    manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { reports.push_back(p); });
    const ASRResult result = processor.processWindows(*manager, std::chrono::steady_clock::now(),
                                                      [&](double v) { progress.push_back(v); }, std::nullopt);
    expectExactRecording(result, recording);
    // 240 s without a pause: plan A has a start every 207,360 samples, 19
    // windows; reports and progress come in window order.
    ASSERT_EQ(reports.size(), 19U);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].index, static_cast<std::int64_t>(i));
        EXPECT_EQ(reports[i].windowCount, 19);
    }
    ASSERT_EQ(progress.size(), 17U);  // window 0, the probes, then each later window
    // Window 0 alone reports 1/19. The next step covers three windows at once and jumps to 4/19,
    // and the remaining 15 windows report singly up to 19/19, which makes 17 values. Unlike the
    // ordinary path, this one reaches 1.0.
    EXPECT_DOUBLE_EQ(progress.front(), 1.0 / 19.0);
    EXPECT_DOUBLE_EQ(progress[1], 4.0 / 19.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(ChunkProcessorEndToEndTest, ReuseCacheAnswersARepeatedTranscription) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const auto manager = std::make_shared<AsrManager>(configWith(2), managertest::loadFixtureSet(c.folder, c.version));
    const chunktest::Recording recording = chunktest::codedRecording(3000, c.firstId, c.idCount);
    ChunkProcessor processor = chunktest::processorFor(recording.samples);
    // 32 is the largest capacity the cache allows. It has to hold every window of the recording,
    // since an evicted window would be decoded again and the second run could not consist of hits
    // alone.
    const BatchWindowReuseContext context(32);
    processor.reuse = context.cache();
    const ASRResult first = processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
    const BatchWindowReuseContext::Statistics afterFirst = context.statistics();
    // No two windows of the recording share a key, so nothing can be answered on the first pass.
    EXPECT_EQ(afterFirst.hits, 0);
    EXPECT_GT(afterFirst.misses, 1);
    // Each miss led to one stored entry and none was evicted.
    EXPECT_EQ(afterFirst.entries, afterFirst.misses);

    // Uses the same manager and therefore the same model object. The model is part of the key, so
    // a newly loaded set would miss every time.
    const ASRResult second = processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
    EXPECT_EQ(second.tokenTimings, first.tokenTimings);
    const BatchWindowReuseContext::Statistics afterSecond = context.statistics();
    EXPECT_EQ(afterSecond.hits, afterFirst.misses);  // every window answered from the cache
    EXPECT_EQ(afterSecond.misses, afterFirst.misses);
    expectExactRecording(second, recording);
}

TEST(ChunkProcessorEndToEndTest, AnEncoderWithoutExactZerosLosesNothingAtSeams) {
    // The v3 set with an encoder that adds 3e-29 to every value: no frame,
    // padding included, is exactly zero. The frame code reads each value to
    // a step of 1/16384, so the tokens must come back exactly; a loss here
    // would mean something compares encoder values with zero.
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const AsrModels plain = managertest::loadFixtureSet(c.folder, c.version);
    // The preprocessor, decoder, joint and vocabulary all come from the plain set, so a difference
    // in the tokens points to the encoder. The added 3e-29 is far below float precision at a step
    // of 1/16384, so it changes the values that were zero and leaves the coded ones as they are.
    const AsrModels biased(platform::ml::Model::load(tvtest::fixturePath("asr/biased-encoder/Encoder.onnx")),
                           plain.preprocessor(), plain.decoder(), plain.joint(), nullptr, {},
                           platform::ml::ModelConfiguration{}, plain.vocabulary(), c.version);
    for (const bool loud : {true, false}) {
        SCOPED_TRACE(loud ? "no pauses" : "quiet gaps");
        const chunktest::Recording recording = chunktest::codedRecording(3000, c.firstId, c.idCount, 3, loud);
        const ChunkProcessor processor = chunktest::processorFor(recording.samples);
        // The manager is a temporary that lives to the end of the full expression, so it outlasts
        // the call.
        const ASRResult withPlain = processor.processWindows(*std::make_shared<AsrManager>(configWith(4), plain),
                                                             std::chrono::steady_clock::now(), {}, std::nullopt);
        // This run also names a language while the plain one does not, so the equality below shows
        // that the language does not alter the tokens either.
        const ASRResult withBiased = processor.processWindows(*std::make_shared<AsrManager>(configWith(4), biased),
                                                              std::chrono::steady_clock::now(), {}, Language::english);
        expectExactRecording(withBiased, recording);
        EXPECT_EQ(withBiased.tokenTimings, withPlain.tokenTimings);
    }
}

}  // namespace chunk_processor_end_to_end_tests
}  // namespace ombrisonic

namespace ombrisonic {
namespace chunk_processor_end_to_end_tests {

TEST(ChunkProcessorEndToEndTest, TheOtherFixtureSetsJoinExactlyToo) {
    const ScopedEnvironment environment{};
    // v2: mel context and uniform starts like the small model, a 1024-wide encoder.
    {
        const auto manager = std::make_shared<AsrManager>(
            configWith(4), managertest::loadFixtureSet("parakeet-tdt-0.6b-v2", AsrModelVersion::v2));
        const chunktest::Recording recording = chunktest::codedRecording(3000, 30, 990);
        const ChunkProcessor processor = chunktest::processorFor(recording.samples);
        expectExactRecording(processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt),
                             recording);
    }
    // ultra with its encoder ladder: windows may stop at pause cuts. Word
    // starts only (ids 1..5 and 7..11), and a second of silence every 8 s.
    {
        // This recording is put together by hand because the ids must skip 6, so they do not form
        // one unbroken range.
        const auto manager = std::make_shared<AsrManager>(configWith(4), managertest::loadUltraSetWithLadder());
        chunktest::Recording recording;
        std::vector<asrtest::CodedFrame> frames(3000, asrtest::CodedFrame{asrtest::kBlank, 0, 0.0f});
        const int ids[]{1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
        std::size_t k = 0;
        // Stops short of the end, which leaves at least the last eight frames without a token.
        for (std::size_t f = 2; f + 8 < frames.size(); f += 3) {
            // Frames 85 to 99 of each hundred stay blank, 1.2 s in every 8 s. The skip comes
            // before k moves on, so the sequence of ids runs through the pause without a break.
            if (f % 100 >= 85) continue;  // pause
            const int id = ids[k++ % 10];
            // The 0.9 is the confidence that expectExactRecording looks for.
            frames[f] = {id, 1, 0.9f};
            recording.tokens.push_back(id);
            recording.frames.push_back(static_cast<std::int64_t>(f));
        }
        recording.samples = asrtest::encodeFrames(frames);
        for (std::size_t i = (frames.size() - 8) * 1280; i < recording.samples.size(); ++i) {
            // The first 128 samples of each frame keep what encodeFrames wrote. Noise goes only
            // into the rest, so the frames still decode as blanks while the tail is no longer pure
            // silence.
            if (i % 1280 >= 128) recording.samples[i] = i % 2 == 0 ? 0.002f : -0.002f;  // room noise at the end
        }
        const ChunkProcessor processor = chunktest::processorFor(recording.samples);
        // Runs the start search on its own with pause cuts allowed, to prove that this recording
        // really produces one. Without that, the exact join below would say nothing about cuts.
        // The first start is skipped, as it is the beginning of the recording.
        const auto starts = processor.chooseChunkStart(239360, 207360, false, true);
        EXPECT_TRUE(std::any_of(starts.begin() + 1, starts.end(), [](const auto& d) { return d.pauseCut; }));
        expectExactRecording(processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt),
                             recording);
    }
}

}  // namespace chunk_processor_end_to_end_tests
}  // namespace ombrisonic

namespace ombrisonic {
namespace chunk_processor_end_to_end_tests {

TEST(ChunkProcessorEndToEndTest, RecognizerSendsLongAudioThroughThePipeline) {
    // A token in every frame: each 15 s window holds more tokens than the
    // decoder's per-call cap of 150, and none may be lost.
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const auto manager = std::make_shared<AsrManager>(configWith(2), managertest::loadFixtureSet(c.folder, c.version));
    // A spacing of 1 fills every frame, so a window of 187 frames exceeds the cap of 150. The
    // decoder has to be called more than once per window for all tokens to come out.
    const chunktest::Recording recording = chunktest::codedRecording(700, c.firstId, c.idCount, 1);
    TdtDecoderState state(2);
    const auto reuse = std::make_shared<BatchWindowReuseContext>(16);
    // The span only refers to the samples, so the recording must stay alive during the call. At 56
    // s it is longer than one window, which sends it to the window pipeline.
    const ASRResult result = manager->transcribe(std::span<const float>(recording.samples), state, std::nullopt, reuse);
    // Makes sure the recording is dense enough to go past the cap at all.
    ASSERT_GT(recording.tokens.size(), 600u);
    expectExactRecording(result, recording);
    EXPECT_DOUBLE_EQ(result.duration, 56.0);
    // The caller's context keeps the window decodes for the next transcription.
    const std::int64_t decoded = reuse->statistics().misses;
    EXPECT_GT(decoded, 1);
    expectExactRecording(manager->transcribe(std::span<const float>(recording.samples), state, std::nullopt, reuse),
                         recording);
    // The second run adds exactly as many hits as there were misses, so no window was decoded
    // twice. The decoder state has been through one transcription by then and evidently plays no
    // part in the keys.
    EXPECT_EQ(reuse->statistics().hits, decoded);
}

}  // namespace chunk_processor_end_to_end_tests
}  // namespace ombrisonic

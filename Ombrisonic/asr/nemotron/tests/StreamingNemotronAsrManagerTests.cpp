/*
 * Feeds synthetic tones to the streaming engine, loaded from small fixture models, and checks the
 * tokens, times, text and counters that come back. One tone code fills one encoder frame, so from
 * a fresh start a code's index times 0.08 s is the start time expected of its token. Tests call
 * load() for a fresh copy of the model set, append samples, run processBufferedAudio() or
 * finish(), then read the results. Variants are made by deleting or swapping files in that copy
 * before the engine loads it.
 */
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "TestSupport.h"
#include "ToneCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

// The fixture set (tools/make_nemotron_fixture_sets.py): chunks of 2,560 samples,
// two encoder frames of 1,280 samples each.
constexpr std::size_t kFrameSamples = 1280;
constexpr std::size_t kChunkSamples = 2560;
constexpr int kProbe = 14;
constexpr int kRepeat = 15;
constexpr int kSilence = -1;

fs::path fixtureSet() { return tvtest::fixturePath("asr/nemotron/nemotron-streaming/560ms"); }
fs::path faultModel(const std::string& name) { return tvtest::fixturePath("asr/nemotron/english-faults/" + name); }

std::vector<float> tones(const std::vector<int>& codes) { return asrtest::toneFrames(codes, kFrameSamples); }

// FAIL() returns from this helper only, so the calling test carries on after a miss. An exception
// of another type is not caught here and reaches the test body. The detail is compared only when
// one is given.
void expectAsrError(const std::function<void()>& call, ASRError::Code code, const std::string& detail = {}) {
    try {
        call();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), code) << error.what();
        if (!detail.empty()) {
            EXPECT_EQ(error.detail().value_or(""), detail);
        }
    }
}

class NemotronEngineTest : public ::testing::Test {
protected:
    // A copy of the fixture set, changed by `edit` before loading.
    std::unique_ptr<StreamingNemotronAsrManager> load(const std::function<void(const fs::path&)>& edit = {}) {
        const fs::path folder = dir_ / "set";
        // A test may load twice, and without overwrite options the copy would throw on files left
        // from the first time.
        fs::remove_all(folder);
        fs::copy(fixtureSet(), folder, fs::copy_options::recursive);
        if (edit) edit(folder);
        auto engine = std::make_unique<StreamingNemotronAsrManager>(platform::ml::ModelConfiguration{},
                                                                    NemotronChunkSize::ms560);
        engine->loadModelsFrom(folder);
        return engine;
    }

    static void replace(const fs::path& folder, const std::string& name, const std::string& fault) {
        fs::copy_file(faultModel(fault), folder / name, fs::copy_options::overwrite_existing);
    }

    tvtest::ScratchDir dir_;
};

// The name says 2240ms although ms560 is passed in: before loading, it comes from the built-in
// configuration and not from the constructor's chunk size.
TEST(NemotronEngineCreated, NamesItsBuiltInConfigurationAndRefusesToDecode) {
    StreamingNemotronAsrManager engine(std::nullopt, NemotronChunkSize::ms560);
    EXPECT_EQ(engine.displayName(), "Nemotron 0.6B (2240ms)");
    EXPECT_EQ(engine.getPartialTranscript(), "");
    EXPECT_EQ(engine.mlConfiguration().computeUnits, platform::ml::ComputeUnits::cpuAndNeuralEngine);
    expectAsrError([&] { engine.processBufferedAudio(); }, ASRError::Code::notInitialized);
    expectAsrError([&] { engine.finish(); }, ASRError::Code::notInitialized);
}

// The chunks hold (9, 10), (silence, 11) and (12, 13), and one partial is expected after each.
// Codes 12 and 13 extend the word begun by 11 instead of starting new ones.
TEST_F(NemotronEngineTest, ToneSentenceOverThreeChunks) {
    auto engine = load();
    EXPECT_EQ(engine->displayName(), "Nemotron 0.6B (560ms)");
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    std::vector<std::int64_t> frameBases;
    engine->setEncoderOutputCallback([&](const auto& outputs, std::pair<std::int64_t, std::int64_t> range,
                                         std::int64_t base) {
        EXPECT_TRUE(outputs.contains("encoded"));
        EXPECT_FALSE(outputs.contains("cache_len_out"));
        // The range counts frames within the chunk and the base gives the chunk's place in the
        // stream: in the third chunk, frame 0 with base 4 is absolute frame 4, at 4 × 0.08 = 0.32
        // s.
        EXPECT_EQ(range, (std::pair<std::int64_t, std::int64_t>{0, 2}));
        frameBases.push_back(base);
    });
    engine->appendSamples(tones({9, 10, kSilence, 11, 12, 13}));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
    EXPECT_EQ(partials, (std::vector<std::string>{"hello world", "hello world good", "hello world goodbye!"}));
    EXPECT_EQ(frameBases, (std::vector<std::int64_t>{0, 2, 4}));

    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "hello world goodbye!");
    ASSERT_EQ(timings.size(), 5U);
    const double starts[] = {0.0, 0.08, 0.24, 0.32, 0.40};
    for (std::size_t i = 0; i < timings.size(); ++i) {
        EXPECT_NEAR(timings[i].startTime, starts[i], 1e-9) << i;
        EXPECT_NEAR(timings[i].endTime, starts[i] + 0.08, 1e-9) << i;
        EXPECT_EQ(timings[i].confidence, 1.0f);
    }
    // The bytes are U+2581, the word-start mark. Timings keep the raw piece, while the joined text
    // has a space in its place, or nothing at the start.
    EXPECT_EQ(timings[0].token, "\xE2\x96\x81hello");
    EXPECT_EQ(timings[3].tokenId, 12);
    // Finishing hands the tokens over and clears them with the text, but the chunk count stays. It
    // is still 3 because an empty buffer adds no padded chunk.
    EXPECT_TRUE(engine->getTokenTimings().empty());
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_EQ(engine->processedChunks(), 3);
}

platform::audio::AudioPCMBuffer nemotronMonoBuffer(const std::vector<float>& samples, double rate) {
    platform::audio::AudioPCMBuffer buffer(platform::audio::AudioFormat::monoFloat(rate),
                                           static_cast<std::uint32_t>(samples.size()));
    buffer.setFrameLength(static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData()[0]);
    return buffer;
}

// The text arrives through the partial callback; the return value stays empty even when a chunk
// was decoded.
TEST_F(NemotronEngineTest, ProcessConvertsDecodesAndReturnsNothing) {
    auto engine = load();
    std::vector<std::string> partials;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    EXPECT_EQ(engine->process(nemotronMonoBuffer(tones({9, 10}), 16000.0)), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"hello world"}));
    // Another rate is resampled to 16 kHz first: 2,560 samples at 32 kHz are 1,280 here.
    EXPECT_EQ(engine->process(nemotronMonoBuffer(std::vector<float>(2560, 0.0f), 32000.0)), "");
    EXPECT_EQ(engine->bufferedSampleCount(), 1280);

    // A call refused for want of models must not leave its samples in the buffer.
    StreamingNemotronAsrManager unloaded;
    expectAsrError([&] { unloaded.process(nemotronMonoBuffer(tones({9}), 16000.0)); }, ASRError::Code::notInitialized);
    EXPECT_EQ(unloaded.bufferedSampleCount(), 0);
}

// One sample short of a chunk decodes nothing, and the single sample added next completes it. The
// last batch of 2 × 2,560 + 300 = 5,420 samples gives two more chunks and leaves 300. Three chunks
// of two frames put the frame base at 6.
TEST_F(NemotronEngineTest, DecodesOnlyWholeChunks) {
    auto engine = load();
    engine->appendSamples(std::vector<float>(kChunkSamples - 1, 0.0f));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 0);
    engine->appendSamples(std::vector<float>(1, 0.0f));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 1);
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
    engine->appendSamples(std::vector<float>(2 * kChunkSamples + 300, 0.0f));
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 3);
    EXPECT_EQ(engine->bufferedSampleCount(), 300);
    EXPECT_EQ(engine->absoluteFrameBase(), 6);
}

TEST_F(NemotronEngineTest, FusedAndSplitPathsAgree) {
    const auto samples = tones({9, 10, kRepeat, 11, kSilence, 13});
    auto fused = load();
    // With the fused model gone, the engine falls back to decoder.onnx and joint.onnx. This load
    // also rebuilds the folder the first engine came from, and that engine still has to decode
    // afterwards.
    auto split = load([](const fs::path& folder) { fs::remove(folder / "decoder_joint.onnx"); });
    fused->appendSamples(samples);
    split->appendSamples(samples);
    fused->processBufferedAudio();
    split->processBufferedAudio();
    const auto a = fused->getTokenTimings();
    const auto b = split->getTokenTimings();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].tokenId, b[i].tokenId) << i;
        EXPECT_EQ(a[i].startTime, b[i].startTime) << i;
    }
    // The repeating frame stops at ten tokens: 11..20 after "world" (10), then frame 3's 11.
    ASSERT_EQ(a.size(), 2U + 10U + 2U);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(a[2 + i].tokenId, static_cast<std::int64_t>(11 + i));
        // All ten share the start of frame 2: time moves with encoder frames, not with the tokens
        // emitted on one.
        EXPECT_NEAR(a[2 + i].startTime, 0.16, 1e-9);
    }
    EXPECT_EQ(a[12].tokenId, 11);
    EXPECT_EQ(a[13].tokenId, 13);
}

// The full set holds both encoders, and other tests get plain ids such as 12 from it, so the newer
// one wins there. Here it is removed, and 9 turning into 109 shows that the older one took over.
TEST_F(NemotronEngineTest, BindsTheNewerEncoderWhenPresent) {
    auto older = load([](const fs::path& folder) { fs::remove(folder / "encoder/encoder_int8_v2.onnx"); });
    older->appendSamples(tones({9, 10}));
    older->processBufferedAudio();
    const auto timings = older->getTokenTimings();
    ASSERT_EQ(timings.size(), 2U);
    EXPECT_EQ(timings[0].tokenId, 109);  // the older encoder answers token + 100
    EXPECT_EQ(timings[0].token, "");     // no piece: empty text
    EXPECT_EQ(older->getPartialTranscript(), "");
}

TEST_F(NemotronEngineTest, FinishPadsTheRestToOneChunk) {
    auto engine = load();
    auto samples = tones({9});
    samples.resize(1000);
    engine->appendSamples(samples);
    EXPECT_EQ(engine->finish(), "hello");
    EXPECT_EQ(engine->bufferedSampleCount(), 0);
    EXPECT_EQ(engine->processedChunks(), 1);
    EXPECT_EQ(engine->finish(), "");  // nothing buffered: nothing decoded
    EXPECT_EQ(engine->processedChunks(), 1);

    // Audio beyond the first chunk is dropped; the frames keep counting.
    auto longer = tones({10, kSilence, 11});
    // Three codes are 3,840 samples, so finish() decodes 10 and the silence and loses 11. A caller
    // that wants all of a longer recording must run processBufferedAudio() first.
    engine->appendSamples(longer);
    const auto [text, timings] = engine->finishWithTokenTimings();
    EXPECT_EQ(text, "world");
    ASSERT_EQ(timings.size(), 1U);
    // The earlier padded chunk used frames 0 and 1, so this token sits on frame 2. The finish() on
    // an empty buffer moved nothing.
    EXPECT_NEAR(timings[0].startTime, 0.16, 1e-9);
}

TEST_F(NemotronEngineTest, ResetRestartsTimeAndTheCaches) {
    auto engine = load();
    // The probe answers 200 + the incoming cache length: 1 after a reset, +1 per chunk.
    engine->appendSamples(tones({kProbe, kSilence, kProbe, kSilence}));
    engine->processBufferedAudio();
    auto timings = engine->getTokenTimings();
    ASSERT_EQ(timings.size(), 2U);
    EXPECT_EQ(timings[0].tokenId, 201);
    EXPECT_EQ(timings[1].tokenId, 202);
    EXPECT_NEAR(timings[1].startTime, 0.16, 1e-9);

    engine->reset();
    EXPECT_EQ(engine->absoluteFrameBase(), 0);
    EXPECT_EQ(engine->processedChunks(), 0);
    // A cache carried over the reset would answer 203 here, and an uncleared frame base would give
    // 0.32 s instead of 0.
    engine->appendSamples(tones({kProbe, kSilence}));
    engine->processBufferedAudio();
    timings = engine->getTokenTimings();
    ASSERT_EQ(timings.size(), 1U);
    EXPECT_EQ(timings[0].tokenId, 201);
    EXPECT_EQ(timings[0].startTime, 0.0);
}

TEST_F(NemotronEngineTest, CleanupNeedsLoadingAgain) {
    auto engine = load();
    int partials = 0;
    engine->setPartialCallback([&](const std::string&) { ++partials; });
    engine->cleanup();
    expectAsrError([&] { engine->processBufferedAudio(); }, ASRError::Code::notInitialized);
    EXPECT_EQ(engine->getPartialTranscript(), "");
}

TEST_F(NemotronEngineTest, MissingOutputsFailTheChunk) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> edit;
        const char* detail;
    };
    const Case cases[] = {
        {"encoder", [](const fs::path& f) { replace(f, "encoder/encoder_int8_v2.onnx", "encoder_no_encoded.onnx"); },
         "Encoder failed to produce output"},
        {"fused", [](const fs::path& f) { replace(f, "decoder_joint.onnx", "decoder_joint_no_h_out.onnx"); },
         "Fused decoder_joint failed"},
        {"decoder",
         [](const fs::path& f) {
             // This case and the joint one delete the fused model, since the separate decoder and
             // joint run only without it.
             fs::remove(f / "decoder_joint.onnx");
             replace(f, "decoder.onnx", "decoder_no_decoder_out.onnx");
         },
         "Decoder failed"},
        {"joint",
         [](const fs::path& f) {
             fs::remove(f / "decoder_joint.onnx");
             replace(f, "joint.onnx", "joint_no_logits.onnx");
         },
         "Joint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = load(c.edit);
        engine->appendSamples(tones({9, 10}));
        expectAsrError([&] { engine->processBufferedAudio(); }, ASRError::Code::processingFailed, c.detail);
        // The failing chunk's samples stay.
        EXPECT_EQ(engine->bufferedSampleCount(), static_cast<std::int64_t>(kChunkSamples));
        // The frame base moves on only after a chunk has succeeded, so a failed one does not shift
        // later times.
        EXPECT_EQ(engine->absoluteFrameBase(), 0);
    }
}

TEST_F(NemotronEngineTest, RefusesMalformedFiles) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the engine reads the file.
    auto writeFile = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    // Both texts are valid JSON with unusable content. The blank index is 2^32, one more than 32
    // unsigned bits can hold; cut to 32 bits it would become 0 and pass for a real id, so loading
    // has to fail instead.
    expectAsrError([&] { load([&](const fs::path& f) { writeFile(f / "tokenizer.json", "[\"a\"]"); }); },
                   ASRError::Code::processingFailed);
    expectAsrError(
        [&] { load([&](const fs::path& f) { writeFile(f / "metadata.json", R"({"blank_idx": 4294967296})"); }); },
        ASRError::Code::processingFailed);
    // Without metadata the built-in configuration applies.
    auto engine = load([](const fs::path& f) { fs::remove(f / "metadata.json"); });
    EXPECT_EQ(engine->displayName(), "Nemotron 0.6B (2240ms)");
}

}  // namespace
}  // namespace ombrisonic

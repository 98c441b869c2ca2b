/*
 * Checks the engine and its model loading against small fixture packs, for both decoder
 * precisions. The fixture models echo their inputs into their outputs, so a test can read
 * position, phase, latent and counters straight from a frame and compare exact values. A typical
 * engine test builds an EngineSet, restores a voice snapshot or conditions rows, and then looks at
 * the frames, the position, a new snapshot or the call count. Error texts are compared through one
 * helper that turns an exception into a string. The English pack's cache has 2 layers with 64
 * slots of 2 heads by 4 values.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "platform/ml/Float16.h"
#include "platform/ml/ModelError.h"

#include "SmallEngineFixture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using smalltest::EngineSet;
using Precision = PocketTtsSmallMimiPrecision;
using platform::ml::float16ToFloat;
using platform::ml::floatToFloat16;

// TEST_P cases run once for each precision. Cases tied to one variant, or comparing the two, sit
// in PocketTtsSmallEngineTest2, because gtest wants one fixture class per suite.
class PocketTtsSmallEngineTest : public ::testing::TestWithParam<Precision> {};

// The suffix uses caseName, since gtest accepts only letters, digits and underscores in it and the
// raw value fp16-fused has a hyphen.
INSTANTIATE_TEST_SUITE_P(Variants, PocketTtsSmallEngineTest,
                         ::testing::Values(Precision::fp32, Precision::fp16Fused),
                         [](const ::testing::TestParamInfo<Precision>& variant) { return std::string(caseName(variant.param)); });

// Returns "ok" when nothing is thrown, so a missing error shows up as a text mismatch. A
// PocketTTSError gives its payload; other standard exceptions give what().
std::string processingText(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

TEST(PocketTtsSmallEngineErrorTest, Messages) {
    using E = PocketTtsSmallEngine::EngineError;
    const std::vector<std::pair<E, std::string>> cases{
        {E::missingOutput("audio"), "PocketTTS small: model output 'audio' missing"},
        {E::stateBufferMismatch("k_cache0", 512, 256), "PocketTTS small: state buffer 'k_cache0' has 256 elements, expected 512"},
        {E::unsupportedStateLayout("v_cache1"), "PocketTTS small: state buffer 'v_cache1' is not fp16"},
        {E::perFrameModelMissing(Precision::fp32), "PocketTTS small: the per-frame models for mimiPrecision .fp32 are not loaded"},
        {E::perFrameModelMissing(Precision::fp16Fused),
         "PocketTTS small: the per-frame models for mimiPrecision .fp16Fused are not loaded"},
        {E::unexpectedInput("conv"), "PocketTTS small: mimi_decoder input 'conv' is not a multi-array"},
        {E::outputShapeMismatch("audio", 8, 4), "PocketTTS small: output 'audio' has 4 elements, expected 8"},
        {E::phaseOutOfRange(7, 6), "PocketTTS small: Mimi phase 7 outside [0, 6)"},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(error.errorDescription(), message);
}

TEST(PocketTtsSmallModelsTest, MissingModelFiles) {
    // Works on a copy of the pack, since files are deleted from it below.
    smalltest::PackCopy pack;
    std::filesystem::remove(pack / "mimi_decoder.onnx");
    EXPECT_EQ(processingText([&] { smalltest::loadModels(Precision::fp32, pack.path()); }),
              "mimi_decoder.mlmodelc missing in " + pack.path().string() +
                  " (needed for mimiPrecision .fp32; re-download the pack or use .fp16Fused)");
    // Still loads although the decoder file is gone, because the fused variant takes its decoding
    // from generate_decode.
    const auto fused = smalltest::loadModels(Precision::fp16Fused, pack.path());
    EXPECT_TRUE(fused.generateDecode && fused.prefill && !fused.generate && !fused.mimiDecoder);
    EXPECT_EQ(fused.stateSource, fused.generateDecode);
    std::filesystem::remove(pack / "pocket_state.prefill.onnx");
    EXPECT_EQ(processingText([&] { smalltest::loadModels(Precision::fp16Fused, pack.path()); }),
              "pocket_state.mlmodelc missing in " + pack.path().string());
    const auto plain = smalltest::loadModels(Precision::fp32);
    EXPECT_EQ(plain.mimiDecoder->configuration().computeUnits, platform::ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(plain.stateSource, plain.generate);
}

TEST(PocketTtsSmallModelsTest, AModelSetWithoutItsPerFrameModelsIsRefused) {
    auto models = smalltest::loadModels(Precision::fp32);
    models.mimiDecoder = nullptr;
    EXPECT_EQ(processingText([&] { [[maybe_unused]] PocketTtsSmallEngine engine(models, smalltest::loadConstants()); }),
              "PocketTTS small: the per-frame models for mimiPrecision .fp32 are not loaded");
    auto fused = smalltest::loadModels(Precision::fp16Fused);
    fused.generateDecode = nullptr;
    EXPECT_EQ(processingText([&] { [[maybe_unused]] PocketTtsSmallEngine engine(fused, smalltest::loadConstants()); }),
              "PocketTTS small: the per-frame models for mimiPrecision .fp16Fused are not loaded");
    // The decoder's features must match the pack.
    auto constants = PocketTtsSmallConstants::load(smalltest::englishPack());
    // The fixture decoder gives 8 samples per frame, so a pack that claims 9 is refused at
    // construction.
    constants.arch.frameSize = 9;
    EXPECT_EQ(processingText([&] {
                  [[maybe_unused]] PocketTtsSmallEngine engine(smalltest::loadModels(Precision::fp32),
                                                               std::make_shared<const PocketTtsSmallConstants>(constants));
              }),
              "PocketTTS small: output 'audio' has 8 elements, expected 9");
}

// The two lists differ, so reading the names from the wrong source would fail for at least one
// variant.
TEST(PocketTtsSmallEngineTest2, ConvolutionTensorsComeFromTheDecoderOrTheDescriptor) {
    EXPECT_EQ(EngineSet(Precision::fp32).engine->convNames(), (std::vector<std::string>{"conv_a", "conv_b"}));
    EXPECT_EQ(EngineSet(Precision::fp16Fused).engine->convNames(), (std::vector<std::string>{"conv_a"}));
}

TEST_P(PocketTtsSmallEngineTest, VoiceSnapshotPadsToTheCache) {
    EngineSet set(GetParam());
    const auto voice = set.constants->loadVoice("alba");
    const auto snapshot = set.engine->voiceSnapshot(voice);
    ASSERT_EQ(snapshot.kBuffers.size(), 2u);
    ASSERT_EQ(snapshot.vBuffers.size(), 2u);
    EXPECT_EQ(snapshot.kBuffers[0].size(), 64u * 2 * 4);
    EXPECT_EQ(snapshot.position, 10.0F);
    // Index 9 * 8 + 1 is value 1 of slot 9, the last one the voice fills; slot 10 below must be
    // zero padding.
    EXPECT_EQ(float16ToFloat(snapshot.kBuffers[1][9 * 8 + 1]), 1.0F);
    EXPECT_EQ(float16ToFloat(snapshot.vBuffers[1][9 * 8 + 1]), -1.0F);
    EXPECT_EQ(snapshot.kBuffers[1][10 * 8 + 1], 0);
    EXPECT_EQ(set.engine->position(), 0.0F);  // the engine is not touched

    auto full = voice;
    full.promptLength = 64;
    // 612 values are given for 512 places; the last place still holds voice data and the other 100
    // are dropped.
    full.kLayers[0].resize(64 * 8 + 100, 2.0F);  // longer than the cache: cut
    EXPECT_EQ(set.engine->voiceSnapshot(full).kBuffers[0].back(), floatToFloat16(2.0F));
    full.promptLength = 65;
    EXPECT_EQ(processingText([&] { set.engine->voiceSnapshot(full); }), "voice alba prompt length 65 exceeds the KV cache");
    auto oneLayer = voice;
    oneLayer.kLayers.pop_back();
    EXPECT_EQ(processingText([&] { set.engine->voiceSnapshot(oneLayer); }), "voice alba has 1 layers, model has 2");
}

TEST_P(PocketTtsSmallEngineTest, ConditioningWindowsAndCapacity) {
    EngineSet set(GetParam());
    auto& engine = *set.engine;
    const auto calls = [&] { return set.models.prefill->runStatistics().calls; };
    engine.condition({}, 0);
    EXPECT_EQ(calls(), 0u);
    // 19 rows: windows of 8, 8 and 3; row r holds r + 0.5 in every value.
    std::vector<float> rows;
    for (int r = 0; r < 19; ++r) rows.insert(rows.end(), 16, static_cast<float>(r) + 0.5F);
    engine.condition(rows, 19);
    EXPECT_EQ(calls(), 3u);
    EXPECT_EQ(engine.position(), 19.0F);
    const auto snapshot = engine.snapshot();
    EXPECT_EQ(snapshot.position, 19.0F);
    for (int r = 0; r < 19; ++r) {
        // Value 7 is the last of slot r, so this shows that each row landed in its own slot, also
        // across the window borders at 8 and 16.
        EXPECT_EQ(float16ToFloat(snapshot.kBuffers[1][static_cast<std::size_t>(r * 8 + 7)]), static_cast<float>(r) + 0.5F);
    }
    EXPECT_EQ(snapshot.kBuffers[0][19 * 8], 0);
    // Up to the last slot, and not one more.
    std::vector<float> more(46 * 16, 1.0F);
    // 19 + 46 = 65 is refused before the model runs, which the unchanged call count shows.
    EXPECT_EQ(processingText([&] { engine.condition(more, 46); }),
              "PocketTTS small: conditioning (19 + 46) exceeds the 64-slot KV cache");
    EXPECT_EQ(calls(), 3u);
    // 44 rows with a claimed 45: 19 + 45 = 64 would fit, so it is the row check that fires.
    more.resize(44 * 16);
    EXPECT_EQ(processingText([&] { engine.condition(more, 45); }),
              "PocketTTS small: conditioning holds fewer than 45 rows of 16");
    more.resize(45 * 16, 1.0F);
    engine.condition(more, 45);
    EXPECT_EQ(engine.position(), 64.0F);
    engine.resetKVCache();
    EXPECT_EQ(engine.position(), 0.0F);
    const auto zero = engine.snapshot();
    for (const auto& buffer : zero.kBuffers) EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto w) { return w == 0; }));
}

// 11 rows take a window of 8 and one of 3. The position must end at 11 and not at 16, so unused
// places in the last window must not count.
TEST(PocketTtsSmallEngineTest2, APrefillWithoutNewPositionAdvancesByItsRows) {
    EngineSet set(Precision::fp32, smalltest::treskoPack());
    std::vector<float> rows(11 * 16, 1.0F);
    set.engine->condition(rows, 11);
    EXPECT_EQ(set.engine->position(), 11.0F);
    EXPECT_EQ(set.models.prefill->runStatistics().calls, 2u);
}

TEST_P(PocketTtsSmallEngineTest, StepsEncodePositionPhaseLatentAndCounters) {
    EngineSet set(GetParam());
    auto& engine = *set.engine;
    engine.restoreSnapshot(engine.voiceSnapshot(set.constants->loadVoice("alba")));
    const std::vector<int> ids{3, 5};
    engine.condition(set.constants->embed(ids), 2);
    ASSERT_EQ(engine.position(), 12.0F);
    engine.resetMimi();
    std::vector<float> sequence = set.constants->bosEmbedding;
    // Phases 0 to 2 occur once after a reset; from then on 3, 4, 5 repeat, so step 6 is back at 3.
    const std::vector<float> phases{0, 1, 2, 3, 4, 5, 3, 4, 5, 3};
    for (int d = 0; d < 10; ++d) {
        const auto p = 12.0F + static_cast<float>(d);
        const auto frame = engine.step(sequence, std::vector<float>(4, 0.0F));
        // With zero noise the fixture puts the position first and shifts the old sequence behind
        // it, so a wrong feedback of the latent shows in the next step.
        const std::vector<float> latent{p, sequence[0], sequence[1], sequence[2]};
        EXPECT_EQ(frame.latent, latent) << d;
        EXPECT_EQ(frame.eosScore, smalltest::fixtureEos(p, 12, 2)) << d;
        const auto counter = static_cast<float>(d);
        const std::vector<float> audio{phases[static_cast<std::size_t>(d)], latent[0], latent[1], latent[2], latent[3],
                                       counter, 2 * counter, counter};
        EXPECT_EQ(frame.audio, audio) << d;
        sequence = frame.latent;
    }
    EXPECT_EQ(engine.position(), 22.0F);
    EXPECT_EQ(engine.mimiFrame(), 10);
    // A Mimi reset keeps the cache and restarts phases and counters.
    engine.resetMimi();
    // A short sequence is filled up with zeros and noise beyond 4 values is ignored: 22 + 0.5 in
    // the first place, then 9, 0, 0.
    const auto frame = engine.step(std::vector<float>{9}, std::vector<float>{0.5F, 0, 0, 0, 7, 7});
    EXPECT_EQ(frame.latent, (std::vector<float>{22.5F, 9, 0, 0}));  // padded and cut
    // Phase and counters are back at 0, while the 22 in the latent shows that the cache position
    // went on.
    EXPECT_EQ(frame.audio[0], 0.0F);
    EXPECT_EQ(frame.audio[5], 0.0F);
    EXPECT_EQ(frame.audio[6], 0.0F);
    EXPECT_EQ(frame.audio[7], 0.0F);
}

TEST_P(PocketTtsSmallEngineTest, StepStopsAtTheEndOfTheCache) {
    EngineSet set(GetParam());
    auto& engine = *set.engine;
    engine.restoreSnapshot(smalltest::markedVoice(63));
    // 63 filled slots leave one, so this step fits, even with empty inputs, and the next must
    // throw without moving the position.
    EXPECT_NO_THROW(engine.step({}, {}));
    EXPECT_EQ(processingText([&] { engine.step({}, {}); }), "PocketTTS small: KV cache exhausted at position 64");
    EXPECT_EQ(engine.position(), 64.0F);
}

TEST_P(PocketTtsSmallEngineTest, RestoreChecksTheBuffers) {
    EngineSet set(GetParam());
    auto& engine = *set.engine;
    auto snapshot = smalltest::markedVoice(5);
    snapshot.vBuffers[1].resize(100);  // another pack's geometry
    // In this message "expected" is the size in the snapshot and the first number is the size in
    // the model.
    EXPECT_EQ(processingText([&] { engine.restoreSnapshot(snapshot); }),
              "PocketTTS small: state buffer 'v_cache1' has 512 elements, expected 100");
    EXPECT_EQ(engine.position(), 0.0F);  // kept
    // There is no rollback: after a failed restore the cache is a mix, so restore or reset it
    // before relying on it.
    EXPECT_EQ(float16ToFloat(engine.snapshot().kBuffers[1][4 * 8 + 1]), 1.0F);  // earlier tensors stay written
    snapshot.vBuffers.pop_back();
    EXPECT_EQ(processingText([&] { engine.restoreSnapshot(snapshot); }),
              "PocketTTS small: the snapshot holds 2 key and 1 value buffers for 2 layers");
}

TEST(PocketTtsSmallEngineTest2, BothVariantsGiveTheSameFrames) {
    EngineSet plain(Precision::fp32);
    EngineSet fused(Precision::fp16Fused);
    for (auto* set : {&plain, &fused}) {
        set->engine->restoreSnapshot(smalltest::markedVoice(7));
        set->engine->resetMimi();
    }
    std::vector<float> sequence{1, 2, 3, 4};
    for (int d = 0; d < 12; ++d) {
        const std::vector<float> noise{0.25F * static_cast<float>(d), -1, 0.5F, 2};
        const auto a = plain.engine->step(sequence, noise);
        const auto b = fused.engine->step(sequence, noise);
        EXPECT_EQ(a.audio, b.audio) << d;
        EXPECT_EQ(a.latent, b.latent) << d;
        EXPECT_EQ(a.eosScore, b.eosScore) << d;
        // Both engines get the same sequence, so a difference at a step comes from that step or
        // from state, not from unequal input.
        sequence = a.latent;
    }
}

TEST(PocketTtsSmallEngineTest2, Float32StateTensorsAreRefused) {
    const auto models = smalltest::loadModels(Precision::fp32, tvtest::fixturePath("tts/pockettts-small/f32-state"));
    // Construction succeeds; the type is checked when state is read or written, so all three calls
    // below must refuse.
    PocketTtsSmallEngine engine(models, smalltest::loadConstants());
    const std::string message = "PocketTTS small: state buffer 'k_cache0' is not fp16";
    EXPECT_EQ(processingText([&] { engine.restoreSnapshot(smalltest::markedVoice(3)); }), message);
    EXPECT_EQ(processingText([&] { engine.snapshot(); }), message);
    EXPECT_EQ(processingText([&] { engine.resetKVCache(); }), message);
}

TEST(PocketTtsSmallEngineTest2, AnUnknownStateNameIsAnError) {
    auto constants = PocketTtsSmallConstants::load(smalltest::englishPack());
    constants.state.mimiState["missing"] = {2};
    // make_shared copies constants, so the later change to numLayers does not reach this engine.
    PocketTtsSmallEngine engine(smalltest::loadModels(Precision::fp16Fused),
                                std::make_shared<const PocketTtsSmallConstants>(constants));
    // The unknown name surfaces at the reset, as a ModelError and not as an EngineError.
    EXPECT_THROW(engine.resetMimi(), platform::ml::ModelError);
    constants.arch.numLayers = 3;  // a k_cache2 the model does not have
    PocketTtsSmallEngine deeper(smalltest::loadModels(Precision::fp32),
                                std::make_shared<const PocketTtsSmallConstants>(constants));
    EXPECT_THROW(deeper.resetKVCache(), platform::ml::ModelError);
}

}  // namespace
}  // namespace ombrisonic

/*
 * Runs the synthesizer end to end on tiny fixture models whose output samples encode what went
 * into each frame. Text becomes ids and pause spans, the voice table gives a style row, and the
 * synthesizer passes these through the stages to the vocoder. Reading the codes back shows whether
 * ids, durations, silences, voice and vocoder choice arrived at the right frame. Later tests cover
 * the frame cap, the precision rule and the input errors.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/KokoroAneVocab.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"
#include "platform/concurrency/CancellationError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace ombrisonic {
namespace {

using S = KokoroAneStage::Case;

// The fixture stage models, with the vocoder chosen by the precision rule.
class FixtureStageModels : public KokoroAneStageModels {
public:
    explicit FixtureStageModels(KokoroAneVocoderPrecision precision = KokoroAneVocoderPrecision::Case::automatic,
                                platform::ml::ComputeUnits units = platform::ml::ComputeUnits::cpuAndNeuralEngine)
        : precision_(precision), units_(units) {
        for (const auto stage : KokoroAneStage::allCases()) {
            if (stage.value() == S::alignment) continue;  // computed on the CPU
            models_[stage.value()] = platform::ml::Model::load(fixture(stage.bundleName()));
        }
        float32Vocoder_ = platform::ml::Model::load(fixture("KokoroVocoder_v2.onnx"));
    }
    static std::filesystem::path fixture(const std::string& name) {
        return tvtest::fixturePath("tts/kokoro/" + name);
    }
    std::shared_ptr<platform::ml::Model> stageModel(KokoroAneStage stage) override {
        // Returns null for a stage without a model, which is how a dropped model reaches the
        // synthesizer as "not loaded".
        const auto it = models_.find(stage.value());
        return it == models_.end() ? nullptr : it->second;
    }
    // Stores the frame count so that a test can check what the synthesizer asked for, then applies
    // the real precision rule instead of a fixed choice.
    std::shared_ptr<platform::ml::Model> vocoderModel(std::int64_t frames) override {
        lastFrames = frames;
        return precision_.effective(frames, units_).value() == KokoroAneVocoderPrecision::Case::float32
                   ? float32Vocoder_
                   : models_.at(S::vocoder);
    }
    void drop(S stage) { models_.erase(stage); }
    // Stays at -1 until a pass asks for the vocoder.
    std::int64_t lastFrames = -1;

private:
    KokoroAneVocoderPrecision precision_;
    platform::ml::ComputeUnits units_;
    std::map<S, std::shared_ptr<platform::ml::Model>> models_;
    std::shared_ptr<platform::ml::Model> float32Vocoder_;
};

// Row r holds r everywhere, so a frame's voice code names the row.
const KokoroAneVoicePack& rowMarkedPack() {
    static const KokoroAneVoicePack pack([] {
        std::vector<float> values(KokoroAneVoicePack::elementCount);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i / 256);
        return values;
    }());
    return pack;
}

struct FrameCode {
    float f0, aligned, voice, vocoderTag;
};

// The first four of a frame's 600 samples are its codes. The frame must lie below acousticFrames,
// as no bound is checked here.
FrameCode frameCode(const KokoroAneSynthesisResult& r, std::size_t frame) {
    const float* s = r.samples.data() + frame * 600;
    return {s[0], s[1], s[2], s[3]};
}

TEST(KokoroAneSynthesizerTest, EnglishPassCarriesIdsDurationsPausesAndVoice) {
    const auto vocab = KokoroAneVocab::load(FixtureStageModels::fixture("vocab.json"));
    const std::string phonemes = "a, b.";
    const auto ids = vocab.encode(phonemes);
    ASSERT_EQ(ids, (std::vector<std::int32_t>{0, 43, 3, 16, 44, 4, 0}));
    // The same pause table as a real pass would use: the comma with its space forms one run, the
    // full stop another.
    const auto spans = KokoroAnePauses::spans(phonemes, vocab, std::nullopt, {{",", 8}, {".", 20}});
    const auto style = rowMarkedPack().slice(static_cast<std::int64_t>(KokoroAneVocab::phonemeLength(phonemes)));
    FixtureStageModels models;

    const auto result = KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, 1.0f, models, spans);
    // (id mod 4 + 1) frames, then the comma run raised to 8 and the full stop to 20.
    EXPECT_EQ(result.predictedDurations, (std::vector<std::int32_t>{1, 4, 7, 1, 1, 20, 1}));
    EXPECT_EQ(result.acousticFrames, 35);
    EXPECT_EQ(result.encoderTokens, 7);
    EXPECT_EQ(result.samples.size(), 35u * 600u);
    EXPECT_EQ(result.inputIds, ids);
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(models.lastFrames, 35);

    std::size_t frame = 0;
    for (std::size_t token = 0; token < ids.size(); ++token) {
        for (std::int32_t k = 0; k < result.predictedDurations[token]; ++k, ++frame) {
            // The comma run fills frames 5 to 12 and the full stop 14 to 33. One frame at each
            // edge stays voiced, which leaves 6 to 11 and 15 to 32 silent.
            const bool silenced = (frame >= 6 && frame < 12) || (frame >= 15 && frame < 33);
            const auto code = frameCode(result, frame);
            EXPECT_EQ(code.aligned, float(ids[token])) << frame;
            // Silencing clears the pitch but not the alignment, so the id can still be read in
            // silent frames.
            EXPECT_EQ(code.f0, silenced ? 0.0f : float(ids[token])) << frame;
            EXPECT_EQ(code.voice, 4.0f) << frame;  // five symbols: row 4
            EXPECT_EQ(code.vocoderTag, 1.0f) << frame;
        }
    }
    EXPECT_GT(result.timings.albert, 0.0);
    EXPECT_GT(result.timings.tail, 0.0);
}

TEST(KokoroAneSynthesizerTest, FrameCapAndVocoderChoice) {
    const auto style = rowMarkedPack().slice(1);
    // Ids 3 and 7 give 4 frames each; at speed 0.004 that is 1,000 each plus 250 per pad.
    const std::vector<std::int32_t> ids{0, 3, 7, 0};
    FixtureStageModels models;
    try {
        // The total is 250 + 1,000 + 1,000 + 250 = 2,500, and the error carries this uncut number.
        KokoroAneSynthesizer::synthesize(ids, style.styleS, style.styleTimbre, 0.004f, models);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::acousticFramesExceedCap);
        EXPECT_EQ(e.count(), 2500);
    }
    // Exactly 2,000 frames: synthesized, and past 640 frames on the CPU route the float32 vocoder runs.
    const auto full = KokoroAneSynthesizer::synthesize({0, 3, 7, 0}, style.styleS, style.styleTimbre, 0.005f, models);
    EXPECT_EQ(full.acousticFrames, 2000);
    EXPECT_EQ(frameCode(full, 1999).vocoderTag, 2.0f);
    FixtureStageModels onGpu(KokoroAneVocoderPrecision::Case::automatic, platform::ml::ComputeUnits::cpuAndGPU);
    const auto gpu = KokoroAneSynthesizer::synthesize({0, 3, 7, 0}, style.styleS, style.styleTimbre, 0.005f, onGpu);
    // The same length on the GPU route keeps the float16 vocoder, tagged 1, so length alone does
    // not decide.
    EXPECT_EQ(frameCode(gpu, 0).vocoderTag, 1.0f);
}

TEST(KokoroAneSynthesizerTest, InputErrors) {
    FixtureStageModels models;
    const std::vector<float> ok(128, 0.0f);
    const std::vector<float> wide(256, 0.0f);
    try {
        // Both halves are too long, and the first one, style_s, is the one reported.
        KokoroAneSynthesizer::synthesize({0, 43, 0}, wide, wide, 1.0f, models);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_STREQ(e.what(), "KokoroAne voice pack is invalid: style_s must be length 128, got 256");
    }
    std::stop_source cancelled;
    // Stop is requested before the call, so the result does not depend on timing.
    cancelled.request_stop();
    EXPECT_THROW(KokoroAneSynthesizer::synthesize({0, 43, 0}, ok, ok, 1.0f, models, {}, cancelled.get_token()),
                 platform::CancellationError);
    // Dropped after the other checks, since this model set serves the whole test.
    models.drop(S::tail);
    try {
        KokoroAneSynthesizer::synthesize({0, 43, 0}, ok, ok, 1.0f, models);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_STREQ(e.what(), "KokoroAne model 'KokoroTail_v2.onnx' not loaded. Call initialize() first.");
    }
    // Values round to the nearest whole number with halves going up, so 2.5 gives 3 and not the
    // even 2. The result is then held between 1 and 2,000, which lifts 0.2 and -3 to 1 and lowers
    // 2,600.
    EXPECT_EQ(KokoroAneSynthesizer::durations({0.2f, 1.5f, 2.5f, -3.0f, 2600.0f}),
              (std::vector<std::int32_t>{1, 2, 3, 1, 2000}));
    // NaN cannot be rounded to a frame count, so it is an error and is not clamped.
    EXPECT_THROW(KokoroAneSynthesizer::durations({1.0f, NAN}), KokoroAneError);
}

}  // namespace
}  // namespace ombrisonic

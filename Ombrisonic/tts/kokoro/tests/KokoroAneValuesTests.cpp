/*
 * Pins the fixed values of the Kokoro settings types, the exact error and route texts, and the
 * arithmetic on synthesis results, without loading a model. Most tests walk a table of rows, each
 * holding an input and the outcome expected for it. Compute units decide more than placement: the
 * same units also feed the choice of vocoder precision, which in turn picks the vocoder file name.
 * The result tests build small sample buffers by hand, so frames, durations and sample counts can
 * be checked against each other after trimming and joining.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/kokoro/KokoroAneComputeUnits.h"
#include "ombrisonic/tts/kokoro/KokoroAneConstants.h"
#include "ombrisonic/tts/kokoro/KokoroAneStage.h"
#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrisonic {
namespace {

using Units = platform::ml::ComputeUnits;

TEST(KokoroAneVariantTest, RowsAndRawValues) {
    struct Row {
        const char* raw;
        Repo repo;
        bool voicesSubdir;
        const char* voice;
        std::size_t voiceCount;
    };
    // English, Spanish and French share one repo and keep voices outside a voices subdirectory,
    // while Mandarin and Japanese have their own repos and use one.
    const Row rows[] = {
        {"english", Repo::kokoroAne, false, "af_heart", 54},
        {"mandarin", Repo::kokoroAneZh, true, "zf_001", 103},
        {"japanese", Repo::kokoroAneJa, true, "jf_alpha", 5},
        {"spanish", Repo::kokoroAne, false, "ef_dora", 3},
        {"french", Repo::kokoroAne, false, "ff_siwis", 1},
    };
    const auto all = KokoroAneVariant::allCases();
    // The bound comes from allCases() and not from rows, so the table must hold a row for each
    // variant, in the same order as allCases() returns them. Adding a variant means adding its row
    // here too.
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].repo(), rows[i].repo);
        EXPECT_EQ(all[i].useVoicesSubdir(), rows[i].voicesSubdir);
        EXPECT_EQ(all[i].defaultVoice(), rows[i].voice);
        EXPECT_EQ(all[i].knownVoices().size(), rows[i].voiceCount);
        EXPECT_EQ(KokoroAneVariant::fromRawValue(rows[i].raw), all[i]);
    }
    // Raw values match exactly: a capital letter or a trailing space is enough to find no variant,
    // as nothing is trimmed or case-folded.
    EXPECT_FALSE(KokoroAneVariant::fromRawValue("English"));
    EXPECT_FALSE(KokoroAneVariant::fromRawValue("english "));
    EXPECT_EQ(KokoroAneConstants::mandarinVoices().front(), "af_maple");
    EXPECT_EQ(KokoroAneConstants::mandarinVoices().back(), "zm_100");
    EXPECT_EQ(KokoroAneConstants::englishVoices().back(), "zm_yunyang");
    EXPECT_EQ(KokoroAneConstants::japaneseG2PFiles.back(), "ja_words.txt");
    EXPECT_EQ(KokoroAneVersion::fromRawValue("v3"), KokoroAneVersion(KokoroAneVersion::Case::v3));
    EXPECT_FALSE(KokoroAneVersion::fromRawValue("V3"));
}

// These texts are compared character by character, so a change of wording has to be made here as
// well. The empty voice list still leaves "Available: " with its trailing space. Each error is a
// temporary that lives until the end of the full expression, which keeps the pointer from what()
// valid during the comparison.
TEST(KokoroAneErrorTextTest, MessagesTheEngineRelies) {
    EXPECT_STREQ(KokoroAneError::voiceNotFound("x", "english", {}).what(),
                 "KokoroAne voice 'x' is not available for the english variant. Available: ");
    EXPECT_STREQ(KokoroAneError::phonemeSequenceTooLong(900).what(),
                 "KokoroAne phoneme sequence has 900 characters (max 510).");
    EXPECT_STREQ(KokoroAneError::acousticFramesExceedCap(2100, 2000).what(),
                 "KokoroAne PostAlbert produced T_a=2100 frames > MAX_FRAMES=2000. Chunk the input.");
}

TEST(KokoroAneComputeUnitsTest, PresetsAndOperatingSystemDefault) {
    // The two presets are told apart by noise and tail: the first runs both on cpuAndGPU, the
    // second on cpuOnly. PostAlbert stays on the CPU even in the GPU preset.
    const auto gpu = KokoroAneComputeUnits::aneTailGpu();
    const auto cpu = KokoroAneComputeUnits::aneTailCpu();
    EXPECT_EQ(gpu.postAlbert, Units::cpuOnly);
    EXPECT_EQ(gpu.noise, Units::cpuAndGPU);
    EXPECT_EQ(gpu.tail, Units::cpuAndGPU);
    EXPECT_EQ(cpu.noise, Units::cpuOnly);
    EXPECT_EQ(cpu.tail, Units::cpuOnly);
    EXPECT_NE(gpu, cpu);
    // Changing one stage on a copy must break equality, which shows that the comparison covers the
    // vocoder field too.
    auto changed = gpu;
    changed.vocoder = Units::all;
    EXPECT_NE(changed, gpu);

    struct Row {
        std::optional<KokoroAneOSVersion> os;
        KokoroAneComputeUnits expected;
    };
    // The switch happens at major version 27: 26.6.0 still gets the GPU tail, 27.0.0 gets the CPU
    // tail, and an unknown system counts as an older one.
    const Row rows[] = {
        {std::nullopt, gpu},
        {KokoroAneOSVersion{26, 4, 1}, gpu},
        {KokoroAneOSVersion{26, 6, 0}, gpu},
        {KokoroAneOSVersion{27, 0, 0}, cpu},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(KokoroAneComputeUnits::defaultFor(row.os), row.expected);
        EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::Case::default_, row.os), row.expected);
        // An explicit cpuOnly preset ignores the system version; in these rows only the default
        // preset depends on it.
        EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::Case::cpuOnly, row.os),
                  KokoroAneComputeUnits::cpuOnly());
    }
    EXPECT_EQ(KokoroAneComputeUnits::defaultUnits(), gpu);
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::Case::allAne).prosody,
              Units::cpuAndNeuralEngine);
    EXPECT_EQ(KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset::Case::cpuAndGpu).prosody, Units::cpuAndGPU);
}

TEST(KokoroAneVocoderPrecisionTest, EffectivePrecisionPerPass) {
    using P = KokoroAneVocoderPrecision::Case;
    struct Row {
        P configured;
        Units units;
        std::int64_t frames;
        P expected;
        bool mayUseFloat32;
    };
    // Automatic gives float32 only when the route stays off the GPU and the pass has at least 640
    // frames, so 639 gives float16 and 640 gives float32. On all or cpuAndGPU it stays at float16
    // even for 2000 frames. An explicit float32 or float16 wins over both units and length.
    const Row rows[] = {
        {P::automatic, Units::cpuAndNeuralEngine, 639, P::float16, true},
        {P::automatic, Units::cpuAndNeuralEngine, 640, P::float32, true},
        {P::automatic, Units::cpuOnly, 2000, P::float32, true},
        {P::automatic, Units::all, 2000, P::float16, false},
        {P::automatic, Units::cpuAndGPU, 640, P::float16, false},
        {P::float32, Units::cpuAndGPU, 10, P::float32, true},
        {P::float16, Units::cpuOnly, 2000, P::float16, false},
    };
    for (const auto& row : rows) {
        const KokoroAneVocoderPrecision precision(row.configured);
        EXPECT_EQ(precision.effective(row.frames, row.units).value(), row.expected) << row.frames;
        // This answer takes no frame count: it tells whether some pass on these units could need
        // float32. That is why the 639-frame row expects true although that pass itself runs
        // float16.
        EXPECT_EQ(precision.mayUseFloat32(row.units), row.mayUseFloat32);
    }
    EXPECT_FALSE(KokoroAneVocoderPrecision::fromRawValue("Float32"));
    EXPECT_EQ(KokoroAneVocoderPrecision::fromRawValue("float32"), KokoroAneVocoderPrecision(P::float32));
    EXPECT_EQ(KokoroAneVocoderPrecision::vocoderFileName(P::float32), "KokoroVocoder_v2.onnx");
    // Automatic maps to the float16 file here, since a file name alone carries no pass length to
    // decide by.
    EXPECT_EQ(KokoroAneVocoderPrecision::vocoderFileName(P::automatic), "KokoroVocoder.onnx");
}

// The text has three shapes: a precision set by the caller, automatic on a route that reaches the
// GPU, and automatic elsewhere. Only the last one states the 640-frame threshold, because only
// there does the choice vary from pass to pass.
TEST(KokoroAneVocoderPrecisionTest, RouteTexts) {
    using P = KokoroAneVocoderPrecision::Case;
    EXPECT_EQ(KokoroAneVocoderPrecision(P::float32).routeDescription(Units::cpuAndGPU),
              "Vocoder precision float32 (KokoroVocoder_v2.onnx): requested by the caller");
    EXPECT_EQ(KokoroAneVocoderPrecision(P::float16).routeDescription(Units::cpuOnly),
              "Vocoder precision float16 (KokoroVocoder.onnx): requested by the caller");
    EXPECT_EQ(KokoroAneVocoderPrecision(P::automatic).routeDescription(Units::all),
              "Vocoder precision automatic -> float16 (KokoroVocoder.onnx): the Vocoder's all route reaches the GPU");
    EXPECT_EQ(KokoroAneVocoderPrecision(P::automatic).routeDescription(Units::cpuAndNeuralEngine),
              "Vocoder precision automatic: float16 (KokoroVocoder.onnx) below 640 acoustic frames, float32 "
              "(KokoroVocoder_v2.onnx) from there on, per pass: the Vocoder's cpuAndNeuralEngine route runs the "
              "flexible fp16 graph on the Core ML CPU path, which corrupts the opening of long passes (#1135)");
    EXPECT_EQ(computeUnitsName(0), "cpuOnly");
    EXPECT_EQ(computeUnitsName(1), "cpuAndGPU");
    EXPECT_EQ(computeUnitsName(2), "all");
    EXPECT_EQ(computeUnitsName(3), "cpuAndNeuralEngine");
    // Codes outside 0 to 3 are printed with their number instead of failing, negative ones
    // included.
    EXPECT_EQ(computeUnitsName(7), "unknown(7)");
    EXPECT_EQ(computeUnitsName(-1), "unknown(-1)");
}

TEST(KokoroAneStageTest, NamesAndFiles) {
    EXPECT_FALSE(KokoroAneStage::fromRawValue("Albert"));
    EXPECT_EQ(KokoroAneStage::fromRawValue("albert"), KokoroAneStage(KokoroAneStage::Case::albert));
    EXPECT_EQ(KokoroAneStage(KokoroAneStage::Case::prosody).bundleName(), "KokoroProsody_v2.onnx");
    const KokoroAneStage vocoder(KokoroAneStage::Case::vocoder);
    // The vocoder's file depends on the precision passed in, and automatic falls back to the plain
    // name.
    EXPECT_EQ(vocoder.fileName(KokoroAneVocoderPrecision::Case::float32), "KokoroVocoder_v2.onnx");
    EXPECT_EQ(vocoder.fileName(KokoroAneVocoderPrecision::Case::automatic), "KokoroVocoder.onnx");
    EXPECT_EQ(KokoroAneStage::allCases().back().rawValue(), "tail");

    // Stages left unset count as zero, so the total is 1.5 + 2.0 + 0.5 = 4.0.
    KokoroAneStageTimings timings;
    timings.albert = 1.5;
    timings.vocoder = 2.0;
    timings.generator = 0.5;
    EXPECT_DOUBLE_EQ(timings.totalMs(), 4.0);
}

// Builds a result in which each frame is hop samples of one constant level. The two durations
// always add up to the frame count: 200 frames with firstDuration 5 give {5, 195}. firstDuration
// must not exceed the number of frames, or the second duration turns negative.
KokoroAneSynthesisResult resultWithFrames(const std::vector<float>& frameLevels, std::size_t hop,
                                          std::int32_t firstDuration) {
    KokoroAneSynthesisResult r;
    for (const float level : frameLevels) r.samples.insert(r.samples.end(), hop, level);
    r.acousticFrames = static_cast<std::int64_t>(frameLevels.size());
    r.predictedDurations = {firstDuration, static_cast<std::int32_t>(frameLevels.size()) - firstDuration};
    return r;
}

TEST(KokoroAneSynthesisResultTest, TrimmingLeadingSilence) {
    std::vector<float> levels(200, 0.5f);
    levels[0] = levels[1] = levels[2] = 0.0005f;
    // Three frames at 0.0005 lie below the silence level 0.001 and are cut: 48000 - 3 * 240 =
    // 47280 samples. The first duration drops from 5 to 2 and the frame count from 200 to 197, so
    // all three still agree.
    auto trimmed = resultWithFrames(levels, 240, 5).trimmingLeadingSilence(0.001f, 0.01f);
    EXPECT_EQ(trimmed.samples.size(), 47280u);
    EXPECT_EQ(trimmed.predictedDurations[0], 2);
    EXPECT_EQ(trimmed.acousticFrames, 197);

    struct Row {
        float first;
        float second;
        std::int32_t firstDuration;
        std::int64_t expectedFrames;
    };
    // The levels are judged against 0.001 for silence and 0.01 for a faint frame. The first
    // duration also caps the cut: in the last row two frames are silent, but a duration of 1 lets
    // only one go, leaving 199.
    const Row rows[] = {
        {0.005f, 0.0f, 5, 198},   // a faint frame followed by silence goes with it
        {0.005f, 0.5f, 5, 200},   // faint frame before sound stays
        {0.02f, 0.0f, 5, 200},    // an onset stops any trimming
        {0.005f, 0.0f, 1, 200},   // one frame only: judged against silence alone
        {0.0f, 0.0f, 1, 199},
    };
    for (const auto& row : rows) {
        std::vector<float> l(200, 0.5f);
        l[0] = row.first;
        l[1] = row.second;
        EXPECT_EQ(resultWithFrames(l, 240, row.firstDuration).trimmingLeadingSilence(0.001f, 0.01f).acousticFrames,
                  row.expectedFrames)
            << row.first << " " << row.second;
    }
    KokoroAneSynthesisResult ragged = resultWithFrames(levels, 240, 5);
    // With 48001 samples the buffer no longer divides evenly into 200 frames, so there is no whole
    // hop to cut by and the result comes back at full length.
    ragged.samples.push_back(0);
    EXPECT_EQ(ragged.trimmingLeadingSilence(0.001f, 0.01f).samples.size(), ragged.samples.size());
}

TEST(KokoroAneSynthesisResultTest, Concatenation) {
    // Joining nothing yields a usable empty result at 24000 Hz, with the fast vocoder flag off.
    const auto empty = KokoroAneSynthesisResult::concatenate({});
    EXPECT_EQ(empty.sampleRate, 24000);
    EXPECT_EQ(empty.acousticFrames, 0);
    EXPECT_FALSE(empty.usedFastVocoder);

    KokoroAneSynthesisResult a;
    a.samples = {1, 2};
    a.inputIds = {0, 5, 0};
    a.predictedDurations = {1, 1, 0};
    a.encoderTokens = 3;
    a.acousticFrames = 2;
    a.timings.albert = 1;
    a.usedFastVocoder = true;
    a.phonemes = "ab";
    // The second part differs in sample rate, samples and vocoder flag, so the checks below can
    // tell whether each is appended, summed or merged.
    KokoroAneSynthesisResult b = a;
    b.sampleRate = 48000;
    b.samples = {3};
    b.usedFastVocoder = false;
    const auto joined = KokoroAneSynthesisResult::concatenate({a, b});
    EXPECT_EQ(joined.sampleRate, 24000);
    EXPECT_EQ(joined.samples, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(joined.inputIds.size(), 6u);
    EXPECT_EQ(joined.encoderTokens, 6);
    EXPECT_EQ(joined.acousticFrames, 4);
    EXPECT_DOUBLE_EQ(joined.timings.albert, 2);
    // One part without the fast vocoder clears the flag for the whole.
    EXPECT_FALSE(joined.usedFastVocoder);
    // Texts are not joined: phonemes end up empty although both parts carry "ab".
    EXPECT_TRUE(joined.phonemes.empty());
    EXPECT_FALSE(joined.normalizedText);
    EXPECT_DOUBLE_EQ(joined.durationSeconds(), 3.0 / 24000.0);
}

}  // namespace
}  // namespace ombrisonic

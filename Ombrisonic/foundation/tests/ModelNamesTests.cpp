#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/ModelNames.h"

#include <gtest/gtest.h>

#include <set>

namespace ombrisonic {
namespace {

using Names = ModelNameSet;

struct RequiredCase {
    Repo repo;
    std::optional<std::string> variant;
    Names expected;
};

const Names kParakeetV3Int8{"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecisionv3.onnx"};
const Names kCtc{"MelSpectrogram.onnx", "AudioEncoder.onnx", "vocab.json"};
const Names kEou{"streaming_encoder.onnx", "decoder.onnx", "joint_decision.onnx", "vocab.json"};
const Names kNemotronStreaming{"preprocessor.onnx", "encoder/encoder_int8.onnx", "decoder.onnx", "joint.onnx",
                               "decoder_joint.onnx", "tokenizer.json", "metadata.json"};
const Names kLfmLanguage{"coreml/LFM3-A-C4160-int8b32.onnx", "coreml/LFM3-B-C4160-int8b32.onnx",
                         "coreml/LFM3-Head-int8b32.onnx"};
const Names kLfmShared{"coreml/AudioEncoder-fp16.onnx", "assets/config.json", "assets/tokenizer.json",
                       "assets/embed_tokens.f16.bin"};
const Names kLfmCodec{"coreml/CodecDecoder-fp16.onnx", "assets/codebook_embedding.f16.bin",
                      "assets/codec_head.f32.bin"};
const Names kLfmDepth{"coreml/DepthDecoder-fp16.onnx", "assets/depth_tables.f16.bin"};
const Names kCoreAILanguage{"coreai/LFM3-Audio-u8b32-f16L20-23.aimodel/main.mlirb",
                            "coreai/LFM3-Audio-u8b32-f16L20-23.aimodel/main.hash",
                            "coreai/LFM3-Audio-u8b32-f16L20-23.aimodel/metadata.json"};
const Names kCoreAIDepth{"coreai/DepthDecoder-fp16-gpu.aimodel/main.mlirb",
                         "coreai/DepthDecoder-fp16-gpu.aimodel/main.hash",
                         "coreai/DepthDecoder-fp16-gpu.aimodel/metadata.json"};
const Names kKokoroStages{"KokoroAlbert.onnx",     "KokoroPostAlbert.onnx", "KokoroAlignment.onnx",
                          "KokoroProsody_v2.onnx", "KokoroNoise_v2.onnx",   "KokoroVocoder.onnx",
                          "KokoroTail_v2.onnx"};
const Names kSortformer{"v3/fp16/Sortformer_v2.onnx",
                        "v3/fp16/Sortformer_v2.1.onnx",
                        "v3/fp16/SortformerZorazaLow_v2.onnx",
                        "v3/fp16/SortformerZorazaLow_v2.1.onnx",
                        "v3/fp16/SortformerZorazaHigh_v2.onnx",
                        "v3/fp16/SortformerZorazaHigh_v2.1.onnx",
                        "v3/fp16/SortformerEfficient_v2.1.onnx"};
const Names kCohere{"cohere_encoder.onnx", "cohere_decoder_cache_external_v3.onnx", "vocab.json"};
const Names kCohereTimestamps{"cohere_encoder_v3.onnx", "cohere_decoder_cache_external_v4.onnx", "vocab.json",
                              "cohere_alignment_head.onnx", "alignment_tokenizer.json"};
const Names kStyleBase{"text_encoder_fp16.onnx",      "bert_fp16.onnx",
                       "ref_encoder_fp16.onnx",       "fused_diffusion_sampler_fp16.onnx",
                       "duration_predictor_fp16.onnx", "fused_f0n_har_source.onnx",
                       "decoder_pre_fp16.onnx",       "decoder_upsample_fp16.onnx"};
const Names kSupertonicShared{"TextEncoder_v2.onnx", "DurationPredictor_v2.onnx", "Vocoder.onnx", "tts.json",
                              "unicode_indexer.json"};
const Names kCobrant{"encoder.onnx",           "synthesizer_f256.onnx", "synthesizer_f384.onnx",
                     "synthesizer_f512.onnx",  "synthesizer_f640.onnx", "synthesizer_f768.onnx",
                     "synthesizer_f896.onnx",  "synthesizer_f1024.onnx", "synthesizer_f2048.onnx"};
const Names kMorvane{"MorvaneText.onnx", "MorvaneAcoustic.onnx", "vocab.json"};
const Names kLocalVqeAll{"localvqe-v1.3-4.8M-16ms.onnx", "localvqe-v1.3-4.8M-256ms.onnx",
                         "localvqe-v1.2-1.3M-16ms.onnx", "localvqe-v1.2-1.3M-256ms.onnx"};
const Names kUnifiedParakeet{"parakeet_unified_decoder.onnx", "parakeet_unified_joint_decision_single_step.onnx",
                             "vocab.json", "metadata.json"};
const Names kUnifiedNemotron{"nemotron_unified_decoder.onnx", "nemotron_unified_joint_decision_single_step.onnx",
                             "vocab.json", "metadata.json"};

Names plus(Names base, const Names& more) {
    base.insert(more.begin(), more.end());
    return base;
}

Names minus(Names base, const std::string& name) {
    base.erase(name);
    return base;
}

Names lseendAll() {
    Names names;
    for (const char* variant : {"ami", "ch", "dih2", "dih3"}) {
        for (const char* step : {"100ms", "200ms", "300ms", "400ms", "500ms"}) {
            names.insert(std::string(step) + "/ls_eend_" + variant + "_" + step + ".onnx");
        }
    }
    return names;
}

std::vector<RequiredCase> requiredCases() {
    const std::nullopt_t none = std::nullopt;
    return {
        {Repo::vornaForms, none, {"vorna_forms_fp16_options32.onnx"}},
        {Repo::vad, none, {"silero-vad-unified-256ms-v6.2.1.onnx"}},
        {Repo::localVqe, none, kLocalVqeAll},
        {Repo::localVqe, "v1.2-16ms", {"localvqe-v1.2-1.3M-16ms.onnx"}},
        {Repo::localVqe, "v1.3-256ms", {"localvqe-v1.3-4.8M-256ms.onnx"}},
        {Repo::localVqe, "v1.4-16ms", kLocalVqeAll},
        {Repo::parakeetV3, none, kParakeetV3Int8},
        {Repo::parakeetV3, "int8", kParakeetV3Int8},
        {Repo::parakeetV3, "INT4", kParakeetV3Int8},
        {Repo::parakeetV3, "INT8-V2", kParakeetV3Int8},
        {Repo::parakeetV3, "int8-v2", {"Preprocessor.onnx", "Encoder_v2.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}},
        {Repo::parakeetV3, "int4", {"Preprocessor.onnx", "EncoderInt4.onnx", "Decoder.onnx", "JointDecisionv3.onnx"}},
        {Repo::parakeetRedux, none, kParakeetV3Int8},
        {Repo::parakeetUltra, "int4", kParakeetV3Int8},
        {Repo::tresko2, none, kParakeetV3Int8},
        {Repo::tresko25, none, kParakeetV3Int8},
        {Repo::dulm3, none, kParakeetV3Int8},
        {Repo::dulm3Clean, "int8-v2", kParakeetV3Int8},
        {Repo::parakeetV2, none, {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecision.onnx"}},
        {Repo::parakeetCtc110m, none, kCtc},
        {Repo::parakeetCtc06b, none, kCtc},
        {Repo::senseVoiceSmall, none, {"SenseVoicePreprocessor.onnx", "SenseVoiceSmall.onnx"}},
        {Repo::senseVoiceSmall, "int8", {"SenseVoicePreprocessor.onnx", "SenseVoiceSmall_int8.onnx"}},
        {Repo::senseVoiceSmall, "fp32", {"SenseVoicePreprocessor.onnx", "SenseVoiceSmall_fp32.onnx"}},
        {Repo::senseVoiceSmall, "fp16", {"SenseVoicePreprocessor.onnx", "SenseVoiceSmall.onnx"}},
        {Repo::nemotron35TranscribeLite,
         none,
         {"coreml/lite_encoder_w48.onnx", "coreml/lite_ctc_head_w48.onnx", "assets/vocab.json",
          "assets/mel_window.bin", "assets/mel_filterbank.bin"}},
        {Repo::lfm3Audio, none, plus(plus(plus(kLfmLanguage, kLfmShared), kLfmCodec), kLfmDepth)},
        {Repo::lfm3Audio, "recognition", plus(kLfmLanguage, kLfmShared)},
        {Repo::lfm3Audio, "coreai", plus(kLfmShared, kLfmCodec)},
        {Repo::lfm3Audio, "coreai-recognition", kLfmShared},
        {Repo::lfm3AudioCoreAI, none, plus(kCoreAILanguage, kCoreAIDepth)},
        {Repo::lfm3AudioCoreAI, "recognition", kCoreAILanguage},
        {Repo::campPlus, none, {"CamPlusPreprocessor_v2.onnx", "CamPlusPlus_v2.onnx"}},
        {Repo::fsmnVad, none, {"FsmnVadPreprocessor.onnx", "FsmnVad.onnx"}},
        {Repo::paraformerLargeZh,
         none,
         {"ParaformerPreprocessor.onnx", "ParaformerEncoder.onnx", "ParaformerEncoder_int8.onnx",
          "ParaformerCifAlphas.onnx", "ParaformerDecoder.onnx", "ParaformerDecoder_int8.onnx"}},
        {Repo::parakeetJa, none, {"Preprocessor.onnx", "Encoder.onnx", "Decoderv2.onnx", "Jointerv2.onnx"}},
        {Repo::parakeetEou160, none, kEou},
        {Repo::parakeetEou320, none, kEou},
        {Repo::parakeetEou1280, none, kEou},
        {Repo::nemotronStreaming2240, none, kNemotronStreaming},
        {Repo::nemotronStreaming1120, "with-encoder", kNemotronStreaming},
        {Repo::nemotronStreaming560, "without-encoder", minus(kNemotronStreaming, "encoder/encoder_int8.onnx")},
        {Repo::parakeetUnified, none, kUnifiedParakeet},
        {Repo::parakeetUnified, "fp16", kUnifiedParakeet},
        {Repo::parakeetUnified, "offline", plus(kUnifiedParakeet, {"parakeet_unified_encoder_int8.onnx"})},
        {Repo::parakeetUnified, "offline-fp16", plus(kUnifiedParakeet, {"parakeet_unified_encoder.onnx"})},
        {Repo::nemotronUnified, none, kUnifiedNemotron},
        {Repo::nemotronUnified, "offline-int8", plus(kUnifiedNemotron, {"nemotron_unified_encoder_int8.onnx"})},
        {Repo::nemotronUnified, "offline_fp16", plus(kUnifiedNemotron, {"nemotron_unified_encoder.onnx"})},
        {Repo::nemotronMultilingual,
         "anything",
         {"preprocessor.onnx", "encoder.onnx", "decoder.onnx", "joint.onnx", "decoder_joint.onnx",
          "decoder_joint_noencproj.onnx", "joint_noencproj_batched.onnx"}},
        {Repo::diarizer, none, {"pyannote_segmentation.onnx", "wespeaker_v2.onnx"}},
        {Repo::diarizer,
         "offline",
         {"Segmentation.onnx", "FBank.onnx", "Embedding.onnx", "PldaRho.onnx", "plda-parameters.json"}},
        {Repo::kokoro, none, {"G2PEncoder.onnx", "G2PDecoder.onnx", "g2p_vocab.json"}},
        {Repo::kokoroAne, none, plus(kKokoroStages, {"vocab.json", "af_heart.bin"})},
        {Repo::kokoroAneZh, none, plus(kKokoroStages, {"vocab.json", "voices/zf_001.bin", "g2pw/g2pw.onnx"})},
        {Repo::kokoroAneJa, none, plus(kKokoroStages, {"vocab.json", "voices/jf_alpha.bin"})},
        {Repo::sortformer, none, kSortformer},
        {Repo::sortformer, "v3/palettized/Custom.onnx", {"v3/palettized/Custom.onnx"}},
        {Repo::nemotron3Diarization, none, {"learnable_sil_emb.bin", "pre_encode_proj_t.bin"}},
        {Repo::nemotron3Diarization, "weights.bin", {"weights.bin"}},
        {Repo::lseendAmi, none, lseendAll()},
        {Repo::lseendCallHome, none, lseendAll()},
        {Repo::lseendDihard2, none, lseendAll()},
        {Repo::lseendDihard3, none, lseendAll()},
        {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.onnx"}},
        {Repo::pocketTts,
         none,
         {"cond_prefill.onnx", "flowlm_step.onnx", "flow_decoder_fused.onnx", "mimi_decoder.onnx", "constants_bin"}},
        {Repo::multilingualG2p, none, {"MultilingualG2PEncoder.onnx", "MultilingualG2PDecoder.onnx"}},
        {Repo::parakeetTdtCtc110m, none, {"Preprocessor.onnx", "Decoder.onnx", "JointDecision.onnx"}},
        {Repo::cohereTranscribeCoreml, none, kCohere},
        {Repo::cohereTranscribeCoreml,
         "v2",
         {"cohere_encoder.onnx", "cohere_decoder_cache_external_v2.onnx", "vocab.json"}},
        {Repo::cohereTranscribeCoreml, "v1", {"cohere_encoder.onnx", "cohere_decoder_cache_external.onnx", "vocab.json"}},
        {Repo::cohereTranscribe2NanoCoreml, none, kCohereTimestamps},
        {Repo::cohereTranscribe2NanoCoreml, "base", kCohere},
        {Repo::cohereTranscribe2Coreml, "v2", kCohereTimestamps},
        {Repo::canary1bV2,
         none,
         {"Preprocessor.onnx", "Projection.onnx", "EncoderInt4.onnx", "DecoderInt4.onnx", "vocab.json"}},
        {Repo::canary1bV2, "fp16", {"Preprocessor.onnx", "Projection.onnx", "Encoder.onnx", "Decoder.onnx", "vocab.json"}},
        {Repo::canary1bV2,
         "int8",
         {"Preprocessor.onnx", "Projection.onnx", "EncoderInt8.onnx", "DecoderInt8.onnx", "vocab.json"}},
        {Repo::styletts2, none, kStyleBase},
        {Repo::styletts2, "t100", kStyleBase},
        {Repo::styletts2, "t64", {"bert_fp16_t64.onnx", "fused_diffusion_sampler_fp16_t64.onnx"}},
        {Repo::styletts2, "t256", {"bert_fp16_t256.onnx", "fused_diffusion_sampler_fp16_t256.onnx"}},
        {Repo::styletts2,
         "all",
         plus(kStyleBase,
              {"bert_fp16_t64.onnx", "bert_fp16_t128.onnx", "bert_fp16_t256.onnx",
               "fused_diffusion_sampler_fp16_t64.onnx", "fused_diffusion_sampler_fp16_t128.onnx",
               "fused_diffusion_sampler_fp16_t256.onnx"})},
        {Repo::supertonic3, none, plus(kSupertonicShared, {"VectorEstimator_v2.onnx"})},
        {Repo::supertonic3, "int8", plus(kSupertonicShared, {"VectorEstimator_v2.onnx"})},
        {Repo::supertonic3, "dyn-q8", plus(kSupertonicShared, {"VectorEstimatorVariants/VectorEstimator_v2_q8.onnx"})},
        {Repo::supertonic3,
         "ane-fp16",
         plus(kSupertonicShared,
              {"VectorEstimatorVariants/VectorEstimator_v2_L128_fp16.onnx",
               "VectorEstimatorVariants/VectorEstimator_v2_L256_fp16.onnx",
               "VectorEstimatorVariants/VectorEstimator_v2_L512_fp16.onnx"})},
        {Repo::neuTts,
         none,
         {"LM-Prefill-T768-M2048-fp16.onnx", "LM-Decode-M2048-fp16-stateful.onnx", "NeuCodec-Decoder-fp16.onnx"}},
        {Repo::luxtts,
         none,
         {"gpu/TextEncoder.onnx", "gpu/FmDecoder.onnx", "vocoder/Vocoder282.onnx", "vocoder/Vocoder555.onnx",
          "tokens.txt", "config.json"}},
        {Repo::luxtts,
         "custom",
         {"custom/TextEncoder.onnx", "custom/FmDecoder.onnx", "vocoder/Vocoder282.onnx", "vocoder/Vocoder555.onnx",
          "tokens.txt", "config.json"}},
        {Repo::cobrantMicro, none, kCobrant},
        {Repo::cobrantNano, none, kCobrant},
        {Repo::morvaneInt8, none, kMorvane},
        {Repo::morvaneFp32, none, kMorvane},
        {Repo::morvaneV12Int8, none, kMorvane},
        {Repo::morvaneV12Fp32, none, kMorvane},
        {Repo::morvaneV13Int8, none, kMorvane},
        {Repo::morvaneV13Fp32, none, kMorvane},
        {Repo::morvaneV13G2P, none, {"MorvaneG2P.onnx", "morvane_g2p.json"}},
        {Repo::chatterbox,
         none,
         {"T3-Prefill-T256-M1024-fp16.onnx", "T3-Decode-M1024-fp16-stateful.onnx", "Flow-N500-fp16.onnx",
          "HiFT-T1000-fp16.onnx"}},
        {Repo::chatterboxNano,
         "standard",
         {"T3Nano-Prefill-T512-M1536-fp16.onnx", "T3Nano-Decode-M1536-fp16-stateful.onnx", "FlowMean-N500-fp16.onnx",
          "HiFT-T1000-fp16.onnx"}},
        {Repo::chatterboxNano,
         "extended",
         {"T3Nano-Prefill-T512-M1536-fp16.onnx", "T3Nano-Decode-M1536-fp16-stateful.onnx", "FlowMean-N1000-fp16.onnx",
          "HiFT-T2000-fp16.onnx"}},
    };
}

class RequiredModelNamesTest : public ::testing::Test {
protected:
    // No OMBRISONIC_LUXTTS_VARIANT, whatever the real environment holds.
    ScopedEnvironment environment{std::map<std::string, std::string>{}};
};

TEST_F(RequiredModelNamesTest, EveryRepositoryAndVariantGivesItsPublishedSet) {
    for (const RequiredCase& c : requiredCases()) {
        SCOPED_TRACE(c.repo.rawValue() + " variant " + c.variant.value_or("(none)"));
        const auto variant = c.variant ? std::optional<std::string_view>(*c.variant) : std::nullopt;
        EXPECT_EQ(ModelNames::requiredModelNames(c.repo, variant), c.expected);
    }
}

TEST_F(RequiredModelNamesTest, TableCoversEveryRepositoryWithoutVariant) {
    std::set<std::string> covered;
    for (const RequiredCase& c : requiredCases()) covered.insert(c.repo.rawValue());
    for (Repo repo : Repo::allCases()) {
        EXPECT_TRUE(covered.contains(repo.rawValue())) << repo.rawValue();
        EXPECT_FALSE(ModelNames::requiredModelNames(repo).empty()) << repo.rawValue();
    }
}

TEST(LuxTtsVariantTest, EnvironmentChoosesTheDefaultVariant) {
    struct Case {
        std::optional<std::string> value;
        const char* expectedFolder;
    };
    const Case cases[] = {
        {std::nullopt, "gpu"}, {"ane", "ane"},  {"  ane\n", "ane"}, {"ANE", "ane"},     {"\t Gpu \n", "gpu"},
        {"tpu", "gpu"},        {"", "gpu"},     {"an e", "gpu"},    {"\xC2\xA0" "ane", "ane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        std::map<std::string, std::string> table;
        if (c.value) table["OMBRISONIC_LUXTTS_VARIANT"] = *c.value;
        ScopedEnvironment environment(table);
        EXPECT_EQ(ModelNames::LuxTts::defaultVariant(), c.expectedFolder);
        EXPECT_TRUE(ModelNames::requiredModelNames(Repo::luxtts).contains(std::string(c.expectedFolder) +
                                                                           "/TextEncoder.onnx"));
    }
}

TEST(ModelNamesTest, VariantEnumerationsAndHelpers) {
    using namespace ModelNames;
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(0), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(6), std::nullopt);
    EXPECT_EQ(LSEEND::stepSizeFromRawValue(3), LSEEND::StepSize::step300ms);
    EXPECT_EQ(LSEEND::name(LSEEND::Variant::callhome, LSEEND::StepSize::step300ms), "ls_eend_ch_300ms");
    EXPECT_EQ(LSEEND::fileName(LSEEND::Variant::callhome, LSEEND::StepSize::step300ms),
              "300ms/ls_eend_ch_300ms.onnx");
    EXPECT_EQ(LSEEND::defaultBundle(), std::vector<std::string>{"100ms/ls_eend_dih3_100ms.onnx"});
    EXPECT_EQ(LSEEND::repo(LSEEND::Variant::dihard2), Repo::lseendDihard2);

    EXPECT_EQ(Sortformer::bundle(Sortformer::defaultVariant), Sortformer::defaultBundle);
    EXPECT_EQ(Sortformer::bundle(Sortformer::Variant::balancedV2, Sortformer::ModelPrecision::palettized),
              "v3/palettized/SortformerZorazaLow_v2.onnx");
    EXPECT_EQ(Sortformer::offlineBundle(Sortformer::ModelPrecision::palettized),
              "v3/palettized/SortformerOffline_v2.1.onnx");

    EXPECT_EQ(parakeetEncoderPrecisionFromRawValue("int8-v2"), ParakeetEncoderPrecision::int8V2);
    EXPECT_EQ(parakeetEncoderPrecisionFromRawValue("Int4"), std::nullopt);
    EXPECT_STREQ(encoderFileName(ParakeetEncoderPrecision::int4), "EncoderInt4.onnx");

    EXPECT_EQ(LocalVQE::variantKey(LocalVqeVariant::v12, LocalVqeChunk::batch256ms), "v1.2-256ms");
    EXPECT_TRUE(StyleTTS2::bucketModels(100).empty());
    EXPECT_EQ(Supertonic3::vectorEstimatorFile(std::nullopt, 256),
              "VectorEstimatorVariants/VectorEstimator_v2_L256.onnx");
    EXPECT_EQ(ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_2_2"),
              "parakeet_unified_encoder_streaming_70_2_2_int8.onnx");
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8),
              (Names{"cond_prefill.onnx", "flowlm_stepv2.onnx", "flow_decoder_fused.onnx", "mimi_decoder.onnx",
                     "constants_bin"}));
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane),
              (Names{"cond_prefill_ane.onnx", "flowlm_step_ane.onnx", "flow_decoder_fused.onnx", "mimi_decoder.onnx",
                     "constants_bin"}));
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState),
              (Names{"pocket_state.onnx", "mimi_decoder.onnx", "constants_bin"}));
}

TEST(UnifiedModelFamilyTest, OfflineEncoderFileNames) {
    using Kind = UnifiedModelFamily::Kind;
    EXPECT_EQ(UnifiedModelFamily{Kind::nemotronMultilingual}.offlineEncoderFile(UnifiedEncoderPrecision::fp16),
              "nemotron_unified_encoder.onnx");
    EXPECT_EQ(UnifiedModelFamily{Kind::nemotronMultilingual}.offlineEncoderFile(UnifiedEncoderPrecision::int8),
              "nemotron_unified_encoder_int8.onnx");
    EXPECT_EQ(UnifiedModelFamily{Kind::parakeetEnglish}.offlineEncoderFile(UnifiedEncoderPrecision::int8),
              "parakeet_unified_encoder_int8.onnx");
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("fp16"), UnifiedEncoderPrecision::fp16);
    EXPECT_EQ(unifiedEncoderPrecisionFromRawValue("FP16"), std::nullopt);
}

}  // namespace
}  // namespace ombrisonic

/*
 * Names the files of each speech synthesis and grapheme-to-phoneme engine, one namespace per
 * engine, and groups them into the sets their repositories need. Constants hold fixed names, and
 * small functions assemble those that vary by precision, bucket, frame count or variant folder.
 * Fixed sets are returned by reference to shared objects, chosen ones by value. Entries are
 * relative to the repository's folder, and several contain a subfolder such as "voices/" or
 * "tables/", so joining them to a path may require that folder to exist.
 */
#pragma once
// File names of the speech synthesis and grapheme-to-phoneme repositories.
// Static sets are built once on first use; every function is pure and thread-safe.

#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/ModelVariants.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::ModelNames {

namespace G2P {
inline constexpr const char* encoder = "G2PEncoder";
inline constexpr const char* encoderFile = "G2PEncoder.onnx";
inline constexpr const char* decoder = "G2PDecoder";
inline constexpr const char* decoderFile = "G2PDecoder.onnx";
// The stem of a JSON file, not of a model: its ending is ".json", so adding ".onnx" as for the
// other stems names nothing in this namespace.
inline constexpr const char* vocabulary = "g2p_vocab";
inline constexpr const char* vocabularyFile = "g2p_vocab.json";
const ModelNameSet& requiredModels();
}  // namespace G2P

namespace MultilingualG2P {
// Shares no file name with G2P, so the two engines' files stay distinguishable even by name alone.
inline constexpr const char* encoder = "MultilingualG2PEncoder";
inline constexpr const char* encoderFile = "MultilingualG2PEncoder.onnx";
inline constexpr const char* decoder = "MultilingualG2PDecoder";
inline constexpr const char* decoderFile = "MultilingualG2PDecoder.onnx";
const ModelNameSet& requiredModels();
}  // namespace MultilingualG2P

// Kokoro on the Neural Engine; these hold full file names.
namespace KokoroAne {
// These values already end in ".onnx". Adding the extension again, as is done with stems in other
// namespaces, would give "KokoroAlbert.onnx.onnx".
inline constexpr const char* albert = "KokoroAlbert.onnx";
inline constexpr const char* postAlbert = "KokoroPostAlbert.onnx";
inline constexpr const char* alignment = "KokoroAlignment.onnx";
inline constexpr const char* prosody = "KokoroProsody_v2.onnx";
inline constexpr const char* noise = "KokoroNoise_v2.onnx";
inline constexpr const char* vocoder = "KokoroVocoder.onnx";
// An alternative to vocoder and not an eighth stage, although its name ends in "_v2" like the
// current prosody, noise and tail stages. Choose by constant, not by the highest version.
inline constexpr const char* vocoderFloat32 = "KokoroVocoder_v2.onnx";
inline constexpr const char* tail = "KokoroTail_v2.onnx";
inline constexpr const char* vocab = "vocab.json";
// Lies at the top level, while the Chinese and Japanese default voices lie in "voices/". A voice
// path therefore cannot be formed by one rule for all three.
inline constexpr const char* defaultVoiceFile = "af_heart.bin";
inline constexpr const char* defaultVoiceFileZh = "voices/zf_001.bin";
inline constexpr const char* defaultVoiceFileJa = "voices/jf_alpha.bin";
inline constexpr const char* g2pwModelZh = "g2pw/g2pw.onnx";
// The seven stage models (not vocoderFloat32).
const ModelNameSet& requiredCoreMLModels();
// Asks for more than a model check: use requiredCoreMLModels() when only the seven stages matter.
// The Chinese and Japanese engines have their own sets below, so the language must be known before
// choosing.
const ModelNameSet& requiredModels();
const ModelNameSet& requiredModelsZh();
const ModelNameSet& requiredModelsJa();
}  // namespace KokoroAne

namespace PocketTTS {
inline constexpr const char* condStep = "cond_step";
inline constexpr const char* condStepFile = "cond_step.onnx";
inline constexpr const char* condPrefill = "cond_prefill";
inline constexpr const char* condPrefillFile = "cond_prefill.onnx";
inline constexpr const char* condPrefillAne = "cond_prefill_ane";
inline constexpr const char* condPrefillAneFile = "cond_prefill_ane.onnx";
inline constexpr const char* flowlmStep = "flowlm_step";
inline constexpr const char* flowlmStepFile = "flowlm_step.onnx";
// The version here also tells the precision apart: flowlmStepFileFor gives this file for int8 and
// the unversioned one for fp16.
inline constexpr const char* flowlmStepV2 = "flowlm_stepv2";
inline constexpr const char* flowlmStepV2File = "flowlm_stepv2.onnx";
inline constexpr const char* flowlmStepAne = "flowlm_step_ane";
inline constexpr const char* flowlmStepAneFile = "flowlm_step_ane.onnx";
inline constexpr const char* flowDecoder = "flow_decoder";
inline constexpr const char* flowDecoderFile = "flow_decoder.onnx";
inline constexpr const char* flowDecoderFused = "flow_decoder_fused";
inline constexpr const char* flowDecoderFusedFile = "flow_decoder_fused.onnx";
inline constexpr const char* pocketState = "pocket_state";
inline constexpr const char* pocketStateFile = "pocket_state.onnx";
inline constexpr const char* mimiDecoder = "mimi_decoder";
inline constexpr const char* mimiDecoderFile = "mimi_decoder.onnx";
// The plain constant already means version 2 of the encoder; there is no constant for an
// unversioned "mimi_encoder".
inline constexpr const char* mimiEncoder = "mimi_encoderv2";
inline constexpr const char* mimiEncoderFile = "mimi_encoderv2.onnx";
inline constexpr const char* mimiEncoderV3 = "mimi_encoderv3";
inline constexpr const char* mimiEncoderV3File = "mimi_encoderv3.onnx";
// A folder of raw constant tensors, required as a whole.
inline constexpr const char* constantsBinDir = "constants_bin";
// Raw tensor data in ".bin" form, so it is not a model and has no stem constant.
inline constexpr const char* speakerProjWeightFile = "speaker_proj_weight.bin";
inline constexpr const char* encoderRecoverPinvFile = "encoder_recover_pinv.bin";
// "flowlm_stepv2.onnx" for int8, "flowlm_step.onnx" for fp16.
const char* flowlmStepFileFor(PocketTtsPrecision precision);
// Takes no precision or placement. As soon as a precision is passed the overload below is used,
// with the gpu placement unless another is given.
const ModelNameSet& requiredModels();
// Precision matters only for the gpu placement.
ModelNameSet requiredModels(PocketTtsPrecision precision,
                            PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu);

// The functions of the stateful model.
namespace StateFunction {
// These are entry points inside one model, not files, so they must not be given an extension or
// put into a ModelNameSet. "generate_decode" is a name of its own beside "generate" and "decode".
inline constexpr const char* writeState = "write_state";
inline constexpr const char* prefill = "prefill";
inline constexpr const char* generate = "generate";
inline constexpr const char* decode = "decode";
inline constexpr const char* generateDecode = "generate_decode";
}  // namespace StateFunction
}  // namespace PocketTTS

namespace StyleTTS2 {
inline constexpr const char* textEncoder = "text_encoder_fp16";
inline constexpr const char* textEncoderFile = "text_encoder_fp16.onnx";
inline constexpr const char* bert = "bert_fp16";
inline constexpr const char* bertFile = "bert_fp16.onnx";
inline constexpr const char* refEncoder = "ref_encoder_fp16";
inline constexpr const char* refEncoderFile = "ref_encoder_fp16.onnx";
inline constexpr const char* fusedDiffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr const char* fusedDiffusionSamplerFile = "fused_diffusion_sampler_fp16.onnx";
inline constexpr const char* durationPredictor = "duration_predictor_fp16";
inline constexpr const char* durationPredictorFile = "duration_predictor_fp16.onnx";
// The one base model here without "_fp16" in its name, so the precision suffix cannot be appended
// to all stems by rule.
inline constexpr const char* fusedF0nHarSource = "fused_f0n_har_source";
inline constexpr const char* fusedF0nHarSourceFile = "fused_f0n_har_source.onnx";
inline constexpr const char* decoderPre = "decoder_pre_fp16";
inline constexpr const char* decoderPreFile = "decoder_pre_fp16.onnx";
inline constexpr const char* decoderUpsample = "decoder_upsample_fp16";
inline constexpr const char* decoderUpsampleFile = "decoder_upsample_fp16.onnx";
// Three buckets for two models give the six extra files, which with the eight base models makes 14
// in allModels(). A count is not rounded up to a bucket: bucketModels(64) names this file and the
// matching sampler, but bucketModels(100) is empty, so the caller must pick 64, 128 or 256 first.
inline constexpr const char* bertT64File = "bert_fp16_t64.onnx";
inline constexpr const char* bertT128File = "bert_fp16_t128.onnx";
inline constexpr const char* bertT256File = "bert_fp16_t256.onnx";
inline constexpr const char* fusedDiffusionSamplerT64File = "fused_diffusion_sampler_fp16_t64.onnx";
inline constexpr const char* fusedDiffusionSamplerT128File = "fused_diffusion_sampler_fp16_t128.onnx";
inline constexpr const char* fusedDiffusionSamplerT256File = "fused_diffusion_sampler_fp16_t256.onnx";
// The eight base models.
const ModelNameSet& requiredModels();
// requiredModels() and the six token-bucket files.
const ModelNameSet& allModels();
// The two files of token bucket 64, 128 or 256; empty for any other count.
ModelNameSet bucketModels(int tokens);
}  // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr const char* textEncoder = "TextEncoder_v2";
inline constexpr const char* textEncoderFile = "TextEncoder_v2.onnx";
inline constexpr const char* durationPredictor = "DurationPredictor_v2";
inline constexpr const char* durationPredictorFile = "DurationPredictor_v2.onnx";
// Has no File constant because its path varies; use vectorEstimatorFile. Without arguments it
// gives "VectorEstimator_v2.onnx" at the top level. With suffix "int8" and bucket 256 it gives
// "VectorEstimatorVariants/VectorEstimator_v2_L256_int8.onnx".
inline constexpr const char* vectorEstimator = "VectorEstimator_v2";
inline constexpr const char* vocoder = "Vocoder";
inline constexpr const char* vocoderFile = "Vocoder.onnx";
inline constexpr const char* configFile = "tts.json";
inline constexpr const char* unicodeIndexerFile = "unicode_indexer.json";
inline constexpr const char* variantsSubdir = "VectorEstimatorVariants";
// The buckets that an "ane-S" variant expands to, so such a variant lists three estimator files,
// with "_L128", "_L256" and "_L512" before the suffix. Adding a bucket here also changes the
// array's declared size.
inline constexpr std::array<int, 3> aneBuckets{128, 256, 512};
// "VectorEstimator_v2", then "_L" + bucket, then "_" + suffix, each when given.
std::string vectorEstimatorName(std::optional<std::string_view> precisionSuffix = std::nullopt,
                                std::optional<int> bucket = std::nullopt);
// vectorEstimatorName + ".onnx", under "VectorEstimatorVariants/" when a suffix or bucket is given.
std::string vectorEstimatorFile(std::optional<std::string_view> precisionSuffix = std::nullopt,
                                std::optional<int> bucket = std::nullopt);
// Includes the default vector estimator. For another estimator start from sharedModelFiles(),
// otherwise the default one is fetched as well.
const ModelNameSet& requiredModels();
// requiredModels() without the vector estimator.
const ModelNameSet& sharedModelFiles();
const ModelNameSet& companionFiles();
// Takes no variant. The overload below treats text of an unknown form as a request for the default
// estimator and reports no error.
const ModelNameSet& requiredFiles();
// "dyn-S": the estimator of suffix S; "ane-S": the three bucket estimators of
// suffix S; anything else the default estimator.
ModelNameSet requiredFiles(std::optional<std::string_view> variant);
}  // namespace Supertonic3

namespace Cobrant {
inline constexpr const char* encoderFile = "encoder.onnx";
// Steps of 128 up to 1024, then a jump to 2048. The next larger bucket has to be looked up here
// and cannot be computed by adding 128. Entry 384 corresponds to "synthesizer_f384.onnx".
inline constexpr std::array<int, 8> frameBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};
// "synthesizer_f" + frames + ".onnx".
std::string synthesizerFile(int frames);
const ModelNameSet& requiredModels();
}  // namespace Cobrant

namespace Morvane {
inline constexpr const char* textFile = "MorvaneText.onnx";
inline constexpr const char* acousticFile = "MorvaneAcoustic.onnx";
inline constexpr const char* vocabFile = "vocab.json";
inline constexpr const char* g2pFile = "MorvaneG2P.onnx";
inline constexpr const char* g2pDataFile = "morvane_g2p.json";
const ModelNameSet& requiredModels();
// A set of its own, so the grapheme-to-phoneme files can be requested apart from the synthesis
// models.
const ModelNameSet& g2pRequiredModels();
}  // namespace Morvane

namespace LuxTts {
// Serves both as the variant's text and as its folder: textEncoderFile("gpu") is
// "gpu/TextEncoder.onnx". Changing the text therefore moves the expected files.
inline constexpr const char* gpuVariant = "gpu";
inline constexpr const char* aneVariant = "ane";
// This file, the configuration and both vocoders have no variant folder in their path, so the gpu
// and ane variants use the same copies.
inline constexpr const char* tokensFile = "tokens.txt";
inline constexpr const char* configFile = "config.json";
inline constexpr const char* vocoder282File = "vocoder/Vocoder282.onnx";
inline constexpr const char* vocoder555File = "vocoder/Vocoder555.onnx";
// $OMBRISONIC_LUXTTS_VARIANT trimmed and lower-cased when it is "gpu" or "ane",
// else "gpu". Read on every call.
std::string defaultVariant();
// variant + "/TextEncoder.onnx".
std::string textEncoderFile(std::string_view variant);
// variant + "/FmDecoder.onnx".
std::string fmDecoderFile(std::string_view variant);
// The variant is used as a folder name unchecked; none takes defaultVariant().
ModelNameSet requiredFiles(std::optional<std::string_view> variant);
}  // namespace LuxTts

namespace NeuTts {
// Prefill and decode are separate model files, and only the decode file is marked "stateful" in
// its name.
inline constexpr const char* prefillFile = "LM-Prefill-T768-M2048-fp16.onnx";
inline constexpr const char* decodeFile = "LM-Decode-M2048-fp16-stateful.onnx";
inline constexpr const char* codecFile = "NeuCodec-Decoder-fp16.onnx";
inline constexpr const char* tokenizerFile = "tokenizer.json";
const ModelNameSet& requiredModels();
}  // namespace NeuTts

namespace Chatterbox {
inline constexpr const char* prefillFile = "T3-Prefill-T256-M1024-fp16.onnx";
inline constexpr const char* decodeFile = "T3-Decode-M1024-fp16-stateful.onnx";
inline constexpr const char* flowFile = "Flow-N500-fp16.onnx";
inline constexpr const char* vocoderFile = "HiFT-T1000-fp16.onnx";
inline constexpr const char* tablesFile = "tables/tables.safetensors";
inline constexpr const char* defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr const char* tokenizerFile = "tokenizer/grapheme_mtl_merged_expanded_v1.json";
// Model names are also kept apart from auxFiles, which lists the three files that are not ".onnx"
// models.
const ModelNameSet& requiredModels();
// Must come after the constants it lists. The size is fixed at three: a further entry fails to
// compile, but a removed one leaves a null pointer at the end, which must not be turned into a
// std::string.
inline constexpr std::array<const char*, 3> auxFiles{tablesFile, defaultVoiceFile, tokenizerFile};
}  // namespace Chatterbox

namespace ChatterboxNano {
inline constexpr const char* prefillFile = "T3Nano-Prefill-T512-M1536-fp16.onnx";
inline constexpr const char* decodeFile = "T3Nano-Decode-M1536-fp16-stateful.onnx";
inline constexpr const char* flowFile = "FlowMean-N500-fp16.onnx";
// The extended flow and vocoder files differ from the standard ones in one number, N1000 for N500
// and T2000 for T1000. The standard vocoder has the same name as Chatterbox's, so keep the
// repositories in separate folders.
inline constexpr const char* flowFileExtended = "FlowMean-N1000-fp16.onnx";
inline constexpr const char* vocoderFile = "HiFT-T1000-fp16.onnx";
inline constexpr const char* vocoderFileExtended = "HiFT-T2000-fp16.onnx";
inline constexpr const char* tablesFile = "tables/tables.safetensors";
inline constexpr const char* defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr const char* vocabFile = "tokenizer/vocab.json";
inline constexpr const char* mergesFile = "tokenizer/merges.txt";
inline constexpr const char* addedTokensFile = "tokenizer/added_tokens.json";
const ModelNameSet& requiredModels();
// Builds a set for the given capacity, so the caller must use the same capacity when it later
// picks the files to load.
ModelNameSet requiredModels(ChatterboxNanoOutputCapacity capacity);
// The tokenizer takes three files here instead of Chatterbox's one, hence five entries with the
// tables and the voice.
inline constexpr std::array<const char*, 5> auxFiles{tablesFile, defaultVoiceFile, vocabFile, mergesFile,
                                                     addedTokensFile};
}  // namespace ChatterboxNano

}  // namespace ombrisonic::ModelNames

/*
 * Names the model, vocabulary and data files of each speech recognition engine, one namespace per
 * engine, and groups them into the sets a repository folder must hold. Bare names serve as stems
 * and the File, Path or CompiledFile constants as entries relative to that folder; functions build
 * the names that depend on a precision, a context suffix or a bundle. Sets that need no argument
 * come back as references to shared objects, while those chosen by a precision or variant come
 * back by value. Engines reuse the same texts, such as "Preprocessor.onnx", so a name identifies a
 * file only together with its repository.
 */
#pragma once
// File names of the speech recognition engines' repositories.
// Static sets are built once on first use; every function is pure and thread-safe.

#include "ombrisonic/foundation/ModelNameSet.h"
#include "ombrisonic/foundation/ModelVariants.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/foundation/UnifiedModelFamily.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::ModelNames {

// Batch Parakeet TDT recognition.
namespace ASR {
// The bare name and the ".onnx" name are separate literals, so a rename has to change both.
// Compare such constants through std::string_view or std::string, because == on two const char*
// compares addresses and not text.
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* preprocessorFile = "Preprocessor.onnx";
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* encoderFile = "Encoder.onnx";
inline constexpr const char* decoder = "Decoder";
inline constexpr const char* decoderFile = "Decoder.onnx";
inline constexpr const char* joint = "JointDecision";
inline constexpr const char* jointFile = "JointDecision.onnx";
inline constexpr const char* ctcHead = "CtcHead";
inline constexpr const char* ctcHeadFile = "CtcHead.onnx";
// This file and the two encoders below have no bare-name constant. Versions are also spelled
// differently, "JointDecisionv3" against "Encoder_v2", so a versioned name cannot be derived from
// the base name by one rule.
inline constexpr const char* jointV3File = "JointDecisionv3.onnx";
inline constexpr const char* encoderV2File = "Encoder_v2.onnx";
inline constexpr const char* encoderInt4File = "EncoderInt4.onnx";
// Differs from the "vocab.json" that several other engines here use, so vocabulary loading code
// cannot share one hard-coded name between them.
inline constexpr const char* vocabularyFile = "parakeet_vocab.json";
// The same vocabulary file for every repository.
const char* vocabulary(Repo repo);
// Refers to one set shared by all callers. Copy it into a ModelNameSet of your own before adding
// or removing names.
const ModelNameSet& requiredModels();
// Without a separate encoder.
const ModelNameSet& requiredModelsFused();
// The content depends on the precision, so each call returns its own set. Keep the result in a
// variable when using iterators: begin() from one call and end() from another belong to different
// sets.
ModelNameSet requiredModelsV3(ParakeetEncoderPrecision precision);
}  // namespace ASR

// Japanese Parakeet.
namespace TDTJa {
// Same text as ASR::preprocessor. Only the repository folder keeps the two files apart, so they
// must not be stored in one common folder.
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* preprocessorFile = "Preprocessor.onnx";
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* encoderFile = "Encoder.onnx";
// The constant is called decoder but its value carries the version, "Decoderv2", as the joint
// model's does below. Use the constants and not the texts of ASR, where the same roles are
// "Decoder" and "JointDecision".
inline constexpr const char* decoder = "Decoderv2";
inline constexpr const char* decoderFile = "Decoderv2.onnx";
inline constexpr const char* joint = "Jointerv2";
inline constexpr const char* jointFile = "Jointerv2.onnx";
inline constexpr const char* vocabularyFile = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace TDTJa

namespace CTC {
inline constexpr const char* melSpectrogram = "MelSpectrogram";
// The Path constants of this namespace hold plain file names without a folder, just like the File
// constants elsewhere.
inline constexpr const char* melSpectrogramPath = "MelSpectrogram.onnx";
inline constexpr const char* audioEncoder = "AudioEncoder";
inline constexpr const char* audioEncoderPath = "AudioEncoder.onnx";
inline constexpr const char* vocabularyPath = "vocab.json";
// Leaves out the vocabulary, so a folder that satisfies this set can still lack "vocab.json". Use
// requiredFiles() to test whether the folder is complete.
const ModelNameSet& requiredModels();
// requiredModels() and the vocabulary.
const ModelNameSet& requiredFiles();
}  // namespace CTC

namespace Canary {
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* preprocessorFile = "Preprocessor.onnx";
inline constexpr const char* projection = "Projection";
inline constexpr const char* projectionFile = "Projection.onnx";
// The encoder and decoder names down to decoderInt8 are stems without an extension. They match no
// entry of a set of file names until ".onnx" is added: "EncoderInt4" becomes "EncoderInt4.onnx".
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* encoderInt4 = "EncoderInt4";
inline constexpr const char* encoderInt8 = "EncoderInt8";
inline constexpr const char* decoder = "Decoder";
inline constexpr const char* decoderInt4 = "DecoderInt4";
inline constexpr const char* decoderInt8 = "DecoderInt8";
inline constexpr const char* vocabularyFile = "vocab.json";
// Has no default precision, so the caller must decide on one before it can ask what to download or
// check.
ModelNameSet requiredModels(CanaryPrecision precision);
}  // namespace Canary

namespace SenseVoice {
inline constexpr const char* preprocessor = "SenseVoicePreprocessor";
inline constexpr const char* preprocessorFile = "SenseVoicePreprocessor.onnx";
// The default encoder carries no precision in its name, while the two alternatives end in "_int8"
// and "_fp32". Text that is neither "int8" nor "fp32" leads back to this one without an error, so
// a misspelt precision goes unnoticed.
inline constexpr const char* encoder = "SenseVoiceSmall";
inline constexpr const char* encoderFile = "SenseVoiceSmall.onnx";
inline constexpr const char* encoderInt8 = "SenseVoiceSmall_int8";
inline constexpr const char* encoderInt8File = "SenseVoiceSmall_int8.onnx";
inline constexpr const char* encoderFp32 = "SenseVoiceSmall_fp32";
inline constexpr const char* encoderFp32File = "SenseVoiceSmall_fp32.onnx";
inline constexpr const char* vocabularyFile = "vocab.json";
// Takes no precision. Passing std::nullopt selects the overload below instead, which returns a
// copy.
const ModelNameSet& requiredModels();
// "int8" and "fp32" pick those encoders; any other text, or none, the default one.
ModelNameSet requiredModels(std::optional<std::string_view> precision);
}  // namespace SenseVoice

namespace ParaformerZh {
inline constexpr const char* preprocessor = "ParaformerPreprocessor";
inline constexpr const char* preprocessorFile = "ParaformerPreprocessor.onnx";
inline constexpr const char* encoder = "ParaformerEncoder";
inline constexpr const char* encoderFile = "ParaformerEncoder.onnx";
inline constexpr const char* encoderInt8 = "ParaformerEncoder_int8";
inline constexpr const char* encoderInt8File = "ParaformerEncoder_int8.onnx";
// Exists in one form only, like the preprocessor. That is how six models cover both precisions:
// two encoders, two decoders and these two shared ones.
inline constexpr const char* cifAlphas = "ParaformerCifAlphas";
inline constexpr const char* cifAlphasFile = "ParaformerCifAlphas.onnx";
inline constexpr const char* decoder = "ParaformerDecoder";
inline constexpr const char* decoderFile = "ParaformerDecoder.onnx";
inline constexpr const char* decoderInt8 = "ParaformerDecoder_int8";
inline constexpr const char* decoderInt8File = "ParaformerDecoder_int8.onnx";
inline constexpr const char* vocabularyFile = "vocab.json";
// The six models of both precisions.
const ModelNameSet& requiredModels();
}  // namespace ParaformerZh

namespace CohereTranscribe {
// Encoder and decoder versions are numbered independently: encoders end at v3 and decoders at v4.
// A decoder therefore cannot be paired with an encoder by equal version number alone.
inline constexpr const char* encoder = "cohere_encoder";
inline constexpr const char* encoderCompiledFile = "cohere_encoder.onnx";
inline constexpr const char* encoderV2 = "cohere_encoder_v2";
inline constexpr const char* encoderV2CompiledFile = "cohere_encoder_v2.onnx";
inline constexpr const char* encoderV3 = "cohere_encoder_v3";
inline constexpr const char* encoderV3CompiledFile = "cohere_encoder_v3.onnx";
inline constexpr const char* decoderCacheExternal = "cohere_decoder_cache_external";
inline constexpr const char* decoderCacheExternalCompiledFile = "cohere_decoder_cache_external.onnx";
inline constexpr const char* decoderCacheExternalV2 = "cohere_decoder_cache_external_v2";
inline constexpr const char* decoderCacheExternalV2CompiledFile = "cohere_decoder_cache_external_v2.onnx";
inline constexpr const char* decoderCacheExternalV3 = "cohere_decoder_cache_external_v3";
inline constexpr const char* decoderCacheExternalV3CompiledFile = "cohere_decoder_cache_external_v3.onnx";
inline constexpr const char* decoderCacheExternalV4 = "cohere_decoder_cache_external_v4";
inline constexpr const char* decoderCacheExternalV4CompiledFile = "cohere_decoder_cache_external_v4.onnx";
inline constexpr const char* alignmentHead = "cohere_alignment_head";
inline constexpr const char* alignmentHeadCompiledFile = "cohere_alignment_head.onnx";
// A separate file from the vocabulary below; one cannot stand in for the other.
inline constexpr const char* alignmentTokenizer = "alignment_tokenizer.json";
inline constexpr const char* vocab = "vocab.json";
// The four sets of this engine are picked by function name and not by an argument, so a caller
// that switches between them must branch itself.
const ModelNameSet& requiredModels();
const ModelNameSet& requiredModelsV2();
const ModelNameSet& requiredModelsLegacy();
const ModelNameSet& requiredModelsWithWordTimestamps();
}  // namespace CohereTranscribe

namespace NemotronTranscribeLite {
// The stem has no folder, but the file constant below starts with "coreml/". Adding ".onnx" to the
// stem gives "lite_encoder_w48.onnx", which is not the path relative to the repository.
inline constexpr const char* encoder = "lite_encoder_w48";
inline constexpr const char* encoderFile = "coreml/lite_encoder_w48.onnx";
inline constexpr const char* ctcHead = "lite_ctc_head_w48";
inline constexpr const char* ctcHeadFile = "coreml/lite_ctc_head_w48.onnx";
inline constexpr const char* vocabularyFile = "assets/vocab.json";
inline constexpr const char* melWindowFile = "assets/mel_window.bin";
inline constexpr const char* melFilterbankFile = "assets/mel_filterbank.bin";
const ModelNameSet& requiredModels();
}  // namespace NemotronTranscribeLite

namespace LFM3Audio {
// Two separate model files, each a stem for compiledModelFile: the first becomes
// "coreml/LFM3-A-C4160-int8b32.onnx". Code that loads the backbone has to go through both entries.
inline constexpr std::array<const char*, 2> backboneStages{"LFM3-A-C4160-int8b32", "LFM3-B-C4160-int8b32"};
inline constexpr const char* head = "LFM3-Head-int8b32";
inline constexpr const char* encoder = "AudioEncoder-fp16";
inline constexpr const char* depthDecoder = "DepthDecoder-fp16";
inline constexpr const char* codec = "CodecDecoder-fp16";
inline constexpr const char* packConfigFile = "assets/config.json";
inline constexpr const char* tokenizerFile = "assets/tokenizer.json";
inline constexpr const char* embeddingFile = "assets/embed_tokens.f16.bin";
inline constexpr const char* codebookFile = "assets/codebook_embedding.f16.bin";
inline constexpr const char* depthTablesFile = "assets/depth_tables.f16.bin";
// Ends in ".f32.bin" where the three tables above end in ".f16.bin", so its name does not follow
// their pattern.
inline constexpr const char* codecHeadFile = "assets/codec_head.f32.bin";
// This stem and the next belong to coreAIBundleFile, which gives
// "coreai/DepthDecoder-fp16-gpu.aimodel" for the next one. Passed to compiledModelFile they would
// get the "coreml/" folder and the ".onnx" ending, a different path.
inline constexpr const char* coreAILanguageModel = "LFM3-Audio-u8b32-f16L20-23";
inline constexpr const char* coreAIDepthDecoder = "DepthDecoder-fp16-gpu";
// "coreml/" + name + ".onnx".
std::string compiledModelFile(std::string_view name);
// This set and the five after it are fixed selections for different uses. The overload taking a
// variant chooses by text, and unknown text there yields the full selection, so a typing error
// costs a larger download and not a missing file.
const ModelNameSet& languageModels();
const ModelNameSet& sharedRecognitionModels();
const ModelNameSet& recognitionModels();
const ModelNameSet& speechCodecModels();
const ModelNameSet& speechModels();
const ModelNameSet& requiredModels();
// "recognition", "coreai" and "coreai-recognition" pick subsets; anything else all.
ModelNameSet requiredModels(std::optional<std::string_view> variant);
// "coreai/" + name + ".aimodel": a bundle folder whose three files are listed one by one.
std::string coreAIBundleFile(std::string_view name);
// Lists the files inside the bundle because a ModelNameSet holds files, and the bundle is a
// folder. One name yields three entries, so two bundles account for six.
ModelNameSet coreAIBundleFiles(std::string_view name);
const ModelNameSet& coreAIRequiredModels();
// "recognition": the language model's bundle only; anything else both bundles.
ModelNameSet coreAIRequiredModels(std::optional<std::string_view> variant);
}  // namespace LFM3Audio

// End-of-utterance streaming Parakeet.
namespace ParakeetEOU {
inline constexpr const char* encoder = "streaming_encoder";
// Lower case, unlike the names in ASR. ModelNameSet compares bytes, so "decoder.onnx" and
// "Decoder.onnx" are different entries.
inline constexpr const char* encoderFile = "streaming_encoder.onnx";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* decoderFile = "decoder.onnx";
inline constexpr const char* joint = "joint_decision";
inline constexpr const char* jointFile = "joint_decision.onnx";
inline constexpr const char* vocab = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace ParakeetEOU

// English streaming Nemotron.
namespace NemotronStreaming {
inline constexpr const char* preprocessor = "preprocessor";
inline constexpr const char* preprocessorFile = "preprocessor.onnx";
inline constexpr const char* encoder = "encoder";
inline constexpr const char* encoderFile = "encoder.onnx";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* decoderFile = "decoder.onnx";
inline constexpr const char* joint = "joint";
inline constexpr const char* jointFile = "joint.onnx";
// One file in place of the separate decoder and joint files, so its presence says nothing about
// those two.
inline constexpr const char* decoderJointFile = "decoder_joint.onnx";
// This encoder and the next lie in an "encoder/" subfolder, while encoderFile lies at the top
// level. Code that creates local files must create that folder too.
inline constexpr const char* encoderInt8File = "encoder/encoder_int8.onnx";
inline constexpr const char* encoderV2File = "encoder/encoder_int8_v2.onnx";
inline constexpr const char* tokenizer = "tokenizer.json";
inline constexpr const char* metadata = "metadata.json";
const ModelNameSet& requiredModels();
}  // namespace NemotronStreaming

// Multilingual streaming Nemotron. An uncompiled package is the same single file.
namespace NemotronMultilingualStreaming {
inline constexpr const char* preprocessor = "preprocessor";
inline constexpr const char* preprocessorFile = "preprocessor.onnx";
inline constexpr const char* encoder = "encoder";
inline constexpr const char* encoderFile = "encoder.onnx";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* decoderFile = "decoder.onnx";
inline constexpr const char* joint = "joint";
inline constexpr const char* jointFile = "joint.onnx";
// At the top level, unlike the "encoder/encoder_int8_v2.onnx" of the English engine.
inline constexpr const char* encoderV2File = "encoder_v2.onnx";
// The four Package constants have the same texts as the File constants above. Inserting both into
// a ModelNameSet leaves one entry, and testing for one also finds the other.
inline constexpr const char* preprocessorPackage = "preprocessor.onnx";
inline constexpr const char* encoderPackage = "encoder.onnx";
inline constexpr const char* decoderPackage = "decoder.onnx";
inline constexpr const char* jointPackage = "joint.onnx";
inline constexpr const char* tokenizer = "tokenizer.json";
inline constexpr const char* metadata = "metadata.json";
// Chunk lengths in milliseconds that have a version-2 encoder.
inline constexpr std::array<int, 3> encoderV2ChunkMs{560, 1120, 2240};
}  // namespace NemotronMultilingualStreaming

namespace ParakeetUnified {
// Equals streamingEncoderFile for int8 with the suffix "70_13_13": the prefix, then "70_13_13",
// then "_int8.onnx". For fp16 the precision is not written, only ".onnx" follows.
inline constexpr const char* streamingEncoderInt8File = "parakeet_unified_encoder_streaming_70_13_13_int8.onnx";
inline constexpr const char* streamingEncoderFp16File = "parakeet_unified_encoder_streaming_70_13_13.onnx";
inline constexpr const char* offlineEncoderInt8File = "parakeet_unified_encoder_int8.onnx";
// Chosen for a variant like "offline-fp16", which starts with "offline" and ends with "fp16".
// Plain "offline" gives the int8 file instead.
inline constexpr const char* offlineEncoderFp16File = "parakeet_unified_encoder.onnx";
inline constexpr const char* decoderFile = "parakeet_unified_decoder.onnx";
inline constexpr const char* jointDecisionFile = "parakeet_unified_joint_decision_single_step.onnx";
inline constexpr const char* vocab = "vocab.json";
inline constexpr const char* metadata = "metadata.json";
// "parakeet_unified_encoder_streaming_" + suffix + "_int8.onnx" (int8) or ".onnx" (fp16).
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix);
// The offline names contain no context suffix, so unlike streamingEncoderFile this needs only the
// precision.
const char* offlineEncoderFile(UnifiedEncoderPrecision precision);
// A variant starting "offline" adds the offline encoder: fp16 when it ends "fp16", else int8.
ModelNameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace ParakeetUnified

namespace NemotronUnified {
// As ParakeetUnified::requiredModels, with the Nemotron family's files.
ModelNameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace NemotronUnified

}  // namespace ombrisonic::ModelNames

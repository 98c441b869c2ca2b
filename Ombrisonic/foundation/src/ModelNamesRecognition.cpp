/*
 * Names the files that the speech recognition models need. Simple models return a static set by
 * reference, while those with a precision or variant build a new set for each choice. LFM3Audio is
 * composed from small groups, so its Core ML and Core AI variants can share parts without
 * repeating lists. The two unified families go through one helper that differs only in the family
 * passed in. Where two overloads share a name, the one taking an optional is the one a rule table
 * can call directly.
 */
#include "ombrisonic/foundation/ModelNamesRecognition.h"

#include "ModelNameText.h"

namespace ombrisonic::ModelNames {

namespace ASR {
// The repository does not matter: the answer is the same file for all.
const char* vocabulary(Repo) { return vocabularyFile; }

const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile, decoderFile, jointFile};
    return set;
}

// The same as requiredModels without the separate encoder file.
const ModelNameSet& requiredModelsFused() {
    static const ModelNameSet set{preprocessorFile, decoderFile, jointFile};
    return set;
}

// Precision changes the encoder file alone, but the joint is always the V3 one, so this set is not
// requiredModels with another encoder.
ModelNameSet requiredModelsV3(ParakeetEncoderPrecision precision) {
    return {preprocessorFile, encoderFileName(precision), decoderFile, jointV3File};
}
}  // namespace ASR

namespace TDTJa {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile, decoderFile, jointFile};
    return set;
}
}  // namespace TDTJa

namespace CTC {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{melSpectrogramPath, audioEncoderPath};
    return set;
}

// unionOf takes its first argument by value, so the static set from requiredModels is copied and
// stays without the vocabulary.
const ModelNameSet& requiredFiles() {
    static const ModelNameSet set = detail::unionOf(requiredModels(), {vocabularyPath});
    return set;
}
}  // namespace CTC

namespace Canary {
// The precision becomes a suffix on both encoder and decoder, with fp16 as the plain name: int8
// adds "Int8" before ".onnx". The preprocessor and projection do not vary.
ModelNameSet requiredModels(CanaryPrecision precision) {
    const char* suffix = "";
    switch (precision) {
    case CanaryPrecision::int4: suffix = "Int4"; break;
    case CanaryPrecision::fp16: suffix = ""; break;
    case CanaryPrecision::int8: suffix = "Int8"; break;
    }
    return {preprocessorFile, projectionFile, detail::compiled(std::string(encoder) + suffix),
            detail::compiled(std::string(decoder) + suffix), vocabularyFile};
}
}  // namespace Canary

namespace SenseVoice {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile};
    return set;
}

// Text other than "int8" or "fp32", or none, keeps encoderFile, which gives the same set as the
// overload without arguments.
ModelNameSet requiredModels(std::optional<std::string_view> precision) {
    const char* encoderChoice = encoderFile;
    if (precision == "int8") encoderChoice = encoderInt8File;
    if (precision == "fp32") encoderChoice = encoderFp32File;
    return {preprocessorFile, encoderChoice};
}
}  // namespace SenseVoice

namespace ParaformerZh {
// Holds the plain and the int8 encoder and decoder together, so no precision has to be chosen
// beforehand.
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile,     encoderInt8File,
                                  cifAlphasFile,    decoderFile,     decoderInt8File};
    return set;
}
}  // namespace ParaformerZh

namespace CohereTranscribe {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderCompiledFile, decoderCacheExternalV3CompiledFile, vocab};
    return set;
}

const ModelNameSet& requiredModelsV2() {
    static const ModelNameSet set{encoderCompiledFile, decoderCacheExternalV2CompiledFile, vocab};
    return set;
}

const ModelNameSet& requiredModelsLegacy() {
    static const ModelNameSet set{encoderCompiledFile, decoderCacheExternalCompiledFile, vocab};
    return set;
}

// Word timestamps need their own encoder and decoder as well as the alignment head and its
// tokenizer; of the constants in the sets above, only vocab is reused.
const ModelNameSet& requiredModelsWithWordTimestamps() {
    static const ModelNameSet set{encoderV3CompiledFile, decoderCacheExternalV4CompiledFile, vocab,
                                  alignmentHeadCompiledFile, alignmentTokenizer};
    return set;
}
}  // namespace CohereTranscribe

namespace NemotronTranscribeLite {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, ctcHeadFile, vocabularyFile, melWindowFile, melFilterbankFile};
    return set;
}
}  // namespace NemotronTranscribeLite

namespace LFM3Audio {
std::string compiledModelFile(std::string_view name) { return detail::compiled("coreml/" + std::string(name)); }

const ModelNameSet& languageModels() {
    static const ModelNameSet set{compiledModelFile(backboneStages[0]), compiledModelFile(backboneStages[1]),
                                  compiledModelFile(head)};
    return set;
}

// The parts of recognition that stay the same whether the language model runs from the Core ML
// files or from a Core AI bundle.
const ModelNameSet& sharedRecognitionModels() {
    static const ModelNameSet set{compiledModelFile(encoder), packConfigFile, tokenizerFile, embeddingFile};
    return set;
}

const ModelNameSet& recognitionModels() {
    static const ModelNameSet set = detail::unionOf(languageModels(), sharedRecognitionModels());
    return set;
}

const ModelNameSet& speechCodecModels() {
    static const ModelNameSet set{compiledModelFile(codec), codebookFile, codecHeadFile};
    return set;
}

// Adds the depth decoder and its tables to the codec. They are kept out of speechCodecModels so
// that the "coreai" variant can take the codec without them.
const ModelNameSet& speechModels() {
    static const ModelNameSet set =
        detail::unionOf(speechCodecModels(), {compiledModelFile(depthDecoder), depthTablesFile});
    return set;
}

const ModelNameSet& requiredModels() {
    static const ModelNameSet set = detail::unionOf(recognitionModels(), speechModels());
    return set;
}

// The "coreai" variants leave out the language models, and "coreai" also the depth decoder,
// because coreAIRequiredModels lists bundles for those. What remains is the encoder, tokenizer and
// similar files, plus the codec for "coreai". Any other text gives the full Core ML set.
ModelNameSet requiredModels(std::optional<std::string_view> variant) {
    if (variant == "recognition") return recognitionModels();
    if (variant == "coreai") return detail::unionOf(sharedRecognitionModels(), speechCodecModels());
    if (variant == "coreai-recognition") return sharedRecognitionModels();
    return requiredModels();
}

std::string coreAIBundleFile(std::string_view name) { return "coreai/" + std::string(name) + ".aimodel"; }

// A bundle is a folder, so its inner files are listed one by one: a name x gives
// coreai/x.aimodel/main.mlirb, main.hash and metadata.json in the same folder.
ModelNameSet coreAIBundleFiles(std::string_view name) {
    const std::string bundle = coreAIBundleFile(name);
    return {bundle + "/main.mlirb", bundle + "/main.hash", bundle + "/metadata.json"};
}

const ModelNameSet& coreAIRequiredModels() {
    static const ModelNameSet set =
        detail::unionOf(coreAIBundleFiles(coreAILanguageModel), coreAIBundleFiles(coreAIDepthDecoder));
    return set;
}

ModelNameSet coreAIRequiredModels(std::optional<std::string_view> variant) {
    if (variant == "recognition") return coreAIBundleFiles(coreAILanguageModel);
    return coreAIRequiredModels();
}
}  // namespace LFM3Audio

namespace ParakeetEOU {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile, jointFile, vocab};
    return set;
}
}  // namespace ParakeetEOU

namespace NemotronStreaming {
// The "without-encoder" rule in ModelNames.cpp erases encoderInt8File from a copy of this set. If
// the encoder listed here changes, that erase must change too, or it will quietly remove nothing.
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderInt8File, decoderFile, jointFile,
                                  decoderJointFile, tokenizer,       metadata};
    return set;
}
}  // namespace NemotronStreaming

namespace {

// The shared part of both unified families' sets, plus the offline encoder for "offline…" variants.
ModelNameSet unifiedRequiredModels(UnifiedModelFamily family, std::optional<std::string_view> variant) {
    // These four files are needed for any variant. No streaming encoder is among them; its name
    // comes from streamingEncoderFile, which also needs a context suffix.
    ModelNameSet set{family.decoderFile(), family.jointDecisionFile(), std::string(UnifiedModelFamily::vocab),
                     std::string(UnifiedModelFamily::metadata)};
    // "offline-fp16" adds the fp16 offline encoder and "offline" the int8 one. A variant that does
    // not start with "offline" adds nothing, even if it ends in "fp16".
    if (variant && variant->starts_with("offline")) {
        set.insert(family.offlineEncoderFile(variant->ends_with("fp16") ? UnifiedEncoderPrecision::fp16
                                                                         : UnifiedEncoderPrecision::int8));
    }
    return set;
}

}  // namespace

namespace ParakeetUnified {
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix) {
    return UnifiedModelFamily::parakeetEnglish().streamingEncoderFile(precision, contextSuffix);
}

const char* offlineEncoderFile(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::int8 ? offlineEncoderInt8File : offlineEncoderFp16File;
}

ModelNameSet requiredModels(std::optional<std::string_view> variant) {
    return unifiedRequiredModels({UnifiedModelFamily::Kind::parakeetEnglish}, variant);
}
}  // namespace ParakeetUnified

namespace NemotronUnified {
ModelNameSet requiredModels(std::optional<std::string_view> variant) {
    return unifiedRequiredModels({UnifiedModelFamily::Kind::nemotronMultilingual}, variant);
}
}  // namespace NemotronUnified

}  // namespace ombrisonic::ModelNames

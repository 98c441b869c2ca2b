/*
 * Names the files needed by the speech synthesis models and their grapheme-to-phoneme helpers.
 * Larger sets are built from smaller ones with unionOf, and models that come in length buckets or
 * precisions build file names from numbers and suffixes. LuxTts is the one model here whose
 * default depends on the environment: its variant text is trimmed, lower-cased and checked before
 * it becomes a folder name. The static sets are filled on first use and must not be changed, while
 * functions taking a choice return sets the caller owns.
 */
#include "ombrisonic/foundation/ModelNamesSynthesis.h"

#include "ModelNameText.h"

#include "ombrisonic/foundation/Environment.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>

namespace ombrisonic::ModelNames {

namespace G2P {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile, vocabularyFile};
    return set;
}
}  // namespace G2P

namespace MultilingualG2P {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile};
    return set;
}
}  // namespace MultilingualG2P

namespace KokoroAne {
// The seven stages common to all languages; the sets below add a vocabulary and a language's
// default voice.
const ModelNameSet& requiredCoreMLModels() {
    static const ModelNameSet set{albert, postAlbert, alignment, prosody, noise, vocoder, tail};
    return set;
}

const ModelNameSet& requiredModels() {
    static const ModelNameSet set = detail::unionOf(requiredCoreMLModels(), {vocab, defaultVoiceFile});
    return set;
}

// Chinese is the one language here that needs a further model, g2pwModelZh, besides its own voice.
const ModelNameSet& requiredModelsZh() {
    static const ModelNameSet set = detail::unionOf(requiredCoreMLModels(), {vocab, defaultVoiceFileZh, g2pwModelZh});
    return set;
}

const ModelNameSet& requiredModelsJa() {
    static const ModelNameSet set = detail::unionOf(requiredCoreMLModels(), {vocab, defaultVoiceFileJa});
    return set;
}
}  // namespace KokoroAne

namespace PocketTTS {
const char* flowlmStepFileFor(PocketTtsPrecision precision) {
    return precision == PocketTtsPrecision::int8 ? flowlmStepV2File : flowlmStepFile;
}

const ModelNameSet& requiredModels() {
    static const ModelNameSet set{condPrefillFile, flowlmStepFile, flowDecoderFusedFile, mimiDecoderFile,
                                  constantsBinDir};
    return set;
}

// Precision matters for gpu placement alone, where int8 swaps in the V2 step file; both ane
// placements ignore it. With aneState, one state file takes the place of the prefill, step and
// flow decoder files.
ModelNameSet requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    switch (placement) {
    case PocketTtsModelPlacement::gpu:
        return {condPrefillFile, flowlmStepFileFor(precision), flowDecoderFusedFile, mimiDecoderFile,
                constantsBinDir};
    case PocketTtsModelPlacement::ane:
        return {condPrefillAneFile, flowlmStepAneFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir};
    case PocketTtsModelPlacement::aneState:
        return {pocketStateFile, mimiDecoderFile, constantsBinDir};
    }
    // Reached only if placement holds a value outside the three cases; it then gives the default
    // set.
    return requiredModels();
}
}  // namespace PocketTTS

namespace StyleTTS2 {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textEncoderFile,       bertFile,          refEncoderFile,
                                  fusedDiffusionSamplerFile, durationPredictorFile, fusedF0nHarSourceFile,
                                  decoderPreFile,        decoderUpsampleFile};
    return set;
}

const ModelNameSet& allModels() {
    static const ModelNameSet set =
        detail::unionOf(requiredModels(), {bertT64File, bertT128File, bertT256File, fusedDiffusionSamplerT64File,
                                           fusedDiffusionSamplerT128File, fusedDiffusionSamplerT256File});
    return set;
}

// Any length but 64, 128 or 256 gives an empty set, not an error, so a caller has to check for
// that. For 128 the names end in "_t128.onnx".
ModelNameSet bucketModels(int tokens) {
    if (tokens != 64 && tokens != 128 && tokens != 256) return {};
    const std::string bucket = std::to_string(tokens);
    return {detail::compiled("bert_fp16_t" + bucket), detail::compiled("fused_diffusion_sampler_fp16_t" + bucket)};
}
}  // namespace StyleTTS2

namespace Supertonic3 {
// The bucket goes before the precision: bucket 128 with suffix "int8" appends "_L128_int8".
// Swapping the two steps would change the file names.
std::string vectorEstimatorName(std::optional<std::string_view> precisionSuffix, std::optional<int> bucket) {
    std::string name = vectorEstimator;
    if (bucket) name += "_L" + std::to_string(*bucket);
    if (precisionSuffix) name += "_" + std::string(*precisionSuffix);
    return name;
}

// The plain estimator sits at the top level; giving a suffix or a bucket moves the file into
// variantsSubdir.
std::string vectorEstimatorFile(std::optional<std::string_view> precisionSuffix, std::optional<int> bucket) {
    const std::string file = detail::compiled(vectorEstimatorName(precisionSuffix, bucket));
    if (precisionSuffix || bucket) return std::string(variantsSubdir) + "/" + file;
    return file;
}

const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textEncoderFile, durationPredictorFile, vectorEstimatorFile(), vocoderFile};
    return set;
}

const ModelNameSet& sharedModelFiles() {
    static const ModelNameSet set{textEncoderFile, durationPredictorFile, vocoderFile};
    return set;
}

const ModelNameSet& companionFiles() {
    static const ModelNameSet set{configFile, unicodeIndexerFile};
    return set;
}

const ModelNameSet& requiredFiles() {
    static const ModelNameSet set = detail::unionOf(requiredModels(), companionFiles());
    return set;
}

// The shared files are always included, and the variant decides which vector estimators join them.
// "dyn-int8" adds one with suffix "int8", while "ane-int8" adds one for each bucket in aneBuckets.
// Anything else gets the plain estimator, which makes the set equal to requiredFiles().
ModelNameSet requiredFiles(std::optional<std::string_view> variant) {
    ModelNameSet set = detail::unionOf(sharedModelFiles(), companionFiles());
    if (variant && variant->starts_with("dyn-")) {
        // substr(4) drops the four-character prefix "dyn-", leaving the precision suffix.
        set.insert(vectorEstimatorFile(variant->substr(4)));
    } else if (variant && variant->starts_with("ane-")) {
        for (int bucket : aneBuckets) set.insert(vectorEstimatorFile(variant->substr(4), bucket));
    } else {
        set.insert(vectorEstimatorFile());
    }
    return set;
}
}  // namespace Supertonic3

namespace Cobrant {
std::string synthesizerFile(int frames) { return detail::compiled("synthesizer_f" + std::to_string(frames)); }

const ModelNameSet& requiredModels() {
    // The encoder is shared, and a separate synthesizer file is required for each frame bucket.
    static const ModelNameSet set = [] {
        ModelNameSet names{encoderFile};
        for (int frames : frameBuckets) names.insert(synthesizerFile(frames));
        return names;
    }();
    return set;
}
}  // namespace Cobrant

namespace Morvane {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textFile, acousticFile, vocabFile};
    return set;
}

const ModelNameSet& g2pRequiredModels() {
    static const ModelNameSet set{g2pFile, g2pDataFile};
    return set;
}
}  // namespace Morvane

namespace LuxTts {
namespace {

// The text without Unicode white space at either end.
std::string trimmed(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    // U8_NEXT moves next past a whole code point, and start follows only when that was white
    // space. Malformed UTF-8 gives a negative c, which ends the trimming and keeps those bytes.
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    // Works backwards in the same way but never passes start. For text that is all white space,
    // start already equals length, so this loop is skipped and the result is empty.
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace

// Case and surrounding white space in the variable do not matter. An unset variable or an unknown
// word gives gpuVariant.
std::string defaultVariant() {
    const auto value = environmentValue("OMBRISONIC_LUXTTS_VARIANT");
    if (!value) return gpuVariant;
    std::string choice = trimmed(*value);
    // Only ASCII words can match, so ASCII lower-casing decides the same as full case mapping.
    for (char& c : choice) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (choice == gpuVariant || choice == aneVariant) return choice;
    return gpuVariant;
}

std::string textEncoderFile(std::string_view variant) { return std::string(variant) + "/TextEncoder.onnx"; }

std::string fmDecoderFile(std::string_view variant) { return std::string(variant) + "/FmDecoder.onnx"; }

// A variant passed in is used as the folder name as it stands, without the trimming and checks
// that defaultVariant applies. The vocoders, tokens and configuration do not depend on it.
ModelNameSet requiredFiles(std::optional<std::string_view> variant) {
    const std::string chosen = variant ? std::string(*variant) : defaultVariant();
    return {textEncoderFile(chosen), fmDecoderFile(chosen), vocoder282File, vocoder555File, tokensFile, configFile};
}
}  // namespace LuxTts

namespace NeuTts {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, codecFile};
    return set;
}
}  // namespace NeuTts

namespace Chatterbox {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, flowFile, vocoderFile};
    return set;
}
}  // namespace Chatterbox

namespace ChatterboxNano {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, flowFile, vocoderFile};
    return set;
}

// Extended capacity replaces the flow and vocoder files; prefill and decode are the same for both.
ModelNameSet requiredModels(ChatterboxNanoOutputCapacity capacity) {
    if (capacity == ChatterboxNanoOutputCapacity::extended) {
        return {prefillFile, decodeFile, flowFileExtended, vocoderFileExtended};
    }
    return requiredModels();
}
}  // namespace ChatterboxNano

}  // namespace ombrisonic::ModelNames

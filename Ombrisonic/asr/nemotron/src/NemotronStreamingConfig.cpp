/*
 * Reads streaming settings out of a metadata JSON document and picks a prompt id for a language
 * code. Both fromFile functions follow one path: load the document, refuse anything but a JSON
 * object, then copy it key by key with a fallback for absent values. The multilingual variant also
 * derives some fallbacks from values it has just read, so the order of those reads matters.
 * promptId then works on the finished struct alone, trying ever looser spellings of the code
 * before settling for the default prompt.
 */
#include "ombrisonic/asr/nemotron/NemotronStreamingConfig.h"

#include "NemotronMetadataReader.h"
#include "ombrisonic/asr/ASRError.h"

#include <algorithm>
#include <cctype>

namespace ombrisonic {

namespace nd = nemotron_detail;

NemotronStreamingConfig NemotronStreamingConfig::fromFile(const std::filesystem::path& metadataPath) {
    const nlohmann::json document = nd::readMetadataDocument(metadataPath);
    // A file can be valid JSON and still hold an array or a bare number, so this is checked before
    // the lookups by key.
    if (!document.is_object()) throw ASRError::processingFailed("Invalid metadata.json format");
    NemotronStreamingConfig config;
    // These fallbacks are fixed numbers that fit together: 112 chunk frames plus 9 cached ones
    // make 121, and 112 frames of 10 ms make 1120. Change one and the related ones need the same
    // change.
    config.sampleRate = nd::metadataInteger(document, "sample_rate", 16000);
    config.melFeatures = nd::metadataInteger(document, "mel_features", 128);
    config.chunkMelFrames = nd::metadataInteger(document, "chunk_mel_frames", 112);
    config.chunkMs = nd::metadataInteger(document, "chunk_ms", 1120);
    config.preEncodeCache = nd::metadataInteger(document, "pre_encode_cache", 9);
    config.totalMelFrames = nd::metadataInteger(document, "total_mel_frames", 121);
    config.vocabSize = nd::metadataInteger(document, "vocab_size", 1024);
    config.blankIdx = nd::metadataInteger(document, "blank_idx", 1024);
    config.encoderDim = nd::metadataInteger(document, "encoder_dim", 1024);
    config.decoderHidden = nd::metadataInteger(document, "decoder_hidden", 640);
    config.decoderLayers = nd::metadataInteger(document, "decoder_layers", 2);
    config.cacheChannelShape = nd::metadataIntegers(document, "cache_channel_shape", {1, 24, 70, 1024});
    config.cacheTimeShape = nd::metadataIntegers(document, "cache_time_shape", {1, 24, 1024, 8});
    return config;
}

NemotronMultilingualStreamingConfig NemotronMultilingualStreamingConfig::fromFile(
    const std::filesystem::path& metadataPath) {
    const nlohmann::json document = nd::readMetadataDocument(metadataPath);
    if (!document.is_object()) throw ASRError::processingFailed("Invalid multilingual metadata.json format");
    NemotronMultilingualStreamingConfig config;
    config.sampleRate = nd::metadataInteger(document, "sample_rate", 16000);
    config.melFeatures = nd::metadataInteger(document, "mel_features", 128);
    config.chunkMelFrames = nd::metadataInteger(document, "chunk_mel_frames", 112);
    // Derived from the frame count read just above, at 10 ms a frame: 56 frames without a
    // "chunk_ms" give 560.
    config.chunkMs = nd::metadataInteger(document, "chunk_ms", config.chunkMelFrames * 10);
    config.preEncodeCache = nd::metadataInteger(document, "pre_encode_cache", 9);
    // A fixed 9 frames, whatever "pre_encode_cache" says.
    config.totalMelFrames = nd::metadataInteger(document, "total_mel_frames", config.chunkMelFrames + 9);
    // Kept as an optional so that a missing "blank_idx" follows the vocabulary size. A
    // "vocab_size" of 5000 alone gives blank 5000; with neither key both become 13087.
    const auto vocabSize = nd::metadataInteger(document, "vocab_size");
    config.vocabSize = vocabSize.value_or(13087);
    config.blankIdx = nd::metadataInteger(document, "blank_idx", vocabSize.value_or(13087));
    config.encoderDim = nd::metadataInteger(document, "encoder_dim", 1024);
    config.decoderHidden = nd::metadataInteger(document, "decoder_hidden", 640);
    config.decoderLayers = nd::metadataInteger(document, "decoder_layers", 2);
    config.cacheChannelShape = nd::metadataIntegers(document, "cache_channel_shape", {1, 24, 56, 1024});
    config.cacheTimeShape = nd::metadataIntegers(document, "cache_time_shape", {1, 24, 1024, 8});
    config.numPrompts = nd::metadataInteger(document, "num_prompts", 128);
    config.defaultPromptId = nd::metadataInteger(document, "default_prompt_id", 101);
    config.promptDictionary = nd::metadataIntegerMap(document, "prompt_dictionary", {{"auto", 101}});
    const auto tags = nd::metadataIntegers(document, "lang_tag_token_ids", {});
    // The set drops duplicates and the order of the list.
    config.langTagTokenIds = std::set<std::int64_t>(tags.begin(), tags.end());
    return config;
}

namespace {

// The lambda takes unsigned char because std::toupper and std::tolower are undefined for negative
// char values, which UTF-8 bytes can be.
std::string nemotronConfigAsciiCase(std::string text, bool upper) {
    std::transform(text.begin(), text.end(), text.begin(), [upper](unsigned char c) {
        return static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    });
    return text;
}

}  // namespace

// The first hit wins, from exact to loose. "EN_us" is tried as "EN_us", "EN-us", "en-US" and "en",
// and then gives defaultPromptId.
std::int64_t NemotronMultilingualStreamingConfig::promptId(const std::optional<std::string>& languageCode) const {
    if (!languageCode || languageCode->empty()) return defaultPromptId;
    if (const auto found = promptDictionary.find(*languageCode); found != promptDictionary.end()) {
        return found->second;
    }
    std::string dashed = *languageCode;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    if (const auto found = promptDictionary.find(dashed); found != promptDictionary.end()) return found->second;

    std::vector<std::string> parts;
    // Only the first dash splits, so "zh-Hans-CN" becomes "zh" and "Hans-CN". Empty sides are left
    // out: "en-" keeps just "en", and a lone "-" keeps nothing and ends at the default.
    const auto dash = dashed.find('-');
    if (dash == std::string::npos) {
        parts.push_back(dashed);
    } else {
        if (dash > 0) parts.push_back(dashed.substr(0, dash));
        if (dash + 1 < dashed.size()) parts.push_back(dashed.substr(dash + 1));
    }
    if (parts.size() == 2) {
        const std::string regional = nemotronConfigAsciiCase(parts[0], false) + "-" +
                                     nemotronConfigAsciiCase(parts[1], true);
        if (const auto found = promptDictionary.find(regional); found != promptDictionary.end()) {
            return found->second;
        }
    }
    // Also reached by codes without a dash, so "EN" can still match "en".
    if (!parts.empty()) {
        if (const auto found = promptDictionary.find(nemotronConfigAsciiCase(parts[0], false));
            found != promptDictionary.end()) {
            return found->second;
        }
    }
    return defaultPromptId;
}

}  // namespace ombrisonic

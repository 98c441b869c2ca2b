/*
 * Maps the engine's precisions and languages to the fixed names and token ids used with the
 * models, and builds the decoder prompt and segmentation settings. The language lookups share one
 * constant table: a language finds its row by using its enum value as the index, while a
 * two-letter code is found by scanning. makePrompt takes its language ids from that table, and
 * isTranslationPrompt later compares the two positions it filled.
 */
#include "ombrisonic/asr/canary/CanaryConfig.h"

#include "ombrisonic/asr/ASRError.h"

#include <cmath>
#include <limits>
#include <string>

namespace ombrisonic {

namespace {

struct CanaryLanguageEntry {
    CanaryLanguage language;
    std::string_view code;
    std::int32_t tokenId;
};

// Rows must stand in the order of the CanaryLanguage enumerators, because lookups index by enum
// value: english is value 5, so row 5 must hold "en" and 64. A row left out would still compile,
// with a zeroed entry at the end and the languages after the gap shifted by one.
constexpr std::array<CanaryLanguageEntry, canaryLanguageCount> canaryLanguageTable{{
    {CanaryLanguage::bulgarian, "bg", 46},   {CanaryLanguage::croatian, "hr", 58},
    {CanaryLanguage::czech, "cs", 59},       {CanaryLanguage::danish, "da", 60},
    {CanaryLanguage::dutch, "nl", 62},       {CanaryLanguage::english, "en", 64},
    {CanaryLanguage::estonian, "et", 66},    {CanaryLanguage::finnish, "fi", 70},
    {CanaryLanguage::french, "fr", 71},      {CanaryLanguage::german, "de", 78},
    {CanaryLanguage::greek, "el", 79},       {CanaryLanguage::hungarian, "hu", 89},
    {CanaryLanguage::italian, "it", 99},     {CanaryLanguage::latvian, "lv", 117},
    {CanaryLanguage::lithuanian, "lt", 120}, {CanaryLanguage::maltese, "mt", 127},
    {CanaryLanguage::polish, "pl", 150},     {CanaryLanguage::portuguese, "pt", 151},
    {CanaryLanguage::romanian, "ro", 154},   {CanaryLanguage::russian, "ru", 157},
    {CanaryLanguage::slovak, "sk", 167},     {CanaryLanguage::slovenian, "sl", 168},
    {CanaryLanguage::spanish, "es", 171},    {CanaryLanguage::swedish, "sv", 175},
    {CanaryLanguage::ukrainian, "uk", 192},
}};

// The index is not checked, so the value must be one of the declared enumerators, not an arbitrary
// integer cast to the type.
const CanaryLanguageEntry& canaryLanguageEntry(CanaryLanguage language) {
    return canaryLanguageTable[static_cast<std::size_t>(language)];
}

}  // namespace

std::string_view rawValue(CanaryPrecision precision) {
    switch (precision) {
    case CanaryPrecision::int4: return "int4";
    case CanaryPrecision::fp16: return "fp16";
    case CanaryPrecision::int8: return "int8";
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so
    // compilers can warn when a new precision is not handled.
    return "int4";
}

std::optional<CanaryPrecision> canaryPrecisionFromRawValue(std::string_view raw) {
    for (CanaryPrecision precision : allCanaryPrecisions) {
        if (rawValue(precision) == raw) return precision;
    }
    return std::nullopt;
}

std::string_view canaryEncoderName(CanaryPrecision precision) {
    switch (precision) {
    case CanaryPrecision::int4: return "EncoderInt4";
    case CanaryPrecision::fp16: return "Encoder";
    case CanaryPrecision::int8: return "EncoderInt8";
    }
    return "Encoder";
}

std::string_view canaryDecoderName(CanaryPrecision precision) {
    switch (precision) {
    case CanaryPrecision::int4: return "DecoderInt4";
    case CanaryPrecision::fp16: return "Decoder";
    case CanaryPrecision::int8: return "DecoderInt8";
    }
    return "Decoder";
}

const std::array<CanaryLanguage, canaryLanguageCount>& allCanaryLanguages() {
    // Filled once on first use, which C++ makes thread-safe for local statics; the returned
    // reference stays valid until the program exits.
    static const std::array<CanaryLanguage, canaryLanguageCount> languages = [] {
        std::array<CanaryLanguage, canaryLanguageCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = canaryLanguageTable[i].language;
        return all;
    }();
    return languages;
}

std::string_view rawValue(CanaryLanguage language) { return canaryLanguageEntry(language).code; }

std::optional<CanaryLanguage> canaryLanguageFromRawValue(std::string_view raw) {
    for (const CanaryLanguageEntry& entry : canaryLanguageTable) {
        if (entry.code == raw) return entry.language;
    }
    return std::nullopt;
}

std::int32_t tokenId(CanaryLanguage language) { return canaryLanguageEntry(language).tokenId; }

namespace CanaryConfig {

// Starts from the English template and overwrites positions 4 to 6. German to English with pnc
// gives 16053, 7, 4, 16, 78, 64, 5, 9, 11, 13.
std::vector<std::int32_t> makePrompt(CanaryLanguage source, CanaryLanguage target, bool pnc) {
    const bool allowed = target == CanaryLanguage::english || source == CanaryLanguage::english || source == target;
    if (!allowed) {
        throw ASRError::processingFailed("canary-1b-v2 only supports translation to or from English; " +
                                         std::string(rawValue(source)) + "\u2192" + std::string(rawValue(target)) +
                                         " is not a trained task");
    }
    std::vector<std::int32_t> prompt(promptEnTranscribePnc.begin(), promptEnTranscribePnc.end());
    prompt[promptSourceLangIndex] = tokenId(source);
    prompt[promptTargetLangIndex] = tokenId(target);
    // The template already holds 5 here, the id for pnc; without pnc, 6 takes its place.
    prompt[6] = pnc ? 5 : 6;
    return prompt;
}

// The size test comes first so that a caller-supplied prompt of fewer than six ids counts as no
// translation instead of being read past its end.
bool isTranslationPrompt(const std::vector<std::int32_t>& prompt) {
    return prompt.size() > static_cast<std::size_t>(promptTargetLangIndex) &&
           prompt[promptSourceLangIndex] != prompt[promptTargetLangIndex];
}

}  // namespace CanaryConfig

namespace CanaryConfig {

VadSegmentationConfig vadSegmentation(double minSilence) {
    // !(x > 0) also catches NaN.
    const double silence = minSilence > 0.0 ? minSilence : 0.0;
    // Infinity removes the upper limit on a segment's length; CanaryManager handles long speech
    // when it groups and windows the ranges.
    return VadSegmentationConfig(0.15, silence, std::numeric_limits<double>::infinity(), 0.1, 0.3F, std::nullopt,
                                 0.15F, 0.098, true);
}

}  // namespace CanaryConfig

}  // namespace ombrisonic

/*
 * Turns the Morvane releases, precision variants, languages and voices into text and back, picks
 * the voices and model repository that belong to a release, and builds the error values. Parsing
 * keeps no second table: it walks allCases and compares what rawValue gives, so a name is changed
 * in one place. A voice's language is the base for the British and English checks. The error for
 * an unsupported voice draws on the same tables to list what the release offers.
 */
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

namespace ombrisonic {

namespace {

// Exact, case-sensitive match by linear search: "1.2" gives v12, while "1.20" or empty text gives
// nullopt. Only values listed in cases can be found, so a new enumerator needs an entry in
// allCases as well as in rawValue.
template <typename Enum, std::size_t N, typename Raw>
std::optional<Enum> morvaneFromRaw(const std::array<Enum, N>& cases, Raw raw, std::string_view text) {
    for (const auto value : cases) {
        if (raw(value) == text) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string MorvaneVersions::rawValue(MorvaneVersion version) {
    switch (version) {
        case MorvaneVersion::v10: return "1.0";
        case MorvaneVersion::v12: return "1.2";
        case MorvaneVersion::v13: return "1.3";
    }
    return "1.0";
}

std::optional<MorvaneVersion> MorvaneVersions::fromRawValue(std::string_view raw) {
    return morvaneFromRaw(allCases, rawValue, raw);
}

std::vector<MorvaneVoice> MorvaneVersions::voices(MorvaneVersion version) {
    switch (version) {
        case MorvaneVersion::v10: return {MorvaneVoice::afHeart};
        case MorvaneVersion::v12:
            return {MorvaneVoice::afHeart, MorvaneVoice::bfIsabella, MorvaneVoice::amPuck, MorvaneVoice::bmFable};
        // v13 leaves the switch to share the return below with any value that has no case, so it
        // offers the whole of allCases.
        case MorvaneVersion::v13: break;
    }
    return {MorvaneVoices::allCases.begin(), MorvaneVoices::allCases.end()};
}

std::string MorvaneVariants::rawValue(MorvaneVariant variant) {
    return variant == MorvaneVariant::int8 ? "int8" : "fp32";
}

std::optional<MorvaneVariant> MorvaneVariants::fromRawValue(std::string_view raw) {
    return morvaneFromRaw(allCases, rawValue, raw);
}

Repo MorvaneVariants::repo(MorvaneVariant variant, MorvaneVersion version) {
    // The version picks a pair of repositories and this flag one of the two: v12 with int8 gives
    // morvaneV12Int8. A version with no case gets the v13 pair.
    const bool int8 = variant == MorvaneVariant::int8;
    switch (version) {
        case MorvaneVersion::v10: return int8 ? Repo::morvaneInt8 : Repo::morvaneFp32;
        case MorvaneVersion::v12: return int8 ? Repo::morvaneV12Int8 : Repo::morvaneV12Fp32;
        case MorvaneVersion::v13: break;
    }
    return int8 ? Repo::morvaneV13Int8 : Repo::morvaneV13Fp32;
}

std::string MorvaneLanguages::rawValue(MorvaneLanguage language) {
    switch (language) {
        case MorvaneLanguage::americanEnglish: return "en-us";
        case MorvaneLanguage::britishEnglish: return "en-gb";
        case MorvaneLanguage::hindi: return "hi";
        case MorvaneLanguage::french: return "fr";
        case MorvaneLanguage::spanish: return "es";
    }
    return "en-us";
}

std::optional<MorvaneLanguage> MorvaneLanguages::fromRawValue(std::string_view raw) {
    return morvaneFromRaw(allCases, rawValue, raw);
}

bool MorvaneLanguages::isEnglish(MorvaneLanguage language) {
    return language == MorvaneLanguage::americanEnglish || language == MorvaneLanguage::britishEnglish;
}

std::string MorvaneVoices::rawValue(MorvaneVoice voice) {
    // The enumerator's number is the index, so the names must stand in the order the enum declares
    // its voices, with one name for each. Reordering one side alone would rename voices without a
    // compile error.
    static constexpr std::array<const char*, 8> names{"af_heart", "bf_isabella", "am_puck",  "bm_fable",
                                                      "hf_alpha", "hm_omega",    "ff_siwis", "em_alex"};
    return names[static_cast<std::size_t>(voice)];
}

std::optional<MorvaneVoice> MorvaneVoices::fromRawValue(std::string_view raw) {
    return morvaneFromRaw(allCases, rawValue, raw);
}

// The language is held in this switch and not read from the prefix of the name. A new voice needs
// a case here, or it counts as American English and isEnglish() is true for it.
MorvaneLanguage MorvaneVoices::language(MorvaneVoice voice) {
    switch (voice) {
        case MorvaneVoice::afHeart:
        case MorvaneVoice::amPuck: return MorvaneLanguage::americanEnglish;
        case MorvaneVoice::bfIsabella:
        case MorvaneVoice::bmFable: return MorvaneLanguage::britishEnglish;
        case MorvaneVoice::hfAlpha:
        case MorvaneVoice::hmOmega: return MorvaneLanguage::hindi;
        case MorvaneVoice::ffSiwis: return MorvaneLanguage::french;
        case MorvaneVoice::emAlex: return MorvaneLanguage::spanish;
    }
    return MorvaneLanguage::americanEnglish;
}

bool MorvaneVoices::isBritish(MorvaneVoice voice) { return language(voice) == MorvaneLanguage::britishEnglish; }

bool MorvaneVoices::isEnglish(MorvaneVoice voice) { return MorvaneLanguages::isEnglish(language(voice)); }

MorvaneError MorvaneError::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "Morvane model download failed: " + message};
}

MorvaneError MorvaneError::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Morvane model file not found: " + name};
}

MorvaneError MorvaneError::corruptedModel(const std::string& name, const std::string& underlying) {
    return {Case::corruptedModel, "Morvane model " + name + " failed to load: " + underlying};
}

MorvaneError MorvaneError::unsupportedComputeUnits(const std::string& unitName) {
    return {Case::unsupportedComputeUnits, "Morvane does not support compute units " + unitName +
                                               ": the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine."};
}

MorvaneError MorvaneError::inputProcessingFailed(const std::string& message) {
    return {Case::inputProcessingFailed, "Morvane input processing failed: " + message};
}

// The version arrives as raw text, not as the enum. For voice "am_puck" and version "1.0" the
// message reads: Morvane 1.0 has no voice am_puck; its voices are af_heart.
MorvaneError MorvaneError::unsupportedVoice(const std::string& voice, const std::string& version) {
    std::string list = "?";
    if (const auto release = MorvaneVersions::fromRawValue(version)) {
        // The question mark stays only when the version text does not parse. Otherwise it must go
        // before the names are joined, or the list would begin with it.
        list.clear();
        for (const auto v : MorvaneVersions::voices(*release)) {
            if (!list.empty()) list += ", ";
            list += MorvaneVoices::rawValue(v);
        }
    }
    return {Case::unsupportedVoice, "Morvane " + version + " has no voice " + voice + "; its voices are " + list + "."};
}

MorvaneError MorvaneError::durationOverflow(std::int64_t frames, std::int64_t maxFrames) {
    return {Case::durationOverflow, "Predicted duration " + std::to_string(frames) +
                                        " frames exceeds the model limit (" + std::to_string(maxFrames) +
                                        "); shorten the input."};
}

MorvaneError MorvaneError::predictionFailed(const std::string& message) {
    return {Case::predictionFailed, "Morvane CoreML prediction failed: " + message};
}

MorvaneError MorvaneError::notInitialized() {
    return {Case::notInitialized, "Morvane backend is not initialized; call initialize() first."};
}

}  // namespace ombrisonic

/*
 * Gives the engine its common terms: numeric limits, the enums that choose a model and a voice,
 * and one error class. Each enum is paired with a namespace that lists its cases and converts them
 * to and from text. A voice leads to its language, and the language's text is in turn the key into
 * the G2P tables, so these spellings have to agree with the data files.
 */
#pragma once
// Morvane's fixed values, releases, precisions, languages, voices and error.

#include "ombrisonic/foundation/Repo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

namespace MorvaneConstants {
inline constexpr int sampleRate = 24000;
// At 24000 samples a second one frame lasts 25 ms.
inline constexpr int samplesPerFrame = 600;
// 4000 frames of 600 samples are 2,400,000 samples, or 100 seconds for one chunk.
inline constexpr int maxFrames = 4000;
// Two below the 512 ids a chunk may hold, which leaves room for the boundary ids.
inline constexpr int maxPhonemeLength = 510;
inline constexpr int prosodyChannels = 224;
inline constexpr int textChannels = 512;
// Durations are divided by the speed: 1 keeps the model's own, 2 halves them before rounding.
inline constexpr float defaultSpeed = 1.0f;
}  // namespace MorvaneConstants

enum class MorvaneVersion { v10, v12, v13 };
enum class MorvaneVariant { int8, fp32 };
enum class MorvaneLanguage { americanEnglish, britishEnglish, hindi, french, spanish };
// The order is the voice index the models receive.
enum class MorvaneVoice { afHeart, bfIsabella, amPuck, bmFable, hfAlpha, hmOmega, ffSiwis, emAlex };

namespace MorvaneVersions {
inline constexpr std::array<MorvaneVersion, 3> allCases{MorvaneVersion::v10, MorvaneVersion::v12, MorvaneVersion::v13};
// "1.0", "1.2", "1.3".
std::string rawValue(MorvaneVersion version);
std::optional<MorvaneVersion> fromRawValue(std::string_view raw);
// The release's voices in index order.
std::vector<MorvaneVoice> voices(MorvaneVersion version);
}  // namespace MorvaneVersions

namespace MorvaneVariants {
inline constexpr std::array<MorvaneVariant, 2> allCases{MorvaneVariant::int8, MorvaneVariant::fp32};
// "int8" or "fp32"; also the subdirectory.
std::string rawValue(MorvaneVariant variant);
std::optional<MorvaneVariant> fromRawValue(std::string_view raw);
// The version defaults to v10, so a caller working with a later release has to pass its own.
Repo repo(MorvaneVariant variant, MorvaneVersion version = MorvaneVersion::v10);
}  // namespace MorvaneVariants

namespace MorvaneLanguages {
inline constexpr std::array<MorvaneLanguage, 5> allCases{MorvaneLanguage::americanEnglish, MorvaneLanguage::britishEnglish,
                                                         MorvaneLanguage::hindi, MorvaneLanguage::french,
                                                         MorvaneLanguage::spanish};
// "en-us", "en-gb", "hi", "fr", "es": also the G2P tables' language code.
std::string rawValue(MorvaneLanguage language);
std::optional<MorvaneLanguage> fromRawValue(std::string_view raw);
bool isEnglish(MorvaneLanguage language);
}  // namespace MorvaneLanguages

namespace MorvaneVoices {
// Same order as the enum, so a voice's position here equals its index. A new voice needs an entry
// and a larger array size.
inline constexpr std::array<MorvaneVoice, 8> allCases{MorvaneVoice::afHeart, MorvaneVoice::bfIsabella,
                                                      MorvaneVoice::amPuck,  MorvaneVoice::bmFable,
                                                      MorvaneVoice::hfAlpha, MorvaneVoice::hmOmega,
                                                      MorvaneVoice::ffSiwis, MorvaneVoice::emAlex};
std::string rawValue(MorvaneVoice voice);
std::optional<MorvaneVoice> fromRawValue(std::string_view raw);
MorvaneLanguage language(MorvaneVoice voice);
bool isBritish(MorvaneVoice voice);
bool isEnglish(MorvaneVoice voice);
// The declaration position is the value: afHeart is 0, bmFable 3, emAlex 7. Reordering the enum or
// inserting a voice in the middle would make the models speak with another voice.
inline std::int32_t index(MorvaneVoice voice) { return static_cast<std::int32_t>(voice); }
}  // namespace MorvaneVoices

// what() is the case's fixed English message with its payload.
class MorvaneError : public std::runtime_error {
public:
    // Lets a caller branch on the kind of failure without reading the message. Each case has a
    // factory of the same name below.
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        unsupportedComputeUnits,
        inputProcessingFailed,
        unsupportedVoice,
        durationOverflow,
        predictionFailed,
        notInitialized,
    };

    static MorvaneError downloadFailed(const std::string& message);
    static MorvaneError modelFileNotFound(const std::string& name);
    static MorvaneError corruptedModel(const std::string& name, const std::string& underlying);
    static MorvaneError unsupportedComputeUnits(const std::string& unitName);
    static MorvaneError inputProcessingFailed(const std::string& message);
    // The voice list comes from the version text; "?" when it names no release.
    static MorvaneError unsupportedVoice(const std::string& voice, const std::string& version);
    static MorvaneError durationOverflow(std::int64_t frames, std::int64_t maxFrames);
    static MorvaneError predictionFailed(const std::string& message);
    static MorvaneError notInitialized();

    Case errorCase() const noexcept { return case_; }

private:
    // Private, so a new error comes from a factory and its case and message stay paired.
    MorvaneError(Case errorCase, const std::string& message) : std::runtime_error(message), case_(errorCase) {}
    Case case_;
};

}  // namespace ombrisonic

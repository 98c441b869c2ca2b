#pragma once
// Supertonic-3's fixed numbers, languages, settings file, estimator options,
// preset voices and voice styles. Plain immutable values; thread-safe.

#include "ombrisonic/tts/supertonic3/Supertonic3Error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

enum class Supertonic3Quantization { int8, int6, int4 };

namespace Supertonic3Quantizations {
inline constexpr std::array<Supertonic3Quantization, 3> allCases{
    Supertonic3Quantization::int8, Supertonic3Quantization::int6, Supertonic3Quantization::int4};
std::string rawValue(Supertonic3Quantization quantization);
// Exact, case-sensitive.
std::optional<Supertonic3Quantization> fromRawValue(std::string_view raw);
}  // namespace Supertonic3Quantizations

// The form of the vector-estimator model.
struct Supertonic3VectorEstimator {
    enum class Kind { dynamic, aneBucketed, fp16Dynamic };
    Kind kind = Kind::aneBucketed;
    // Meaningful for dynamic and aneBucketed only.
    Supertonic3Quantization quantization = Supertonic3Quantization::int6;

    static Supertonic3VectorEstimator dynamic(Supertonic3Quantization q) { return {Kind::dynamic, q}; }
    static Supertonic3VectorEstimator aneBucketed(Supertonic3Quantization q) { return {Kind::aneBucketed, q}; }
    static Supertonic3VectorEstimator fp16Dynamic() { return {Kind::fp16Dynamic, Supertonic3Quantization::int6}; }
    // aneBucketed(int6).
    static Supertonic3VectorEstimator defaultValue() { return aneBucketed(Supertonic3Quantization::int6); }

    // "dyn-" or "ane-" + the quantization; nothing for fp16Dynamic.
    std::optional<std::string> variantName() const;

    friend bool operator==(const Supertonic3VectorEstimator& a, const Supertonic3VectorEstimator& b) {
        return a.kind == b.kind && (a.kind == Kind::fp16Dynamic || a.quantization == b.quantization);
    }
};

namespace Supertonic3Constants {
inline constexpr std::int64_t sampleRate = 44100;
inline constexpr std::int64_t baseChunkSize = 512;
inline constexpr std::int64_t chunkCompressFactor = 6;
inline constexpr std::int64_t latentDim = 24;
inline constexpr std::int64_t ttlStyleTokens = 50;
inline constexpr std::int64_t ttlStyleDim = 256;
inline constexpr std::int64_t dpStyleTokens = 8;
inline constexpr std::int64_t dpStyleDim = 16;
inline constexpr std::int64_t textEmbDim = 256;
inline constexpr std::int64_t textTFixed = 128;
inline constexpr std::int64_t defaultTotalSteps = 8;
inline constexpr float defaultSpeed = 1.05f;
inline constexpr float defaultSilenceDuration = 0.05f;
inline constexpr std::int64_t maxChunkLengthLatin = 70;
inline constexpr std::int64_t maxChunkLengthLatinLong = 110;
inline constexpr std::int64_t maxChunkLengthCJK = 57;

// The 32 codes, "en" first and "na" last.
const std::vector<std::string>& availableLanguages();
// "ko" and "ja".
const std::set<std::string>& cjkLanguages();
bool isAvailableLanguage(std::string_view code);
// 57 for "ko"/"ja" (exact), else 70 for an int4 estimator, else 110.
std::int64_t defaultMaxChunkLength(std::string_view language, const Supertonic3VectorEstimator& estimator);
}  // namespace Supertonic3Constants

// The contents of "tts.json".
struct Supertonic3Config {
    struct AEConfig {
        std::int64_t sampleRate = Supertonic3Constants::sampleRate;
        std::int64_t baseChunkSize = Supertonic3Constants::baseChunkSize;
        friend bool operator==(const AEConfig&, const AEConfig&) = default;
    };
    struct TTLConfig {
        std::int64_t chunkCompressFactor = Supertonic3Constants::chunkCompressFactor;
        std::int64_t latentDim = Supertonic3Constants::latentDim;
        friend bool operator==(const TTLConfig&, const TTLConfig&) = default;
    };
    AEConfig ae;
    TTLConfig ttl;

    static Supertonic3Config defaults() { return {}; }
    // Every key required, the four values integers from 1 to 2^31 - 1; other keys ignored.
    // Throws std::runtime_error describing the fault.
    static Supertonic3Config decode(std::string_view json);
    std::string encode() const;
    friend bool operator==(const Supertonic3Config&, const Supertonic3Config&) = default;
};

enum class Supertonic3Voice { f1, f2, f3, f4, f5, m1, m2, m3, m4, m5 };

namespace Supertonic3Voices {
inline constexpr std::array<Supertonic3Voice, 10> allCases{
    Supertonic3Voice::f1, Supertonic3Voice::f2, Supertonic3Voice::f3, Supertonic3Voice::f4, Supertonic3Voice::f5,
    Supertonic3Voice::m1, Supertonic3Voice::m2, Supertonic3Voice::m3, Supertonic3Voice::m4, Supertonic3Voice::m5};
inline constexpr Supertonic3Voice defaultVoice = Supertonic3Voice::m1;
// "F1" ... "M5".
std::string rawValue(Supertonic3Voice voice);
// "voice_styles/" + raw value + ".json".
std::string fileName(Supertonic3Voice voice);
// Exact, case-sensitive.
std::optional<Supertonic3Voice> fromRawValue(std::string_view raw);
// Upper-cased first (full Unicode), then matched.
std::optional<Supertonic3Voice> fromName(std::string_view name);
}  // namespace Supertonic3Voices

// A voice-style file as decoded.
struct Supertonic3VoiceStyleData {
    struct Component {
        std::vector<std::vector<std::vector<float>>> data;
        std::vector<std::int64_t> dims;
        std::string type;
    };
    Component styleTtl;
    Component styleDp;

    // Throws std::runtime_error for a missing or mistyped key.
    static Supertonic3VoiceStyleData decode(std::string_view json);
    std::string encode() const;
};

// A voice style flattened for the synthesizer.
struct Supertonic3VoiceStyle {
    std::string name;
    std::vector<float> ttlValues;
    std::vector<std::int64_t> ttlDims;
    std::vector<float> dpValues;
    std::vector<std::int64_t> dpDims;

    // Throws voiceStyleLoadFailed or voiceStyleShapeMismatch. The value count
    // is not compared with the dims here; tensor making refuses a mismatch.
    static Supertonic3VoiceStyle load(const std::filesystem::path& file);
};

}  // namespace ombrisonic

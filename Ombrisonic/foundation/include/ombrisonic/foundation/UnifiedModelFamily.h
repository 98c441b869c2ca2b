#pragma once
// The unified recognizer's model families, encoder precisions and multilingual
// languages: plain values that name the files, repository and decoder constants.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ombrisonic/foundation/Repo.h"

namespace ombrisonic {

enum class UnifiedEncoderPrecision { int8, fp16 };

// "int8", "fp16".
std::string_view rawValue(UnifiedEncoderPrecision precision);
// Exactly "int8" or "fp16"; nothing otherwise.
std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRawValue(std::string_view rawValue);
// int8, fp16.
std::array<UnifiedEncoderPrecision, 2> allUnifiedEncoderPrecisions();

// The multilingual encoder's language; `automatic` is the raw value "auto".
enum class NemotronUnifiedLanguage {
    automatic, bg, cs, da, de, el, en, es, et, fi, fr, hr, hu, it, lt, lv, mt, nl, pl, pt, ro, ru, sk, sl, sv, uk
};

std::string_view rawValue(NemotronUnifiedLanguage language);
// Exact, case-sensitive codes ("auto", "bg", ...); nothing otherwise.
std::optional<NemotronUnifiedLanguage> nemotronUnifiedLanguageFromRawValue(std::string_view rawValue);
// The value the multilingual encoder receives as its prompt input.
std::int64_t promptId(NemotronUnifiedLanguage language);
// All 26 languages, "auto" first.
const std::array<NemotronUnifiedLanguage, 26>& allNemotronUnifiedLanguages();

// A plain value; pure and thread-safe. `language` only matters for the multilingual kind.
struct UnifiedModelFamily {
    enum class Kind { nemotronMultilingual, parakeetEnglish };
    Kind kind;
    NemotronUnifiedLanguage language = NemotronUnifiedLanguage::automatic;

    static UnifiedModelFamily parakeetEnglish() { return {Kind::parakeetEnglish}; }
    static UnifiedModelFamily nemotronMultilingual(NemotronUnifiedLanguage language) {
        return {Kind::nemotronMultilingual, language};
    }

    // "nemotron_unified" or "parakeet_unified"; every file name of the family starts with it.
    std::string_view filePrefix() const;
    // "Parakeet Unified 0.6B" or "Nemotron Unified ASR 0.6B (<language code>)".
    std::string displayName() const;
    Repo repo() const;
    // 1024 (Parakeet English) or 4095 (multilingual).
    std::int64_t blankIdx() const;
    // The language's prompt id; none for Parakeet English.
    std::optional<std::int64_t> promptId() const;

    // prefix + "_encoder.onnx" for fp16, prefix + "_encoder_int8.onnx" for int8.
    std::string offlineEncoderFile(UnifiedEncoderPrecision precision) const;
    // prefix + "_encoder_streaming_" + suffix, then ".onnx" (fp16) or "_int8.onnx" (int8).
    std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix) const;
    std::string decoderFile() const;
    std::string jointDecisionFile() const;
    static constexpr std::string_view vocab = "vocab.json";
    static constexpr std::string_view metadata = "metadata.json";

    // Parakeet English values are all equal; multilingual ones compare their languages.
    bool operator==(const UnifiedModelFamily& other) const noexcept {
        if (kind != other.kind) return false;
        return kind == Kind::parakeetEnglish || language == other.language;
    }
};

}  // namespace ombrisonic

template <>
struct std::hash<ombrisonic::UnifiedModelFamily> {
    std::size_t operator()(const ombrisonic::UnifiedModelFamily& family) const noexcept {
        const auto kind = static_cast<std::size_t>(family.kind);
        if (family.kind == ombrisonic::UnifiedModelFamily::Kind::parakeetEnglish) return kind;
        return kind * 64 + static_cast<std::size_t>(family.language) + 1;
    }
};

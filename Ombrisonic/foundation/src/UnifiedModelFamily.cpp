/*
 * Turns a model kind, language and encoder precision into the texts, ids and ONNX file names that
 * go with them. One language table drives the code and prompt id lookups, the reverse lookup from
 * text and the list of languages. The family's methods choose by kind, start each file name from
 * filePrefix() and close it through unifiedCompiledName(), so names change consistently when
 * either does.
 */
#include "ombrisonic/foundation/UnifiedModelFamily.h"

namespace ombrisonic {

namespace {

struct UnifiedLanguageRow {
    NemotronUnifiedLanguage language;
    std::string_view code;
    std::int64_t promptId;
};

using Lang = NemotronUnifiedLanguage;

// Rows must stand in the order of the enum's values, because unifiedLanguageRow() uses the value
// as the index. German is the fifth row, so value 4 must be Lang::de, giving "de" and prompt id 9.
// A row out of place would give a language another's code and id without any error.
constexpr std::array<UnifiedLanguageRow, 26> kUnifiedLanguageRows{{
    {Lang::automatic, "auto", 127}, {Lang::bg, "bg", 30}, {Lang::cs, "cs", 22}, {Lang::da, "da", 25},
    {Lang::de, "de", 9},            {Lang::el, "el", 21}, {Lang::en, "en", 0},  {Lang::es, "es", 3},
    {Lang::et, "et", 60},           {Lang::fi, "fi", 26}, {Lang::fr, "fr", 8},  {Lang::hr, "hr", 29},
    {Lang::hu, "hu", 23},           {Lang::it, "it", 15}, {Lang::lt, "lt", 31}, {Lang::lv, "lv", 61},
    {Lang::mt, "mt", 102},          {Lang::nl, "nl", 16}, {Lang::pl, "pl", 17}, {Lang::pt, "pt", 13},
    {Lang::ro, "ro", 20},           {Lang::ru, "ru", 11}, {Lang::sk, "sk", 28}, {Lang::sl, "sl", 62},
    {Lang::sv, "sv", 24},           {Lang::uk, "uk", 19},
}};

const UnifiedLanguageRow& unifiedLanguageRow(NemotronUnifiedLanguage language) {
    // No range check here: the value must be one of the 26 the table covers.
    return kUnifiedLanguageRows[static_cast<std::size_t>(language)];
}

std::string unifiedCompiledName(std::string name) { return name + ".onnx"; }

}  // namespace

std::string_view rawValue(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::int8 ? "int8" : "fp16";
}

std::optional<UnifiedEncoderPrecision> unifiedEncoderPrecisionFromRawValue(std::string_view text) {
    // The match is exact and case-sensitive, so "INT8" gives nothing.
    if (text == "int8") return UnifiedEncoderPrecision::int8;
    if (text == "fp16") return UnifiedEncoderPrecision::fp16;
    return std::nullopt;
}

std::array<UnifiedEncoderPrecision, 2> allUnifiedEncoderPrecisions() {
    return {UnifiedEncoderPrecision::int8, UnifiedEncoderPrecision::fp16};
}

std::string_view rawValue(NemotronUnifiedLanguage language) { return unifiedLanguageRow(language).code; }

std::optional<NemotronUnifiedLanguage> nemotronUnifiedLanguageFromRawValue(std::string_view text) {
    // Searches by code, so this direction does not depend on the row order; "auto" gives
    // Lang::automatic, and an unknown or empty text gives nothing.
    for (const UnifiedLanguageRow& row : kUnifiedLanguageRows) {
        if (row.code == text) return row.language;
    }
    return std::nullopt;
}

std::int64_t promptId(NemotronUnifiedLanguage language) { return unifiedLanguageRow(language).promptId; }

const std::array<NemotronUnifiedLanguage, 26>& allNemotronUnifiedLanguages() {
    // Built from the table on the first call and kept, so the returned reference stays valid and
    // the order is the table's.
    static const std::array<NemotronUnifiedLanguage, 26> all = [] {
        std::array<NemotronUnifiedLanguage, 26> languages{};
        for (std::size_t i = 0; i < languages.size(); ++i) languages[i] = kUnifiedLanguageRows[i].language;
        return languages;
    }();
    return all;
}

std::string_view UnifiedModelFamily::filePrefix() const {
    // The other methods test for parakeetEnglish instead, so a further kind would have to be
    // handled in each of them.
    return kind == Kind::nemotronMultilingual ? "nemotron_unified" : "parakeet_unified";
}

std::string UnifiedModelFamily::displayName() const {
    if (kind == Kind::parakeetEnglish) return "Parakeet Unified 0.6B";
    return "Nemotron Unified ASR 0.6B (" + std::string(rawValue(language)) + ")";
}

Repo UnifiedModelFamily::repo() const {
    return kind == Kind::parakeetEnglish ? Repo::parakeetUnified : Repo::nemotronUnified;
}

std::int64_t UnifiedModelFamily::blankIdx() const { return kind == Kind::parakeetEnglish ? 1024 : 4095; }

std::optional<std::int64_t> UnifiedModelFamily::promptId() const {
    if (kind == Kind::parakeetEnglish) return std::nullopt;
    // Qualified because the member of the same name hides the free function.
    return ombrisonic::promptId(language);
}

std::string UnifiedModelFamily::offlineEncoderFile(UnifiedEncoderPrecision precision) const {
    std::string name(filePrefix());
    // Only int8 is marked in the name: "parakeet_unified_encoder_int8.onnx" against
    // "parakeet_unified_encoder.onnx" for fp16.
    name += precision == UnifiedEncoderPrecision::int8 ? "_encoder_int8" : "_encoder";
    return unifiedCompiledName(std::move(name));
}

std::string UnifiedModelFamily::streamingEncoderFile(UnifiedEncoderPrecision precision,
                                                     std::string_view contextSuffix) const {
    std::string name = std::string(filePrefix()) + "_encoder_streaming_" + std::string(contextSuffix);
    // The precision comes after the context suffix: a suffix "a" with int8 ends in
    // "_encoder_streaming_a_int8.onnx".
    if (precision == UnifiedEncoderPrecision::int8) name += "_int8";
    return unifiedCompiledName(std::move(name));
}

std::string UnifiedModelFamily::decoderFile() const {
    return unifiedCompiledName(std::string(filePrefix()) + "_decoder");
}

std::string UnifiedModelFamily::jointDecisionFile() const {
    return unifiedCompiledName(std::string(filePrefix()) + "_joint_decision_single_step");
}

}  // namespace ombrisonic

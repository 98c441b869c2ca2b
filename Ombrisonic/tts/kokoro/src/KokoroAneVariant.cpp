/*
 * Maps each language variant to its model repository, voice layout, default voice and voice list
 * through a single table. The accessors look up the row by enum value, and parsing searches the
 * same rows by name. The model version type is simpler and compares its two names directly.
 */
#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"

#include "ombrisonic/tts/kokoro/KokoroAneConstants.h"

namespace ombrisonic {
namespace {

// Keeps the voice list as a function pointer, so the list is fetched when asked for and not while
// the table is built.
struct VariantRow {
    KokoroAneVariant::Case value;
    std::string_view rawValue;
    Repo repo;
    bool useVoicesSubdir;
    std::string_view defaultVoice;
    const std::vector<std::string_view>& (*knownVoices)();
};

// Table order is allCases() order.
const std::array<VariantRow, 5>& variantRows() {
    using C = KokoroAneVariant::Case;
    namespace K = KokoroAneConstants;
    // English, Spanish and French share one repository, so their models resolve to the same folder
    // and only the voices differ.
    static const std::array<VariantRow, 5> rows{{
        {C::english, "english", Repo::kokoroAne, false, K::defaultVoice, &K::englishVoices},
        {C::mandarin, "mandarin", Repo::kokoroAneZh, true, K::defaultVoiceMandarin, &K::mandarinVoices},
        {C::japanese, "japanese", Repo::kokoroAneJa, true, K::defaultVoiceJapanese, &K::japaneseVoices},
        {C::spanish, "spanish", Repo::kokoroAne, false, K::defaultVoiceSpanish, &K::spanishVoices},
        {C::french, "french", Repo::kokoroAne, false, K::defaultVoiceFrench, &K::frenchVoices},
    }};
    return rows;
}

// Uses the enum value as an index without a range check, so a new case needs its row at the
// matching position.
const VariantRow& variantRow(KokoroAneVariant::Case value) {
    return variantRows()[static_cast<std::size_t>(value)];
}

}  // namespace

std::array<KokoroAneVariant, 5> KokoroAneVariant::allCases() {
    return {Case::english, Case::mandarin, Case::japanese, Case::spanish, Case::french};
}

// Matches the whole name and its case: "french" is found, "French" gives nothing.
std::optional<KokoroAneVariant> KokoroAneVariant::fromRawValue(std::string_view rawValue) {
    for (const auto& row : variantRows()) {
        if (row.rawValue == rawValue) return KokoroAneVariant(row.value);
    }
    return std::nullopt;
}

std::string_view KokoroAneVariant::rawValue() const noexcept { return variantRow(case_).rawValue; }
Repo KokoroAneVariant::repo() const noexcept { return variantRow(case_).repo; }
bool KokoroAneVariant::useVoicesSubdir() const noexcept { return variantRow(case_).useVoicesSubdir; }
std::string_view KokoroAneVariant::defaultVoice() const noexcept { return variantRow(case_).defaultVoice; }
const std::vector<std::string_view>& KokoroAneVariant::knownVoices() const noexcept {
    return variantRow(case_).knownVoices();
}

std::array<KokoroAneVersion, 2> KokoroAneVersion::allCases() { return {Case::legacy, Case::v3}; }

std::optional<KokoroAneVersion> KokoroAneVersion::fromRawValue(std::string_view rawValue) {
    if (rawValue == "legacy") return KokoroAneVersion(Case::legacy);
    if (rawValue == "v3") return KokoroAneVersion(Case::v3);
    return std::nullopt;
}

std::string_view KokoroAneVersion::rawValue() const noexcept {
    // Everything but legacy reads as v3, so a third version would need its own branch here and in
    // fromRawValue.
    return case_ == Case::legacy ? "legacy" : "v3";
}

}  // namespace ombrisonic

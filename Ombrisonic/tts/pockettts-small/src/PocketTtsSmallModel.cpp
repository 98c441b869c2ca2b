/*
 * Turns small-model and decoder-precision values into their text forms and parses text back. One
 * constexpr table feeds the model's raw value, the strict lookup on raw values and the lenient
 * lookup on names. The repository folder and the default voice follow from the enum value too.
 * Nothing here holds mutable state, so the functions can be called in any order.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallModel.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace ombrisonic {

namespace {

struct SmallModelRow {
    PocketTtsSmallModel model;
    std::string_view rawValue;
    std::array<std::string_view, 4> names;  // the name lookup's short names, then empty
};

// Table order is the lookup order.
constexpr std::array<SmallModelRow, 7> smallModelTable{{
    {PocketTtsSmallModel::english18m, "english_18m_2026-10", {"18m", "english-18m"}},
    {PocketTtsSmallModel::english18mRefl, "english_18m_refl_2026-10", {"18m-refl", "english-18m-refl"}},
    {PocketTtsSmallModel::english7m, "english_7m_2026-10", {"7m", "english-7m"}},
    {PocketTtsSmallModel::english7mRefl, "english_7m_refl_2026-10", {"7m-refl", "english-7m-refl"}},
    {PocketTtsSmallModel::english2m, "english_2m_2026-10", {"2m", "english-2m"}},
    {PocketTtsSmallModel::english2mRefl, "english_2m_refl_2026-10", {"2m-refl", "english-2m-refl"}},
    {PocketTtsSmallModel::tresko31m, "tresko-31m-en", {"tresko", "tresko-31m", "tresko31m", "tresko-31m-en"}},
}};

// The search result is dereferenced without an end check, so every model passed in needs a row;
// add one together with a new enumerator.
const SmallModelRow& smallModelRow(PocketTtsSmallModel model) noexcept {
    return *std::find_if(smallModelTable.begin(), smallModelTable.end(),
                         [&](const SmallModelRow& row) { return row.model == model; });
}

std::string smallModelLowercased(std::string_view name) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace

std::string_view rawValue(PocketTtsSmallModel model) noexcept { return smallModelRow(model).rawValue; }

std::optional<PocketTtsSmallModel> pocketTtsSmallModelFromRawValue(std::string_view raw) {
    for (const auto& row : smallModelTable) {
        if (row.rawValue == raw) return row.model;
    }
    return std::nullopt;
}

std::optional<PocketTtsSmallModel> pocketTtsSmallModelNamed(std::string_view name) {
    auto lowered = smallModelLowercased(name);
    // Raw values may contain underscores, so they are compared before the next step turns
    // underscores into hyphens. English_7M fails here as english_7m, then matches the short name
    // english-7m.
    if (const auto exact = pocketTtsSmallModelFromRawValue(lowered)) return exact;
    std::replace(lowered.begin(), lowered.end(), '_', '-');
    for (const auto& row : smallModelTable) {
        for (const auto shortName : row.names) {
            // Without the empty test, an empty name would match the padding of the first row and
            // return english18m.
            if (!shortName.empty() && shortName == lowered) return row.model;
        }
    }
    return std::nullopt;
}

std::string repoSubdirectory(PocketTtsSmallModel model) {
    if (model == PocketTtsSmallModel::tresko31m) return "tresko/tresko-31m-en";
    return "v4/" + std::string(rawValue(model));
}

std::string_view defaultVoice(PocketTtsSmallModel model) noexcept {
    return model == PocketTtsSmallModel::tresko31m ? "default" : "alba";
}

std::string_view rawValue(PocketTtsSmallMimiPrecision precision) noexcept {
    return precision == PocketTtsSmallMimiPrecision::fp32 ? "fp32" : "fp16-fused";
}

std::optional<PocketTtsSmallMimiPrecision> pocketTtsSmallMimiPrecisionFromRawValue(std::string_view raw) {
    if (raw == "fp32") return PocketTtsSmallMimiPrecision::fp32;
    if (raw == "fp16-fused") return PocketTtsSmallMimiPrecision::fp16Fused;
    return std::nullopt;
}

// Differs from rawValue for the fused variant: fp16Fused here, fp16-fused there. Error messages
// use this spelling.
std::string_view caseName(PocketTtsSmallMimiPrecision precision) noexcept {
    return precision == PocketTtsSmallMimiPrecision::fp32 ? "fp32" : "fp16Fused";
}

}  // namespace ombrisonic

/*
 * Maps each streaming variant to its names, engine family, repository and frame geometry, and
 * builds the matching engine. The name, family and repository lookups index one constant table by
 * the enum value, while the chunk-size helpers switch on the case and give none for other
 * families. The factory relies on those empty results: it asks each helper in turn and builds the
 * engine of the first that answers, with the offline variant handled apart.
 */
#include "ombrisonic/asr/variants/StreamingModelVariant.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

namespace ombrisonic {

namespace {

using VariantCase = StreamingModelVariant::Case;
using Family = StreamingModelVariant::EngineFamily;

struct VariantRow {
    VariantCase value;
    const char* rawValue;
    const char* displayName;
    Family family;
    Repo repo;
    std::int64_t chunkFrames;  // unified rows only
    std::int64_t rightFrames;
};

// Rows must stay in the order of the Case enum, because variantRow indexes by its value:
// parakeetUnified320ms is 8 and must be the ninth row. One row too few would still compile and
// leave a zeroed row with null names. In the unified streaming rows the milliseconds equal (chunk
// + right) * 80, as in (7 + 1) * 80 = 640.
constexpr std::array<VariantRow, 11> kVariantRows{{
    {VariantCase::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", Family::parakeetEou,
     Repo::parakeetEou160, 0, 0},
    {VariantCase::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", Family::parakeetEou,
     Repo::parakeetEou320, 0, 0},
    {VariantCase::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", Family::parakeetEou,
     Repo::parakeetEou1280, 0, 0},
    {VariantCase::nemotron2240ms, "nemotron-2240ms", "Nemotron 0.6B (2240ms)", Family::nemotron,
     Repo::nemotronStreaming2240, 0, 0},
    {VariantCase::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", Family::nemotron,
     Repo::nemotronStreaming1120, 0, 0},
    {VariantCase::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", Family::nemotron,
     Repo::nemotronStreaming560, 0, 0},
    {VariantCase::parakeetUnified2080ms, "parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)",
     Family::parakeetUnified, Repo::parakeetUnified, 13, 13},
    {VariantCase::parakeetUnified1120ms, "parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)",
     Family::parakeetUnified, Repo::parakeetUnified, 7, 7},
    {VariantCase::parakeetUnified320ms, "parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)",
     Family::parakeetUnified, Repo::parakeetUnified, 2, 2},
    {VariantCase::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)",
     Family::parakeetUnified, Repo::parakeetUnified, 7, 1},
    {VariantCase::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s",
     "Parakeet Unified 0.6B (offline 15s batch)", Family::parakeetUnified, Repo::parakeetUnified, 13, 13},
}};

// The index is not checked, so the value has to be one of the enumerators.
const VariantRow& variantRow(VariantCase value) { return kVariantRows[static_cast<std::size_t>(value)]; }

}  // namespace

// The whole text is compared, length included, so parakeet-eou-160 without the ms and the bare
// family name parakeet-unified both give none.
std::optional<StreamingModelVariant> StreamingModelVariant::fromRawValue(std::string_view rawValue) {
    for (const VariantRow& row : kVariantRows) {
        if (rawValue == row.rawValue) return StreamingModelVariant(row.value);
    }
    return std::nullopt;
}

// Written out by hand in enum order; a new case has to be added here, to the enum and to the table
// together.
std::array<StreamingModelVariant, 11> StreamingModelVariant::allCases() {
    return {Case::parakeetEou160ms,      Case::parakeetEou320ms,      Case::parakeetEou1280ms,
            Case::nemotron2240ms,        Case::nemotron1120ms,        Case::nemotron560ms,
            Case::parakeetUnified2080ms, Case::parakeetUnified1120ms, Case::parakeetUnified320ms,
            Case::parakeetUnified640ms,  Case::parakeetUnifiedOffline15s};
}

// The last family breaks out to the final return, so a family added without its own case would
// also come out as parakeet-unified.
std::string StreamingModelVariant::rawValue(EngineFamily family) {
    switch (family) {
    case EngineFamily::parakeetEou: return "parakeet-eou";
    case EngineFamily::nemotron: return "nemotron";
    case EngineFamily::parakeetUnified: break;
    }
    return "parakeet-unified";
}

std::optional<StreamingModelVariant::EngineFamily> StreamingModelVariant::engineFamilyFromRawValue(
    std::string_view rawValue) {
    // The parameter hides the member functions of the same name, hence the qualified call. Going
    // through the forward mapping keeps both directions in step.
    for (const EngineFamily family : {EngineFamily::parakeetEou, EngineFamily::nemotron, EngineFamily::parakeetUnified}) {
        if (rawValue == StreamingModelVariant::rawValue(family)) return family;
    }
    return std::nullopt;
}

std::string StreamingModelVariant::rawValue() const { return variantRow(case_).rawValue; }
std::string StreamingModelVariant::displayName() const { return variantRow(case_).displayName; }
StreamingModelVariant::EngineFamily StreamingModelVariant::engineFamily() const noexcept {
    return variantRow(case_).family;
}
Repo StreamingModelVariant::repo() const noexcept { return variantRow(case_).repo; }

std::optional<StreamingChunkSize> StreamingModelVariant::eouChunkSize() const noexcept {
    switch (case_) {
    case Case::parakeetEou160ms: return StreamingChunkSize::ms160;
    case Case::parakeetEou320ms: return StreamingChunkSize::ms320;
    case Case::parakeetEou1280ms: return StreamingChunkSize::ms1280;
    default: return std::nullopt;
    }
}

std::optional<NemotronChunkSize> StreamingModelVariant::nemotronChunkSize() const noexcept {
    switch (case_) {
    case Case::nemotron2240ms: return NemotronChunkSize::ms2240;
    case Case::nemotron1120ms: return NemotronChunkSize::ms1120;
    case Case::nemotron560ms: return NemotronChunkSize::ms560;
    default: return std::nullopt;
    }
}

// Meaningful for unified rows only; the others hold 0 and 0.
UnifiedConfig StreamingModelVariant::factoryUnifiedConfig() const {
    const VariantRow& row = variantRow(case_);
    return UnifiedConfig::standard(row.chunkFrames, row.rightFrames);
}

std::optional<UnifiedConfig> StreamingModelVariant::unifiedConfig() const {
    // The offline row has the same 13 and 13 as the 2080 ms one, so without this exclusion the
    // factory would build the streaming engine for it.
    if (engineFamily() != EngineFamily::parakeetUnified || case_ == Case::parakeetUnifiedOffline15s) return std::nullopt;
    return factoryUnifiedConfig();
}

std::unique_ptr<StreamingAsrManager> StreamingModelVariant::createManager(
    std::optional<platform::ml::ModelConfiguration> configuration) const {
    // The engines' own defaults for a missing configuration are not used here.
    platform::ml::ModelConfiguration taken = configuration ? std::move(*configuration) : platform::ml::ModelConfiguration{};
    // Each helper answers only for its own cases, so at most one branch runs and the configuration
    // is moved on once.
    if (const auto chunkSize = eouChunkSize()) {
        return std::make_unique<StreamingEouAsrManager>(std::move(taken), *chunkSize, 1280, false);
    }
    if (const auto chunkSize = nemotronChunkSize()) {
        return std::make_unique<StreamingNemotronAsrManager>(std::move(taken), *chunkSize);
    }
    if (const auto unified = unifiedConfig()) {
        return std::make_unique<StreamingUnifiedAsrManager>(std::move(taken), *unified, UnifiedEncoderPrecision::int8);
    }
    if (case_ == Case::parakeetUnifiedOffline15s) {
        return std::make_unique<UnifiedAsrManager>(std::move(taken), factoryUnifiedConfig(),
                                                   UnifiedEncoderPrecision::int8);
    }
    // The branches cover 3 + 3 + 4 + 1 = 11 cases, so among enumerators only one added without a
    // branch would get here.
    throw ASRError::unsupportedPlatform(displayName() + " is not available in this build");
}

}  // namespace ombrisonic

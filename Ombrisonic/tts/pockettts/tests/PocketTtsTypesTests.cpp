/*
 * Fixes the lookup tables and value types that the rest of PocketTTS depends on: language
 * properties, raw names and their parsing, compute unit presets and error texts. Languages are
 * checked in both directions, from value to name and back. Compute units are checked both as set
 * by the caller and after a model placement has filled in what was left unset.
 */
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ombrisonic {
namespace {

using Units = platform::ml::ComputeUnits;

// The rows must follow the order of allPocketTtsLanguages, because the loop pairs the two by
// index.
TEST(PocketTtsTypesTest, LanguageTable) {
    struct Row {
        PocketTtsLanguage language;
        const char* raw;
        const char* folder;
        std::int64_t layers;
        float temperature;
    };
    // Folder names do not follow from raw names: "english" lives in "english_2026-10", while
    // "english_2026-04" lives in plain "english". The names ending in 24l have 24 layers, the
    // others 6, and english alone has a temperature of 0.3.
    const Row rows[] = {
        {PocketTtsLanguage::english, "english", "v2.1/english_2026-10", 6, 0.3f},
        {PocketTtsLanguage::english2026Apr, "english_2026-04", "v2.1/english", 6, 0.7f},
        {PocketTtsLanguage::french24L, "french_24l", "v2.1/french_24l", 24, 0.7f},
        {PocketTtsLanguage::german, "german", "v2.1/german", 6, 0.7f},
        {PocketTtsLanguage::german24L, "german_24l", "v2.1/german_24l", 24, 0.7f},
        {PocketTtsLanguage::italian, "italian", "v2.1/italian", 6, 0.7f},
        {PocketTtsLanguage::italian24L, "italian_24l", "v2.1/italian_24l", 24, 0.7f},
        {PocketTtsLanguage::portuguese, "portuguese", "v2.1/portuguese", 6, 0.7f},
        {PocketTtsLanguage::portuguese24L, "portuguese_24l", "v2.1/portuguese_24l", 24, 0.7f},
        {PocketTtsLanguage::spanish, "spanish", "v2.1/spanish", 6, 0.7f},
        {PocketTtsLanguage::spanish24L, "spanish_24l", "v2.1/spanish_24l", 24, 0.7f},
    };
    // Stops the test on a mismatch, as the loop would otherwise index past the shorter list. A new
    // language therefore needs a row here.
    ASSERT_EQ(std::size(rows), allPocketTtsLanguages.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(allPocketTtsLanguages[i], row.language);
        EXPECT_EQ(rawValue(row.language), row.raw);
        EXPECT_EQ(repoSubdirectory(row.language), row.folder);
        EXPECT_EQ(transformerLayers(row.language), row.layers);
        EXPECT_EQ(defaultTemperature(row.language), row.temperature);
        EXPECT_EQ(pocketTtsLanguageFromRawValue(row.raw), row.language);
    }
    // Parsing is exact: case and trailing spaces count, and a folder name is not accepted as a raw
    // name.
    for (const char* text : {"English", "english ", "english_2026-10", ""}) {
        EXPECT_FALSE(pocketTtsLanguageFromRawValue(text).has_value()) << text;
    }
}

TEST(PocketTtsTypesTest, PlacementRawValues) {
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("ane-state"), PocketTtsModelPlacement::aneState);
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("gpu"), PocketTtsModelPlacement::gpu);
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("ane"), PocketTtsModelPlacement::ane);
    // The raw name is spelled with a hyphen; an underscore gives no value rather than a fallback.
    EXPECT_FALSE(pocketTtsModelPlacementFromRawValue("ane_state").has_value());
    EXPECT_EQ(rawValue(PocketTtsModelPlacement::aneState), "ane-state");
}

TEST(PocketTtsTypesTest, ComputeUnitPresetsResolve) {
    using Resolved = PocketTtsComputeUnits::Resolved;
    EXPECT_EQ(PocketTtsComputeUnits::defaultUnits(), PocketTtsComputeUnits{});
    // Setting all units explicitly is not the same as leaving them unset, even where both resolve
    // to the same units.
    EXPECT_NE(PocketTtsComputeUnits::uniform(Units::all), PocketTtsComputeUnits::defaultUnits());
    // With nothing set, the placement changes only the second entry: cpuAndNeuralEngine for ane,
    // all for gpu. The last entry is cpuOnly for both.
    EXPECT_EQ(PocketTtsComputeUnits{}.resolvedUnits(PocketTtsModelPlacement::ane),
              (Resolved{Units::all, Units::cpuAndNeuralEngine, Units::all, Units::cpuOnly}));
    EXPECT_EQ(PocketTtsComputeUnits{}.resolvedUnits(PocketTtsModelPlacement::gpu),
              (Resolved{Units::all, Units::all, Units::all, Units::cpuOnly}));
    for (const auto placement :
         {PocketTtsModelPlacement::gpu, PocketTtsModelPlacement::ane, PocketTtsModelPlacement::aneState}) {
        // The preset gives the same result for all three placements, so a placement cannot bring
        // the Neural Engine back.
        EXPECT_EQ(PocketTtsComputeUnits::avoidNeuralEngine().resolvedUnits(placement),
                  (Resolved{Units::cpuAndGPU, Units::cpuAndGPU, Units::cpuAndGPU, Units::cpuOnly}));
    }
    PocketTtsComputeUnits given;
    given.flowLM = Units::cpuOnly;
    // A unit set by the caller wins over the placement, which would have picked another one here.
    EXPECT_EQ(given.resolvedUnits(PocketTtsModelPlacement::ane).flowLM, Units::cpuOnly);

    // Presence is part of the hash: absent differs from every value.
    std::unordered_set<PocketTtsComputeUnits, PocketTtsComputeUnitsHash> set{
        PocketTtsComputeUnits{}, PocketTtsComputeUnits::uniform(Units::cpuOnly),
        PocketTtsComputeUnits::avoidNeuralEngine()};
    EXPECT_EQ(set.size(), 3u);
    // The lookup uses a newly built key, so equal values must also hash alike.
    EXPECT_EQ(set.count(PocketTtsComputeUnits::uniform(Units::cpuOnly)), 1u);
}

TEST(PocketTtsTypesTest, ErrorDescriptions) {
    EXPECT_STREQ(PocketTTSError::modelNotFound("x").what(), "Model x not found");
    // An empty payload still keeps the prefix with its trailing space.
    EXPECT_STREQ(PocketTTSError::processingFailed("").what(), "Processing failed: ");
    EXPECT_STREQ(PocketTTSError::corruptedModel("m").what(), "Model m is corrupted");
    EXPECT_STREQ(PocketTTSError::downloadFailed("d").what(), "Download failed: d");
}

}  // namespace
}  // namespace ombrisonic

/*
 * Pins what each model variant stands for: its names, engine family, repository and chunking, and
 * the concrete engine that createManager builds for it. The first tests check the plain table and
 * its lookups in both directions. The later ones build engines and downcast them to the concrete
 * type to read settings the common interface does not offer. No models are loaded here, so engines
 * are inspected unloaded, and calls that need models are expected to throw ASRError.
 */
#include "ombrisonic/asr/variants/StreamingModelVariant.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

#include <gtest/gtest.h>

#include <set>

namespace ombrisonic {
namespace streaming_model_variant_tests {

using Variant = StreamingModelVariant;
using Family = StreamingModelVariant::EngineFamily;

// Rows are matched to allCases() by index, so adding or reordering a variant means changing this
// table in the same way.
TEST(StreamingModelVariantTest, TableInOrder) {
    struct Row {
        const char* raw;
        const char* display;
        Family family;
        Repo repo;
    };
    // The EOU and Nemotron rows each have a repository of their own, while the five unified rows
    // share one. A repository alone therefore does not identify a variant.
    const std::vector<Row> rows{
        {"parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", Family::parakeetEou, Repo::parakeetEou160},
        {"parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", Family::parakeetEou, Repo::parakeetEou320},
        {"parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", Family::parakeetEou, Repo::parakeetEou1280},
        {"nemotron-2240ms", "Nemotron 0.6B (2240ms)", Family::nemotron, Repo::nemotronStreaming2240},
        {"nemotron-1120ms", "Nemotron 0.6B (1120ms)", Family::nemotron, Repo::nemotronStreaming1120},
        {"nemotron-560ms", "Nemotron 0.6B (560ms)", Family::nemotron, Repo::nemotronStreaming560},
        {"parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", Family::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)", Family::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)", Family::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", Family::parakeetUnified, Repo::parakeetUnified},
        {"parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)", Family::parakeetUnified,
         Repo::parakeetUnified},
    };
    const auto all = Variant::allCases();
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(all.size(), rows.size());
    std::set<int> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Variant variant = all[i];
        EXPECT_EQ(variant.rawValue(), rows[i].raw);
        EXPECT_EQ(variant.displayName(), rows[i].display);
        EXPECT_EQ(variant.engineFamily(), rows[i].family);
        EXPECT_EQ(variant.repo(), rows[i].repo);
        // Round trip: the raw text has to lead back to the variant it came from.
        EXPECT_EQ(Variant::fromRawValue(rows[i].raw), variant);
        seen.insert(static_cast<int>(variant.value()));
    }
    // A set drops duplicates, so 11 entries from 11 rows prove that no two variants share an enum
    // value.
    EXPECT_EQ(seen.size(), 11u);
}

TEST(StreamingModelVariantTest, RawValuesMatchExactly) {
    EXPECT_EQ(Variant::fromRawValue("parakeet-eou-320ms"), Variant(Variant::Case::parakeetEou320ms));
    // Matching is case-sensitive and covers the whole string. Wrong case, a size that is not in
    // the table, empty text and a bare family name all give no value.
    for (const char* text : {"PARAKEET-EOU-320MS", "Parakeet-eou-320ms", "parakeet-eou-640ms", "", "parakeet-eou"}) {
        EXPECT_FALSE(Variant::fromRawValue(text).has_value()) << text;
    }
    // Families have their own lookup: "parakeet-eou" names a family below, though it was rejected
    // as a variant above.
    EXPECT_EQ(Variant::engineFamilyFromRawValue("parakeet-unified"), Family::parakeetUnified);
    EXPECT_EQ(Variant::rawValue(Family::parakeetEou), "parakeet-eou");
    EXPECT_EQ(Variant::rawValue(Family::nemotron), "nemotron");
    EXPECT_FALSE(Variant::engineFamilyFromRawValue("Nemotron").has_value());
}

TEST(StreamingModelVariantTest, ChunkingBelongsToItsFamilyOnly) {
    EXPECT_EQ(Variant(Variant::Case::parakeetEou160ms).eouChunkSize(), StreamingChunkSize::ms160);
    EXPECT_EQ(Variant(Variant::Case::parakeetEou1280ms).eouChunkSize(), StreamingChunkSize::ms1280);
    // Asking a variant for another family's chunk size yields an empty optional, not a default or
    // an exception.
    EXPECT_FALSE(Variant(Variant::Case::nemotron560ms).eouChunkSize().has_value());
    EXPECT_FALSE(Variant(Variant::Case::parakeetEou160ms).nemotronChunkSize().has_value());
    EXPECT_EQ(Variant(Variant::Case::nemotron560ms).nemotronChunkSize(), NemotronChunkSize::ms560);

    struct Unified {
        Variant::Case value;
        // In these rows the latency is (chunk + right) * 80 ms: 13 + 13 gives 2080, and 7 + 1
        // gives 640. The 640 ms row is the one with unequal values, so it alone would reveal chunk
        // and right being swapped.
        std::int64_t chunk, right, latencyMs;
    };
    for (const Unified& row : {Unified{Variant::Case::parakeetUnified2080ms, 13, 13, 2080},
                               Unified{Variant::Case::parakeetUnified1120ms, 7, 7, 1120},
                               Unified{Variant::Case::parakeetUnified320ms, 2, 2, 320},
                               Unified{Variant::Case::parakeetUnified640ms, 7, 1, 640}}) {
        const auto config = Variant(row.value).unifiedConfig();
        // Guards the dereferences below, which are undefined on an empty optional.
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->chunkFrames, row.chunk);
        EXPECT_EQ(config->rightFrames, row.right);
        EXPECT_EQ(config->latencyMs(), row.latencyMs);
        // From here on the values are the same for the four rows; only the chunk and right frames
        // vary by variant.
        EXPECT_EQ(config->leftFrames, 70);
        EXPECT_EQ(config->blankIdx, 1024);
        EXPECT_EQ(config->maxSymbolsPerFrame, 10);
        EXPECT_TRUE(config->seamTimingRealignment);
    }
    const Variant offline(Variant::Case::parakeetUnifiedOffline15s);
    // The offline variant has no streaming configuration, yet the factory still needs one.
    // factoryUnifiedConfig supplies 13 and 13 frames, the same pair as the 2080 ms row.
    EXPECT_FALSE(offline.unifiedConfig().has_value());
    EXPECT_EQ(offline.factoryUnifiedConfig().chunkFrames, 13);
    EXPECT_EQ(offline.factoryUnifiedConfig().rightFrames, 13);
    EXPECT_FALSE(Variant(Variant::Case::nemotron2240ms).unifiedConfig().has_value());
}

TEST(StreamingModelVariantTest, EndOfUtteranceRowsBuildIndependentUnloadedEngines) {
    const Variant variant(Variant::Case::parakeetEou320ms);
    auto first = variant.createManager();
    auto second = variant.createManager();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both managers are alive at once, so different addresses prove that the factory does not hand
    // out a shared engine.
    EXPECT_NE(first.get(), second.get());
    auto* engine = dynamic_cast<StreamingEouAsrManager*>(first.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->chunkSize(), StreamingChunkSize::ms320);
    EXPECT_EQ(engine->eouDebounceMs(), 1280);
    EXPECT_FALSE(engine->debugFeatures());
    EXPECT_EQ(first->displayName(), "Parakeet EOU 120M (630ms)");
    // Not loaded: decoding needs the models.
    engine->appendSamples(std::vector<float>(100, 0.0f));
    // Samples can be appended without models; the error appears only when finish has to decode
    // them.
    EXPECT_THROW(first->finish(), ASRError);
}

TEST(StreamingModelVariantTest, NemotronRowsBuildTheEnglishEngineOfTheirChunkSize) {
    const std::pair<Variant::Case, NemotronChunkSize> rows[] = {
        {Variant::Case::nemotron2240ms, NemotronChunkSize::ms2240},
        {Variant::Case::nemotron1120ms, NemotronChunkSize::ms1120},
        {Variant::Case::nemotron560ms, NemotronChunkSize::ms560},
    };
    for (const auto& [value, chunkSize] : rows) {
        platform::ml::ModelConfiguration configuration;
        // A recognisable setting that must come out again through mlConfiguration(), showing that
        // the caller's configuration reaches the engine.
        configuration.intraOpThreadCount = 2;
        auto manager = Variant(value).createManager(configuration);
        auto* engine = dynamic_cast<StreamingNemotronAsrManager*>(manager.get());
        ASSERT_NE(engine, nullptr);
        // The requested size is stored apart from the active configuration. For the 560 ms row
        // this reads ms560 while the display name still says 2240ms.
        EXPECT_EQ(engine->requestedChunkSize(), chunkSize);
        EXPECT_EQ(engine->mlConfiguration().intraOpThreadCount, 2);
        // The built-in configuration until a model set is bound.
        EXPECT_EQ(manager->displayName(), "Nemotron 0.6B (2240ms)");
        // No audio was appended, so the throw comes from the missing models and not from the
        // input.
        EXPECT_THROW(manager->processBufferedAudio(), ASRError);
    }
}

TEST(StreamingModelVariantTest, GivenConfigurationIsTakenOver) {
    platform::ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto manager = Variant(Variant::Case::parakeetEou160ms).createManager(configuration);
    // The cast yields null if the factory built another engine type, so the assertion below must
    // come before the first use of the pointer.
    auto* engine = dynamic_cast<StreamingEouAsrManager*>(manager.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->configuration().intraOpThreadCount, 1);
}

TEST(StreamingModelVariantTest, UnifiedStreamingRowsBuildUnloadedEnginesOfTheirGeometry) {
    struct Row {
        Variant::Case value;
        const char* displayName;
    };
    for (const Row& row : {Row{Variant::Case::parakeetUnified320ms, "Parakeet Unified 0.6B (320ms)"},
                           Row{Variant::Case::parakeetUnified640ms, "Parakeet Unified 0.6B (640ms)"},
                           Row{Variant::Case::parakeetUnified1120ms, "Parakeet Unified 0.6B (1120ms)"},
                           Row{Variant::Case::parakeetUnified2080ms, "Parakeet Unified 0.6B (2080ms)"}}) {
        platform::ml::ModelConfiguration configuration;
        configuration.intraOpThreadCount = 1;
        auto manager = Variant(row.value).createManager(configuration);
        auto* engine = dynamic_cast<StreamingUnifiedAsrManager*>(manager.get());
        // The row's name is added to the message because a failure inside the loop would not
        // otherwise show which variant it was.
        ASSERT_NE(engine, nullptr) << row.displayName;
        EXPECT_EQ(engine->displayName(), row.displayName);
        // The dereference relies on these four variants having a streaming configuration; the
        // offline one, which has none, is tested separately.
        EXPECT_EQ(engine->config(), *Variant(row.value).unifiedConfig());
        // createManager is given no precision here, so int8 is the factory's own choice.
        EXPECT_EQ(engine->encoderPrecision(), UnifiedEncoderPrecision::int8);
        EXPECT_EQ(engine->mlConfiguration().intraOpThreadCount, 1);
    }
}

TEST(StreamingModelVariantTest, OfflineUnifiedRowBuildsTheBatchEngine) {
    auto manager = Variant(Variant::Case::parakeetUnifiedOffline15s).createManager();
    // This variant yields the batch class instead of StreamingUnifiedAsrManager, though both come
    // back through the same createManager call.
    auto* engine = dynamic_cast<UnifiedAsrManager*>(manager.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    // These are the frames factoryUnifiedConfig reports for this variant, seen here from the
    // engine's side.
    EXPECT_EQ(engine->config(), UnifiedConfig::standard(13, 13));
    EXPECT_EQ(engine->encoderPrecision(), UnifiedEncoderPrecision::int8);
    // The factory's default configuration asks for every compute unit.
    EXPECT_EQ(engine->mlConfiguration().computeUnits, platform::ml::ComputeUnits::all);
}

}  // namespace streaming_model_variant_tests
}  // namespace ombrisonic

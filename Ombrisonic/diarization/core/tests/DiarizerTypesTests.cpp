/*
 * Checks the plain data types of the diarizer: default settings, stage timings, chunk embeddings,
 * errors and timed segments. Most cases build a value, read what it derives and, for the types
 * with a JSON form, send it through toJSON and fromJSON. Decoding is strict about missing keys and
 * trusts the stored values instead of deriving them again.
 */
#include "ombrisonic/diarization/DiarizerTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using ombrisonic::ChunkEmbedding;
using ombrisonic::DiarizerConfig;
using ombrisonic::DiarizerError;
using ombrisonic::PipelineTimings;

TEST(DiarizerConfig, Defaults) {
    const auto config = DiarizerConfig::defaultConfig();
    EXPECT_FLOAT_EQ(config.clusteringThreshold, 0.7F);
    EXPECT_FLOAT_EQ(config.minSpeechDuration, 1.0F);
    EXPECT_FLOAT_EQ(config.minEmbeddingUpdateDuration, 2.0F);
    EXPECT_FLOAT_EQ(config.minSilenceGap, 0.5F);
    EXPECT_EQ(config.numClusters, -1);
    EXPECT_FLOAT_EQ(config.minActiveFramesCount, 10.0F);
    EXPECT_FALSE(config.debugMode);
    EXPECT_FLOAT_EQ(config.chunkDuration, 10.0F);
    EXPECT_FLOAT_EQ(config.chunkOverlap, 0.0F);
    EXPECT_FALSE(config.exposeChunkEmbeddings);
}

TEST(PipelineTimings, TotalsPercentagesAndBottleneck) {
    // The six stage times sum to 1 + 0.5 + 0.25 + 0.25 = 2, while the inference total leaves out
    // the last 0.25. Segmentation is then 1 / 2, or 50 percent.
    const PipelineTimings timings(0.0, 0.0, 1.0, 0.5, 0.25, 0.25);
    EXPECT_DOUBLE_EQ(timings.totalInferenceSeconds, 1.75);
    EXPECT_DOUBLE_EQ(timings.totalProcessingSeconds, 2.0);
    const auto percentages = timings.stagePercentages();
    EXPECT_EQ(percentages.size(), 6U);
    EXPECT_DOUBLE_EQ(percentages.at("Segmentation"), 50.0);
    // A total of zero gives an empty map, which avoids dividing by it.
    EXPECT_TRUE(PipelineTimings(0, 0, 0, 0, 0, 0).stagePercentages().empty());
    EXPECT_EQ(PipelineTimings(0, 0, 0, 0, 0, 0).bottleneckStage(), "Model Compilation");
    // The third and fifth stages tie at 2, and the earlier one wins.
    EXPECT_EQ(PipelineTimings(0, 0, 2, 1, 2, 0).bottleneckStage(), "Segmentation");
}

TEST(PipelineTimings, DecodingKeepsStoredTotals) {
    auto json = nlohmann::json::parse(PipelineTimings(1, 2, 3, 4, 5, 6).toJSON());
    // Six stage times plus the two totals make eight keys.
    EXPECT_EQ(json.size(), 8U);
    // The stages sum to 21, so reading back 99 shows that the total comes from the JSON and isn't
    // recomputed.
    json["totalProcessingSeconds"] = 99.0;
    const auto back = PipelineTimings::fromJSON(json.dump());
    EXPECT_DOUBLE_EQ(back.totalProcessingSeconds, 99.0);
    EXPECT_DOUBLE_EQ(back.speakerClusteringSeconds, 5.0);
    json.erase("audioLoadingSeconds");
    EXPECT_THROW(PipelineTimings::fromJSON(json.dump()), nlohmann::json::exception);
}

TEST(ChunkEmbedding, StoredFormRoundTrip) {
    const ChunkEmbedding chunk{"3", 4, 1, 40.5, 49.25, {0.25F, -0.5F}, {}};
    const auto text = chunk.toJSON();
    // rfind with position 0 matches only at the start of the text, which pins the order of the
    // first keys.
    EXPECT_EQ(text.rfind("{\"speakerId\":\"3\",\"chunkIndex\":4,\"speakerIndex\":1,", 0), 0U) << text;
    const auto back = ChunkEmbedding::fromJSON(text);
    EXPECT_EQ(back.speakerId, "3");
    EXPECT_EQ(back.chunkIndex, 4);
    EXPECT_DOUBLE_EQ(back.endTimeSeconds, 49.25);
    EXPECT_EQ(back.embedding256, chunk.embedding256);
    EXPECT_TRUE(back.rho128.empty());
    auto json = nlohmann::json::parse(text);
    // An empty rho128 is still written out, and a missing key is an error rather than another way
    // to say empty.
    json.erase("rho128");
    EXPECT_THROW(ChunkEmbedding::fromJSON(json.dump()), nlohmann::json::exception);
}

TEST(DiarizerError, Messages) {
    EXPECT_STREQ(DiarizerError::processingFailed("").what(), "Processing failed: ");
    EXPECT_STREQ(DiarizerError::notInitialized().what(), "Diarization system not initialized. Call initialize() first.");
    // kind() lets callers tell errors apart without comparing message texts.
    EXPECT_EQ(DiarizerError::invalidArrayBounds().kind(), DiarizerError::Kind::invalidArrayBounds);
    EXPECT_STREQ(DiarizerError::memoryAllocationFailed().what(), "Failed to allocate ANE-aligned memory.");
}

TEST(TimedSpeakerSegment, FreshIdsAndDuration) {
    const ombrisonic::TimedSpeakerSegment a("1", {}, 1.5F, 4.0F, 0.9F);
    const ombrisonic::TimedSpeakerSegment b("1", {}, 1.5F, 4.0F, 0.9F);
    // Equal arguments still give distinct ids, so an id identifies one segment object and not its
    // content.
    EXPECT_NE(a.id, b.id);
    EXPECT_FLOAT_EQ(a.durationSeconds(), 2.5F);
}

}  // namespace

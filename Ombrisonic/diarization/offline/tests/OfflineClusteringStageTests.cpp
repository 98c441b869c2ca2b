/*
 * Runs the offline clustering stage on a small synthetic recording of two voices and checks
 * segments, speaker ids, timings, NaN filtering and the JSON export. stagePrepared() builds the
 * input and stageWith() the configured stage; each test alters its own copy before calling run().
 */
#include "ombrisonic/diarization/offline/OfflineClusteringStage.h"
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

using ombrisonic::OfflineClusteringStage;
using ombrisonic::OfflineDiarizationError;
using ombrisonic::PreparedDiarization;
using ombrisonic::TimedEmbedding;

namespace {

// Voice A points along the first axis (PLDA values +3), voice B along the
// second (−3). A little per-record noise keeps the rows apart.
TimedEmbedding stageEmbedding(std::int64_t chunk, std::int64_t speaker, bool voiceA, int noise) {
    TimedEmbedding t;
    t.chunkIndex = chunk;
    t.speakerIndex = speaker;
    t.startTime = static_cast<double>(chunk) * 2.0;
    t.endTime = t.startTime + 2.0;
    t.embedding256.assign(256, 0.01F * static_cast<float>(noise));
    // Has to follow the assign, which fills all 256 values with the noise level and would
    // overwrite the axis.
    t.embedding256[voiceA ? 0 : 1] = 1.0F;
    // The remainder is 0 to 4, so the ripple runs from -0.2 to 0.2. Voice A with noise 1 gets 3.0
    // at d = 0 and 2.8 at d = 1.
    for (int d = 0; d < 128; ++d) t.rho128.push_back((voiceA ? 3.0 : -3.0) + ((noise * 7 + d * 3) % 5 - 2) * 0.1);
    return t;
}

// Three 2 s windows of 4 frames: A; B then A; B.
PreparedDiarization stagePrepared() {
    PreparedDiarization prepared;
    auto& seg = prepared.segmentation;
    seg.numChunks = 3;
    seg.numFrames = 4;
    seg.numSpeakers = 2;
    seg.chunkOffsets = {0, 2, 4};
    seg.frameDuration = 0.5;
    // Each line is one chunk of four frames with two speaker values per frame. Slots are local to
    // a chunk: slot 0 is voice A in the first chunk but voice B in the second, so the voices can
    // be matched only through their embeddings.
    seg.speakerWeights = {1, 0, 1, 0, 1, 0, 1, 0,  //
                          1, 0, 1, 0, 0, 1, 0, 1,  //
                          0, 1, 0, 1, 0, 1, 0, 1};
    // The chunk and speaker indices must name slots that are active in the weights above.
    prepared.timedEmbeddings = {stageEmbedding(0, 0, true, 1), stageEmbedding(1, 0, false, 2),
                                stageEmbedding(1, 1, true, 3), stageEmbedding(2, 1, false, 4)};
    prepared.segmentationSeconds = 0.5;
    prepared.embeddingExtractionSeconds = 0.25;
    prepared.prepareWallSeconds = 1.0;
    return prepared;
}

OfflineClusteringStage stageWith() {
    OfflineClusteringStage stage;
    // The shortest turns last one second; a minimum of zero keeps the length limit from affecting
    // them.
    stage.config.embedding.minSegmentDurationSeconds = 0.0;
    // One entry for each of the 128 rho values.
    stage.psi.assign(128, 1.0);
    stage.modelCompilationSeconds = 2.0;
    return stage;
}

struct StageSegment {
    std::string speaker;
    float start;
    float end;
    // Exact float comparison works here because the expected times are whole seconds.
    bool operator==(const StageSegment&) const = default;
};

std::vector<StageSegment> stageSegments(const ombrisonic::DiarizationResult& result) {
    std::vector<StageSegment> out;
    for (const auto& s : result.segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return out;
}

// Lets GoogleTest print readable segments when a comparison fails.
std::ostream& operator<<(std::ostream& os, const StageSegment& s) {
    return os << s.speaker << " [" << s.start << ", " << s.end << "]";
}

}  // namespace

TEST(OfflineClusteringStageTest, TwoVoicesByFirstAppearance) {
    auto stage = stageWith();
    stage.config.exposeChunkEmbeddings = true;
    const auto result = stage.run(stagePrepared());
    // Voice A is heard first and becomes S1. The middle chunk is split at 3 s, where the active
    // slot changes.
    EXPECT_EQ(stageSegments(result), (std::vector<StageSegment>{
                                         {"S1", 0, 2}, {"S2", 2, 3}, {"S1", 3, 4}, {"S2", 4, 6}}));
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 2U);
    EXPECT_GT(result.speakerDatabase->at("S1")[0], 0.9F);
    ASSERT_TRUE(result.chunkEmbeddings);
    std::vector<std::string> ids;
    for (const auto& c : *result.chunkEmbeddings) ids.push_back(c.speakerId);
    // The ids follow the order of the prepared embeddings: A, B, A, B.
    EXPECT_EQ(ids, (std::vector<std::string>{"S1", "S2", "S1", "S2"}));
    ASSERT_TRUE(result.timings);
    const auto& t = *result.timings;
    EXPECT_GE(t.postProcessingSeconds, 0.0);
    // The total is the sum of the stage times, not the elapsed time, so prepareWallSeconds does
    // not enter it.
    EXPECT_DOUBLE_EQ(t.totalProcessingSeconds, t.modelCompilationSeconds + t.audioLoadingSeconds +
                                                   t.segmentationSeconds + t.embeddingExtractionSeconds +
                                                   t.speakerClusteringSeconds + t.postProcessingSeconds);
    EXPECT_EQ(t.modelCompilationSeconds, 2.0);
}

TEST(OfflineClusteringStageTest, AnExactCountOfOneMergesTheVoices) {
    auto stage = stageWith();
    stage.config = stage.config.withSpeakers(1);
    const auto result = stage.run(stagePrepared());
    // With one speaker the neighbouring turns touch and join into a single segment.
    EXPECT_EQ(stageSegments(result), (std::vector<StageSegment>{{"S1", 0, 6}}));
}

TEST(OfflineClusteringStageTest, NonFiniteEmbeddingsSitOutTheClustering) {
    auto prepared = stagePrepared();
    prepared.timedEmbeddings.push_back(stageEmbedding(2, 0, true, 5));
    // A single NaN coordinate is enough to leave the embedding out.
    prepared.timedEmbeddings.back().embedding256[3] = std::numeric_limits<float>::quiet_NaN();
    dltest::LogCapture capture;
    stageWith().run(prepared);
    EXPECT_TRUE(capture.contains("Clustering will use 4/5 embeddings (NaN filtered)"));

    // Overwrites the NaN as well, since it sits at the same index. Infinite values are not
    // filtered, so all five embeddings count this time.
    for (auto& t : prepared.timedEmbeddings) t.embedding256[3] = std::numeric_limits<float>::infinity();
    stageWith().run(prepared);
    EXPECT_TRUE(capture.contains("Clustering will use 5/5 embeddings (NaN filtered)"));
}

TEST(OfflineClusteringStageTest, NoEmbeddingsIsNoSpeech) {
    auto prepared = stagePrepared();
    prepared.timedEmbeddings.clear();
    // An empty input is reported as an error and not as an empty result.
    EXPECT_THROW(stageWith().run(prepared), OfflineDiarizationError);
}

TEST(OfflineClusteringStageTest, ExportWritesEveryRecordWithItsSpeaker) {
    tvtest::ScratchDir folder;
    auto stage = stageWith();
    stage.config.exportSettings.embeddingsPath = (folder / "embeddings.json").string();
    stage.run(stagePrepared());
    std::ifstream file(folder / "embeddings.json");
    std::stringstream text;
    text << file.rdbuf();
    const auto document = nlohmann::json::parse(text.str());
    ASSERT_EQ(document.size(), 4U);
    std::vector<std::int64_t> clusters;
    for (const auto& record : document) {
        EXPECT_EQ(record.size(), 9U);
        EXPECT_EQ(record.at("embedding256").size(), 256U);
        clusters.push_back(record.at("cluster").get<std::int64_t>());
    }
    // Exported cluster numbers start at 0, so S1 appears as 0 and S2 as 1.
    EXPECT_EQ(clusters, (std::vector<std::int64_t>{0, 1, 0, 1}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left

    // The parent folder does not exist. The export has to fail with exportFailed and must not
    // create the folder.
    stage.config.exportSettings.embeddingsPath = (folder / "missing" / "embeddings.json").string();
    try {
        stage.run(stagePrepared());
        // Reached only when run() did not throw.
        FAIL();
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::exportFailed);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(OfflineClusteringStageTest, NonFiniteExportFailsBeforeWriting) {
    tvtest::ScratchDir folder;
    auto stage = stageWith();
    stage.config.exportSettings.embeddingsPath = (folder / "embeddings.json").string();
    auto prepared = stagePrepared();
    // JSON has no number for infinity. The values must be checked before a file is opened, which
    // is why the folder has to stay empty, temporary files included.
    prepared.timedEmbeddings[1].rho128[5] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(stage.run(prepared), OfflineDiarizationError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

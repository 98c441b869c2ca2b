/*
 * Checks the SpeakerUtilities functions from the bottom up: distance and embedding validation
 * first, then the assignment decision, speaker creation, embedding history, and last the
 * per-speaker voice prints built from a whole DiarizationResult. Inputs are tiny hand-made
 * vectors, so expected values can be worked out on paper. Several functions report bad input
 * through a sentinel or an empty result plus a log line, so those tests open a LogCapture before
 * the first call and look for the message afterwards. Each test builds its own data and shares
 * nothing with the others except the infinity constant.
 */
#include "ombrisonic/diarization/SpeakerUtilities.h"
#include "ombrisonic/diarization/VectorMath.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace su = ombrisonic::SpeakerUtilities;
using ombrisonic::ChunkEmbedding;
using ombrisonic::Date;
using ombrisonic::DiarizationResult;
using ombrisonic::RawEmbedding;
using ombrisonic::TimedSpeakerSegment;

// Serves two purposes: the distance returned for vectors that cannot be compared, and a non-finite
// component fed to validation.
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(CosineDistance, RangeAndUnusableInput) {
    dltest::LogCapture log;
    EXPECT_FLOAT_EQ(su::cosineDistance(std::vector<float>{1, 0}, std::vector<float>{-1, 0}), 2.0F);
    EXPECT_FLOAT_EQ(su::cosineDistance(std::vector<float>{3, 4}, std::vector<float>{3, 4}), 0.0F);
    // Vectors of unequal length show that magnitude cancels out: the dot product 2 over 2 × 1.4142
    // is 0.7071, so the distance is 0.2929.
    EXPECT_NEAR(su::cosineDistance(std::vector<float>{2, 0}, std::vector<float>{1, 1}), 1 - std::sqrt(0.5F), 1e-6);
    EXPECT_EQ(su::cosineDistance(std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3, 4}), inf);
    EXPECT_TRUE(log.contains("Invalid embeddings: a.count=3, b.count=4"));
    // Two empty vectors have equal counts, yet the answer is still infinity rather than 0, so a
    // caller comparing against a threshold never sees a match.
    EXPECT_EQ(su::cosineDistance({}, {}), inf);
    EXPECT_EQ(su::cosineDistance(std::vector<float>{0, 0}, std::vector<float>{1, 0}), inf);
    EXPECT_TRUE(log.contains("Zero magnitude embedding detected"));
}

TEST(ValidateEmbedding, MagnitudeAndFiniteness) {
    dltest::LogCapture log;
    // The magnitude equals the minimum of 0.5 exactly and is refused: an embedding has to exceed
    // the limit.
    EXPECT_FALSE(su::validateEmbedding(std::vector<float>{0, 0.5F}, 0.5F));
    EXPECT_TRUE(log.contains("Low magnitude embedding: 0.5"));
    // An infinite component gives an infinite magnitude, which passes the minimum, so the separate
    // finiteness check has to catch it.
    EXPECT_FALSE(su::validateEmbedding(std::vector<float>{1, inf}, 0.1F));
    EXPECT_TRUE(log.contains("Embedding contains NaN or Inf"));
    // NaN makes the magnitude NaN, which is not above any limit, so the magnitude check rejects it
    // first and the message differs from the infinite case.
    EXPECT_FALSE(su::validateEmbedding(std::vector<float>{1, std::nanf("")}, 0.1F));
    EXPECT_TRUE(log.contains("Low magnitude embedding: nan"));
    EXPECT_FALSE(su::validateEmbedding({}, 0.1F));
    EXPECT_TRUE(su::validateEmbedding(std::vector<float>{0.6F, 0.8F}, 0.1F));
}

TEST(ShouldAssignSpeaker, DecisionTable) {
    struct Case {
        float distance, duration;
        bool assign, update;
        const char* reason;
    };
    // Distance decides first: at 0.1 even 0.2 s is assigned, though that is too short to update
    // the speaker. At 5 s, 0.5 is assigned without an update while 0.4 also updates, so updating
    // needs a closer match than assigning. At 0.7 no duration helps, and at 0.5 a segment of 0.5 s
    // is refused for its length.
    for (const auto& c : {Case{0.1F, 0.2F, true, false, "Very high confidence match"},
                          Case{0.1F, 4.0F, true, true, "Very high confidence match"},
                          Case{0.5F, 5.0F, true, false, "Sufficient confidence and duration"},
                          Case{0.4F, 5.0F, true, true, "Sufficient confidence and duration"},
                          Case{0.7F, 5.0F, false, false, "Distance too far"},
                          Case{0.5F, 0.5F, false, false, "Duration too short"}}) {
        // The preset is named explicitly because the rows depend on its thresholds.
        const auto d = su::shouldAssignSpeaker(c.distance, c.duration, su::AssignmentConfig::macOS());
        EXPECT_EQ(d.shouldAssign, c.assign) << c.distance << " " << c.duration;
        EXPECT_EQ(d.shouldUpdate, c.update) << c.distance << " " << c.duration;
        EXPECT_EQ(d.reason, c.reason);
        // Confidence is filled in for refusals too: the 0.7 row is not assigned but still reports
        // 0.3.
        EXPECT_FLOAT_EQ(d.confidence, 1 - c.distance);
    }
}

TEST(SpeakerCreation, ChecksAndDefaults) {
    dltest::LogCapture log;
    const auto config = su::AssignmentConfig::current();
    const auto failed = su::validateSpeakerCreation("7", std::nullopt, 2.5F, std::vector<float>{1, 0}, config);
    // std::get throws if the variant holds the success alternative, so an unexpected acceptance
    // also fails the test here.
    EXPECT_EQ(std::get<su::SpeakerCreationFailure>(failed).reason, "Duration 2.5 < minimum 4.0");
    // 5 s clears the 4 s minimum, so the refusal comes from the embedding, whose magnitude is
    // 0.01.
    EXPECT_FALSE(su::createSpeaker("7", std::nullopt, 5.0F, std::vector<float>{0.01F, 0}, config));
    EXPECT_TRUE(log.contains("Failed to create speaker: Invalid embedding: failed quality checks"));
    // With no name given, one is made from the id, and the stored embedding is normalised: {0, 3}
    // becomes {0, 1}.
    const auto made = su::createSpeaker("7", std::nullopt, 5.0F, std::vector<float>{0, 3}, config);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Speaker 7");
    EXPECT_EQ(made->currentEmbedding, (std::vector<float>{0, 1}));
    EXPECT_EQ(made->updateCount, 1);
}

TEST(RawEmbeddingHistory, AddRemoveMergeAverage) {
    std::vector<RawEmbedding> full;
    for (int i = 0; i < 50; ++i) full.push_back({"S" + std::to_string(i), {1, 0}, Date{double(i)}});
    // The history is already at its cap of 50, so the new entry pushes out S0 and S1 moves to the
    // front. The stored vector is normalised from {0, 2} to {0, 1}.
    const auto added = su::addRawEmbedding(full, "new", std::vector<float>{0, 2}, Date{99}, 50);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->first.size(), 50U);
    EXPECT_EQ(added->first.front().segmentId, "S1");
    EXPECT_EQ(added->first.back().embedding, (std::vector<float>{0, 1}));
    EXPECT_TRUE(added->second);
    // The second value says whether the main embedding should be recomputed. A history that now
    // holds one entry does not ask for it, while one grown from two to three does.
    EXPECT_FALSE(su::addRawEmbedding({}, "a", std::vector<float>{1, 0}, Date{}, 50)->second);
    EXPECT_TRUE(su::addRawEmbedding({full[0], full[1]}, "a", std::vector<float>{1, 0}, Date{}, 50)->second);
    // A weak embedding refuses the whole addition, so there is no pair to read, unlike the two
    // calls above.
    EXPECT_FALSE(su::addRawEmbedding({}, "a", std::vector<float>{0.01F, 0}, Date{}, 50));

    const auto [left, removed, recalc] = su::removeRawEmbedding({full[0]}, "S0");
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(removed->segmentId, "S0");
    // Nothing is left to average, so no recalculation is requested.
    EXPECT_FALSE(recalc);

    std::vector<RawEmbedding> a;
    std::vector<RawEmbedding> b;
    for (int i = 0; i < 30; ++i) {
        // Even timestamps for a and odd ones for b interleave the two histories: a29 is at 58 and
        // b29 at 59. The merge therefore has to order by time across both to put b29 first, and
        // the 60 entries are cut to 50.
        a.push_back({"a" + std::to_string(i), {1, 0}, Date{double(2 * i)}});
        b.push_back({"b" + std::to_string(i), {0, 1}, Date{double(2 * i + 1)}});
    }
    const auto [merged, seconds, main] = su::mergeSpeakers(a, 1.0F, b, 2.0F, 50);
    ASSERT_EQ(merged.size(), 50U);
    EXPECT_EQ(merged.front().segmentId, "b29");
    EXPECT_FLOAT_EQ(seconds, 3.0F);
    ASSERT_TRUE(main);

    // The first vector sets the length, so the three-element one is skipped. The other two average
    // to {0.5, 0.5}, which normalises to 0.7071 each; counting the skipped one would pull the
    // result towards the second axis.
    const auto mean = su::averageEmbeddings({{1, 0}, {0, 1, 0}, {0, 1}});
    ASSERT_TRUE(mean);
    EXPECT_NEAR((*mean)[0], 0.7071F, 1e-4);
    EXPECT_NEAR((*mean)[1], 0.7071F, 1e-4);
    EXPECT_FALSE(su::averageEmbeddings({}));
}

TEST(UpdateSpeakerWithSegment, BlendsAndCaps) {
    // A segment of 0.5 s is below the minimum of 1.0 s in the last argument, so there is no result
    // at all.
    EXPECT_FALSE(su::updateSpeakerWithSegment(std::vector<float>{1, 0}, {}, 1, 0.5F, std::vector<float>{0, 1}, "s",
                                              0.9F, 1.0F));
    // Equal weights of 0.5 blend {1, 0} and {0, 1} into {0.5, 0.5}, normalised to 0.7071, and the
    // 2 s segment is added to the existing 1 s.
    const auto result = su::updateSpeakerWithSegment(std::vector<float>{1, 0}, {}, 1, 2.0F, std::vector<float>{0, 1},
                                                     "s", 0.5F, 1.0F);
    ASSERT_TRUE(result);
    EXPECT_NEAR((*result->updatedMainEmbedding)[0], 0.7071F, 1e-4);
    EXPECT_FLOAT_EQ(result->updatedDuration, 3.0F);
    EXPECT_EQ(result->updatedRawEmbeddings.size(), 1U);
    EXPECT_FALSE(result->shouldRecalculate);
    // A refused blend still returns the history.
    const auto sizes = su::updateSpeakerWithSegment(std::vector<float>{1, 0, 0}, {}, 1, 2.0F,
                                                    std::vector<float>{0, 1}, "s", 0.5F, 1.0F);
    ASSERT_TRUE(sizes);
    // Three elements cannot be blended with two, so the main embedding is absent; callers must
    // test it separately from the outer result.
    EXPECT_FALSE(sizes->updatedMainEmbedding);
}

// Builds one chunk from the fields these cases vary; the vector is moved in, and the remaining
// fields stay at zero or empty.
ChunkEmbedding chunk(const std::string& id, std::int64_t index, double start, double end, std::vector<float> e) {
    return ChunkEmbedding{id, index, 0, start, end, std::move(e), {}};
}

TEST(CleanEmbeddingsBySpeaker, MedoidFilterAndCleanSpeech) {
    dltest::LogCapture log;
    DiarizationResult result;
    // The result carries no chunk embeddings yet, so the call returns an empty map and explains
    // why in the log.
    EXPECT_TRUE(su::cleanEmbeddingsBySpeaker(result, 0, 0, 0.3F, 0, 1).empty());
    EXPECT_TRUE(log.contains("cleanEmbeddingsBySpeaker needs chunk embeddings; set exposeChunkEmbeddings = true"));

    result.segments.emplace_back("A", std::vector<float>{}, 0.0F, 30.0F, 1.0F);
    result.segments.emplace_back("B", std::vector<float>{}, 30.0F, 40.0F, 1.0F);
    result.segments.emplace_back("C", std::vector<float>{}, 40.0F, 50.0F, 1.0F);
    result.segments.emplace_back("D", std::vector<float>{}, 40.0F, 50.0F, 1.0F);  // overlapped entirely by C
    result.chunkEmbeddings = std::vector<ChunkEmbedding>{
        // Three of A's chunks agree, the fourth is an outlier the medoid rejects.
        chunk("A", 0, 0, 10, {1, 0.1F, 0}), chunk("A", 1, 10, 20, {1, 0, 0.1F}), chunk("A", 2, 20, 30, {1, 0, 0}),
        chunk("A", 3, 0, 30, {0, 0, 1}),
        // B's two chunks disagree.
        chunk("B", 4, 30, 35, {1, 0, 0}), chunk("B", 5, 35, 40, {0, 1, 0}),
        chunk("D", 6, 40, 50, {0, 1, 0})};
    // A keeps three chunks worth 15 of its 30 clean seconds, a share of 0.5 that passes the 0.4
    // limit. D has a chunk but no second free of C, so it has no clean speech to build a print
    // from.
    const auto prints = su::cleanEmbeddingsBySpeaker(result, 1.0, 1.0, 0.3F, 0.4, 1);
    ASSERT_TRUE(prints.contains("A"));
    EXPECT_FALSE(prints.contains("B"));
    EXPECT_FALSE(prints.contains("D"));
    EXPECT_FALSE(prints.contains("C"));  // no chunk embeddings
    // The outlier shares the first 30 s with the others: each selected chunk
    // weighs 5 s, so the print is the normalised mean of the three.
    const auto expected = ombrisonic::l2Normalize(std::vector<float>{
        5 * (ombrisonic::l2Normalize(std::vector<float>{1, 0.1F, 0})[0] +
             ombrisonic::l2Normalize(std::vector<float>{1, 0, 0.1F})[0] + 1),
        5 * ombrisonic::l2Normalize(std::vector<float>{1, 0.1F, 0})[1],
        5 * ombrisonic::l2Normalize(std::vector<float>{1, 0, 0.1F})[2]});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(prints.at("A")[i], expected[i], 1e-5);
    // The consensus check: 15 of 30 clean seconds are below 0.6 of them.
    EXPECT_FALSE(su::cleanEmbeddingsBySpeaker(result, 1.0, 1.0, 0.3F, 0.6, 1).contains("A"));
    // With two chunks close enough, B is kept.
    EXPECT_TRUE(su::cleanEmbeddingsBySpeaker(result, 1.0, 1.0, 1.5F, 0.0, 1).contains("B"));
    // The last argument is the number of chunks needed after the filter. A has four chunks but
    // three survive, so asking for four drops it even with the consensus limit at 0.
    EXPECT_FALSE(su::cleanEmbeddingsBySpeaker(result, 1.0, 1.0, 0.3F, 0.0, 4).contains("A"));
}

}  // namespace

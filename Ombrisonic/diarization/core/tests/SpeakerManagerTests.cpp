/*
 * Exercises the speaker database: matching an embedding to a stored speaker, creating, merging,
 * removing and resetting speakers, and moving history entries between them. Each case seeds the
 * database with synthetic unit vectors whose cosine distances are known, then checks the ids,
 * stored fields and log lines. Two pieces of state run through the cases: the number used for the
 * next created speaker, and the permanent flag, which blocks destructive calls when their last
 * argument asks for it. LogCapture is created before the calls whose messages are checked.
 */
#include "ombrisonic/diarization/SpeakerManager.h"
#include "ombrisonic/diarization/SpeakerUtilities.h"
#include "ombrisonic/diarization/VectorMath.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ombrisonic::Date;
using ombrisonic::RawEmbedding;
using ombrisonic::Speaker;
using ombrisonic::SpeakerInitializationMode;
using ombrisonic::SpeakerManager;

// A unit 256-value vector at cosine distance `distance` from axis 0.
std::vector<float> voice(float distance, std::size_t other = 1) {
    // Since c is the cosine to axis 0, the second component sqrt(1 - c * c) brings the length to
    // 1. At 0.3, c is 0.7. `other` must not be 0, or it would overwrite c.
    std::vector<float> v(256, 0.0F);
    const float c = 1.0F - distance;
    v[0] = c;
    v[other] = std::sqrt(1.0F - c * c);
    return v;
}

// Any two different axes are at distance 1, so each new axis makes a new speaker under the
// thresholds used here.
std::vector<float> axis(std::size_t i) {
    std::vector<float> v(256, 0.0F);
    v[i] = 1.0F;
    return v;
}

// With these limits a distance of 0.3 matches and refines the speaker, 0.7 matches but only adds
// duration, and 1.0 creates a new one. Speech of 0.5 s is too short to create a speaker.
SpeakerManager manager() { return SpeakerManager(0.84F, 0.56F, 1.0F, 2.0F); }

TEST(SpeakerManager, CreatesNumberedSpeakers) {
    dltest::LogCapture log;
    auto db = manager();
    // The refused segment uses up no number, as the next speaker still gets "1".
    EXPECT_FALSE(db.assignSpeaker(axis(0), 0.5F));
    EXPECT_EQ(db.speakerCount(), 0);
    const auto first = db.assignSpeaker(axis(0), 2.0F);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "1");
    EXPECT_EQ(first->name, "Speaker 1");
    EXPECT_EQ(first->rawEmbeddings.size(), 1U);
    // With nothing stored, the closest distance is infinity and not zero, so the first speaker
    // takes the normal creation path.
    EXPECT_TRUE(log.contains("Created new speaker 1 (distance to closest: inf)"));
    EXPECT_EQ(db.assignSpeaker(axis(1), 2.0F)->id(), "2");
    EXPECT_TRUE(log.contains("Created new speaker 2 (distance to closest: 1.0)"));
}

TEST(SpeakerManager, WrongSizeIsRefused) {
    dltest::LogCapture log;
    auto db = manager();
    db.assignSpeaker(axis(0), 2.0F);
    EXPECT_FALSE(db.assignSpeaker(std::vector<float>(192, 1.0F), 2.0F));
    EXPECT_TRUE(log.contains("Invalid embedding size: 192"));
    const auto [id, distance] = db.findSpeaker(std::vector<float>(192, 1.0F));
    EXPECT_FALSE(id);
    EXPECT_EQ(distance, std::numeric_limits<float>::infinity());
    // The capture spans both calls and one speaker is stored, so the mismatch is logged once in
    // total.
    EXPECT_EQ(log.countStartingWith("Invalid embeddings: a.count=192"), 1U);
}

TEST(SpeakerManager, MatchRefinesOrOnlyCounts) {
    auto db = manager();
    db.assignSpeaker(axis(0), 2.0F);
    // At distance 0.3 the new vector joins the history, raising it from 1 to 2 entries, and the
    // update count follows. The duration becomes 2 + 1.5 = 3.5.
    const auto refined = db.assignSpeaker(voice(0.3F), 1.5F);
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->rawEmbeddings.size(), 2U);
    EXPECT_EQ(refined->updateCount, 2);
    EXPECT_FLOAT_EQ(refined->duration, 3.5F);

    auto other = manager();
    other.assignSpeaker(axis(0), 2.0F);
    const auto before = other.getSpeaker("1")->updatedAt;
    // At 0.7 the duration still grows, but the embedding, history and update count stay as they
    // were, so a distant match can't pull the stored voice away.
    const auto counted = other.assignSpeaker(voice(0.7F), 1.5F);
    EXPECT_EQ(counted->rawEmbeddings.size(), 1U);
    EXPECT_EQ(counted->updateCount, 1);
    EXPECT_FLOAT_EQ(counted->duration, 3.5F);
    EXPECT_EQ(counted->currentEmbedding, axis(0));
    // Greater or equal, because both times may fall on the same clock reading.
    EXPECT_GE(counted->updatedAt, before);
}

TEST(SpeakerManager, ThresholdIsInclusiveForLookupOnly) {
    auto db = manager();
    db.assignSpeaker(axis(0), 2.0F);
    const auto probe = voice(0.5F);
    // The threshold is computed by the library's own function, since a literal 0.5 could differ
    // from the measured distance by rounding and miss the boundary.
    const float exact = ombrisonic::SpeakerUtilities::cosineDistance(probe, axis(0));
    EXPECT_EQ(db.findSpeaker(probe, exact).first, "1");
    // Assignment needs a distance strictly below the limit, so the same value that matched in the
    // lookup creates speaker "2" here.
    EXPECT_EQ(db.assignSpeaker(probe, 2.0F, 1.0F, exact)->id(), "2");
    const auto matches = db.findMatchingSpeakers(axis(0), 2.0F);
    ASSERT_EQ(matches.size(), 2U);
    // Nearest first: "1" is at distance 0 and "2" at about 0.5.
    EXPECT_EQ(matches[0].first, "1");
}

TEST(SpeakerManager, KnownSpeakersSetTheNumbering) {
    auto db = manager();
    db.initializeKnownSpeakers({Speaker("3", "Ada", axis(3)), Speaker("Bob", std::nullopt, axis(4))},
                               SpeakerInitializationMode::skip, true);
    // The highest numeric id is 3, so the next is 4. "Bob" isn't a number and is ignored, which is
    // why the second database starts at "1".
    EXPECT_EQ(db.assignSpeaker(axis(9), 2.0F)->id(), "4");

    auto named = manager();
    named.initializeKnownSpeakers({Speaker("Bob", std::nullopt, axis(4))}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(named.assignSpeaker(axis(9), 2.0F)->id(), "1");
}

TEST(SpeakerManager, SkipKeepsTheStoredSpeakerAndCreatedIdsNeverCollide) {
    dltest::LogCapture log;
    auto db = manager();
    db.initializeKnownSpeakers({Speaker("1", "Old", axis(1)), Speaker("2", "Two", axis(2))},
                               SpeakerInitializationMode::skip, true);
    db.initializeKnownSpeakers({Speaker("1", "New", axis(5))}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(db.getSpeaker("1")->name, "Old");
    EXPECT_TRUE(log.contains("Speaker 1 is already initialized. Skipping new speaker."));
    // The skipped id did not count: numbering restarts at 1, and moves past the stored "1" and "2".
    EXPECT_EQ(db.assignSpeaker(axis(9), 2.0F)->id(), "3");
    // Had the created speaker reused "1", it would have taken the place of "Old".
    EXPECT_EQ(db.getSpeaker("1")->name, "Old");
}

TEST(SpeakerManager, MergeAndOverwriteRespectPermanence) {
    dltest::LogCapture log;
    auto db = manager();
    Speaker kept("5", "Kept", axis(5));
    kept.isPermanent = true;
    db.upsertSpeaker(kept);
    // The last argument decides whether permanence is respected. With true the overwrite is
    // refused and logged; the merge and overwrite below pass false and go through.
    db.initializeKnownSpeakers({Speaker("5", "Other", axis(6))}, SpeakerInitializationMode::overwrite, true);
    EXPECT_EQ(db.getSpeaker("5")->name, "Kept");
    EXPECT_TRUE(log.contains("Failed to overwrite Speaker 5 because it is permanent. Skipping"));
    db.initializeKnownSpeakers({Speaker("5", "Merged", axis(6))}, SpeakerInitializationMode::merge, false);
    EXPECT_EQ(db.getSpeaker("5")->name, "Merged");
    db.initializeKnownSpeakers({Speaker("5", "Over", axis(7))}, SpeakerInitializationMode::overwrite, false);
    EXPECT_EQ(db.getSpeaker("5")->currentEmbedding, axis(7));
    // Overwriting swaps the whole record, so the permanent flag is lost along with the old
    // embedding.
    EXPECT_FALSE(db.getSpeaker("5")->isPermanent);
}

TEST(SpeakerManager, ResetKeepingPermanentSpeakers) {
    auto db = manager();
    for (int i = 0; i < 8; ++i) db.assignSpeaker(axis(static_cast<std::size_t>(i)), 2.0F);
    db.makeSpeakerPermanent("2");
    db.makeSpeakerPermanent("7");
    db.reset(true);
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"2", "7"}));
    EXPECT_EQ(db.permanentSpeakerIds(), (std::vector<std::string>{"2", "7"}));
    // Numbering resumes after the highest id kept: 7 + 1 = 8, although "8" had been in use before
    // the reset.
    EXPECT_EQ(db.assignSpeaker(axis(100), 2.0F)->id(), "8");
    // Without the argument, permanent speakers are removed too and numbering starts again at 1.
    db.reset();
    EXPECT_EQ(db.speakerCount(), 0);
    EXPECT_EQ(db.assignSpeaker(axis(100), 2.0F)->id(), "1");
}

TEST(SpeakerManager, MergeSpeakerStopsOnPermanentSource) {
    auto db = manager();
    db.assignSpeaker(axis(0), 2.0F);
    db.assignSpeaker(axis(1), 3.0F);
    db.makeSpeakerPermanent("2");
    db.mergeSpeaker("2", "1", std::nullopt, true);
    EXPECT_EQ(db.speakerCount(), 2);
    // The first argument is the source and disappears; the second absorbs it, giving a duration of
    // 2 + 3 = 5.
    db.mergeSpeaker("2", "1", std::string("Both"), false);
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"1"}));
    EXPECT_FLOAT_EQ(db.getSpeaker("1")->duration, 5.0F);
    EXPECT_EQ(db.getSpeaker("1")->name, "Both");
}

TEST(SpeakerManager, MergeablePairsPointAtPermanentSpeakers) {
    dltest::LogCapture log;
    auto db = manager();
    db.upsertSpeaker("1", std::nullopt, axis(0), 1, {}, 1, std::nullopt, std::nullopt, false);
    db.upsertSpeaker("2", std::nullopt, voice(0.1F), 1, {}, 1, std::nullopt, std::nullopt, true);
    // Speakers 2 and 3 lean towards different axes, so their cosine is 0.9 * 0.9 = 0.81 and their
    // distance about 0.19. All three pairs are under 0.5.
    db.upsertSpeaker("3", std::nullopt, voice(0.1F, 2), 1, {}, 1, std::nullopt, std::nullopt, false);
    const auto pairs = db.findMergeablePairs(0.5F, true);
    ASSERT_EQ(pairs.size(), 3U);
    EXPECT_EQ(pairs[0].speakerToMerge, "1");
    // Speaker 2 is permanent, so the pair is turned round to make it the destination. Without such
    // a flag the later speaker goes into the earlier one, as with 3 into 1.
    EXPECT_EQ(pairs[0].destination, "2");
    EXPECT_EQ(pairs[1].speakerToMerge, "3");
    EXPECT_EQ(pairs[1].destination, "1");
    db.makeSpeakerPermanent("3");
    // With 2 and 3 both permanent neither may be merged away, so that pair drops out and two
    // remain.
    EXPECT_EQ(db.findMergeablePairs(0.5F, true).size(), 2U);
    EXPECT_TRUE(log.contains("findMergeablePairs: Skipping 2 and 3 as both are permanent"));
}

TEST(SpeakerManager, RemovalForms) {
    dltest::LogCapture log;
    auto db = manager();
    for (int i = 0; i < 4; ++i) db.assignSpeaker(axis(static_cast<std::size_t>(i)), 2.0F);
    db.makeSpeakerPermanent("1");
    db.removeSpeaker("1", true);
    EXPECT_TRUE(log.contains("Failed to remove speaker: 1 (Speaker is permanent)"));
    db.removeSpeaker("9", true);
    EXPECT_TRUE(log.contains("Failed to remove speaker: 9 (Speaker not found)"));
    // The predicate picks both "1" and "2", but the default spares the permanent "1".
    db.removeSpeakers([](const Speaker& s) { return s.id() == "1" || s.id() == "2"; });
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"1", "3", "4"}));
    // Backdating the stored record makes only "3" older than the 60 s limit; the others were just
    // created.
    db.speakerDatabase.at("3").updatedAt = Date{0};
    db.removeSpeakersInactive(60.0);
    EXPECT_EQ(db.speakerIds(), (std::vector<std::string>{"1", "4"}));
    EXPECT_TRUE(log.contains("Removing speaker 3 due to inactivity"));
    // This overload takes a cutoff date instead of an interval. The date lies after each stored
    // update, and false lifts the protection of "1".
    db.removeSpeakersInactive(Date{1e12}, false);
    EXPECT_EQ(db.speakerCount(), 0);
}

TEST(SpeakerManager, UpsertKeepsCreationAndRaisesNumbering) {
    auto db = manager();
    db.upsertSpeaker("12", std::string("Twelve"), std::vector<float>{3, 4}, 1, {}, 1, Date{5}, Date{6}, false);
    // Inserting normalises the vector: 3 / 5 and 4 / 5.
    EXPECT_EQ(db.getSpeaker("12")->currentEmbedding, (std::vector<float>{0.6F, 0.8F}));
    EXPECT_EQ(db.assignSpeaker(axis(0), 2.0F)->id(), "13");
    // For an existing id the vector is stored exactly as given, without normalising. The original
    // creation date stays 5 despite the 7 passed in, and a missing name leaves the old one.
    db.upsertSpeaker("12", std::nullopt, std::vector<float>{3, 4}, 2, {}, 4, Date{7}, std::nullopt, true);
    const auto s = db.getSpeaker("12");
    EXPECT_EQ(s->currentEmbedding, (std::vector<float>{3, 4}));
    EXPECT_EQ(s->createdAt, Date{5});
    EXPECT_EQ(s->name, "Twelve");
    EXPECT_EQ(s->updateCount, 4);
    EXPECT_TRUE(s->isPermanent);
}

TEST(SpeakerManager, ReassignSegmentMovesOneEntry) {
    dltest::LogCapture log;
    auto db = manager();
    db.assignSpeaker(axis(0), 2.0F);
    db.assignSpeaker(axis(1), 2.0F);
    const auto segment = db.getSpeaker("1")->rawEmbeddings[0].segmentId;
    EXPECT_TRUE(db.reassignSegment(segment, "1", "2"));
    EXPECT_TRUE(db.getSpeaker("1")->rawEmbeddings.empty());
    EXPECT_EQ(db.getSpeaker("2")->rawEmbeddings.back().segmentId, segment);
    // The source has no history left to average, so its embedding stays as it was instead of
    // turning into zeros.
    EXPECT_EQ(db.getSpeaker("1")->currentEmbedding, axis(0));
    EXPECT_FALSE(db.reassignSegment(segment, "1", "2"));
    EXPECT_TRUE(log.contains("Segment " + segment + " not found in speaker 1"));
    EXPECT_FALSE(db.reassignSegment(segment, "1", "9"));
}

TEST(SpeakerManager, GlobalStats) {
    dltest::LogCapture log;
    auto db = manager();
    EXPECT_EQ(db.getGlobalSpeakerStats().totalSpeakers, 0);
    db.upsertSpeaker("1", std::nullopt, axis(0), 1.5F, {}, 30, std::nullopt, std::nullopt, false);
    db.upsertSpeaker("2", std::nullopt, axis(1), 2.0F, {RawEmbedding{"x", axis(1), Date{}}}, 10, std::nullopt,
                     std::nullopt, false);
    const auto stats = db.getGlobalSpeakerStats();
    EXPECT_EQ(stats.totalSpeakers, 2);
    // The returned confidence is held to 1.0, while the log line below shows the uncapped average
    // of 2.00.
    EXPECT_FLOAT_EQ(stats.averageConfidence, 1.0F);
    EXPECT_EQ(stats.speakersWithHistory, 1);
    EXPECT_TRUE(log.contains("Global stats - Speakers: 2, Duration: 3.5s, Avg confidence: 2.00, With history: 1"));
}

}  // namespace

#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"
#include "platform/ml/Model.h"

#include "DiarizationVoices.h"
#include "OfflineManagerFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::OfflineDiarizerConfig;
using ombrisonic::OfflineDiarizerManager;

constexpr std::int64_t voiceRate = 16000;
constexpr double voiceFrame = 10.0 / 589.0;  // the pipeline's frame duration

std::int64_t voiceSamples(double seconds) { return std::llround(seconds * voiceRate); }

// Five minutes: turns of 3.5 to 4.5 s with 0.6 s pauses, every fourth turn
// starting 1 s before the previous one ends, so every turn has at least 2.5 s
// of its own (a window embeds a speaker from 2 s of clean speech). Voice 2
// speaks in the first minute, is away for more than two, and comes back at
// 190 s; one of its later turns lasts only 1.5 s, which no window embeds.
struct FiveMinuteTurns {
    std::vector<dltest::VoiceTurn> turns;
    std::size_t shortTurn = 0;  // index in turns
};

FiveMinuteTurns fiveMinuteTurns() {
    FiveMinuteTurns out;
    auto& turns = out.turns;
    double previousEnd = 0.0;
    for (int i = 0;; ++i) {
        const bool third = previousEnd < 55.0 || previousEnd >= 190.0;
        const int voice = third ? i % 3 : i % 2;
        const bool overlaps = i % 4 == 3;
        const double start = overlaps ? previousEnd - 1.0 : previousEnd + 0.6;
        double end = start + 3.5 + 0.5 * (i % 3);
        if (end > 299.0) break;
        if (out.shortTurn == 0 && voice == 2 && !overlaps && (i + 1) % 4 != 3 && start > 230.0) {
            end = start + 1.5;
            out.shortTurn = turns.size();
        }
        turns.push_back({voice, voiceSamples(start), voiceSamples(end)});
        previousEnd = end;
    }
    return out;
}

std::vector<DERSpeakerSegment> referenceOf(const std::vector<dltest::VoiceTurn>& turns,
                                           const std::map<int, std::string>& names) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& turn : turns) {
        out.push_back({names.at(turn.voice), static_cast<double>(turn.start) / voiceRate,
                       static_cast<double>(turn.end) / voiceRate});
    }
    return out;
}

std::vector<DERSpeakerSegment> hypothesisOf(const ombrisonic::DiarizationResult& result) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& s : result.segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return out;
}

std::string speakerAt(const ombrisonic::DiarizationResult& result, double seconds) {
    std::string found;
    for (const auto& s : result.segments) {
        if (s.startTimeSeconds <= seconds && seconds < s.endTimeSeconds) found += s.speakerId;
    }
    return found;
}

double middleOf(const dltest::VoiceTurn& turn) {
    return static_cast<double>(turn.start + turn.end) / 2.0 / voiceRate;
}

// One preparation of the recording serves every clustering below.
class OfflineVoiceKnownAnswerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        layout_ = new FiveMinuteTurns(fiveMinuteTurns());
        models_ = new ombrisonic::OfflineDiarizerModels(offlinetest::voiceModels());
        OfflineDiarizerManager manager(reembedding());
        manager.initialize(*models_);
        prepared_ = new ombrisonic::PreparedDiarization(
            manager.prepare(dltest::voiceRecording(layout_->turns, voiceSamples(300.0))));
    }
    static void TearDownTestSuite() {
        delete prepared_;
        delete models_;
        delete layout_;
    }

    static OfflineDiarizerConfig reembedding() {
        auto config = OfflineDiarizerConfig::defaultConfig();
        config.zeroVoteReembed.enabled = true;
        return config;
    }
    static ombrisonic::DiarizationResult clusterWith(const OfflineDiarizerConfig& config) {
        OfflineDiarizerManager manager(config);
        manager.initialize(*models_);
        return manager.cluster(*prepared_);
    }

    static FiveMinuteTurns* layout_;
    static ombrisonic::OfflineDiarizerModels* models_;
    static ombrisonic::PreparedDiarization* prepared_;
};

FiveMinuteTurns* OfflineVoiceKnownAnswerTest::layout_ = nullptr;
ombrisonic::OfflineDiarizerModels* OfflineVoiceKnownAnswerTest::models_ = nullptr;
ombrisonic::PreparedDiarization* OfflineVoiceKnownAnswerTest::prepared_ = nullptr;

TEST_F(OfflineVoiceKnownAnswerTest, ThreeVoicesAreNamedByFirstAppearanceWithinAFrame) {
    const auto& turns = layout_->turns;
    const auto result = clusterWith(reembedding());
    // Voice 0 opens, then 1, then 2.
    const auto reference = referenceOf(turns, {{0, "S1"}, {1, "S2"}, {2, "S3"}});
    auto hypothesis = hypothesisOf(result);
    auto sorted = reference;
    const auto byStart = [](const DERSpeakerSegment& a, const DERSpeakerSegment& b) {
        return a.start < b.start || (a.start == b.start && a.speaker < b.speaker);
    };
    std::sort(sorted.begin(), sorted.end(), byStart);
    std::sort(hypothesis.begin(), hypothesis.end(), byStart);
    ASSERT_EQ(hypothesis.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(hypothesis[i].speaker, sorted[i].speaker) << i;
        EXPECT_NEAR(hypothesis[i].start, sorted[i].start, voiceFrame) << i;
        EXPECT_NEAR(hypothesis[i].end, sorted[i].end, voiceFrame) << i;
    }
    EXPECT_EQ(ombrisonic::DiarizationDER::compute(reference, hypothesisOf(result), 0.01, 0.05).der, 0.0);
    ASSERT_TRUE(result.speakerDatabase);
    EXPECT_EQ(result.speakerDatabase->size(), 3U);
}

TEST_F(OfflineVoiceKnownAnswerTest, ExactlyTwoSpeakersJoinTheClosestVoices) {
    // K-means joins the voices whose directions the fixture puts closest: 0 and 1.
    const auto merged = clusterWith(reembedding().withSpeakers(2));
    std::map<int, std::set<std::string>> labels;  // voice -> labels at its turns' middles
    for (const auto& turn : layout_->turns) labels[turn.voice].insert(speakerAt(merged, middleOf(turn)));
    EXPECT_EQ(labels[0], (std::set<std::string>{"S1"}));
    EXPECT_EQ(labels[1], (std::set<std::string>{"S1"}));
    EXPECT_EQ(labels[2], (std::set<std::string>{"S2"}));
    ASSERT_TRUE(merged.speakerDatabase);
    EXPECT_EQ(merged.speakerDatabase->size(), 2U);
}

TEST_F(OfflineVoiceKnownAnswerTest, ZeroVoteReembeddingFillsTheShortTurn) {
    // The short turn has votes only from the window that also holds an earlier
    // turn of voice 2, and none in its last 0.8 s. Re-embedding that stretch
    // joins it to voice 2; without it both pieces are too short to keep.
    ASSERT_GT(layout_->shortTurn, 0U);
    ASSERT_EQ(layout_->turns[layout_->shortTurn].voice, 2);
    const double middle = middleOf(layout_->turns[layout_->shortTurn]);
    const auto filled = clusterWith(reembedding());
    EXPECT_EQ(speakerAt(filled, middle), "S3");
    const auto plain = clusterWith(OfflineDiarizerConfig::defaultConfig());
    EXPECT_EQ(speakerAt(plain, middle), "");
    EXPECT_EQ(plain.segments.size(), filled.segments.size() - 1);
}

}  // namespace

/*
 * Runs the whole diarizer on synthetic voices whose turns are known, and expects the turns back
 * exactly. A turn list drives both the generated recording and the reference, while the hypothesis
 * is read from the finalized segments of the timeline. Slots are compared by label with no
 * remapping, so voice 0 has to land in slot 0 and so on. The model works in frames of 0.08 s, or
 * 1280 samples at 16 kHz, and the exact checks rely on turns that start and end on such frames.
 */
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/lseend/LSEENDDiarizer.h"

#include "DiarizationVoices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::DiarizationDER;
using ombrisonic::LSEENDDiarizer;
using ombrisonic::LSEENDModel;

std::shared_ptr<const LSEENDModel> voicesModel() {
    static const auto model = std::make_shared<const LSEENDModel>(
        tvtest::fixturePath("diarization/streaming/lseend/voices.onnx"), platform::ml::ComputeUnits::cpuOnly);
    return model;
}

// Three voices taking turns after a short silence (the running mean needs a floor to start from).
std::vector<dltest::VoiceTurn> voicesTurns(std::int64_t total) {
    // The turns are laid out in a length shortened by the lead-in, because the loop below then
    // moves them later by the same 12800 samples. That is 0.8 s or ten frames, so the shift keeps
    // them on frame boundaries.
    auto turns = dltest::alternatingTurns({0, 1, 2}, 51200, 12800, total - 12800);
    for (auto& t : turns) {
        t.start += 12800;
        t.end += 12800;
    }
    return turns;
}

std::vector<DERSpeakerSegment> voicesHypothesis(const ombrisonic::DiarizerTimeline& timeline) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& [index, speaker] : timeline.speakers()) {
        for (const auto& s : speaker->finalizedSegments()) {
            // The label must match what VoiceTurn::label() gives, as the two are compared as
            // strings. Frame 10 becomes 0.8 s, the same as sample 12800 in the reference.
            out.push_back({"voice" + std::to_string(index), s.startFrame * 0.08, s.endFrame * 0.08});
        }
    }
    // Segments are gathered speaker by speaker, but the reference runs in time order and is
    // compared index by index.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return out;
}

std::vector<DERSpeakerSegment> voicesReference(const std::vector<dltest::VoiceTurn>& turns) {
    std::vector<DERSpeakerSegment> out;
    for (const auto& t : turns) out.push_back({t.label(), t.start / 16000.0, t.end / 16000.0});
    return out;
}

// Needs a piece above zero, or the loop would not advance. The session is finalized before
// reading, so that the tail still held back is part of the predictions.
std::vector<float> voicesStreamed(const std::vector<float>& samples, std::size_t piece) {
    LSEENDDiarizer diarizer(voicesModel(), std::nullopt);
    for (std::size_t at = 0; at < samples.size(); at += piece) {
        diarizer.process(std::span(samples).subspan(at, std::min(piece, samples.size() - at)), std::nullopt);
    }
    diarizer.finalizeSession();
    return diarizer.timeline()->finalizedPredictions();
}

// Three minutes of three voices (turns on frame boundaries): every turn exact, DER 0, each voice its own slot.
TEST(LSEENDKnownAnswer, ThreeVoicesGiveTheirTurns) {
    const std::int64_t total = 180 * 16000;
    const auto turns = voicesTurns(total);
    const auto samples = dltest::voiceRecording(turns, total);
    LSEENDDiarizer diarizer(voicesModel(), std::nullopt);
    const auto timeline = diarizer.processComplete(samples, std::nullopt, std::nullopt, true, {});
    const auto hypothesis = voicesHypothesis(*timeline);
    const auto reference = voicesReference(turns);
    // Stops here on a different count, since the loop indexes both lists by the reference size.
    ASSERT_EQ(hypothesis.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_EQ(hypothesis[i].speaker, reference[i].speaker) << i;
        EXPECT_NEAR(hypothesis[i].start, reference[i].start, 1e-6) << i;
        EXPECT_NEAR(hypothesis[i].end, reference[i].end, 1e-6) << i;
    }
    const auto score = DiarizationDER::compute(reference, hypothesis, 0.01, 0.1);
    EXPECT_DOUBLE_EQ(score.der, 0.0);

    // 10000 samples are 7.8 frames, so the cuts fall inside frames; the streamed values must still
    // equal those of the whole recording bit for bit.
    EXPECT_EQ(voicesStreamed(samples, 10000), timeline->finalizedPredictions());
}

// How the audio is cut does not change what comes out.
TEST(LSEENDKnownAnswer, PiecesOfAnySizeEqualOnePiece) {
    const std::int64_t total = 6 * 16000;
    const auto samples = dltest::voiceRecording(voicesTurns(total), total);
    const auto whole = voicesStreamed(samples, samples.size());
    // Six seconds hold 75 frames of 0.08 s; the floor of 70 frames with four values each keeps the
    // comparison below from passing on nearly empty output.
    EXPECT_GE(whole.size(), 4U * 70U);
    for (const std::size_t piece : {1U, 7U, 10000U}) EXPECT_EQ(voicesStreamed(samples, piece), whole) << piece;
}

// Enrolling a voice names the slot that voice lights; the session then finds it there.
TEST(LSEENDKnownAnswer, EnrolledVoiceKeepsItsName) {
    LSEENDDiarizer diarizer(voicesModel(), std::nullopt);
    // Two seconds of voice 2 after 0.8 s of silence, which gives the running mean its floor here
    // too.
    const auto speaker = diarizer.enrollSpeaker(dltest::voiceRecording({{2, 12800, 44800}}, 57600), std::nullopt,
                                                "Ada", false);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->index(), 2);
    EXPECT_EQ(speaker->name(), "Ada");
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);

    const std::int64_t total = 20 * 16000;
    const auto turns = voicesTurns(total);
    diarizer.process(dltest::voiceRecording(turns, total), std::nullopt);
    diarizer.finalizeSession();
    const auto speakers = diarizer.timeline()->speakers();
    ASSERT_TRUE(speakers.contains(2));
    // Compares pointers: the session must go on filling the speaker object that enrollment
    // returned, not a new one for the same slot.
    EXPECT_EQ(speakers.at(2), speaker);
    std::size_t turnsOfVoice2 = 0;
    for (const auto& t : turns) turnsOfVoice2 += t.voice == 2 ? 1 : 0;
    // The expected count is taken from the turn list, so it follows any change to the layout.
    EXPECT_EQ(static_cast<std::size_t>(speaker->finalizedSegmentCount()), turnsOfVoice2);
}

}  // namespace

/*
 * These tests pin down how a long recording is cut into windows, with sample positions worked out
 * by hand. A processor is built over an in-memory recording, its geometry gives window length and
 * stride, start positions are then chosen uniformly or at pauses, and planWindows turns them into
 * windows and frame ranges. The helper planFor runs that chain in order, while other tests call
 * single steps. Almost every figure is a multiple of the 1,280-sample frame, so dividing by 1,280
 * is the quickest way to read them.
 */
#include "ombrisonic/asr/ChunkProcessor.h"

#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

namespace ombrisonic {
namespace {

using Window = ChunkProcessor::PlannedWindow;
using Frames = ChunkProcessor::WindowFrames;

}  // namespace

// The PrintTo functions stand in the named namespace because googletest finds them by
// argument-dependent lookup, which does not search an unnamed namespace nested inside. Without
// them a failed comparison would print raw bytes. The order of the values matches the braced
// windows in the tests.
void PrintTo(const ChunkProcessor::PlannedWindow& w, std::ostream* os) {
    *os << "{" << w.index << ", " << w.start << ", " << w.warmupSamples << ", " << w.contextSamples << ", "
        << w.chunkEnd << ", " << w.audioEnd << ", " << w.isLastChunk << "}";
}

void PrintTo(const ChunkProcessor::ChunkStartDecision& d, std::ostream* os) {
    *os << "{" << d.start << ", " << d.useWarmupPrefix << ", " << d.pauseCut << "}";
}

namespace {

ChunkProcessor processorFor(std::vector<float> samples) {
    ChunkProcessor processor;
    // The length has to be read before the next line moves the samples away.
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<ArrayAudioSampleSource>(std::move(samples));
    return processor;
}

// A steady tone loud enough for every speech and trimming test.
std::vector<float> tone(std::size_t count, float amplitude = 0.1f) {
    std::vector<float> samples(count);
    // One period is about 126 samples, so a frame of 1,280 spans roughly ten of them and the
    // frames have nearly equal energy. No frame of the tone can pass for a pause.
    for (std::size_t i = 0; i < count; ++i) samples[i] = amplitude * std::sin(0.05f * static_cast<float>(i));
    return samples;
}

// Takes the planning steps in the order they depend on each other: geometry, starts, audio end,
// windows. Starts are searched for only with a known version and no mel context, and then only if
// that version is pause-aware or has a warmup prefix. Everything else gets evenly spaced starts.
ChunkProcessor::Plan planFor(const ChunkProcessor& processor, bool melContext, std::optional<AsrModelVersion> version) {
    const auto geometry = processor.windowGeometry(melContext, version);
    const bool chosen = version && !melContext && (ChunkProcessor::isPauseAware(version) || geometry.warmupSamples > 0);
    const auto starts = chosen ? processor.chooseChunkStart(geometry.windowLength, geometry.stride,
                                                            geometry.warmupSamples > 0, false)
                               : processor.uniformChunkStarts(geometry.stride);
    const bool trimming = ChunkProcessor::isTrimming(version);
    // Versions that do not trim keep the full length, so a quiet tail stays in their last window.
    const std::int64_t end = trimming ? processor.trimmedAudioEnd() : processor.totalSamples;
    return processor.planWindows(starts, geometry, end, trimming, false);
}

TEST(ChunkPlanning, GeometryPerVersion) {
    const ChunkProcessor processor = processorFor({});
    struct Row {
        bool melContext;
        std::optional<AsrModelVersion> version;
        ChunkProcessor::WindowGeometry geometry;
    };
    // Without mel context a window is 187 frames, 239,360 samples. With it the window is 186
    // frames plus one frame of context, which comes to the same 187. In both cases the stride is
    // 32,000 samples shorter than the window, an overlap of 25 frames.
    const Row rows[] = {
        {true, AsrModelVersion::v2, {238080, 206080, 1280, 0}},
        {true, AsrModelVersion::tdtCtc110m, {238080, 206080, 1280, 0}},
        {true, std::nullopt, {238080, 206080, 1280, 0}},
        {false, AsrModelVersion::v3, {239360, 207360, 0, 0}},
        {false, AsrModelVersion::dulm3Clean, {239360, 207360, 0, 0}},
        {false, AsrModelVersion::tdtJa, {239360, 207360, 0, 0}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(processor.windowGeometry(row.melContext, row.version), row.geometry)
            << (row.version ? row.version->name() : "none");
    }
    ChunkProcessor warm = processorFor({});
    warm.noMelWarmupPrefixFrames = 3;
    // Three prefix frames of 1,280 samples. The setting has no effect for tdtJa or once mel
    // context is in use, as the next two checks show.
    EXPECT_EQ(warm.windowGeometry(false, AsrModelVersion::v3).warmupSamples, 3840);
    EXPECT_EQ(warm.windowGeometry(false, AsrModelVersion::tdtJa).warmupSamples, 0);
    EXPECT_EQ(warm.windowGeometry(true, AsrModelVersion::v3).warmupSamples, 0);
}

TEST(ChunkPlanning, StrideKeepsAtLeastOneFrame) {
    ChunkProcessor processor = processorFor({});
    // The normal case: 239,360 less an overlap of 32,000.
    EXPECT_EQ(processor.computeOverlapAndStride(239360), 207360);
    EXPECT_EQ(processor.computeOverlapAndStride(2560), 1280);  // overlap capped at half the window
    processor.overlapSeconds = 0.05;                            // 800 samples truncate to no overlap
    EXPECT_EQ(processor.computeOverlapAndStride(12800), 12800);
    // NaN has no integer value to truncate to, so it must be refused before any conversion.
    processor.overlapSeconds = std::nan("");
    EXPECT_THROW(processor.computeOverlapAndStride(12800), std::invalid_argument);
}

TEST(ChunkPlanning, EmptyRecordingHasNoWindows) {
    const ChunkProcessor processor = processorFor({});
    // The start list holds position 0 even for an empty recording. It is planWindows that drops
    // it, so callers must not take the number of starts for the number of windows.
    EXPECT_EQ(processor.uniformChunkStarts(206080), (std::vector<ChunkProcessor::ChunkStartDecision>{{0, false, false}}));
    EXPECT_TRUE(planFor(processor, true, AsrModelVersion::tdtCtc110m).windows.empty());
    EXPECT_TRUE(planFor(processor, false, AsrModelVersion::v3).windows.empty());
}

TEST(ChunkPlanning, ShortRecordingIsOneWindow) {
    std::vector<float> samples = tone(200000);
    // The tone stops at 150,000. Blocks counted back from 200,000 have an edge at 150,080, which
    // is 39 blocks from the end, and the block before that edge still holds tone. The window's
    // chunk end stays at 200,000 and only its audio end moves.
    std::fill(samples.begin() + 150000, samples.end(), 0.0f);
    const ChunkProcessor processor = processorFor(samples);
    const auto plan = planFor(processor, false, AsrModelVersion::v3);
    ASSERT_EQ(plan.windows.size(), 1u);
    // The audio ends at the trimmed end: the last loud 1,280-sample block counted from the end.
    EXPECT_EQ(plan.windows[0], (Window{0, 0, 0, 0, 200000, 150080, true}));
}

TEST(ChunkPlanning, UniformWindowsWithMelContext) {
    const ChunkProcessor processor = processorFor(tone(300000));
    const auto plan = planFor(processor, true, AsrModelVersion::tdtCtc110m);
    // The second window starts one stride in, at frame 161, with the 1,280 context samples listed
    // apart. Its frame range begins at 161 and not at 160, so context is not counted as frames of
    // the window. The end, 300,000 / 1,280, is rounded down to 234.
    EXPECT_EQ(plan.windows, (std::vector<Window>{{0, 0, 0, 0, 238080, 238080, false},
                                                 {1, 206080, 0, 1280, 300000, 300000, true}}));
    EXPECT_EQ(plan.frames, (std::vector<Frames>{{0, 186}, {161, 234}}));
}

TEST(ChunkPlanning, LastWindowTakesEarlierAudioAsWarmup) {
    const ChunkProcessor processor = processorFor(tone(300000));
    const auto plan = planFor(processor, false, AsrModelVersion::tdtJa);
    // The last window is filled up with earlier audio in whole frames. A full window ending at
    // 300,000 would begin at 60,640, which is rounded up to frame 48, sample 61,440, so that it
    // does not grow too long. From there to the start at 207,360 are 145,920 samples. Unlike
    // context, this warmup is part of the frame range, which begins at 48.
    EXPECT_EQ(plan.windows, (std::vector<Window>{{0, 0, 0, 0, 239360, 239360, false},
                                                 {1, 207360, 145920, 0, 300000, 300000, true}}));
    EXPECT_EQ(plan.frames, (std::vector<Frames>{{0, 187}, {48, 234}}));
}

TEST(ChunkPlanning, QuietTailShortensTheLastWindow) {
    std::vector<float> samples = tone(300000);
    // The silence is 8,960 samples long, exactly seven blocks from the end, so the trimmed end
    // falls right on the edge of the tone.
    std::fill(samples.begin() + 291040, samples.end(), 0.0f);
    const ChunkProcessor processor = processorFor(samples);
    EXPECT_EQ(processor.trimmedAudioEnd(), 291040);
    const auto plan = planFor(processor, false, AsrModelVersion::tdtJa);
    ASSERT_EQ(plan.windows.size(), 2u);
    // The trimmed end of 291,040 is rounded up to 228 whole frames, 291,840. A full window back
    // from there begins at 52,480, which leaves 154,880 samples of warmup before 207,360.
    EXPECT_EQ(plan.windows[1], (Window{1, 207360, 154880, 0, 291840, 291840, false}));
}

TEST(ChunkPlanning, SilentRecordingStartsAtTheFirstWideCandidate) {
    const ChunkProcessor processor = processorFor(std::vector<float>(500000, 0.0f));
    const auto geometry = processor.windowGeometry(false, AsrModelVersion::v3);
    const auto starts = processor.chooseChunkStart(geometry.windowLength, geometry.stride, false, false);
    ASSERT_GE(starts.size(), 2u);
    // The planned boundary is frame 162 and the search begins 50 frames earlier. In total silence
    // all candidates tie, so the first one, frame 112, wins: 112 × 1,280 = 143,360.
    EXPECT_EQ(starts[1], (ChunkProcessor::ChunkStartDecision{143360, false, true}));
    // The planned grid keeps its pace: the next boundary is searched around 2 × stride.
    ASSERT_GE(starts.size(), 3u);
    // This gives frame 274. Had the search followed from the chosen start at frame 112, it would
    // have begun at frame 224, and early cuts would add up along the recording.
    EXPECT_EQ(starts[2].start, (2 * 207360 / 1280 - 50) * 1280);
    // A silent recording trims to nothing quieter than itself: the whole length.
    EXPECT_EQ(processor.trimmedAudioEnd(), 500000);
    EXPECT_FLOAT_EQ(processor.adaptiveSilenceThreshold(), 0.008f);
}

TEST(ChunkPlanning, StartsAtAPauseNearTheBoundary) {
    struct Row {
        std::size_t pauseEnd;
        bool warmup;  // speech resumes within 3,200 samples of the start
    };
    // The chosen start is 213,760 in both rows. Speech resumes 11,520 samples later in the first,
    // so no warmup is needed, and 2,560 samples later in the second, which is under the 3,200
    // limit.
    for (const Row row : {Row{225280, false}, Row{216320, true}}) {
        std::vector<float> samples = tone(400000);
        // A pause from frame 166 on, just after the planned boundary of 207,360.
        std::fill(samples.begin() + 212480, samples.begin() + static_cast<std::ptrdiff_t>(row.pauseEnd), 0.0f);
        const ChunkProcessor processor = processorFor(samples);
        const auto starts = processor.chooseChunkStart(239360, 207360, true, false);
        // A third start would be planned at 414,720, past the end of the recording.
        ASSERT_EQ(starts.size(), 2u);
        // The first position whose two neighbouring frames are silent wins the tie.
        EXPECT_EQ(starts[1], (ChunkProcessor::ChunkStartDecision{213760, row.warmup, true})) << row.pauseEnd;
    }
}

TEST(ChunkPlanning, PauseCutTakesTheMiddleOfTheLatestQuietRun) {
    ChunkProcessor processor = processorFor(std::vector<float>(400000, 0.0f));
    // The figures are sums over a frame, not means, so 1,280 samples of mean square 1 give 1,280.
    // There are 313 because 400,000 samples make 312.5 frames and the part frame counts.
    std::vector<float> energies(313, 1280.0f);  // loud frames of mean square 1
    // Two quiet runs inside the last five seconds of the first window (frames 125..187).
    for (int k = 150; k <= 153; ++k) energies[static_cast<std::size_t>(k)] = 0.0f;
    // Boundary k lies between frames k - 1 and k, so two quiet frames leave the single boundary
    // 171. This later run is passed over and the earlier, longer one is used.
    for (int k = 170; k <= 171; ++k) energies[static_cast<std::size_t>(k)] = 0.0f;  // too short once paired
    // Boundaries 151..153 have both neighbours quiet: the middle one is 152.
    EXPECT_EQ(processor.findPauseCut(0, 239360, energies), 152 * 1280);
    std::vector<float> loud(313, 1280.0f);
    EXPECT_EQ(processor.findPauseCut(0, 239360, loud), std::nullopt);
    EXPECT_EQ(processor.findPauseCut(0, 239360, std::vector<float>(313, 0.0f)), std::nullopt);  // no peak
}

TEST(ChunkPlanning, EnergiesAndSpeechTests) {
    std::vector<float> samples(3000, 0.0f);
    samples[0] = 1.0f;
    samples[1280] = 2.0f;
    samples[2999] = 3.0f;
    const ChunkProcessor processor = processorFor(samples);
    // The last frame has just 440 samples and is still summed like the others. Each frame holds
    // one non-zero sample, so its sum is that sample squared.
    EXPECT_EQ(processor.frameEnergies(), (std::vector<float>{1.0f, 4.0f, 9.0f}));
    // The count applies to each side of the position: 20 samples from 1,270 on, of which one is
    // 2.0.
    EXPECT_FLOAT_EQ(processor.meanSquareEnergy(1280, 10), 4.0f / 20.0f);
    // Past the end there is nothing to average, and the result is zero instead of a division by
    // zero.
    EXPECT_FLOAT_EQ(processor.meanSquareEnergy(5000, 10), 0.0f);
    EXPECT_TRUE(processor.hasSpeechAfter(2990));   // audio ends before the block count runs out
    EXPECT_TRUE(processor.hasSpeechAfter(0));
    const ChunkProcessor silent = processorFor(std::vector<float>(10000, 0.0f));
    EXPECT_FALSE(silent.hasSpeechAfter(0));
}

// The one pass over the recording gives, on any number of threads, exactly
// the sums a plain loop over each frame and each boundary pair gives: plans
// compare these figures, so a last-bit difference could move a window.
TEST(ChunkPlanning, LevelsAreThePlainSumsOnAnyThreadCount) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    // Several 256-frame read blocks, a short last frame, and a source 900
    // samples shorter than the recording (the rest reads as zeros).
    std::vector<float> samples(2 * 256 * 1280 + 5 * 1280 + 777 - 900);
    for (float& s : samples) s = noise(random);
    ChunkProcessor processor = processorFor(samples);
    processor.totalSamples += 900;
    // The local copy is padded in the same way as the recording, since plainSum reads from it as
    // the reference.
    samples.resize(static_cast<std::size_t>(processor.totalSamples), 0.0f);

    const auto plainSum = [&samples](std::size_t begin, std::size_t end) {
        double sum = 0.0;
        // The product of two floats is exact in double, so only the additions round. Their order
        // therefore decides the last bit, and the measured sums have to be added up in sample
        // order to compare equal.
        for (std::size_t i = begin; i < std::min(end, samples.size()); ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return sum;
    };
    const std::size_t frames = (samples.size() + 1279) / 1280;
    for (const std::size_t threads : {1u, 3u, 8u}) {
        const ChunkProcessor::AudioLevels levels = processor.measureLevels(threads);
        ASSERT_EQ(levels.frameSums.size(), frames);
        ASSERT_EQ(levels.boundaryEnergies.size(), frames);
        for (std::size_t k = 0; k < frames; ++k) {
            ASSERT_EQ(levels.frameSums[k], plainSum(k * 1280, (k + 1) * 1280)) << threads << " threads, frame " << k;
            if (k == 0) continue;
            const std::size_t end = std::min((k + 1) * 1280, samples.size());
            // A boundary covers the frame before it and the frame after it, divided by the samples
            // really there: 2,057 for the last one, not 2,560. Index 0 has no frame before it and
            // is skipped.
            const auto energy = static_cast<float>(plainSum((k - 1) * 1280, end) / static_cast<double>(end - (k - 1) * 1280));
            ASSERT_EQ(levels.boundaryEnergies[k], energy) << threads << " threads, boundary " << k;
        }
        // Passing in measured levels must give the same threshold as letting the method do its own
        // measuring.
        EXPECT_EQ(processor.adaptiveSilenceThreshold(levels), processor.adaptiveSilenceThreshold());
    }
    // With false as the second argument the boundary energies are left empty, so they may be
    // indexed only when they were asked for.
    EXPECT_TRUE(processor.measureLevels(2, false).boundaryEnergies.empty());
}

}  // namespace
}  // namespace ombrisonic

// The Sortformer diarizers used from several threads. These also run under
// ThreadSanitizer, so they stay apart from the long known-answer recordings.
#include "ombrisonic/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "ombrisonic/diarization/sortformer/SortformerDiarizer.h"
#include "ombrisonic/diarization/sortformer/SortformerConfig.h"

#include "DiarizationVoices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using ombrisonic::OfflineSortformerConfig;
using ombrisonic::OfflineSortformerDiarizer;
using ombrisonic::OfflineSortformerModels;

// Sums over all speakers, so the result doesn't depend on which speaker index a voice was given.
std::size_t finalizedSegmentCount(const ombrisonic::DiarizerTimeline& timeline) {
    std::size_t count = 0;
    for (const auto& [index, speaker] : timeline.speakers()) count += speaker->finalizedSegments().size();
    return count;
}

// Three threads call processComplete on one shared diarizer, and each must get the full result for
// the recording, unaffected by the other calls.
TEST(OfflineSortformerDiarizer, CallsFromSeveralThreadsTakeTurns) {
    constexpr std::int64_t frameSamples = 1280;  // one 80 ms output frame
    const auto turns = dltest::alternatingTurns({0, 2}, 40 * frameSamples, 10 * frameSamples, 12 * 16000);
    const auto samples = dltest::voiceRecording(turns, 12 * 16000);
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(OfflineSortformerModels::load(
        OfflineSortformerConfig::offlineV2_1(),
        tvtest::fixturePath("diarization/streaming/v3/fp16/SortformerOffline_v2.1.onnx"),
        platform::ml::ComputeUnits::cpuOnly));
    // Sized before the threads start: each thread writes only its own element, so the vectors need
    // no lock and never reallocate.
    std::vector<std::int64_t> frames(3);
    std::vector<std::size_t> segments(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 3; ++i) {
        // The index is captured by value because the loop changes it while threads run; the rest
        // is shared by reference and outlives them thanks to the joins below.
        threads.emplace_back([&, i] {
            const auto timeline = diarizer.processComplete(samples);
            frames[i] = timeline->numFrames();
            segments[i] = finalizedSegmentCount(*timeline);
            (void)diarizer.isAvailable();
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < 3; ++i) {
        // 192000 samples / 1280 = 150, plus one frame.
        EXPECT_EQ(frames[i], 151);
        // One finalized segment is expected for each turn.
        EXPECT_EQ(segments[i], turns.size());
    }
}

TEST(SortformerDiarizer, ReadersWhileAudioArrives) {
    ombrisonic::SortformerDiarizer diarizer;
    diarizer.initialize(tvtest::fixturePath("diarization/streaming/v3/fp16/Sortformer_v2.1.onnx"),
                        platform::ml::ComputeUnits::cpuOnly);
    constexpr std::int64_t sampleCount = 6 * 16000;
    const auto samples = dltest::voiceRecording({{0, 0, sampleCount}}, sampleCount);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            (void)diarizer.numFramesProcessed();
            (void)diarizer.timeline()->hasSegments();
            (void)diarizer.state();
        }
    });
    // The recording length must stay a multiple of 4000, or the last subspan would reach past the
    // end; 96000 gives 24 pieces.
    for (std::size_t at = 0; at < samples.size(); at += 4000) {
        diarizer.process(std::span(samples).subspan(at, 4000), std::nullopt);
    }
    diarizer.finalizeSession();
    // Set only after finalizeSession, so the reader also overlaps the end of the session. Without
    // it the join would wait forever.
    done = true;
    reader.join();
    // 96000 / 1280 = 75, plus one frame.
    EXPECT_EQ(diarizer.numFramesProcessed(), 76);  // 601 mel frames
}

}  // namespace

#pragma once
// Long recordings written in the fixture frame code, and the helpers the
// long-audio tests share.

#include "FrameCode.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace chunktest {

struct Recording {
    std::vector<float> samples;
    std::vector<int> tokens;             // in order
    std::vector<std::int64_t> frames;    // frame of each token
};

// A token every `spacing` frames from frame 2 up to eight frames before the
// end (recordings end in silence), ids cycling through
// [firstId, firstId + idCount). With `loud`, every frame also carries energy
// in the samples the fixture front end ignores (from 128 on), so the audio
// has no pause and window starts fall inside speech.
inline Recording codedRecording(std::size_t frameCount, int firstId, int idCount, std::size_t spacing = 3,
                                bool loud = true, float probability = 0.9f) {
    Recording recording;
    std::vector<asrtest::CodedFrame> frames(frameCount);
    for (std::size_t f = 2, k = 0; f + 8 < frameCount; f += spacing, ++k) {
        const int id = firstId + static_cast<int>(k % static_cast<std::size_t>(idCount));
        frames[f] = {id, 1, probability};
        recording.tokens.push_back(id);
        recording.frames.push_back(static_cast<std::int64_t>(f));
    }
    // Blank frames carry no probability value, so they are silent.
    for (asrtest::CodedFrame& frame : frames) {
        if (frame.token == asrtest::kBlank) frame.probability = 0.0f;
    }
    recording.samples = asrtest::encodeFrames(frames, frameCount * asrtest::kSamplesPerFrame);
    for (std::size_t f = 0; f < frameCount; ++f) {
        // Without the filler the last frames still hold faint room noise, so
        // the recording is not trimmed right after its last token.
        const float level = loud ? 0.05f : (f + 8 >= frameCount ? 0.002f : 0.0f);
        if (level == 0.0f) continue;
        for (std::size_t j = 128; j < asrtest::kSamplesPerFrame; ++j) {
            recording.samples[f * asrtest::kSamplesPerFrame + j] = (j % 2 == 0) ? level : -level;
        }
    }
    return recording;
}

// A processor as the recognizer builds one.
inline ombrisonic::ChunkProcessor processorFor(std::vector<float> samples) {
    ombrisonic::ChunkProcessor processor;
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<const ombrisonic::ArrayAudioSampleSource>(std::move(samples));
    return processor;
}

}  // namespace chunktest

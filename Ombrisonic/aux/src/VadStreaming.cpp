/*
 * Detects speech start and end events one chunk at a time. processStreamingChunk runs the model,
 * and streamingStep derives the event and the following state from the probability alone. The
 * passed state is not modified, so the caller must hand result.state to the next call, in stream
 * order. Of the durations in the configuration, only the padding and the minimum silence are used.
 */
#include "ombrisonic/aux/VadManager.h"

#include <cmath>

namespace ombrisonic {

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                                  const VadSegmentationConfig& config, bool returnSeconds,
                                                  int timeResolution) {
    const auto result = processChunk(chunk, state.modelState);
    return streamingStep(result.probability, static_cast<std::int64_t>(chunk.size()), state, result.outputState,
                         config, returnSeconds, timeResolution);
}

VadStreamResult VadManager::streamingStep(float p, std::int64_t n, const VadStreamState& state,
                                          const VadState& modelState, const VadSegmentationConfig& config,
                                          bool returnSeconds, int timeResolution) const {
    const std::int64_t newProcessed = state.processedSamples + n;
    const float speech = speechThreshold(config);
    const float silence = config.effectiveNegativeThreshold(speech);
    const auto pad = static_cast<std::int64_t>(config.speechPadding() * static_cast<double>(sampleRate));
    const auto minSilence = static_cast<std::int64_t>(config.minSilenceDuration() * static_cast<double>(sampleRate));

    VadStreamResult result;
    result.probability = p;
    // Starting from a copy keeps triggered and a pending end unchanged when the probability lies
    // between the two thresholds.
    result.state = state;
    result.state.modelState = modelState;
    result.state.processedSamples = newProcessed;
    auto& next = result.state;

    const auto emit = [&](VadStreamEvent::Kind kind, std::int64_t sampleIndex) {
        VadStreamEvent event{kind, sampleIndex, std::nullopt};
        if (returnSeconds) {
            // timeResolution is the number of decimals: with 2, a time of 1.2345 s becomes 1.23.
            const double scale = std::pow(10.0, timeResolution);
            event.time = std::round(static_cast<double>(sampleIndex) / static_cast<double>(sampleRate) * scale) / scale;
        }
        result.event = event;
    };

    if (p >= speech) {
        // state.processedSamples is the count before this chunk, hence the position of its first
        // sample.
        if (!state.triggered) emit(VadStreamEvent::Kind::speechStart, std::max<std::int64_t>(0, state.processedSamples - pad));
        next.triggered = true;
        next.tempEndSample.reset();
    } else if (p < silence && state.triggered) {
        // The pending end is the stream position after the first quiet chunk, so the elapsed
        // silence is 0 on that chunk.
        const std::int64_t pendingEnd = state.tempEndSample.value_or(newProcessed);
        if (newProcessed - pendingEnd >= minSilence) {
            // Subtracting n moves back to where the quiet began when chunks have equal size. With
            // 4,000-sample chunks and a 4,000-sample minimum, quiet from 8,000 sets the pending
            // end to 12,000; at 16,000 the event is placed at 8,000 + pad.
            emit(VadStreamEvent::Kind::speechEnd, std::max<std::int64_t>(0, pendingEnd + pad - n));
            next.triggered = false;
            next.tempEndSample.reset();
        } else {
            next.tempEndSample = pendingEnd;
        }
    }
    return result;
}

}  // namespace ombrisonic

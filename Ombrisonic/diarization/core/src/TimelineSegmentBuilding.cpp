// The hysteresis binarizer of the timeline: onset and offset thresholds, pads,
// minimum region length and gap joining, with per-slot state carried across blocks.

#include "ombrisonic/diarization/DiarizerTimeline.h"

#include <limits>

namespace ombrisonic {

namespace {
// Frame sums saturate: a configuration with huge pads must not overflow.
std::int64_t frameSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
std::int64_t frameDifference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtracting a negative b can only overflow upwards, a positive b only downwards.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
}  // namespace

void DiarizerTimeline::emitSegment(std::int64_t slot, std::int64_t start, std::int64_t end, bool finalized,
                                   float activitySum, std::int64_t activeCount,
                                   std::vector<DiarizerSegment>& finalizedOut,
                                   std::vector<DiarizerSegment>& tentativeOut) {
    // The mean covers active frames alone; gap frames bridged by a join add to neither the sum nor
    // the count.
    const float activity = activeCount > 0 ? activitySum / static_cast<float>(activeCount) : 0.0F;
    DiarizerSegment segment(slot, start, end, finalized, config_.frameDurationSeconds, activity);
    if (config_.storeSegments) {
        auto& speaker = speakers_[slot];
        if (!speaker) speaker = DiarizerSpeaker::make(slot);
        // Has to come before the segment is moved into the output list.
        speaker->append(segment);
    }
    (finalized ? finalizedOut : tentativeOut).push_back(std::move(segment));
}

// Runs one on/off state machine per slot over a block that starts at finalizedCursorFrame_, which
// is read here but not advanced. A finalized pass saves its state for the next block; a tentative
// pass works on a copy and can be repeated.
void DiarizerTimeline::updateSegments(std::span<const float> predictions, bool isFinalized, bool flush,
                                      std::vector<DiarizerSegment>& finalizedOut,
                                      std::vector<DiarizerSegment>& tentativeOut) {
    if (predictions.empty() && !flush) return;
    const auto n = config_.numSpeakers;
    const auto frameCount = static_cast<std::int64_t>(predictions.size()) / n;
    const auto c0 = finalizedCursorFrame_;
    const auto blockEnd = frameSum(c0, frameCount);
    const auto onsetPad = config_.onsetPadFrames;
    const auto offsetPad = config_.offsetPadFrames;
    const auto minOff = config_.minFramesOff;
    // Region bounds include the pads, so the minimum length does too, and they cancel out. With
    // minFramesOn 3, onset pad 2 and offset pad 1, a region active from frame 10 up to 14 spans 8
    // to 15, which meets the minimum of 6.
    const auto minSpan = frameSum(frameSum(config_.minFramesOn, onsetPad), offsetPad);
    // A pending segment that ends before this frame can no longer be joined by later speech. With
    // blockEnd 100, minFramesOff 5, onset pad 2 and offset pad 3 it is 90: an end at 89 reaches 94
    // at most, while the next region starts at 98 or later.
    const auto horizon = frameDifference(blockEnd, frameSum(frameSum(minOff, onsetPad), offsetPad));
    const auto onset = config_.onsetThreshold;
    const auto offset = config_.offsetThreshold;
    const auto type = config_.activityType;

    for (std::int64_t s = 0; s < n; ++s) {
        SegmentScratch w = scratches_[static_cast<std::size_t>(s)];
        for (std::int64_t f = 0; f < frameCount; ++f) {
            const auto t = c0 + f;
            // Predictions lie frame by frame, with n slot values in each frame.
            const float p = predictions[static_cast<std::size_t>(f * n + s)];
            if (!w.speaking) {
                // Starting needs more than onset, while going on needs only offset or more. With
                // 0.5 and 0.3, a value of 0.5 starts nothing, 0.51 does, and 0.3 then keeps the
                // region open.
                if (!(p > onset)) continue;
                w.unmergedStartFrame = frameDifference(t, onsetPad);
                w.unmergedActivitySum = evaluateActivity(type, p);
                w.unmergedActiveFrameCount = 1;
                w.speaking = true;
                // Each branch leaves hasSegment false, so a segment is not pending while a region
                // is open. A join keeps the older start, end and sums.
                if (!w.hasSegment) {
                    w.startFrame = w.unmergedStartFrame;
                } else if (frameSum(w.endFrame, minOff) >= w.unmergedStartFrame) {
                    w.hasSegment = false;  // joins the pending segment
                } else {
                    emitSegment(s, w.startFrame, w.endFrame, isFinalized, w.activitySum, w.activeFrameCount,
                                finalizedOut, tentativeOut);
                    w.startFrame = w.unmergedStartFrame;
                    w.activitySum = 0.0F;
                    w.activeFrameCount = 0;
                    w.hasSegment = false;
                }
            } else if (p >= offset) {
                w.unmergedActivitySum += evaluateActivity(type, p);
                w.unmergedActiveFrameCount += 1;
            } else {
                w.speaking = false;
                const auto candidateEnd = frameSum(t, offsetPad);
                if (candidateEnd >= frameSum(w.unmergedStartFrame, minSpan)) {
                    w.endFrame = candidateEnd;
                    w.activitySum += w.unmergedActivitySum;
                    w.activeFrameCount += w.unmergedActiveFrameCount;
                    w.hasSegment = true;
                } else {
                    // True exactly when the dropped region had joined a pending segment.
                    w.hasSegment = w.endFrame >= frameSum(w.startFrame, minSpan);
                }
            }
        }

        if (isFinalized) {
            // A segment at or past the horizon stays pending in the scratch, since the next block
            // may still extend it.
            if (w.hasSegment && w.endFrame < horizon) {
                emitSegment(s, w.startFrame, w.endFrame, true, w.activitySum, w.activeFrameCount, finalizedOut,
                            tentativeOut);
                w.hasSegment = false;
                w.activitySum = 0.0F;
                w.activeFrameCount = 0;
            }
            scratches_[static_cast<std::size_t>(s)] = w;
            continue;
        }

        // Tentative pass: the working copy is dropped, the stored scratch stays.
        if (w.hasSegment) {
            emitSegment(s, w.startFrame, w.endFrame, false, w.activitySum, w.activeFrameCount, finalizedOut,
                        tentativeOut);
        }
        // The region is still open at the end of the block, so a flush closes it there as if
        // speech had stopped.
        if (flush && w.speaking) {
            const auto flushEnd = frameSum(blockEnd, offsetPad);
            if (flushEnd < frameSum(w.startFrame, minSpan)) continue;
            // Long enough by itself, so the open region is added to whatever it had joined.
            if (flushEnd >= frameSum(w.unmergedStartFrame, minSpan)) {
                emitSegment(s, w.startFrame, flushEnd, false, w.activitySum + w.unmergedActivitySum,
                            w.activeFrameCount + w.unmergedActiveFrameCount, finalizedOut, tentativeOut);
            } else {
                // Too short by itself, but the whole span is long enough, so it had joined an
                // older segment. That one is emitted with its own end and sums.
                emitSegment(s, w.startFrame, w.endFrame, false, w.activitySum, w.activeFrameCount, finalizedOut,
                            tentativeOut);
            }
        }
    }
}

}  // namespace ombrisonic

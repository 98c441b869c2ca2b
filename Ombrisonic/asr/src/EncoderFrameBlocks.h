#pragma once
// Frames of an encoder output read one at a time in mostly rising order, as
// the greedy decoder walks them. In the hidden-major layout [1, H, T] a
// frame's H values lie a row apart, so reading one frame touches a cache line
// per value; the reader instead moves eight neighbouring frames at a time
// into a small time-major block while their lines are in the cache, and
// serves them from there. A time-major output is read directly. Keeps the
// array alive; one reader per decode (not synchronised).

#include <cstdint>
#include <vector>

#include "ombrisonic/asr/EncoderFrameView.h"

namespace ombrisonic {

class EncoderFrameBlocks {
public:
    static constexpr std::int64_t blockFrames = 8;

    explicit EncoderFrameBlocks(EncoderFrameView frames);

    // Copies frame t to `destination` (H dense values), exactly as
    // EncoderFrameView::copyFrame with stride 1 does, errors included.
    void copyFrame(std::int64_t t, float* destination);

    const EncoderFrameView& frames() const noexcept { return frames_; }

private:
    void fill(std::int64_t first);

    EncoderFrameView frames_;
    bool blocked_ = false;
    std::int64_t rowStride_ = 0;
    std::vector<float> block_;  // held_ frames of H values, rowStride_ apart
    std::int64_t first_ = 0;
    std::int64_t held_ = 0;
};

}  // namespace ombrisonic

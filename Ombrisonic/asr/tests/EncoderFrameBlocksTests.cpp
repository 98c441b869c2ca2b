/*
 * Reads encoder frames through EncoderFrameBlocks and compares them with what the EncoderFrameView
 * beneath it copies. An array is filled with values that follow from frame and position, a view is
 * laid over it, and the block reader over the view. The walk through the frames goes forwards,
 * backwards and in jumps, so a frame must come out right whatever was read before it.
 */
#include "../src/EncoderFrameBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TdtTestSupport.h"
#include "platform/ml/MultiArray.h"

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using tdttest::processingFailure;

// Frame f, value j holds 1000 f + j, in the layout the shape and strides give.
std::shared_ptr<MultiArray> numbered(std::int64_t hidden, std::int64_t frames, bool hiddenMajor,
                                     std::vector<std::int64_t> strides = {}) {
    const std::vector<std::int64_t> shape =
        hiddenMajor ? std::vector<std::int64_t>{1, hidden, frames} : std::vector<std::int64_t>{1, frames, hidden};
    // Without strides the array is packed; given strides leave gaps, as with {80, 16, 1}, where
    // rows of 11 frames start 16 apart.
    auto output = strides.empty() ? std::make_shared<MultiArray>(shape, DataType::float32)
                                  : std::make_shared<MultiArray>(shape, DataType::float32, strides);
    // Filling by index follows the strides, so padding is never numbered. The largest value used,
    // 1000 * 187 + 1023 = 188023, is still exact as a float.
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::int64_t j = 0; j < hidden; ++j) {
            output->setValue(hiddenMajor ? std::vector<std::int64_t>{0, j, f} : std::vector<std::int64_t>{0, f, j},
                             static_cast<double>(1000 * f + j));
        }
    }
    return output;
}

TEST(EncoderFrameBlocks, ReadsEveryFrameAsTheViewCopiesIt) {
    const struct {
        const char* what;
        std::int64_t hidden;
        std::int64_t frames;
        std::int64_t valid;
        bool hiddenMajor;
        std::vector<std::int64_t> strides;
    } cases[] = {
        {"the export's layout", 1024, 188, 188, true, {}},
        {"odd sizes: rows past the last four, a short last block", 7, 13, 13, true, {}},
        {"fewer frames than a block", 6, 3, 3, true, {}},
        {"valid frames short of the array", 9, 21, 17, true, {}},
        {"rows padded to 16 frames", 5, 11, 11, true, {80, 16, 1}},
        {"time axis with a stride", 4, 10, 10, true, {80, 20, 2}},
        {"time-major", 6, 19, 19, false, {}},
    };
    // Rising with jumps, a step back into the block, back to the start, the last frames.
    const std::vector<std::int64_t> walk{0, 1, 1, 3, 7, 8, 9, 5, 12, 16, 20, 2, 0, 186, 187, 15, 14, 13, 10};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EncoderFrameView view(numbered(c.hidden, c.frames, c.hiddenMajor, c.strides), c.valid, c.hidden);
        // One reader serves the whole walk, so anything it keeps from an earlier step is put to
        // the test by the later ones.
        EncoderFrameBlocks blocks(view);
        for (const std::int64_t t : walk) {
            // The walk is written for 188 frames; shorter cases skip the steps past their valid
            // count.
            if (t >= view.count()) continue;
            std::vector<float> expected(static_cast<std::size_t>(c.hidden));
            // No stored value is negative, so a place left unwritten shows up as -1.
            std::vector<float> read(static_cast<std::size_t>(c.hidden), -1.0F);
            view.copyFrame(t, expected.data(), 1);
            blocks.copyFrame(t, read.data());
            ASSERT_EQ(read, expected) << "frame " << t;
            // Checked against the formula as well, since a mistake shared by view and reader would
            // pass the comparison above.
            EXPECT_EQ(read.back(), static_cast<float>(1000 * t + c.hidden - 1));
        }
    }
}

TEST(EncoderFrameBlocks, RefusesWhatTheViewRefuses) {
    // Frames 4 to 9 exist in the array but lie past the valid length, and must be refused all the
    // same.
    const EncoderFrameView view(numbered(8, 10, true), 4, 8);
    EncoderFrameBlocks blocks(view);
    std::vector<float> destination(8);
    // A good read comes first, so the refusals are met by a reader already in use.
    blocks.copyFrame(3, destination.data());
    for (const std::int64_t t : {-1, 4, 9}) {
        EXPECT_EQ(processingFailure([&] { blocks.copyFrame(t, destination.data()); }),
                  "Encoder frame index out of range: " + std::to_string(t));
    }
}

}  // namespace
}  // namespace ombrisonic

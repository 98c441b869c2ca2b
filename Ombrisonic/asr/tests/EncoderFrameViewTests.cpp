/*
 * Checks EncoderFrameView, which gives frame-by-frame access to a three-dimensional encoder output
 * whichever of its last two axes is time. Construction validates the output, picks the axes and
 * limits the frame count; copyFrame then gathers one frame by the array's strides, and
 * contiguousFrames yields a view with each frame in one piece. The arrays hold numbers that follow
 * from their position, so a mixed-up axis or stride changes the result.
 */
#include "ombrisonic/asr/EncoderFrameView.h"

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

std::shared_ptr<MultiArray> array(std::vector<std::int64_t> shape, DataType type = DataType::float32) {
    return std::make_shared<MultiArray>(std::move(shape), type);
}

TEST(EncoderFrameView, PicksAxesAndCountsValidFrames) {
    // The count is the smaller of valid length and time dimension: 500 valid frames in an array of
    // 188 give 188.
    const struct {
        std::vector<std::int64_t> shape;
        std::int64_t validLength;
        std::int64_t hidden;
        int timeAxis;
        std::int64_t count;
    } cases[] = {
        {{1, 1024, 188}, 100, 1024, 2, 100},
        {{1, 1024, 188}, 500, 1024, 2, 188},
        {{1, 188, 1024}, 188, 1024, 1, 188},
        {{1, 16, 16}, 3, 16, 2, 3},  // both could be hidden: dimension 1 wins
        {{1, 512, 7}, 7, 512, 2, 7},
    };
    for (const auto& c : cases) {
        const EncoderFrameView view(array(c.shape), c.validLength, c.hidden);
        EXPECT_EQ(view.timeAxis(), c.timeAxis) << c.shape[1];
        // Axis 0 is the batch, so time and hidden are axes 1 and 2 in either order and add up to
        // 3.
        EXPECT_EQ(view.hiddenAxis(), 3 - c.timeAxis);
        EXPECT_EQ(view.count(), c.count);
        EXPECT_EQ(view.hiddenSize(), c.hidden);
        // In a packed array the last axis has stride 1 and axis 1 has the size of the last: {1,
        // 1024, 188} gives time 1 and hidden 188, {1, 188, 1024} gives time 1024 and hidden 1.
        EXPECT_EQ(view.timeStride(), c.timeAxis == 2 ? 1 : c.hidden);
        EXPECT_EQ(view.hiddenStride(), c.timeAxis == 2 ? c.shape[2] : 1);
        EXPECT_EQ(view.timeBaseOffset(), 0);
    }
}

TEST(EncoderFrameView, ContiguousFramesHoldTheSameFramesAsOneBlockEach) {
    // Hidden-major, frames the same size as the hidden dimension: the copy must
    // not be taken for hidden-major again.
    for (const std::vector<std::int64_t>& shape : {std::vector<std::int64_t>{1, 16, 16}, {1, 16, 5}, {1, 40, 16}}) {
        auto output = array(shape);
        // Flat numbering makes every element different, so a value from the wrong frame or place
        // cannot pass.
        for (std::int64_t i = 0; i < output->count(); ++i) output->setValue(i, static_cast<double>(i));
        // A valid length of 37 gives 16, 5 and 37 frames for the three shapes; only the last is
        // cut short by it, from 40.
        const EncoderFrameView view(output, 37, 16);
        const EncoderFrameView dense = view.contiguousFrames();
        EXPECT_EQ(dense.count(), view.count());
        EXPECT_EQ(dense.hiddenStride(), 1);
        EXPECT_EQ(dense.timeStride(), 16);
        for (std::int64_t t = 0; t < view.count(); ++t) {
            std::vector<float> expected(16);
            std::vector<float> actual(16);
            view.copyFrame(t, expected.data(), 1);
            dense.copyFrame(t, actual.data(), 1);
            EXPECT_EQ(actual, expected) << shape[2] << " frame " << t;
        }
        // True for {1, 40, 16} alone: the very same array is handed on instead of a copy.
        if (view.hiddenStride() == 1) {
            EXPECT_EQ(dense.array(), view.array());  // already one block per frame
        }
    }
}

TEST(EncoderFrameView, RejectsMalformedOutputsInCheckOrder) {
    // One fault per case: the rank, the batch size, the hidden size, no frames by length or by
    // shape, and the element type. The message is compared whole, with the offending shape or type
    // in it.
    const struct {
        std::shared_ptr<MultiArray> output;
        std::int64_t validLength;
        std::string message;
    } cases[] = {
        {array({1, 1024}), 5, "Invalid encoder output shape: [1, 1024]"},
        {array({1, 1024, 4, 1}), 5, "Invalid encoder output shape: [1, 1024, 4, 1]"},
        {array({2, 1024, 4}), 5, "Unsupported batch dimension: 2"},
        {array({1, 512, 4}), 5, "Encoder hidden size mismatch: [1, 512, 4], expected 1024"},
        {array({1, 1024, 4}), 0, "Encoder output has no frames"},
        {array({1, 1024, 0}), 5, "Encoder output has no frames"},
        {array({1, 1024, 4}, DataType::float16), 5, "Unsupported encoder output type: float16"},
        {array({1, 1024, 4}, DataType::int32), 5, "Unsupported encoder output type: int32"},
    };
    for (const auto& c : cases) {
        // Building the view is what fails, so a malformed output never gets as far as copyFrame.
        EXPECT_EQ(processingFailure([&] { EncoderFrameView(c.output, c.validLength, 1024); }), c.message);
    }
}

TEST(EncoderFrameView, CopiesAFrameWithEitherLayoutIntoAStridedDestination) {
    const std::int64_t hidden = 8;
    const std::int64_t frames = 5;
    auto channelMajor = array({1, hidden, frames});
    auto timeMajor = array({1, frames, hidden});
    // Both arrays hold the same number for the same frame and position, so one expectation serves
    // both layouts.
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::int64_t j = 0; j < hidden; ++j) {
            channelMajor->setValue({0, j, f}, static_cast<double>(100 * f + j));
            timeMajor->setValue({0, f, j}, static_cast<double>(100 * f + j));
        }
    }
    for (const auto& output : {channelMajor, timeMajor}) {
        const EncoderFrameView view(output, frames, hidden);
        for (const std::int64_t stride : {1, 3}) {
            // The -1 filling shows which places were written. With stride 3, value 5 of frame 3
            // goes to index 15 as 305 and index 16 keeps its -1.
            std::vector<float> destination(static_cast<std::size_t>(hidden * stride), -1.0f);
            view.copyFrame(3, destination.data(), stride);
            for (std::int64_t j = 0; j < hidden; ++j) {
                EXPECT_EQ(destination[static_cast<std::size_t>(j * stride)], static_cast<float>(300 + j));
                if (stride > 1) {
                    EXPECT_EQ(destination[static_cast<std::size_t>(j * stride + 1)], -1.0f);
                }
            }
        }
    }
}

TEST(EncoderFrameView, HonoursPaddedStrides) {
    // [1, 4, 3] with each hidden row padded to 16 frames.
    auto output = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 4, 3}, DataType::float32,
                                               std::vector<std::int64_t>{64, 16, 1});
    // Only frame 2 is filled. Its values lie at offsets 2, 18, 34 and 50; taking rows as 3 apart,
    // as the shape suggests, would read other places.
    for (std::int64_t j = 0; j < 4; ++j) output->setValue({0, j, 2}, static_cast<double>(j + 1));
    const EncoderFrameView view(output, 3, 4);
    EXPECT_EQ(view.hiddenStride(), 16);
    std::vector<float> destination(4);
    view.copyFrame(2, destination.data(), 1);
    EXPECT_EQ(destination, (std::vector<float>{1, 2, 3, 4}));
}

TEST(EncoderFrameView, RefusesFramesOutsideTheValidRange) {
    // Ten frames are stored but four are valid, so 4 and 9 are refused although their memory
    // exists.
    const EncoderFrameView view(array({1, 8, 10}), 4, 8);
    std::vector<float> destination(8);
    for (const std::int64_t t : {-1, 4, 9}) {
        EXPECT_EQ(processingFailure([&] { view.copyFrame(t, destination.data(), 1); }),
                  "Encoder frame index out of range: " + std::to_string(t));
    }
    // The refusal has to come before any write: the second value would land far beyond the 8
    // floats. The shift is done in 64 bits because shifting a 32-bit int by 33 is undefined.
    EXPECT_EQ(processingFailure([&] { view.copyFrame(0, destination.data(), std::int64_t{1} << 33); }),
              "Destination stride exceeds supported range");
}

}  // namespace
}  // namespace ombrisonic

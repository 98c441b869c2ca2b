/*
 * Checks the helpers that cut and join mel and encoder arrays between streaming chunks. The input
 * arrays store their own row and column in the values, so an expected list shows directly which
 * elements were copied and from where. The cases cover the joining of cache and chunk, the tail
 * kept for the next chunk, single frames taken from padded arrays, and copies into an existing
 * buffer. The last test covers the refusal of bad frame indices and of a buffer that is too small.
 */
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

namespace ml = platform::ml;
using Shape = std::vector<std::int64_t>;

// Element [0, r, c] holds base + r * 100 + c; padded strides when given.
std::shared_ptr<ml::MultiArray> numbered(const Shape& shape, double base = 0, Shape strides = {}) {
    // Values are set by index, so the same fill works for packed and padded layouts. With base
    // 1000, element [0, 1, 2] holds 1102. Columns must stay below 100, or two rows would share
    // values.
    auto array = strides.empty() ? std::make_shared<ml::MultiArray>(shape, ml::DataType::float32)
                                 : std::make_shared<ml::MultiArray>(shape, ml::DataType::float32, strides);
    for (std::int64_t r = 0; r < shape[1]; ++r)
        for (std::int64_t c = 0; c < shape[2]; ++c) array->setValue({0, r, c}, base + double(r * 100 + c));
    return array;
}

// Reads by index rather than by memory position, so padding between rows does not show up in the
// result.
std::vector<double> row(const ml::MultiArray& array, std::int64_t r) {
    std::vector<double> values;
    for (std::int64_t c = 0; c < array.shape()[2]; ++c) values.push_back(array.value({0, r, c}));
    return values;
}

TEST(NemotronChunkArrays, MelInputPlacesCacheAndChunk) {
    struct Case {
        const char* name;
        std::int64_t cacheFrames;  // -1: no cache
        std::int64_t melFrames;
        std::vector<double> row1;  // feature 1 of [1, 2, 8] with P = 3
    };
    // Cache values are 1000 + ..., chunk values 0 + ....
    const Case cases[] = {
        {"first chunk", -1, 5, {0, 0, 0, 100, 101, 102, 103, 104}},
        {"full cache", 3, 5, {1100, 1101, 1102, 100, 101, 102, 103, 104}},
        {"short cache leaves a gap", 1, 5, {1100, 0, 0, 100, 101, 102, 103, 104}},
        {"short chunk leaves the tail", 3, 2, {1100, 1101, 1102, 100, 101, 0, 0, 0}},
        {"long chunk is cut", 3, 9, {1100, 1101, 1102, 100, 101, 102, 103, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cache values start at 1000, so they cannot be mistaken for chunk values or for the zeros
        // of a gap.
        const auto cache = c.cacheFrames < 0 ? nullptr : numbered({1, 2, c.cacheFrames}, 1000);
        const auto mel = numbered({1, 2, c.melFrames});
        // The numbers are 8 total frames, 2 features and 3 cache frames. The chunk starts at
        // column 3 however short the cache is, which leaves 8 - 3 = 5 columns: a chunk of 9 frames
        // loses its last 4, and one of 2 leaves three zeros.
        const auto input = nemotronMelInputWithCache(cache.get(), *mel, 8, 2, 3);
        EXPECT_EQ(input->shape(), (Shape{1, 2, 8}));
        EXPECT_EQ(input->dataType(), ml::DataType::float32);
        // Row 1 is compared because its chunk values start at 100; in row 0 the first chunk value
        // is 0 and would look like an empty column.
        EXPECT_EQ(row(*input, 1), c.row1);
    }
}

TEST(NemotronChunkArrays, MelCacheTailKeepsTheLastFrames) {
    const auto longMel = numbered({1, 2, 6});
    // Of 6 frames the last 3 are kept, so columns 3 to 5 come back.
    const auto tail = nemotronMelCacheTail(*longMel, 2, 3);
    EXPECT_EQ(tail->shape(), (Shape{1, 2, 3}));
    EXPECT_EQ(row(*tail, 0), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(row(*tail, 1), (std::vector<double>{103, 104, 105}));

    // With fewer frames than asked for, the result shrinks to 2 frames and is not padded. Such a
    // tail is the short cache of the test above.
    const auto shortMel = numbered({1, 2, 2});
    const auto all = nemotronMelCacheTail(*shortMel, 2, 3);
    EXPECT_EQ(all->shape(), (Shape{1, 2, 2}));
    EXPECT_EQ(row(*all, 1), (std::vector<double>{100, 101}));
}

TEST(NemotronChunkArrays, FramesAreReadThroughPaddedStrides) {
    // [1, 3, 4] encoder output with rows padded to 16; [1, 4, 3] projection likewise.
    const auto encoded = numbered({1, 3, 4}, 0, {48, 16, 1});
    // With these strides element [0, 2, 3] lies at 2 * 16 + 3 = 35; a packed reading would look at
    // 2 * 4 + 3 = 11. An encoder frame is a column, one value from each of the 3 channels.
    const auto last = nemotronMakeEncoderFrame(*encoded, 3);
    EXPECT_EQ(last->shape(), (Shape{1, 3, 1}));
    EXPECT_EQ((std::vector<double>{last->value(0), last->value(1), last->value(2)}), (std::vector<double>{3, 103, 203}));

    const auto first = nemotronCopyFirstColumn(*encoded);
    EXPECT_EQ((std::vector<double>{first->value(0), first->value(1), first->value(2)}), (std::vector<double>{0, 100, 200}));

    // In the projection the frames lie along the second axis, so a frame is a row and keeps the
    // shape [1, 1, 3].
    const auto projection = numbered({1, 4, 3}, 0, {64, 16, 1});
    const auto row0 = nemotronMakeProjectionFrame(*projection, 0);
    EXPECT_EQ(row0->shape(), (Shape{1, 1, 3}));
    EXPECT_EQ(row(*row0, 0), (std::vector<double>{0, 1, 2}));
    const auto row2 = nemotronMakeProjectionFrame(*projection, 2);
    EXPECT_EQ(row(*row2, 0), (std::vector<double>{200, 201, 202}));
}

TEST(NemotronChunkArrays, InPlaceFrameWritesOnlyTheFirstValues) {
    const auto encoded = numbered({1, 3, 4});
    ml::MultiArray buffer({1, 5, 1}, ml::DataType::float32);
    // The -1 marks entries the copy must leave alone: the frame has 3 values and the buffer 5.
    for (std::int64_t i = 0; i < 5; ++i) buffer.setValue(i, -1);
    nemotronCopyEncoderFrame(buffer, *encoded, 2);
    EXPECT_EQ((std::vector<double>{buffer.value(0), buffer.value(1), buffer.value(2), buffer.value(3), buffer.value(4)}),
              (std::vector<double>{2, 102, 202, -1, -1}));

    const auto projection = numbered({1, 4, 3});
    // The same [1, 5, 1] buffer takes a projection row as well, so the copy goes by element count
    // and does not ask for a matching shape.
    nemotronCopyProjectionFrame(buffer, *projection, 1);
    EXPECT_EQ(buffer.value(0), 100);
    EXPECT_EQ(buffer.value(2), 102);
}

TEST(NemotronChunkArrays, RefusesFramesOutsideAndShortBuffers) {
    const auto encoded = numbered({1, 3, 4});
    // Four frames make 0 to 3 the valid indices, so 4 is the first one past the end.
    EXPECT_THROW(nemotronMakeEncoderFrame(*encoded, 4), ml::ModelError);
    EXPECT_THROW(nemotronMakeEncoderFrame(*encoded, -1), ml::ModelError);
    // Two values of room against the three of an encoder frame.
    ml::MultiArray narrow({1, 2, 1}, ml::DataType::float32);
    EXPECT_THROW(nemotronCopyEncoderFrame(narrow, *encoded, 0), ml::ModelError);
    EXPECT_EQ(narrow.value(0), 0);
}

}  // namespace
}  // namespace ombrisonic

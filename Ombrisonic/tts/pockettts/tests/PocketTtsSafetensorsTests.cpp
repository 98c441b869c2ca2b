/*
 * Tests parseSafetensors on byte buffers built in memory: a stored header length, a JSON header
 * and raw data. Broken input must raise a LoadError with the right case, text and numbers;
 * accepted input must yield byte ranges for its tensors. parseFailure copies the error into a
 * Failure so that a test can compare the fields after the exception is gone, and withHeader
 * supplies the length and data around a header.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "SafetensorsWriter.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using PocketTtsConstantsLoader::LoadError;
using PocketTtsConstantsLoader::parseSafetensors;
using tvtest::SafetensorsWriter;

struct Failure {
    LoadError::Case errorCase;
    std::string text;
    // What the two numbers hold depends on the fault: for a negative span they are the start and
    // end offsets, for a short file the needed and given sizes.
    std::int64_t expected = 0;
    std::int64_t actual = 0;
};

Failure parseFailure(const std::vector<std::uint8_t>& bytes) {
    try {
        parseSafetensors(bytes, "v");
    } catch (const LoadError& error) {
        return {error.errorCase(), error.text(), error.expected(), error.actual()};
    }
    // ADD_FAILURE records the failure and carries on; FAIL would not compile in a function that
    // returns a value.
    ADD_FAILURE() << "parsed";
    return {};
}

// The default of 16 data bytes sets the limit for the offset cases: an end of 16 fits, 17 does
// not.
std::vector<std::uint8_t> withHeader(const std::string& header, std::size_t dataSize = 16) {
    return SafetensorsWriter::bytesWithHeader(header, std::vector<std::uint8_t>(dataSize, 0));
}

TEST(PocketTtsSafetensorsTest, HeaderFaults) {
    // Seven bytes cannot hold the eight-byte length that opens the file.
    const auto tooSmall = parseFailure(std::vector<std::uint8_t>(7, 0));
    EXPECT_EQ(tooSmall.errorCase, LoadError::Case::invalidSize);
    EXPECT_EQ(tooSmall.text, "v.safetensors: too small");
    EXPECT_EQ(tooSmall.expected, 8);
    EXPECT_EQ(tooSmall.actual, 7);

    std::vector<std::uint8_t> huge(16, 0);
    // The last of the eight little-endian length bytes is the highest, so 0x80 gives 2^63, one
    // more than INT64_MAX. It must be refused before it is used as a signed number, where it would
    // turn negative.
    huge[7] = 0x80;  // 2^63
    const auto exceeds = parseFailure(huge);
    EXPECT_EQ(exceeds.text, "v.safetensors: header length 9223372036854775808 exceeds Int.max");
    EXPECT_EQ(exceeds.expected, INT64_MAX);
    EXPECT_EQ(exceeds.actual, 16);

    // The stored length is 3 for a two-byte header, so the header would end at 8 + 3 = 11 in a
    // file of 10 bytes. expected holds the file size and actual the stored length.
    const auto overflow = parseFailure(SafetensorsWriter::bytesWithHeader("{}", {}, 3));
    EXPECT_EQ(overflow.text, "v.safetensors: header overflow");
    EXPECT_EQ(overflow.expected, 10);
    EXPECT_EQ(overflow.actual, 3);

    const auto notJson = parseFailure(withHeader("{nope"));
    EXPECT_EQ(notJson.errorCase, LoadError::Case::malformed);
    // A prefix check, because the JSON parser's own wording follows.
    EXPECT_EQ(notJson.text.rfind("v.safetensors: header JSON parse failed: ", 0), 0u) << notJson.text;
    EXPECT_EQ(parseFailure(withHeader("[1, 2]")).text, "v.safetensors: header is not a JSON object");
}

TEST(PocketTtsSafetensorsTest, EntryFaults) {
    struct Case {
        std::string entry;
        std::string text;
        LoadError::Case errorCase;
    };
    const std::vector<Case> cases = {
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0]})", "v.safetensors: malformed entry 'x'",
         LoadError::Case::malformed},
        {R"({"shape":[1],"data_offsets":[0,4]})", "v.safetensors: malformed entry 'x'", LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":["a"],"data_offsets":[0,4]})", "v.safetensors: bad shape for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1.5],"data_offsets":[0,4]})", "v.safetensors: bad shape for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,"4"]})", "v.safetensors: bad offsets for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0.5,4]})", "v.safetensors: bad offsets for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[-8,4]})", "v.safetensors: bad offsets for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,9223372036854775807]})", "v.safetensors: bad offsets for 'x'",
         LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,18446744073709551615]})",
         "v.safetensors: bad offsets for 'x'", LoadError::Case::malformed},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[8,4]})", "v.safetensors: negative span for 'x'",
         LoadError::Case::invalidSize},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,17]})", "v.safetensors: tensor 'x' overflows file",
         LoadError::Case::invalidSize},
    };
    // [8,4] has valid numbers and fails on the span; [0,17] has a valid span and fails on the 16
    // data bytes. The ends near the 64-bit limit count as bad offsets, since adding the header
    // size to them would overflow.
    for (const auto& testCase : cases) {
        const auto failure = parseFailure(withHeader(R"({"x":)" + testCase.entry + "}"));
        EXPECT_EQ(failure.text, testCase.text) << testCase.entry;
        EXPECT_EQ(failure.errorCase, testCase.errorCase) << testCase.entry;
    }
    const auto span = parseFailure(withHeader(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[8,4]}})"));
    EXPECT_EQ(span.expected, 8);
    EXPECT_EQ(span.actual, 4);
}

TEST(PocketTtsSafetensorsTest, AcceptedHeaders) {
    // An empty object padded with spaces to the stored length, no data.
    EXPECT_TRUE(parseSafetensors(SafetensorsWriter::bytesWithHeader("{}      ", {}), "v").empty());

    // __metadata__ and the entry that is not an object are skipped, so two tensors remain of four
    // keys. dtype and shape are passed on unjudged, even Q9 and -1, and 4.0 counts as a whole
    // offset where 0.5 did not.
    const std::string header =
        R"({"__metadata__":{"a":"b"},"n":3,"x":{"dtype":"Q9","shape":[-1,2],"data_offsets":[0,16]},)"
        R"("y":{"dtype":"F32","shape":[],"data_offsets":[4,4.0]}})";
    const auto bytes = withHeader(header);
    const auto tensors = parseSafetensors(bytes, "v");
    ASSERT_EQ(tensors.size(), 2u);
    const auto& x = tensors.at("x");
    EXPECT_EQ(x.dtype, "Q9");
    EXPECT_EQ(x.shape, (std::vector<std::int64_t>{-1, 2}));
    // Offsets in the header count from the start of the data, the result from the start of the
    // file: 8 length bytes plus the header, plus 0 for x and 4 for y.
    EXPECT_EQ(x.byteOffset, static_cast<std::int64_t>(8 + header.size()));
    EXPECT_EQ(x.byteCount, 16);
    EXPECT_EQ(tensors.at("y").byteOffset, static_cast<std::int64_t>(8 + header.size() + 4));
    // Equal start and end give an empty tensor, not an error; the byte count comes from the
    // offsets, not from dtype and shape.
    EXPECT_EQ(tensors.at("y").byteCount, 0);
}

}  // namespace
}  // namespace ombrisonic

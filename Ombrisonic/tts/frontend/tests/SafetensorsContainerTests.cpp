/*
 * Builds small safetensors files in memory and checks which header faults parseHeader reports, in
 * strict form and with lenient options. Each result is a variant holding either the parsed header
 * or a problem, and the tests read the problem's detail and numbers. The last test confirms that
 * parseHeader and parseContainer agree on where the data starts.
 */
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include "SafetensorsWriter.h"

#include <gtest/gtest.h>

namespace ombrisonic::safetensors {
namespace {

using tvtest::SafetensorsWriter;

// Wraps the entry as tensor "x" over 16 zero bytes of data, so an end offset of 16 is the largest
// that fits and 17 is past the region.
std::vector<std::uint8_t> safetensorsEntryBytes(const std::string& entry) {
    return SafetensorsWriter::bytesWithHeader(R"({"x":)" + entry + "}", std::vector<std::uint8_t>(16, 0));
}

constexpr HeaderOptions kSafetensorsLenient{true, true, true};

// The strict form refuses what the lenient options let through; both name the check that failed.
TEST(SafetensorsContainerTest, StrictAndLenientEntries) {
    struct Case {
        const char* entry;
        HeaderDetail strict;
        HeaderDetail lenient;
    };
    // Leniency accepts whole numbers written as 2.0 and a negative dimension, but not 2.5, a
    // negative offset or one too large to hold, such as 1e300. In the second row both shape and
    // offsets are floats; strict parsing reports the shape, which it meets first.
    const Case cases[] = {
        {"3", HeaderDetail::entryNotAnObject, HeaderDetail::none},
        {R"({"dtype":"F32","shape":[2.0],"data_offsets":[0,8.0]})", HeaderDetail::badShape, HeaderDetail::none},
        {R"({"dtype":"F32","shape":[-1],"data_offsets":[0,4]})", HeaderDetail::badShape, HeaderDetail::none},
        {R"({"dtype":"F32","shape":[2.5],"data_offsets":[0,4]})", HeaderDetail::badShape, HeaderDetail::badShape},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,4.5]})", HeaderDetail::badOffsets, HeaderDetail::badOffsets},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[-4,4]})", HeaderDetail::badOffsets, HeaderDetail::badOffsets},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[1e300,4]})", HeaderDetail::badOffsets, HeaderDetail::badOffsets},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[8,4]})", HeaderDetail::negativeSpan, HeaderDetail::negativeSpan},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,17]})", HeaderDetail::pastDataRegion,
         HeaderDetail::pastDataRegion},
        {R"({"dtype":"F32","shape":[1]})", HeaderDetail::missingField, HeaderDetail::missingField},
    };
    for (const auto& testCase : cases) {
        const auto bytes = safetensorsEntryBytes(testCase.entry);
        for (const bool lenient : {false, true}) {
            const auto parsed = lenient ? parseHeader(bytes, kSafetensorsLenient) : parseHeader(bytes);
            // Null when parsing succeeded, which the comparison below treats as
            // HeaderDetail::none.
            const auto* problem = std::get_if<HeaderProblem>(&parsed);
            const auto expected = lenient ? testCase.lenient : testCase.strict;
            EXPECT_EQ(problem ? problem->detail : HeaderDetail::none, expected) << testCase.entry << lenient;
            if (problem) {
                EXPECT_EQ(problem->fault, HeaderFault::badEntry);
                EXPECT_EQ(problem->key, "x");
            }
        }
    }
    const auto span = parseHeader(safetensorsEntryBytes(R"({"dtype":"F32","shape":[1],"data_offsets":[8,4]})"));
    // The problem keeps the offsets in the order given, so a message can show the reversed pair.
    EXPECT_EQ(std::get<HeaderProblem>(span).begin, 8);
    EXPECT_EQ(std::get<HeaderProblem>(span).end, 4);
}

TEST(SafetensorsContainerTest, HeaderLengthsAndTheKeptBytes) {
    std::vector<std::uint8_t> huge(16, 0);
    // The length is the first 8 bytes in little-endian order, so byte 7 is the highest and 0x80
    // there gives 2^63.
    huge[7] = 0x80;
    const auto topBit = std::get<HeaderProblem>(parseHeader(huge));
    EXPECT_EQ(topBit.detail, HeaderDetail::lengthTopBitSet);
    EXPECT_EQ(topBit.headerLength, 1ULL << 63);
    // Declares a length of 3 over a header of 2 bytes with no data behind it, one byte more than
    // there is.
    const auto past = std::get<HeaderProblem>(parseHeader(SafetensorsWriter::bytesWithHeader("{}", {}, 3)));
    EXPECT_EQ(past.detail, HeaderDetail::lengthPastEnd);
    EXPECT_EQ(past.headerLength, 3u);
    EXPECT_EQ(std::get<HeaderProblem>(parseHeader(SafetensorsWriter::bytesWithHeader("[]", {}))).detail,
              HeaderDetail::notAnObject);

    const auto bytes = safetensorsEntryBytes(R"({"dtype":"F32","shape":[2],"data_offsets":[8,16]})");
    const auto header = std::get<Header>(parseHeader(bytes));
    const auto container = std::get<Container>(parseContainer(bytes));
    EXPECT_EQ(header.dataStart, container.dataStart);
    // Offsets count from the start of the data region, not of the file. Two F32 values take 8
    // bytes, so 8 to 16 ends exactly at the region's end.
    EXPECT_EQ(header.entries.at("x").begin, 8u);
    EXPECT_EQ(tensorBytes(container, container.entries.at("x")).size(), 8u);
}

}  // namespace
}  // namespace ombrisonic::safetensors

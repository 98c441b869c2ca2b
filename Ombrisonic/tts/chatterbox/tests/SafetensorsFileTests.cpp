/*
 * Tests the safetensors reader in the order a caller uses it: opening a file, reading tensors as
 * floats or integers, and folding them into tables. Opening checks the header's form and that
 * offsets lie inside the data, while type, alignment and shape are checked by the read that needs
 * them. A writer helper produces valid files as well as headers with a single fault. The last test
 * damages a valid file in many ways and accepts only a normal read or an expected exception.
 */
#include "SafetensorsFile.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace ombrisonic {
namespace {

using tvtest::SafetensorsWriter;

std::string openFailure(const std::filesystem::path& path) {
    try {
        SafetensorsFile::open(path);
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::malformedAsset);
        return error.payload();
    }
    // No error message equals this word, so rows that should open share a table with rows that
    // should fail.
    return "opened";
}

std::vector<std::uint8_t> bytesOfHeader(const std::string& header, std::size_t dataSize = 8) {
    // The eight data bytes decide which offsets are valid: [0, 8] is the largest range, and [0, 9]
    // already runs past the end.
    return SafetensorsWriter::bytesWithHeader(header, std::vector<std::uint8_t>(dataSize, 0));
}

TEST(SafetensorsFileTest, HeaderFaultsFailTheOpen) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The file starts with an eight-byte header length, so seven bytes cannot even hold that. The
    // third argument of bytesWithHeader sets a false length: 3 is one more than "{}" has, and
    // 0x8000000000000002 would look right if its top bit were lost. 9223372036854775808 is one
    // above the int64 maximum, and 18446744073709551615 would turn into -1 in a signed cast. An
    // unknown dtype opens because types matter only when a tensor is read.
    const std::vector<Row> rows{
        {"seven bytes", std::vector<std::uint8_t>(7, 0), "t.safetensors: truncated header"},
        {"header is an array", bytesOfHeader("[1]"), "t.safetensors: bad JSON header"},
        {"length past the end", SafetensorsWriter::bytesWithHeader("{}", {}, 3), "t.safetensors: bad JSON header"},
        {"top bit set", SafetensorsWriter::bytesWithHeader("{}", {}, 0x8000000000000002ULL),
         "t.safetensors: bad JSON header"},
        {"entry not an object", bytesOfHeader(R"({"a":1})"), "t.safetensors: entry a"},
        {"no dtype", bytesOfHeader(R"({"a":{"shape":[],"data_offsets":[0,0]}})"), "t.safetensors: entry a"},
        {"dtype not a string", bytesOfHeader(R"({"a":{"dtype":3,"shape":[],"data_offsets":[0,0]}})"),
         "t.safetensors: entry a"},
        {"negative dimension", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,0]}})"),
         "t.safetensors: entry a"},
        {"fractional dimension", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[1.5],"data_offsets":[0,0]}})"),
         "t.safetensors: entry a"},
        {"dimension past int64",
         bytesOfHeader(R"({"a":{"dtype":"F32","shape":[9223372036854775808],"data_offsets":[0,0]}})"),
         "t.safetensors: entry a"},
        {"one offset", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[0]}})"),
         "t.safetensors: entry a"},
        {"three offsets", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[0,0,0]}})"),
         "t.safetensors: entry a"},
        {"end before begin", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[4,2]}})"),
         "t.safetensors: entry a"},
        {"end past the data", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[0,9]}})"),
         "t.safetensors: entry a"},
        {"offset past int64",
         bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[0,18446744073709551615]}})"),
         "t.safetensors: entry a"},
        {"empty data region", bytesOfHeader(R"({"a":{"dtype":"F32","shape":[],"data_offsets":[0,1]}})", 0),
         "t.safetensors: entry a"},
        {"metadata of any kind", bytesOfHeader(R"({"__metadata__":7})"), "opened"},
        {"unknown dtype opens", bytesOfHeader(R"({"a":{"dtype":"Q9","shape":[],"data_offsets":[0,8]}})"), "opened"},
        {"padded header", bytesOfHeader("{}      "), "opened"},
    };
    tvtest::ScratchDir dir;
    for (const auto& row : rows) {
        SafetensorsWriter::writeBytes(dir / "t.safetensors", row.bytes);
        EXPECT_EQ(openFailure(dir / "t.safetensors"), row.message) << row.what;
    }
}

TEST(SafetensorsFileTest, JsonSyntaxErrorsPassThrough) {
    tvtest::ScratchDir dir;
    // An empty header is a syntax error for the JSON parser, unlike the faults above, which the
    // reader reports itself.
    SafetensorsWriter::writeBytes(dir / "t.safetensors", SafetensorsWriter::bytesWithHeader("", {}));
    EXPECT_THROW(SafetensorsFile::open(dir / "t.safetensors"), nlohmann::json::parse_error);
    EXPECT_THROW(SafetensorsFile::open(dir / "absent.safetensors"), std::system_error);
}

TEST(SafetensorsFileTest, ReadsAndTheirFaults) {
    tvtest::ScratchDir dir;
    SafetensorsWriter writer;
    writer.f32("f32", {2}, {1.5F, -2.0F})
        .f16("f16", {3}, {0.5F, -0.0F, 65504.0F})
        .i32("i32", {2}, {7, -9})
        .raw("f16odd", "F16", {}, std::vector<std::uint8_t>(5, 0))
        .raw("i32odd", "I32", {}, std::vector<std::uint8_t>(7, 0))
        .raw("i32short", "I32", {}, std::vector<std::uint8_t>(6, 0))
        .raw("empty", "F16", {0}, {});
    // Must be set before write(). Begin and end are equal, so the tensor has no bytes, and its odd
    // start must not count as misaligned.
    writer.header()["empty"]["data_offsets"] = {5, 5};
    writer.write(dir / "t.safetensors");
    const auto file = SafetensorsFile::open(dir / "t.safetensors");

    EXPECT_EQ(file.floats("f32"), (std::vector<float>{1.5F, -2.0F}));
    const auto halves = file.floats("f16");
    ASSERT_EQ(halves.size(), 3U);
    EXPECT_EQ(halves[0], 0.5F);
    // The sign is tested on its own because -0.0F == 0.0F would hide its loss.
    EXPECT_TRUE(std::signbit(halves[1]));
    // 65504 is the largest finite half-precision value.
    EXPECT_EQ(halves[2], 65504.0F);
    EXPECT_EQ(file.int32s("i32"), (std::vector<std::int32_t>{7, -9}));
    EXPECT_TRUE(file.floats("empty").empty());
    EXPECT_EQ(file.entry("f16").shape, (std::vector<std::int64_t>{3}));

    struct Row {
        std::function<void()> read;
        const char* message;
    };
    // floats() checks alignment before the type: the I32 tensor of 7 bytes fails as misaligned,
    // while the one of 8 bytes fails for its dtype. Six bytes are even but not a multiple of 4, so
    // int32s() refuses them.
    const std::vector<Row> rows{
        {[&] { file.floats("f16odd"); }, "tensor 'f16odd': 5 bytes not 2-aligned"},
        {[&] { file.floats("i32"); }, "tensor 'i32': unsupported dtype I32"},
        {[&] { file.floats("i32odd"); }, "tensor 'i32odd': 7 bytes not 2-aligned"},
        {[&] { file.int32s("f32"); }, "tensor 'f32': expected I32, got F32"},
        {[&] { file.int32s("i32short"); }, "tensor 'i32short': 6 bytes not 4-aligned"},
        {[&] { file.floats("nope"); }, "missing tensor 'nope'"},
        {[&] { file.int32s("nope"); }, "missing tensor 'nope'"},
        {[&] { file.table("nope"); }, "missing tensor 'nope'"},
        {[&] { file.entry("nope"); }, "missing tensor 'nope'"},
    };
    for (const auto& row : rows) {
        try {
            row.read();
            ADD_FAILURE() << "no failure for " << row.message;
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.payload(), row.message);
        }
    }
    // A failed read leaves the file usable.
    EXPECT_EQ(file.int32s("i32").size(), 2U);
}

TEST(SafetensorsFileTest, TableShapes) {
    tvtest::ScratchDir dir;
    SafetensorsWriter writer;
    // The sizes of "huge" multiply to 2^65. In 64 bits that wraps to 0, which would match its
    // empty data, so the overflow must be found during the multiplication.
    writer.f32("a", {1, 1, 3}, {1, 2, 3})
        .f32("b", {1, 1}, {4})
        .f32("c", {}, {5})
        .f32("d", {2, 3, 2}, std::vector<float>(12, 1.0F))
        .f32("e", {5}, std::vector<float>(5, 2.0F))
        .f32("short", {2, 2}, {1, 2, 3})
        .f32("huge", {4294967296, 4294967296, 2}, {});
    writer.write(dir / "t.safetensors");
    const auto file = SafetensorsFile::open(dir / "t.safetensors");
    struct Row {
        const char* name;
        std::int64_t rows;
        std::int64_t cols;
    };
    // The last dimension gives the columns and the product of the others gives the rows: {2, 3, 2}
    // becomes 6 by 2. A single dimension is one row, and no dimensions at all give one value.
    for (const Row& row : {Row{"a", 1, 3}, Row{"b", 1, 1}, Row{"c", 1, 1}, Row{"d", 6, 2}, Row{"e", 1, 5}}) {
        const auto table = file.table(row.name);
        EXPECT_EQ(table.rows, row.rows) << row.name;
        EXPECT_EQ(table.cols, row.cols) << row.name;
        EXPECT_EQ(static_cast<std::int64_t>(table.values.size()), row.rows * row.cols) << row.name;
    }
    // The inner catch compares the message and throws again, so that EXPECT_THROW can check the
    // type.
    EXPECT_THROW(
        {
            try {
                file.table("short");
            } catch (const ChatterboxError& error) {
                EXPECT_EQ(error.payload(), "tensor 'short' shape/data mismatch");
                throw;
            }
        },
        ChatterboxError);
    EXPECT_THROW(
        {
            try {
                file.table("huge");
            } catch (const ChatterboxError& error) {
                EXPECT_EQ(error.payload(), "tensor 'huge': shape overflow");
                throw;
            }
        },
        ChatterboxError);
}

// Every prefix and many byte flips of a valid file either open and read or
// fail with an error; nothing reads out of bounds (checked by the sanitizers).
TEST(SafetensorsFileTest, HostileVariantsOfAValidFileNeverMisbehave) {
    SafetensorsWriter writer;
    writer.f32("t", {2, 2}, {1, 2, 3, 4}).f16("h", {3}, {1, 2, 3}).i32("p", {2}, {5, 6});
    const auto valid = writer.bytes();
    tvtest::ScratchDir dir;
    // Only the reader's and the JSON library's exceptions are caught; another type would fail the
    // test. Each read has its own try, so a tensor refused as a table is still tried as integers.
    const auto attempt = [&](const std::vector<std::uint8_t>& bytes) {
        SafetensorsWriter::writeBytes(dir / "x.safetensors", bytes);
        try {
            const auto file = SafetensorsFile::open(dir / "x.safetensors");
            for (const auto& [name, entry] : file.entries()) {
                try {
                    file.table(name);
                } catch (const ChatterboxError&) {
                }
                try {
                    file.int32s(name);
                } catch (const ChatterboxError&) {
                }
            }
        } catch (const ChatterboxError&) {
        } catch (const nlohmann::json::exception&) {
        }
    };
    // Starts with an empty file and stops one byte short of the full one.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        attempt(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    // The fixed seed repeats the same flips on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    for (int flip = 0; flip < 1000; ++flip) {
        // Copying the valid bytes each time keeps the damage to one bit.
        auto bytes = valid;
        bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1U << (random() % 8));
        attempt(bytes);
    }
}

}  // namespace
}  // namespace ombrisonic

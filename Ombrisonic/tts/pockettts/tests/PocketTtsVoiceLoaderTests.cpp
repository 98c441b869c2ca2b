/*
 * Tests the reading of voice snapshots from safetensors data built in memory. Helpers write a
 * cache and an offset tensor per layer, with parameters that can spoil one property at a time; the
 * parser must then return the layers in index order or throw a LoadError with an exact text.
 * Further tests look voices up by name on disk and feed the parser cut and altered bytes.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "LogCapture.h"
#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ombrisonic {
namespace {

namespace Loader = PocketTtsConstantsLoader;
using Loader::LoadError;
using tvtest::SafetensorsWriter;

// Copies the host's byte order, which matches the little-endian safetensors format on
// little-endian machines.
std::vector<std::uint8_t> i64Bytes(std::int64_t value) {
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// Layer i's cache holds the value i + 0.25 everywhere; its offset is 10 + i.
void addLayer(SafetensorsWriter& writer, int index, std::int64_t seq = 2, const std::string& cacheType = "F32",
              std::vector<std::int64_t> offsetShape = {1}, const std::string& offsetType = "I64") {
    const auto prefix = "transformer.layers." + std::to_string(index) + ".self_attn/";
    // The count is the product of the shape below: 2 x 1 x seq x 16 x 64, which is 2 x seq x 1024.
    std::vector<float> values(static_cast<std::size_t>(2 * seq * 1024), static_cast<float>(index) + 0.25f);
    std::vector<std::uint8_t> bytes(values.size() * 4);
    // With seq 0 both vectors are empty and data() may be null, which memcpy must not be given
    // even for zero bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    // cacheType changes only the label; the bytes are floats whatever it says.
    writer.raw(prefix + "cache", cacheType, {2, 1, seq, 16, 64}, bytes);
    writer.raw(prefix + "offset", offsetType, std::move(offsetShape), i64Bytes(10 + index));
}

// Turns the outcome into a string, so a case that unexpectedly loads shows up as "loaded" in place
// of the expected message.
std::string snapshotFailure(const SafetensorsWriter& writer) {
    try {
        Loader::parseCacheSnapshot(writer.bytes(), "alba");
    } catch (const LoadError& error) {
        return error.text();
    }
    return "loaded";
}

TEST(PocketTtsVoiceLoaderTest, LoadsLayersInIndexOrder) {
    SafetensorsWriter writer;
    // Written out of order, so the result must be sorted by layer index and not by position in the
    // file.
    for (const int index : {2, 0, 1}) addLayer(writer, index);
    // Neither entry may add a layer or cause an error: one is not an attention tensor, the other
    // has no number as its index.
    writer.f32("transformer.layers.0.mlp/weight", {1}, {1.0f});
    writer.f32("transformer.layers.x.self_attn/cache", {1}, {1.0f});
    const auto snapshot = Loader::parseCacheSnapshot(writer.bytes(), "alba");
    ASSERT_EQ(snapshot.layers.size(), 3u);
    EXPECT_EQ(snapshot.cacheSeqLen, 2);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(snapshot.layers[i].cache.size(), 2u * 2 * 1024);
        // Checking the last element shows that the buffer was filled to its end, and the value
        // identifies the layer.
        EXPECT_EQ(snapshot.layers[i].cache.back(), static_cast<float>(i) + 0.25f);
        EXPECT_EQ(snapshot.layers[i].offset, 10 + static_cast<std::int64_t>(i));
    }

    SafetensorsWriter empty;
    // A cache of length 0 is valid: the layer exists, with an offset but no values.
    addLayer(empty, 0, 0);
    const auto zero = Loader::parseCacheSnapshot(empty.bytes(), "alba");
    EXPECT_EQ(zero.cacheSeqLen, 0);
    EXPECT_TRUE(zero.layers[0].cache.empty());
}

TEST(PocketTtsVoiceLoaderTest, Refusals) {
    // Each case writes into a fresh file, so faults from one cannot leak into the next.
    struct Case {
        std::function<void(SafetensorsWriter&)> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](auto& w) { w.raw("transformer.layers.0.self_attn/offset", "I64", {1}, i64Bytes(1)); },
         "alba.safetensors: no transformer.layers.*.self_attn/cache entries"},
        {[](auto& w) {
             addLayer(w, 0);
             addLayer(w, 1);
             // Layers 0, 1 and 3 are complete in themselves, so only the missing index 2 can cause
             // the refusal.
             addLayer(w, 3);
         },
         "alba.safetensors: layer indices not contiguous (gap at 2)"},
        {[](auto& w) {
             addLayer(w, 0);
             // Layer 1 has a cache but no offset. The two sets of indices are compared, and the
             // message lists both.
             w.f32("transformer.layers.1.self_attn/cache", {2, 1, 0, 16, 64}, {});
         },
         "alba.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: [0])"},
        {[](auto& w) {
             // Layer 0 sets the shape that the later layers must match, so the error names layer
             // 1.
             addLayer(w, 0, 3);
             addLayer(w, 1, 2);
         },
         "alba.safetensors: cache shape mismatch at layer 1 ([2, 1, 2, 16, 64] vs [2, 1, 3, 16, 64])"},
        {[](auto& w) {
             // Swapping the first two axes leaves the element count the same, which shows that the
             // shape itself is checked.
             w.f32("transformer.layers.0.self_attn/cache", {1, 2, 0, 16, 64}, {});
             w.raw("transformer.layers.0.self_attn/offset", "I64", {1}, i64Bytes(1));
         },
         "alba.safetensors: unexpected cache shape [1, 2, 0, 16, 64]"},
        {[](auto& w) { addLayer(w, 0, 1, "F16"); }, "alba.safetensors: layer 0 cache dtype F16 (want F32)"},
        {[](auto& w) { addLayer(w, 0, 1, "F32", {1}, "I32"); },
         "alba.safetensors: layer 0 offset shape/dtype unexpected ([1], I32)"},
        {[](auto& w) { addLayer(w, 0, 1, "F32", {}); }, "alba.safetensors: layer 0 offset shape/dtype unexpected ([], I64)"},
        {[](auto& w) { addLayer(w, 0, 1, "F32", {1, 1}); },
         "alba.safetensors: layer 0 offset shape/dtype unexpected ([1, 1], I64)"},
        {[](auto& w) {
             w.f32("transformer.layers.0.self_attn/cache", {2, 1, 0, 16, 64}, {});
             // The shape and type are right but only 4 of the 8 bytes are there, so the byte
             // length must be checked before the offset is read.
             w.raw("transformer.layers.0.self_attn/offset", "I64", {1}, {1, 2, 3, 4});
         },
         "alba.safetensors: layer 0 offset shape/dtype unexpected ([1], I64)"},
    };
    for (const auto& testCase : cases) {
        SafetensorsWriter writer;
        testCase.build(writer);
        EXPECT_EQ(snapshotFailure(writer), testCase.message);
    }
    SafetensorsWriter gap;
    addLayer(gap, 0);
    addLayer(gap, 2);
    try {
        Loader::parseCacheSnapshot(gap.bytes(), "alba");
        FAIL();
    } catch (const LoadError& error) {
        // The error also carries the gap as numbers: index 1 was expected after 0, and 2 was
        // found.
        EXPECT_EQ(error.expected(), 1);
        EXPECT_EQ(error.actual(), 2);
    }
}

TEST(PocketTtsVoiceLoaderTest, VoiceNamesAndFiles) {
    tvtest::ScratchDir scratch;
    SafetensorsWriter writer;
    addLayer(writer, 0);
    writer.write(scratch / "constants_bin" / "alba.safetensors");
    writer.write(scratch / "constants_bin" / "myvoice.safetensors");

    dltest::LogCapture logs;
    // Characters outside the allowed set are dropped before the file name is formed, so "alba!"
    // opens alba and "my voice" opens myvoice.
    for (const char* name : {"alba", "alba!", "my voice"}) {
        const auto voice = Loader::loadVoice(name, scratch.path());
        // A voice from a snapshot has its conditioning in the cache, so the audio prompt stays
        // empty and its length is 0.
        EXPECT_EQ(voice.promptLength, 0);
        EXPECT_TRUE(voice.audioPrompt.empty());
        ASSERT_TRUE(voice.cacheSnapshot.has_value()) << name;
    }
    EXPECT_TRUE(logs.contains("Loaded PocketTTS voice 'alba' from safetensors (1 layers, seq=2)"));
    // Non-ASCII letters, the underscore and the fraction sign are kept; the hyphen is dropped.
    EXPECT_EQ(Loader::reducedVoiceName("Zoë_2½-x"), "Zoë_2½x");

    try {
        // Nothing remains of this name after the reduction, so it is refused before a file is
        // looked up, and the message shows the name as given.
        Loader::loadVoice("!!!", scratch.path());
        FAIL();
    } catch (const LoadError& error) {
        EXPECT_EQ(error.errorCase(), LoadError::Case::fileNotFound);
        EXPECT_EQ(error.text(), "invalid voice name: !!!");
    }
    try {
        Loader::loadVoice("marius", scratch.path());
        FAIL();
    } catch (const LoadError& error) {
        // A usable name without a file reports just the file name, not the folder searched.
        EXPECT_EQ(error.text(), "marius.safetensors");
    }
}

// Every prefix and every single-byte flip of a voice file either loads or
// fails with LoadError; the sanitizers catch any read outside the bytes.
TEST(PocketTtsVoiceLoaderTest, PrefixAndByteFlipFuzz) {
    SafetensorsWriter writer;
    addLayer(writer, 0, 1);
    addLayer(writer, 1, 1);
    const auto bytes = writer.bytes();
    // Only LoadError is swallowed; another exception type escapes and fails the test. The result
    // is not looked at, since a changed file may still load.
    const auto attempt = [](const std::vector<std::uint8_t>& data) {
        try {
            Loader::parseCacheSnapshot(data, "f");
        } catch (const LoadError&) {
        }
    };
    // Cuts at each length up to 600, to cover the header closely, then at every 97th to keep the
    // run short.
    for (std::size_t length = 0; length < bytes.size(); length += (length < 600 ? 1 : 97)) {
        attempt(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    // A safetensors file starts with an 8-byte little-endian header length. Two of those bytes are
    // enough here because this small header is far below 65536 bytes.
    const std::size_t headerEnd = 8 + bytes[0] + (static_cast<std::size_t>(bytes[1]) << 8);
    for (std::size_t i = 0; i < headerEnd; ++i) {
        // The masks flip the lowest bit, the highest bit and all bits. In the length field this
        // gives both slightly wrong and enormous header sizes.
        for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            auto flipped = bytes;
            flipped[i] ^= mask;
            attempt(flipped);
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace ombrisonic

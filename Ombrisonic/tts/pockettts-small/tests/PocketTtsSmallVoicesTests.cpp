/*
 * Checks how a pack's voices are listed, loaded and refused, using real files on disk. A test
 * builds safetensors bytes with a writer, puts them into a scratch copy of the pack, then calls
 * loadVoice for snapshots under constants_bin or loadVoiceConditioning for rows under voices. The
 * constants are loaded before these files are written, so the expectations also rely on voices
 * being read at call time. Failures are compared as the full text of the LoadError, which pins the
 * wording and the order of the checks as well as the outcome.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallConstants.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "SafetensorsWriter.h"
#include "SmallPackFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ombrisonic {
namespace {

using PocketTtsConstantsLoader::LoadError;
using smalltest::PackCopy;
using tvtest::SafetensorsWriter;

// Copies the low-order bytes on a little-endian machine: size 4 keeps half of the integer, which
// the short offset case needs, and a size above 8 leaves zeros at the end.
std::vector<std::uint8_t> int64Bytes(std::int64_t value, std::size_t size = 8) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &value, std::min<std::size_t>(size, 8));
    return bytes;
}

// The fixture geometry: 2 KV heads x 4. Layer i holds keys 100 i + k and values -(100 i + k).
void addSnapshotLayer(SafetensorsWriter& writer, int layer, std::int64_t n, std::int64_t offset,
                      std::vector<std::int64_t> shape = {}, const std::string& cacheType = "F32",
                      const std::string& offsetType = "I64", std::vector<std::int64_t> offsetShape = {1},
                      std::size_t offsetBytes = 8) {
    const auto prefix = "transformer.layers." + std::to_string(layer) + ".self_attn/";
    // Floats in one half of the cache, n positions x 2 heads x 4. The tensor holds two halves,
    // keys first, so n = 3 gives 24 keys followed by 24 values.
    const auto count = static_cast<std::size_t>(n * 2 * 4);
    std::vector<float> values(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        values[k] = static_cast<float>(100 * layer) + static_cast<float>(k);
        values[count + k] = -values[k];
    }
    std::vector<std::uint8_t> bytes(values.size() * 4);
    // With n = 0 there are no bytes, and the copy is skipped because data() of an empty vector may
    // be null.
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    // A given shape changes only the header, while the bytes still follow n. That lets a case
    // declare a size its data does not have.
    writer.raw(prefix + "cache", cacheType, shape.empty() ? std::vector<std::int64_t>{2, 1, n, 2, 4} : shape, bytes);
    writer.raw(prefix + "offset", offsetType, std::move(offsetShape), int64Bytes(offset, offsetBytes));
}

// A private pack copy with constants loaded from it. The pack has to stay declared above the
// constants, because members are initialized in declaration order and the load reads pack.path().
struct VoiceFiles {
    PackCopy pack;
    PocketTtsSmallConstants constants = PocketTtsSmallConstants::load(pack.path());

    void snapshot(const std::string& stem, const SafetensorsWriter& writer) const {
        smalltest::writeBytes(pack / ("constants_bin/" + stem + ".safetensors"), writer.bytes());
    }
    void rows(const std::string& stem, const SafetensorsWriter& writer) const {
        smalltest::writeBytes(pack / ("voices/" + stem + ".safetensors"), writer.bytes());
    }
    // Turns the outcome into text a table can compare: the error's message, or "loaded" when
    // nothing was thrown. Exceptions other than LoadError are not caught and fail the test.
    std::string loadFailure(const std::string& name) const {
        try {
            constants.loadVoice(name);
        } catch (const LoadError& error) {
            return error.what();
        }
        return "loaded";
    }
    std::string conditioningFailure(const std::string& name) const {
        try {
            constants.loadVoiceConditioning(name);
        } catch (const LoadError& error) {
            return error.what();
        }
        return "loaded";
    }
};

TEST(PocketTtsSmallVoicesTest, ListsBothFoldersOnce) {
    VoiceFiles files;
    SafetensorsWriter rows;
    // One row of 16 floats. "alba" then exists in both folders and must still be listed once.
    rows.f32("emb", {1, 16}, std::vector<float>(16, 1.0F));
    files.rows("alba", rows);
    files.rows("zed", rows);
    // None of these three is a voice: the extension is matched by case, it has to come last, and
    // the name before it may not be empty.
    smalltest::writeText(files.pack / "voices/x.SAFETENSORS", "");
    smalltest::writeText(files.pack / "voices/x.safetensors.tmp", "");
    smalltest::writeText(files.pack / "constants_bin/.safetensors", "");
    EXPECT_EQ(files.constants.voiceNames(), (std::vector<std::string>{"alba", "other", "zed"}));
    EXPECT_TRUE(files.constants.hasKVSnapshot("alba"));
    // The name is reduced before the lookup, so "al/ba" finds alba.safetensors.
    EXPECT_TRUE(files.constants.hasKVSnapshot("al/ba"));
    EXPECT_FALSE(files.constants.hasKVSnapshot("other"));
    // A pack without a voices folder still lists its snapshots.
    std::filesystem::remove_all(files.pack / "voices");
    EXPECT_EQ(files.constants.voiceNames(), (std::vector<std::string>{"alba"}));
}

TEST(PocketTtsSmallVoicesTest, LoadsTheFixtureSnapshot) {
    const auto constants = PocketTtsSmallConstants::load(smalltest::englishPack());
    const auto voice = constants.loadVoice("alba");
    EXPECT_EQ(voice.name, "alba");
    EXPECT_EQ(voice.promptLength, 10);
    ASSERT_EQ(voice.kLayers.size(), 2u);
    ASSERT_EQ(voice.vLayers.size(), 2u);
    // Layers are stored flat as position x 8 + head x 4 + width, which the indexes below follow.
    EXPECT_EQ(voice.kLayers[1].size(), 10u * 2 * 4);
    EXPECT_EQ(voice.kLayers[0][1], 1.0F);   // position 0, head 0, width 1
    EXPECT_EQ(voice.vLayers[0][1], -1.0F);
    EXPECT_EQ(voice.kLayers[0][8 + 1], 1.0F);  // position 1
    EXPECT_EQ(voice.kLayers[0][4 + 1], 0.0F);  // head 1
}

TEST(PocketTtsSmallVoicesTest, SplitsLayersIntoKeysAndValues) {
    VoiceFiles files;
    SafetensorsWriter writer;
    // Layer 1 is added ahead of layer 0, yet the results below are indexed by the number in the
    // tensor name.
    addSnapshotLayer(writer, 1, 3, 3);
    addSnapshotLayer(writer, 0, 3, 3);
    // Its length of 5 would clash with the other layers' 3 if it were read.
    addSnapshotLayer(writer, 2, 5, 5);  // beyond the model's layers: ignored
    writer.f32("transformer.layers.0.mlp/weight", {1}, {1.0F});
    files.snapshot("ab", writer);
    const auto voice = files.constants.loadVoice("a/b");
    EXPECT_EQ(voice.name, "ab");
    EXPECT_EQ(voice.promptLength, 3);
    ASSERT_EQ(voice.kLayers.size(), 2u);
    EXPECT_EQ(voice.kLayers[1].front(), 100.0F);
    // The last of 3 x 2 x 4 = 24 keys: 100 + 23.
    EXPECT_EQ(voice.kLayers[1].back(), 123.0F);
    EXPECT_EQ(voice.vLayers[1].front(), -100.0F);
    EXPECT_EQ(voice.vLayers[0].size(), 24u);
}

TEST(PocketTtsSmallVoicesTest, SnapshotFailureTable) {
    struct Case {
        std::string name;
        std::function<void(SafetensorsWriter&)> build;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"offset shapes [] and [1] pass",
         [](SafetensorsWriter& w) {
             // The empty offset shape is a true scalar, while the empty cache shape asks the
             // helper for its default.
             addSnapshotLayer(w, 0, 2, 2, {}, "F32", "I64", {});
             addSnapshotLayer(w, 1, 2, 2, {}, "F32", "I64", {1});
         },
         "loaded"},
        {"a layer missing", [](SafetensorsWriter& w) { addSnapshotLayer(w, 0, 2, 2); },
         "malformed(\"v.safetensors: missing layer 1\")"},
        {"cache dtype",
         [](SafetensorsWriter& w) {
             // Only the declared type changes. A wrong type is reported through the same message
             // as a wrong shape.
             addSnapshotLayer(w, 0, 2, 2, {}, "F16");
             addSnapshotLayer(w, 1, 2, 2);
         },
         "malformed(\"v.safetensors: layer 0 cache shape [2, 1, 2, 2, 4] does not match [2,1,n,2,4] F32\")"},
        {"cache heads",
         [](SafetensorsWriter& w) {
             addSnapshotLayer(w, 0, 2, 2);
             // 2 x 4 x 1 x 4 is 32 floats, the same as the expected 2 x 2 x 2 x 4, so the byte
             // count agrees and only the head count can fail.
             addSnapshotLayer(w, 1, 2, 2, {2, 1, 4, 1, 4});
         },
         "malformed(\"v.safetensors: layer 1 cache shape [2, 1, 4, 1, 4] does not match [2,1,n,2,4] F32\")"},
        {"cache size",
         [](SafetensorsWriter& w) {
             // The header declares 48 floats, 192 bytes, over data for n = 2, which is 32 floats
             // or 128 bytes. Offset 3 agrees with the declared length, leaving the size as the
             // sole mismatch.
             addSnapshotLayer(w, 0, 2, 3, {2, 1, 3, 2, 4});
             addSnapshotLayer(w, 1, 3, 3);
         },
         "invalidSize(\"v.safetensors layer 0 cache\", expected: 192, actual: 128)"},
        {"offset I32",
         [](SafetensorsWriter& w) {
             addSnapshotLayer(w, 0, 2, 2, {}, "F32", "I32");
             addSnapshotLayer(w, 1, 2, 2);
         },
         "malformed(\"v.safetensors: layer 0 offset is not an I64 scalar\")"},
        {"offset short",
         [](SafetensorsWriter& w) {
             // Type and shape are right here, but only 4 bytes are stored.
             addSnapshotLayer(w, 0, 2, 2, {}, "F32", "I64", {1}, 4);
             addSnapshotLayer(w, 1, 2, 2);
         },
         "malformed(\"v.safetensors: layer 0 offset is not an I64 scalar\")"},
        {"offset n + 1",
         [](SafetensorsWriter& w) {
             addSnapshotLayer(w, 0, 2, 3);
             addSnapshotLayer(w, 1, 2, 2);
         },
         "malformed(\"v.safetensors: layer 0 offset 3 != cache length 2\")"},
        {"lengths differ",
         [](SafetensorsWriter& w) {
             // Each layer is consistent by itself, so the failure comes from comparing the two.
             addSnapshotLayer(w, 0, 150, 150);
             addSnapshotLayer(w, 1, 149, 149);
         },
         "malformed(\"v.safetensors: layers differ in length\")"},
        {"overflowing length",
         [](SafetensorsWriter& w) {
             // The declared length times 16 elements times 4 bytes does not fit in 64 bits. The
             // expected size is capped at INT64_MAX instead of wrapping to a small number, and it
             // is reported ahead of the offset, which does not match the length either.
             addSnapshotLayer(w, 0, 0, 0, {2, 1, INT64_MAX / 4, 2, 4});
             addSnapshotLayer(w, 1, 2, 2);
         },
         "invalidSize(\"v.safetensors layer 0 cache\", expected: 9223372036854775807, actual: 0)"},
    };
    for (const auto& c : cases) {
        // A fresh pack for each case, so no earlier file can affect the result.
        VoiceFiles files;
        SafetensorsWriter writer;
        c.build(writer);
        files.snapshot("v", writer);
        EXPECT_EQ(files.loadFailure("v"), c.expected) << c.name;
    }
    VoiceFiles files;
    EXPECT_EQ(files.loadFailure("no/ne"), "fileNotFound(\"none.safetensors\")");
    // Two bytes cannot hold the 8-byte header length that opens a safetensors file.
    smalltest::writeText(files.pack / "constants_bin/bad.safetensors", "xx");
    EXPECT_EQ(files.loadFailure("bad"), "invalidSize(\"bad.safetensors: too small\", expected: 8, actual: 2)");
}

TEST(PocketTtsSmallVoicesTest, NoLayersGiveAnEmptyVoice) {
    VoiceFiles files;
    auto constants = files.constants;
    // With no layers to look for, an unrelated tensor is enough for a valid file, and the prompt
    // length stays 0.
    constants.arch.numLayers = 0;
    SafetensorsWriter writer;
    writer.f32("anything", {1}, {1.0F});
    files.snapshot("empty", writer);
    const auto voice = constants.loadVoice("empty");
    EXPECT_TRUE(voice.kLayers.empty());
    EXPECT_EQ(voice.promptLength, 0);
}

TEST(PocketTtsSmallVoicesTest, ConditioningTable) {
    // The shape argument is unused and only documents the call; the second argument sets how many
    // values are made.
    const auto rows = [](std::vector<std::int64_t>, std::size_t values) { return std::vector<float>(values, 0.5F); };
    struct Case {
        std::string name;
        std::function<void(SafetensorsWriter&)> build;
        std::string expected;
        std::int64_t count = 0;
    };
    // A row is 16 floats wide. A tensor named emb wins over others, and a single tensor is
    // accepted under another name with its leading dimensions flattened: 1 x 7 x 16 gives 7 rows.
    // In the partial case 70 bytes hold one 64-byte row and 6 spare bytes, so the count is 1.
    const std::vector<Case> cases{
        {"emb", [&](SafetensorsWriter& w) { w.f32("emb", {3, 16}, rows({3, 16}, 48)).f32("x", {1}, {1.0F}); },
         "loaded", 3},
        {"the only tensor", [&](SafetensorsWriter& w) { w.f32("speaker", {1, 7, 16}, rows({1, 7, 16}, 112)); },
         "loaded", 7},
        {"partial rows round down", [&](SafetensorsWriter& w) { w.raw("emb", "F32", {16}, std::vector<std::uint8_t>(70)); },
         "loaded", 1},
        {"two without emb",
         [&](SafetensorsWriter& w) { w.f32("a", {1, 16}, rows({1, 16}, 16)).f32("b", {1, 16}, rows({1, 16}, 16)); },
         "malformed(\"voices/v.safetensors: no emb tensor\")"},
        {"wrong width", [&](SafetensorsWriter& w) { w.f32("emb", {7, 17}, rows({7, 17}, 119)); },
         "malformed(\"voices/v.safetensors: emb [7, 17] F32, expected [..., 16] F32\")"},
        {"wrong dtype", [&](SafetensorsWriter& w) { w.f16("emb", {1, 16}, rows({1, 16}, 16)); },
         "malformed(\"voices/v.safetensors: emb [1, 16] F16, expected [..., 16] F32\")"},
        {"no dimension", [&](SafetensorsWriter& w) { w.f32("emb", {}, {1.0F}); },
         "malformed(\"voices/v.safetensors: emb [] F32, expected [..., 16] F32\")"},
    };
    for (const auto& c : cases) {
        VoiceFiles files;
        SafetensorsWriter writer;
        c.build(writer);
        files.rows("v", writer);
        EXPECT_EQ(files.conditioningFailure("v"), c.expected) << c.name;
        if (c.expected == "loaded") {
            // Loads a second time, since the helper above returns only text.
            EXPECT_EQ(files.constants.loadVoiceConditioning("v").count, c.count) << c.name;
        }
    }
    VoiceFiles files;
    EXPECT_EQ(files.conditioningFailure("a/b"), "fileNotFound(\"voices/ab.safetensors\")");
    const auto other = files.constants.loadVoiceConditioning("other");
    EXPECT_EQ(other.count, 5);
    // Row 1, column 3 of the flat rows.
    EXPECT_EQ(other.rows[16 + 3], 7.0F);
}

// Every prefix and every single-byte change of the voice and constant files
// either loads or fails with an error: never a read outside the data.
TEST(PocketTtsSmallVoicesTest, PrefixAndByteFlipFuzz) {
    VoiceFiles files;
    const auto snapshot = smalltest::readBytes(files.pack / "constants_bin/alba.safetensors");
    const auto rowsFile = smalltest::readBytes(files.pack / "voices/other.safetensors");
    // Both outcomes are accepted, so the loops assert nothing themselves. The two loads are caught
    // separately so that a failed snapshot does not skip the conditioning rows.
    const auto tryAll = [&] {
        try {
            files.constants.loadVoice("alba");
        } catch (const std::exception&) {
        }
        try {
            files.constants.loadVoiceConditioning("other");
        } catch (const std::exception&) {
        }
    };
    // Starts with an empty file and grows by 13 bytes a step. Once the length passes the end of
    // the rows file, that file is written whole.
    for (std::size_t length = 0; length < snapshot.size(); length += 13) {
        smalltest::writeBytes(files.pack / "constants_bin/alba.safetensors",
                              std::vector<std::uint8_t>(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(length)));
        smalltest::writeBytes(files.pack / "voices/other.safetensors",
                              std::vector<std::uint8_t>(rowsFile.begin(),
                                                        rowsFile.begin() + static_cast<std::ptrdiff_t>(std::min(length, rowsFile.size()))));
        tryAll();
    }
    for (std::size_t i = 0; i < snapshot.size(); i += 5) {
        auto flipped = snapshot;
        // XOR with a nonzero mask always changes the byte, and starting from a new copy keeps it
        // to one changed byte per file.
        flipped[i] ^= 0xA5;
        smalltest::writeBytes(files.pack / "constants_bin/alba.safetensors", flipped);
        auto rowsFlipped = rowsFile;
        // The index wraps around so that it stays inside the rows file, whatever the snapshot's
        // size.
        rowsFlipped[i % rowsFile.size()] ^= 0x5A;
        smalltest::writeBytes(files.pack / "voices/other.safetensors", rowsFlipped);
        tryAll();
    }
    const auto constantFiles = {"arch.json", "pocket_state.json", "constants_bin/bos_emb.bin",
                                "constants_bin/text_embed_table.bin", "constants_bin/tokenizer.model"};
    for (const auto* name : constantFiles) {
        const auto original = smalltest::readBytes(files.pack / name);
        // Spreads the positions over the file: 6,100 bytes give a step of 100 and 61 positions.
        // The minimum of 1 keeps the loop moving for files under 61 bytes.
        for (std::size_t i = 0; i < original.size(); i += std::max<std::size_t>(1, original.size() / 61)) {
            auto flipped = original;
            flipped[i] ^= 0xFF;
            smalltest::writeBytes(files.pack / name, flipped);
            try {
                PocketTtsSmallConstants::load(files.pack.path());
            } catch (const std::exception&) {
            }
            smalltest::writeBytes(files.pack / name,
                                  std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(i)));
            try {
                PocketTtsSmallConstants::load(files.pack.path());
            } catch (const std::exception&) {
            }
        }
        // Restores the file so that the next one is the only damaged constant file.
        smalltest::writeBytes(files.pack / name, original);
    }
    // Shows that the constant files were put back. The two voice files still carry their last
    // changed byte at this point.
    EXPECT_NO_THROW(PocketTtsSmallConstants::load(files.pack.path()));
}

}  // namespace
}  // namespace ombrisonic

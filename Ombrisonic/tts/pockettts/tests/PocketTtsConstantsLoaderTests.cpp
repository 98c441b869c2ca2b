/*
 * Checks how a language pack on disk becomes a constants bundle, and which LoadError comes out
 * when a file is missing, too short or unreadable. Each test builds its files in a scratch
 * directory, then overwrites or removes them one at a time and loads again. Sizes are written in
 * bytes but reported in floats, so the tests also pin how leftover bytes are counted.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "LogCapture.h"
#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace Loader = PocketTtsConstantsLoader;
using Loader::LoadError;

void writeFile(const std::filesystem::path& path, std::size_t byteCount, std::uint8_t fill = 0) {
    tvtest::SafetensorsWriter::writeBytes(path, std::vector<std::uint8_t>(byteCount, fill));
}

// Copies the floats in the machine's own byte order, four bytes each.
void writeFloats(const std::filesystem::path& path, const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    tvtest::SafetensorsWriter::writeBytes(path, bytes);
}

// A complete pack: bos_emb 1..32, two table rows, the front end's fixture tokenizer.
std::filesystem::path writePack(const tvtest::ScratchDir& scratch) {
    const auto pack = scratch / "english_2026-10";
    const auto folder = pack / "constants_bin";
    std::vector<float> bos(32);
    for (int i = 0; i < 32; ++i) bos[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    writeFloats(folder / "bos_emb.bin", bos);
    // 2048 floats make two rows of 1024, which embeddingRows() reports as 2.
    writeFloats(folder / "text_embed_table.bin", std::vector<float>(2048, 0.5f));
    // copy_file does not create directories, so the float files are written first and the folder
    // exists by now.
    std::filesystem::copy_file(tvtest::fixturePath("tts/sentencepiece/plain.model"), folder / "tokenizer.model");
    return pack;
}

// Hands back the error so that a test can inspect its fields. If nothing is thrown, ADD_FAILURE
// marks the test as failed but lets it run on, so a placeholder error is returned.
LoadError loadFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const LoadError& error) {
        return error;
    }
    ADD_FAILURE() << "no LoadError";
    return LoadError::malformed("none");
}

TEST(PocketTtsConstantsLoaderTest, LoadsAPackWithoutBosBeforeVoice) {
    tvtest::ScratchDir scratch;
    const auto pack = writePack(scratch);
    dltest::LogCapture logs;
    const auto bundle = Loader::load(pack);
    EXPECT_EQ(bundle.bosEmbedding.size(), 32u);
    EXPECT_EQ(bundle.bosEmbedding[31], 32.0f);
    EXPECT_EQ(bundle.embeddingRows(), 2);
    ASSERT_NE(bundle.tokenizer, nullptr);
    EXPECT_FALSE(bundle.tokenizer->segment("\u2581hello").empty());
    EXPECT_FALSE(bundle.bosBeforeVoice.has_value());
    EXPECT_TRUE(logs.contains("Loaded PocketTTS constants from english_2026-10"));
    EXPECT_TRUE(logs.contains("PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill "
                              "will fail until the language pack is updated"));

    writeFloats(pack / "constants_bin" / "bos_before_voice.bin", std::vector<float>(1024, 2.0f));
    EXPECT_EQ(Loader::load(pack).bosBeforeVoice->size(), 1024u);
    // The file may be absent, but once present it must hold exactly 1024 floats; 1023 is an error,
    // not a warning.
    writeFile(pack / "constants_bin" / "bos_before_voice.bin", 1023 * 4);
    const auto bad = loadFailure([&] { Loader::load(pack); });
    EXPECT_EQ(bad.text(), "bos_before_voice");
    EXPECT_EQ(bad.actual(), 1023);
}

TEST(PocketTtsConstantsLoaderTest, FloatFileSizes) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "f.bin";
    // One to three leftover bytes are dropped: 131 / 4 still gives 32 floats.
    for (const std::size_t bytes : {128u, 129u, 130u, 131u}) {
        writeFile(file, bytes);
        EXPECT_EQ(Loader::loadFloatArray(file, 32, "bos_emb").size(), 32u) << bytes;
    }
    // 124 bytes are 31 whole floats, one fewer than expected.
    writeFile(file, 124);
    const auto short31 = loadFailure([&] { Loader::loadFloatArray(file, 32, "bos_emb"); });
    EXPECT_EQ(short31.errorCase(), LoadError::Case::invalidSize);
    EXPECT_EQ(short31.what(), std::string(R"(invalidSize("bos_emb", expected: 32, actual: 31))"));
    writeFile(file, 0);
    EXPECT_TRUE(Loader::loadFloatArray(file, 0, "e").empty());

    // None of these sizes holds a whole float, and a table with no rows is rejected, whereas the
    // array above may be empty when 0 floats are expected.
    for (const std::size_t bytes : {0u, 1u, 2u, 3u}) {
        writeFile(file, bytes);
        const auto error = loadFailure([&] { Loader::loadFloatTable(file, 1024, "text_embed_table"); });
        EXPECT_EQ(error.expected(), 1024);
        EXPECT_EQ(error.actual(), 0);
    }
    // A table needs whole rows: 1025 floats are one row and one stray float, and the error reports
    // the total.
    writeFile(file, 1025 * 4);
    EXPECT_EQ(loadFailure([&] { Loader::loadFloatTable(file, 1024, "text_embed_table"); }).actual(), 1025);
    writeFile(file, 2048 * 4);
    EXPECT_EQ(Loader::loadFloatTable(file, 1024, "text_embed_table").size(), 2048u);
}

TEST(PocketTtsConstantsLoaderTest, MissingAndBrokenFiles) {
    tvtest::ScratchDir scratch;
    const auto pack = writePack(scratch);
    const auto folder = pack / "constants_bin";

    // The removals add up, so each later check runs with the earlier files still missing.
    std::filesystem::remove(folder / "tokenizer.model");
    EXPECT_EQ(loadFailure([&] { Loader::load(pack); }).what(), std::string(R"(fileNotFound("tokenizer.model"))"));
    // The embedding files are checked first.
    std::filesystem::remove(folder / "text_embed_table.bin");
    EXPECT_EQ(loadFailure([&] { Loader::load(pack); }).text(), "text_embed_table");
    std::filesystem::remove(folder / "bos_emb.bin");
    // All three files are gone now; naming bos_emb shows that it is checked before the text table.
    EXPECT_EQ(loadFailure([&] { Loader::load(pack); }).text(), "bos_emb");

    tvtest::ScratchDir other;
    const auto pack2 = writePack(other);
    // The file exists but cannot be parsed, which must be told apart from fileNotFound.
    writeFile(pack2 / "constants_bin" / "tokenizer.model", 40, 0xFF);
    EXPECT_EQ(loadFailure([&] { Loader::load(pack2); }).errorCase(), LoadError::Case::tokenizerLoadFailed);
}

}  // namespace
}  // namespace ombrisonic

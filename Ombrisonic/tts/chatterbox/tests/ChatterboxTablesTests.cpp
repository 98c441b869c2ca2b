/*
 * Checks how embedding tables and voices are loaded from safetensors files and which dimensions
 * validate() accepts. writeTables() and writeVoice() produce files with chosen row counts, filled
 * by ramp(), and validateMessage() turns the outcome into a string that the case tables can
 * compare. The row counts are realistic while the width is reduced, so the width has to be passed
 * to validate() explicitly.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "SafetensorsWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

using tvtest::SafetensorsWriter;

constexpr std::int64_t kHidden = 8;  // reduced width; row counts stay real

std::vector<float> ramp(std::int64_t count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    // Values repeat after 64 entries and are multiples of 0.25 up to 15.75. Half precision holds
    // these exactly, which lets the f16 and f32 files be compared without a tolerance.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 64) * 0.25F;
    return values;
}

struct TableRows {
    // The text row count is a minimum: 2453 is refused below, while 3000 is accepted.
    std::int64_t text = 2454;
    std::int64_t speech = 8194;
    std::int64_t textPos = 256;
    std::int64_t speechPos = 1024;
};

void writeTables(const std::filesystem::path& path, const TableRows& rows, bool half = false,
                 bool withSpeechPos = true) {
    SafetensorsWriter writer;
    writer.floats(half, "text_emb", {1, rows.text, kHidden}, ramp(rows.text * kHidden))
        .floats(half, "speech_emb", {rows.speech, kHidden}, ramp(rows.speech * kHidden))
        .floats(half, "text_pos_emb", {rows.textPos, kHidden}, ramp(rows.textPos * kHidden));
    // Leaving this tensor out gives a file that is well formed but incomplete, for the
    // missing-tensor test.
    if (withSpeechPos) writer.floats(half, "speech_pos_emb", {rows.speechPos, kHidden}, ramp(rows.speechPos * kHidden));
    writer.write(path);
}

void writeVoice(const std::filesystem::path& path, std::int64_t promptTokens, std::int64_t featRows,
                std::vector<std::int64_t> embeddingShape = {1, 192}) {
    SafetensorsWriter writer;
    std::int64_t embeddingCount = 1;
    // The product is taken before the writer chain, because the shape is moved away there.
    for (const auto d : embeddingShape) embeddingCount *= d;
    writer.f32("t3_cond_emb", {1, 34, kHidden}, ramp(34 * kHidden))
        .f32("prompt_feat", {1, featRows, 80}, ramp(featRows * 80))
        .i32("prompt_token", {1, promptTokens}, std::vector<std::int32_t>(static_cast<std::size_t>(promptTokens), 3))
        .f32("embedding", std::move(embeddingShape), ramp(embeddingCount));
    writer.write(path);
}

std::string validateMessage(const ChatterboxTables& tables, const ChatterboxTables::Vurer& voice) {
    try {
        // Passes the reduced width; with the default width the same tables are refused, as the end
        // of DimensionChecks shows.
        tables.validate(voice, kHidden);
    } catch (const ChatterboxError& error) {
        return error.payload();
    }
    return "valid";
}

TEST(ChatterboxTablesTest, DimensionChecks) {
    tvtest::ScratchDir dir;
    writeTables(dir / "tables.safetensors", {});
    const auto tables = ChatterboxTables::load(dir / "tables.safetensors");
    EXPECT_EQ(tables.textEmb.rows, 2454);
    EXPECT_EQ(tables.textEmb.cols, kHidden);

    struct VoiceRow {
        std::int64_t tokens;
        std::int64_t featRows;
        std::vector<std::int64_t> embedding;
        const char* expected;
    };
    // There must be two feature rows per prompt token, so 50 goes with 100 and not with 101. The
    // 600 row keeps that ratio and still fails, so the token count has a limit of its own, which
    // 500 does not exceed. For the embedding only the number of values counts: {192}, {1, 192} and
    // {2, 96} all hold 192.
    const VoiceRow voiceRows[] = {
        {50, 100, {1, 192}, "valid"},
        {50, 101, {1, 192}, "voice dimensions mismatch"},
        {600, 1200, {1, 192}, "voice dimensions mismatch"},
        {500, 1000, {192}, "valid"},
        {50, 100, {2, 96}, "valid"},
        {50, 100, {191}, "voice dimensions mismatch"},
    };
    for (const auto& row : voiceRows) {
        writeVoice(dir / "voice.safetensors", row.tokens, row.featRows, row.embedding);
        const auto voice = ChatterboxTables::Vurer::load(dir / "voice.safetensors");
        EXPECT_EQ(validateMessage(tables, voice), row.expected) << row.tokens << " " << row.featRows;
    }

    // A valid voice is written again, since the last row above left a bad one; from here only the
    // tables can cause a failure.
    writeVoice(dir / "voice.safetensors", 50, 100);
    const auto voice = ChatterboxTables::Vurer::load(dir / "voice.safetensors");
    // Each failing row is one short in a single table, so a failure points to that table's check.
    const std::pair<TableRows, const char*> tableRows[] = {
        {{2453, 8194, 256, 1024}, "tables dimensions mismatch"},
        {{3000, 8194, 256, 1024}, "valid"},
        {{2454, 8193, 256, 1024}, "tables dimensions mismatch"},
        {{2454, 8194, 255, 1024}, "tables dimensions mismatch"},
        {{2454, 8194, 256, 1023}, "tables dimensions mismatch"},
    };
    for (const auto& [rows, expected] : tableRows) {
        writeTables(dir / "t.safetensors", rows);
        EXPECT_EQ(validateMessage(ChatterboxTables::load(dir / "t.safetensors"), voice), expected) << rows.text;
    }
    // The tables fail first; the voice is then not looked at.
    writeVoice(dir / "bad.safetensors", 50, 101);
    writeTables(dir / "t.safetensors", {2453, 8194, 256, 1024});
    EXPECT_EQ(validateMessage(ChatterboxTables::load(dir / "t.safetensors"),
                              ChatterboxTables::Vurer::load(dir / "bad.safetensors")),
              "tables dimensions mismatch");
    // A wrong width fails too.
    EXPECT_THROW(tables.validate(voice), ChatterboxError);
}

TEST(ChatterboxTablesTest, MissingTensorAndHalfTwin) {
    tvtest::ScratchDir dir;
    // The first false keeps f32 values; the second leaves out the position table for speech.
    writeTables(dir / "t.safetensors", {}, false, false);
    try {
        ChatterboxTables::load(dir / "t.safetensors");
        FAIL();
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.payload(), "missing tensor 'speech_pos_emb'");
    }
    writeTables(dir / "f32.safetensors", {});
    writeTables(dir / "f16.safetensors", {}, true);
    const auto full = ChatterboxTables::load(dir / "f32.safetensors");
    const auto half = ChatterboxTables::load(dir / "f16.safetensors");
    EXPECT_EQ(full.speechEmb.values, half.speechEmb.values);
    EXPECT_EQ(full.textPos.values, half.textPos.values);

    // The nano form needs only these two tables, and each may have its own float type.
    SafetensorsWriter nano;
    nano.f16("text_emb", {5, 4}, ramp(20)).f32("speech_emb", {3, 4}, ramp(12));
    nano.write(dir / "nano.safetensors");
    const auto nanoTables = ChatterboxTables::Nano::load(dir / "nano.safetensors");
    EXPECT_EQ(nanoTables.textEmb.rows, 5);
    // Row 2 of a table four wide starts at value 8, so its element 1 is ramp value 9, which is
    // 2.25.
    EXPECT_EQ(nanoTables.speechEmb.row(2)[1], ramp(12)[9]);
}

}  // namespace
}  // namespace ombrisonic

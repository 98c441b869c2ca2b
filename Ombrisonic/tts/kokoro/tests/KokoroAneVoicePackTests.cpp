/*
 * Checks how a voice pack is read, from raw floats or from JSON, and how a row is chosen from it.
 * A pack is 510 rows of 256 floats, and the test data encodes row and column in each value, so a
 * wrong offset shows up as a wrong number. Both readers are compared through binaryData(), and
 * their failures through the exact message text.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ombrisonic {
namespace {

// Row r holds r + column / 1000, so a slice names its row.
std::vector<float> markedStorage() {
    std::vector<float> values(KokoroAneVoicePack::elementCount);
    // The column part is at most 0.255, so it can't spill into the next row's number. Index 384,
    // for instance, is row 1, column 128, and holds 1.128.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i / 256) + float(i % 256) / 1000.0f;
    return values;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Catches KokoroAneError alone; another exception type passes through and fails the test. The
// fixed text "no error" makes a missing throw show up as a plain mismatch.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const KokoroAneError& e) {
        return e.what();
    }
    return "no error";
}

TEST(KokoroAneVoicePackTest, SliceSelectsTheRowForTheCount) {
    const KokoroAneVoicePack pack(markedStorage());
    // Row is count - 1, held between 0 and 509: counts 0 and 1 both give row 0, and 700 gives the
    // last row.
    const std::pair<std::int64_t, float> rows[] = {{0, 0}, {1, 0}, {2, 1}, {510, 509}, {700, 509}};
    for (const auto& [count, row] : rows) {
        const auto slice = pack.slice(count);
        ASSERT_EQ(slice.styleTimbre.size(), 128u);
        ASSERT_EQ(slice.styleS.size(), 128u);
        EXPECT_FLOAT_EQ(slice.styleTimbre[0], row) << count;
        // The second half of a row starts at column 128, hence the 0.128 on top of the row number.
        EXPECT_FLOAT_EQ(slice.styleS[0], row + 0.128f) << count;
    }
}

TEST(KokoroAneVoicePackTest, RawFileRoundTripsAndSizeErrors) {
    tvtest::ScratchDir dir;
    const KokoroAneVoicePack pack(markedStorage());
    writeBytes(dir / "v.bin", pack.binaryData());
    const auto loaded = KokoroAneVoicePack::load(dir / "v.bin");
    EXPECT_EQ(loaded.binaryData(), pack.binaryData());
    // 510 rows * 256 floats * 4 bytes = 522240.
    EXPECT_EQ(loaded.binaryData().size(), 522240u);

    auto bytes = pack.binaryData();
    // One byte short breaks the multiple of 4 and is reported as such. Four bytes short passes
    // that check, and the element count then fails with 522236 / 4 = 130559.
    bytes.resize(522239);
    writeBytes(dir / "short1.bin", bytes);
    EXPECT_EQ(messageOf([&] { KokoroAneVoicePack::load(dir / "short1.bin"); }),
              "KokoroAne voice pack is invalid: file size 522239 is not a multiple of sizeof(Float)=4");
    bytes.resize(522236);
    writeBytes(dir / "short4.bin", bytes);
    EXPECT_EQ(messageOf([&] { KokoroAneVoicePack::load(dir / "short4.bin"); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130559");
    EXPECT_EQ(messageOf([&] { KokoroAneVoicePack::load(dir / "none.bin"); }),
              "KokoroAne voice pack not found at " + (dir / "none.bin").string() + ".");
}

TEST(KokoroAneVoicePackTest, JsonRowsAndErrors) {
    const auto storage = markedStorage();
    nlohmann::json good = nlohmann::json::object();
    // JSON keys count from 1 while storage rows count from 0, so key k takes the floats from (k -
    // 1) * 256 up to k * 256.
    for (int k = 1; k <= 510; ++k) {
        good[std::to_string(k)] = std::vector<float>(storage.begin() + (k - 1) * 256, storage.begin() + k * 256);
    }
    // Keys beyond the 510 rows are ignored, even when their value would not pass as a row.
    good["511"] = std::vector<int>{1};
    good["name"] = "heart";
    EXPECT_EQ(KokoroAneVoicePack::loadJSON(good.dump()).binaryData(), KokoroAneVoicePack(storage).binaryData());

    nlohmann::json zeroBased = nlohmann::json::object();
    // Keys 0 to 509 satisfy rows 1 to 509, so the first gap reported is row 510.
    for (int k = 0; k < 510; ++k) zeroBased[std::to_string(k)] = std::vector<float>(256, 0.0f);
    auto longRow = good;
    longRow["7"].push_back(1.0);
    auto textRow = good;
    textRow["3"][0] = "x";
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "JSON voice pack is not an object"},
        {"{}", "JSON voice pack row 1 missing or not 256 numbers"},
        {zeroBased.dump(), "JSON voice pack row 510 missing or not 256 numbers"},
        {longRow.dump(), "JSON voice pack row 7 missing or not 256 numbers"},
        {textRow.dump(), "JSON voice pack row 3 missing or not 256 numbers"},
    };
    for (const auto& [text, detail] : cases) {
        // The init-capture gives the lambda a plain reference, as a structured binding can't be
        // captured directly before C++20.
        EXPECT_EQ(messageOf([&json = text] { KokoroAneVoicePack::loadJSON(json); }),
                  "KokoroAne voice pack is invalid: " + detail);
    }
    // Malformed JSON surfaces as the parser's own exception and is not wrapped in a
    // KokoroAneError.
    EXPECT_THROW(KokoroAneVoicePack::loadJSON(std::string("{")), nlohmann::json::parse_error);
}

}  // namespace
}  // namespace ombrisonic

/*
 * Tests a four-state hidden Markov model that cuts text into words, together with the binary form
 * of its tables. Small tables built in memory drive the segmenter, raw byte buffers probe the
 * reader's checks, and a round trip ties the two together by segmenting before and after. Scores
 * are logarithms, and rows hold the states in the order begin, middle, end, single.
 */
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace mandarin_jieba_hmm_tests {

using ombrisonic::JiebaHmmState;
using ombrisonic::MandarinJiebaHmm;
using ombrisonic::MandarinJiebaHmmTables;
using Bytes = std::vector<std::uint8_t>;
using Row = MandarinJiebaHmmTables::Row;

// Stands for the logarithm of zero but stays finite as a double, so it can be added along a path
// and still lose to every real score.
constexpr double kImpossible = -3.14e100;

// A model that likes two-character words: B then E, and S for 了.
MandarinJiebaHmmTables hmmTwoCharTables() {
    // Text can open with begin (0.7) or single (0.3), not in the middle or at the end of a word.
    const std::vector<double> start = {std::log(0.7), kImpossible, kImpossible, std::log(0.3)};
    // Row is the state left, column the state entered. The possible entries of each row add up to
    // 1, such as 0.1 and 0.9 after begin, which must go on to middle or end.
    const std::vector<std::vector<double>> trans = {
        {kImpossible, std::log(0.1), std::log(0.9), kImpossible},
        {kImpossible, std::log(0.3), std::log(0.7), kImpossible},
        {std::log(0.6), kImpossible, kImpossible, std::log(0.4)},
        {std::log(0.5), kImpossible, kImpossible, std::log(0.5)},
    };
    // Here -20 means unlikely, not forbidden. The five characters also fix the sizes checked in
    // the round-trip test.
    MandarinJiebaHmmTables::Emit emit = {
        {"我", {std::log(0.3), -20, std::log(0.01), std::log(0.4)}},
        {"们", {-20, -20, std::log(0.5), -20}},
        {"了", {-20, -20, -20, std::log(0.9)}},
        {"中", {std::log(0.5), -20, -20, -5}},
        {"国", {-20, -20, std::log(0.5), -5}},
    };
    return MandarinJiebaHmmTables(start, trans, emit);
}

std::string hmmJoin(const std::vector<std::string>& words) {
    // An empty accumulator marks the first word, which gets no bar; an empty list gives an empty
    // string.
    return std::accumulate(words.begin(), words.end(), std::string(),
                           [](std::string a, const std::string& b) { return a.empty() ? b : a + "|" + b; });
}

TEST(MandarinJiebaHmm, SegmentsWithTheTables) {
    const MandarinJiebaHmm hmm(hmmTwoCharTables());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"我", "我"},
        {"了", "了"},
        {"我们", "我们"},
        {"我们了", "我们|了"},
        {"中国我们", "中国|我们"},
        {"了了", "了|了"},
    };
    // For 我们, begin then end scores 0.7 × 0.3 × 0.9 × 0.5, about 0.09. Two singles score 0.3 × 0.4
    // × 0.5 × e^-20, so the pair stays one word. 我 alone must be a single, as begin cannot be the
    // last state.
    for (const auto& [input, expected] : cases) EXPECT_EQ(hmmJoin(hmm.segment(input)), expected) << input;
}

TEST(MandarinJiebaHmm, UnknownCharactersStillLandInWords) {
    const MandarinJiebaHmm hmm(hmmTwoCharTables());
    for (const std::string text : {"甲乙", "甲乙丙丁戊", "我甲们", "a\u0301b"}) {
        const auto words = hmm.segment(text);
        std::string joined;
        for (const auto& w : words) {
            EXPECT_FALSE(w.empty());
            joined += w;
        }
        // Where the cuts fall is left open; what matters is that no character is lost, repeated or
        // reordered, even with a combining accent.
        EXPECT_EQ(joined, text);
    }
    // Equal end and single scores at the end: end wins, so two unknowns form one word.
    const MandarinJiebaHmm flat(MandarinJiebaHmmTables({0, 0, 0, 0}, std::vector<std::vector<double>>(4, {0, 0, 0, 0}), {}));
    EXPECT_EQ(hmmJoin(flat.segment("甲乙")), "甲乙");
}

TEST(MandarinJiebaHmm, WrongShapesAreRejected) {
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0}, std::vector<std::vector<double>>(4, {0, 0, 0, 0}), {}),
                 std::invalid_argument);
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0, 0}, std::vector<std::vector<double>>(3, {0, 0, 0, 0}), {}),
                 std::invalid_argument);
    // Four rows are present but the third is short, so the length of each row has to be checked,
    // not just their number.
    EXPECT_THROW(MandarinJiebaHmmTables({0, 0, 0, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}}, {}),
                 std::invalid_argument);
}

TEST(MandarinJiebaHmm, StatesFromRawValues) {
    EXPECT_EQ(ombrisonic::JiebaHmmStates::fromRaw(2), JiebaHmmState::end);
    // The four states take the raw values 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(ombrisonic::JiebaHmmStates::fromRaw(4).has_value());
    EXPECT_FALSE(ombrisonic::JiebaHmmStates::fromRaw(-1).has_value());
}

std::string hmmLoadErrorText(const Bytes& start, const Bytes& trans, const Bytes& emit) {
    try {
        MandarinJiebaHmmTables::fromData(start, trans, emit);
    } catch (const MandarinJiebaHmmTables::LoadError& error) {
        return error.errorDescription();
    }
    return "(no error)";
}

// Builds one 20-byte record: the code point in four bytes, lowest first, then four scores left at
// zero. 0xE000 becomes 00 E0 00 00.
Bytes hmmEmitRecord(std::uint32_t codePoint) {
    Bytes out(20, 0);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(codePoint >> (8 * i));
    return out;
}

TEST(MandarinJiebaHmm, ReadErrors) {
    // Sixteen bytes are four 4-byte floats and 64 are four rows of them. The parentheses set the
    // size; braces would make a single byte with that value.
    const Bytes start(16), trans(64);
    EXPECT_EQ(hmmLoadErrorText(Bytes(12), trans, {}), "Jieba HMM table start has size 12 bytes, expected 16");
    EXPECT_EQ(hmmLoadErrorText(Bytes(0), trans, {}), "Jieba HMM table start has size 0 bytes, expected 16");
    // One byte too many is rejected as well: the size must match exactly.
    EXPECT_EQ(hmmLoadErrorText(Bytes(17), trans, {}), "Jieba HMM table start has size 17 bytes, expected 16");
    EXPECT_EQ(hmmLoadErrorText(start, Bytes(48), {}), "Jieba HMM table trans has size 48 bytes, expected 64");
    EXPECT_EQ(hmmLoadErrorText(start, trans, Bytes(21)), "Jieba HMM table emit (size not a multiple of 20) is truncated");
    // One past the last Unicode code point; the next two are the ends of the surrogate range,
    // which are not characters.
    EXPECT_EQ(hmmLoadErrorText(start, trans, hmmEmitRecord(0x110000)), "Jieba HMM table emit codepoint U+110000 is truncated");
    EXPECT_EQ(hmmLoadErrorText(start, trans, hmmEmitRecord(0xDFFF)), "Jieba HMM table emit codepoint U+dfff is truncated");
    EXPECT_EQ(hmmLoadErrorText(start, trans, hmmEmitRecord(0xD800)), "Jieba HMM table emit codepoint U+d800 is truncated");
    // An empty emission table is valid, unlike an empty start table.
    EXPECT_EQ(hmmLoadErrorText(start, trans, {}), "(no error)");
    // E000 follows the last surrogate and 10FFFF is the highest code point, so both limits are
    // tested from the accepted side.
    Bytes accepted = hmmEmitRecord(0xE000);
    const auto last = hmmEmitRecord(0x10FFFF);
    accepted.insert(accepted.end(), last.begin(), last.end());
    EXPECT_EQ(MandarinJiebaHmmTables::fromData(start, trans, accepted).emit().size(), 2u);
    try {
        MandarinJiebaHmmTables::fromData(Bytes(1), trans, {});
    } catch (const MandarinJiebaHmmTables::LoadError& error) {
        EXPECT_EQ(error.errorCase(), MandarinJiebaHmmTables::LoadError::Case::wrongSize);
    }
}

TEST(MandarinJiebaHmm, WriteThenReadRoundTrips) {
    const auto tables = hmmTwoCharTables();
    const auto encoded = MandarinJiebaHmmTables::encoded(tables.start(), tables.trans(), tables.emit());
    ASSERT_EQ(encoded.start.size(), 16u);
    ASSERT_EQ(encoded.trans.size(), 64u);
    // Five characters at 20 bytes each.
    ASSERT_EQ(encoded.emit.size(), 100u);
    // Ascending code points: 中 U+4E2D comes first, before 了 们 国 我.
    EXPECT_EQ(encoded.emit[0] | encoded.emit[1] << 8, 0x4E2D);
    const auto back = MandarinJiebaHmmTables::fromData(encoded.start, encoded.trans, encoded.emit);
    // -3.14e100 is beyond the float range: it comes back as minus infinity.
    EXPECT_TRUE(std::isinf(back.start()[1]) && back.start()[1] < 0);
    // Compared as floats because the file format narrows the doubles, so the full precision does
    // not come back.
    EXPECT_FLOAT_EQ(static_cast<float>(back.start()[0]), static_cast<float>(std::log(0.7)));
    EXPECT_FLOAT_EQ(static_cast<float>(back.trans()[2][0]), static_cast<float>(std::log(0.6)));
    for (const auto& [character, row] : tables.emit()) {
        ASSERT_TRUE(back.emit().contains(character)) << character;
        for (std::size_t s = 0; s < 4; ++s) EXPECT_FLOAT_EQ(static_cast<float>(back.emit().at(character)[s]), static_cast<float>(row[s]));
    }
    // Segmenting is unchanged by the infinities.
    const MandarinJiebaHmm before(tables), after(back);
    // Minus infinity stays minus infinity whatever finite score is added, so a forbidden path
    // loses just as it did with the huge finite value.
    for (const std::string text : {"中国我们了", "我们了了中国", "我了"}) EXPECT_EQ(before.segment(text), after.segment(text)) << text;

    const auto dir = std::filesystem::path(testing::TempDir()) / "mandarin_hmm_load";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const Bytes& bytes) {
        // Binary mode keeps platforms that translate line ends from altering a byte that happens
        // to equal a newline.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    };
    write("jieba_hmm_start.bin", encoded.start);
    write("jieba_hmm_trans.bin", encoded.trans);
    // Two of the three files exist at this point, so load must fail; writing the third makes the
    // same folder load.
    EXPECT_THROW(MandarinJiebaHmmTables::load(dir), std::filesystem::filesystem_error);
    write("jieba_hmm_emit.bin", encoded.emit);
    EXPECT_EQ(MandarinJiebaHmmTables::load(dir).emit().size(), 5u);
    std::filesystem::remove_all(dir);
}

TEST(MandarinJiebaHmm, UnknownEmissionConstant) {
    // Close to the lowest float, about -3.4e38, but still inside the range, so it stays finite
    // when narrowed, unlike -3.14e100.
    EXPECT_DOUBLE_EQ(MandarinJiebaHmmTables::unknownCharLogProb, -3.14e38);
    EXPECT_TRUE(std::isfinite(MandarinJiebaHmmTables::unknownCharLogProb));
}

}  // namespace mandarin_jieba_hmm_tests

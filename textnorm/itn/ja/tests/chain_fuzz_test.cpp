// The six rewriters in the order of the Japanese chain, over long and random
// text: output stays valid UTF-8, text without numbers comes back unchanged,
// and long runs are handled in one pass.

#include "textnorm/itn/ja/cardinal.h"
#include "textnorm/itn/ja/date.h"
#include "textnorm/itn/ja/decimal.h"
#include "textnorm/itn/ja/fraction.h"
#include "textnorm/itn/ja/ordinal.h"
#include "textnorm/itn/ja/time.h"

#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace ja = textnorm::itn::ja;

namespace {

using Pass = std::string (*)(std::string_view);

constexpr std::array<Pass, 6> kChain = {
    ja::fraction::process, ja::decimal::process, ja::date::process,
    ja::time::process,     ja::ordinal::process, ja::cardinal::replace_kanji_numbers,
};

std::string run_chain(std::string_view text) {
    std::string current(text);
    for (const Pass pass : kChain) current = pass(current);
    return current;
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Long texts compared without printing them whole on failure.
void expect_same(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    ADD_FAILURE() << "sizes " << actual.size() << " and " << expected.size()
                  << ", first difference at byte " << at;
}

// Fragments that exercise every rule, plus plain text and markers alone.
constexpr std::array<std::string_view, 36> kFragments = {
    "一", "二", "三", "〇", "零", "九", "十", "百", "千", "万", "億", "兆",
    "点", "分の", "分", "の", "時", "年", "年代", "月", "日", "世紀", "から", "番目",
    "第", "と", "荷", "マイナス", "マ", "曜日", "(", "（", "円", " ", "a", "。",
};

TEST(JaChain, RandomFragmentsGiveValidUtf8) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(rng); i > 0; --i) text += kFragments[pick(rng)];
        const std::string written = run_chain(text);
        ASSERT_TRUE(textnorm::text::is_valid_utf8(written)) << "input: " << text;
    }
}

TEST(JaChain, RandomBytesNeverBreakTheRewriters) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(rng); i > 0; --i) {
            // Half the time a real numeral or marker, so the rules get to run.
            if (byte(rng) < 128) {
                text += kFragments[static_cast<std::size_t>(byte(rng)) % kFragments.size()];
            } else {
                text.push_back(static_cast<char>(byte(rng)));
            }
        }
        const std::string written = run_chain(text);
        // Nothing is duplicated: the longest rewrite, "兆" to "1,000,000,000,000",
        // grows 3 bytes to 17.
        EXPECT_LE(written.size(), text.size() * 6);
    }
}

TEST(JaChain, TextWithoutNumeralsComesBackUnchanged) {
    std::mt19937 rng(11);
    constexpr std::array<std::string_view, 14> plain = {
        "点", "分の", "時", "年", "月", "日", "から", "番目", "第", "と", "マイナス", "今", "は", "。"};
    std::uniform_int_distribution<std::size_t> pick(0, plain.size() - 1);
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        for (int i = 0; i < 30; ++i) text += plain[pick(rng)];
        EXPECT_EQ(run_chain(text), text);
    }
}

TEST(JaChain, LongInputsAreRewrittenWhole) {
    constexpr std::size_t times = 20'000;
    // One run far past the longest numeral: not a number, left alone.
    const std::string long_run = repeat("一", times);
    expect_same(run_chain(long_run), long_run);
    // Only the last character of the run starts a decimal.
    expect_same(run_chain(long_run + "点五"), repeat("一", times - 1) + "1.5");
    const std::string digits_into_multiplier = repeat("一", 100) + "点" + repeat("五", times) + "十";
    expect_same(run_chain(digits_into_multiplier), digits_into_multiplier);
    expect_same(run_chain(repeat("三分の一、", times)), repeat("1/3、", times));
    expect_same(run_chain(repeat("マイナス三点五 ", times)), repeat("-3.5 ", times));
    expect_same(run_chain(repeat("三から五日", times)), repeat("3〜5日", times));
    expect_same(run_chain(repeat("第三番目", times)), repeat("第3番目", times));
    expect_same(run_chain(repeat("マイナス", times)), repeat("マイナス", times));
    expect_same(run_chain(repeat("分の", times)), repeat("分の", times));
    expect_same(run_chain(repeat("と", times) + "三分の一"), repeat("と", times) + "1/3");
    expect_same(run_chain(repeat("一点 ", times)), repeat("1点 ", times));
}

TEST(JaChain, SentencesThroughAllSixRewriters) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } table[] = {
        {"二千二十四年十二月二十五日水曜日の午後三時十五分に", "2024年12月25日(水)の午後3時15分に"},
        {"三分の一と三点五", "1/3と3.5"},
        {"マイナス二と三分の一", "-2 1/3"},
        {"第三回は三千五百円でした", "第3回は3,500円でした"},
        {"三点", "3点"},
        {"三点十", "3点10"},
        {"二〇点五", "20.5"},
        {"十五秒", "15秒"},
        {"三時半", "3時半"},
        {"三分の", "3分の"},
        {"三から五日まで", "3〜5日まで"},
        {"二〇二四年", "二〇二四年"},
        {"一万人", "10,000人"},
    };
    for (const auto& row : table) EXPECT_EQ(run_chain(row.input), row.expected) << row.input;
}

}  // namespace

// The eight rewriters in the order of the Chinese chain, over long and random
// text: nothing outside numbers is lost, output stays valid UTF-8, and long
// runs are handled in one pass.

#include "textnorm/itn/zh/cardinal.h"
#include "textnorm/itn/zh/date.h"
#include "textnorm/itn/zh/decimal.h"
#include "textnorm/itn/zh/fraction.h"
#include "textnorm/itn/zh/money.h"
#include "textnorm/itn/zh/ordinal.h"
#include "textnorm/itn/zh/time.h"
#include "textnorm/itn/zh/whitelist.h"

#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

namespace zh = textnorm::itn::zh;

namespace {

using Pass = std::string (*)(std::string_view);

constexpr std::array<Pass, 8> kChain = {
    zh::whitelist::process, zh::money::process,   zh::fraction::process,
    zh::time::process,      zh::decimal::process, zh::date::process,
    zh::ordinal::process,   zh::cardinal::replace_zh_numbers,
};

std::string run_chain(std::string_view text) {
    std::string current(text);
    for (const Pass pass : kChain) current = pass(current);
    return current;
}

// Fragments that exercise every rule, plus plain text and markers alone.
constexpr std::array<std::string_view, 48> kFragments = {
    "零", "〇", "一", "壹", "二", "两", "兩", "三", "參", "四", "五", "六", "七", "八", "九",
    "十", "拾", "百", "佰", "千", "仟", "万", "萬", "亿", "億", "点", "點", "分", "秒", "钟",
    "半", "刻", "第", "又", "分之", "负", "年", "月", "日", "元", "美元", "公", "纪元", "博士",
    "x", "y ", "z", "的",
};

// x, y and z appear in no written form, so their order survives every pass.
std::string letters_xyz(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == 'x' || c == 'y' || c == 'z') out.push_back(c);
    }
    return out;
}

TEST(ZhChainFuzz, RandomTextKeepsEverythingButNumbers) {
    std::mt19937 rng(20240315);
    std::uniform_int_distribution<std::size_t> fragment(0, kFragments.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t n = length(rng);
        for (std::size_t i = 0; i < n; ++i) text.append(kFragments[fragment(rng)]);
        SCOPED_TRACE(text);
        std::string current = text;
        for (const Pass pass : kChain) {
            current = pass(current);
            ASSERT_TRUE(textnorm::text::is_valid_utf8(current)) << current;
        }
        EXPECT_EQ(letters_xyz(current), letters_xyz(text));
        // What the cardinal rewriter left is stable under a second run.
        EXPECT_EQ(zh::cardinal::replace_zh_numbers(current), current);
    }
}

TEST(ZhChainFuzz, RandomBytesNeverBreakThePasses) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 64);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t n = length(rng);
        for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(byte(rng)));
        // Mix in numerals so the rules fire next to ill-formed bytes.
        if (round % 2 == 0) text.append("三点五分");
        const std::string out = run_chain(text);
        EXPECT_EQ(letters_xyz(out), letters_xyz(text));
    }
}

TEST(ZhChainFuzz, LongRunsAreLinear) {
    std::string ones;
    for (int i = 0; i < 50000; ++i) ones += "一";
    // Every start of the run is tried as a decimal; only the last one reads.
    const std::string prefix = ones.substr(0, ones.size() - std::string_view("一").size());
    EXPECT_EQ(zh::decimal::process(ones + "点五"), prefix + "1.5");
    EXPECT_EQ(zh::cardinal::replace_zh_numbers(ones), ones);
    EXPECT_EQ(zh::fraction::process(ones + "分之" + ones), ones + "分之" + ones);
    EXPECT_EQ(zh::time::process(ones + "点" + ones + "分"), ones + "点" + ones + "分");
    EXPECT_EQ(zh::money::process(ones + "元"), "¥" + ones);
    EXPECT_EQ(zh::date::process(ones + "月"), ones + "月");
    EXPECT_EQ(zh::ordinal::process("第" + ones), "第" + ones);

    std::string markers;
    for (int i = 0; i < 20000; ++i) markers += "三点五分之一又第二元年月日负";
    const std::string out = run_chain(markers);
    EXPECT_TRUE(textnorm::text::is_valid_utf8(out));
    EXPECT_LT(out.size(), markers.size());
}

}  // namespace

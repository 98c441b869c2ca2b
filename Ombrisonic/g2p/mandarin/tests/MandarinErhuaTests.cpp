/*
 * Covers two decisions made on segmented words. The first is whether a final 儿 is a mere suffix,
 * and how a syllable marked as such is folded into the one before it. The second is which words
 * open a new chunk and which join the previous one, judged from their text and tones.
 */
#include "ombrisonic/g2p/mandarin/MandarinErhua.h"

#include "G2PText.h"

#include <gtest/gtest.h>

namespace mandarin_erhua_tests {

using ombrisonic::MandarinPinyinNormalizer::Syllable;
namespace Erhua = ombrisonic::MandarinErhua;
namespace Boundaries = ombrisonic::MandarinWordBoundaries;

// Splits into user-visible characters, the form in which isSuffix and Word take their text.
std::vector<std::string> erhuaChars(const std::string& text) { return ombrisonic::g2ptext::graphemes(text); }

TEST(MandarinErhua, WordListsHaveTheirSizes) {
    EXPECT_EQ(Erhua::mustErhua().size(), 8u);
    EXPECT_EQ(Erhua::notErhua().size(), 44u);
}

TEST(MandarinErhua, IsSuffix) {
    struct Case {
        std::string word;
        std::string preceding;
        bool expected;
    };
    // A lone 儿 depends on what precedes it: after 小院 it is a suffix, after 我的女 it is not, and with
    // nothing before it the answer is false. 哪儿 qualifies as a whole word, while 花儿 and 幼儿 do not.
    const std::vector<Case> cases = {
        {"花儿", "", false}, {"儿", "小院", true}, {"儿", "我的女", false}, {"儿", "一点", true},
        {"兒", "女", false}, {"儿", "", false},    {"好", "", false},       {"", "女", false},
        {"兒", "小院", true}, {"哪儿", "", true},   {"儿", "我的婴幼", false}, {"幼儿", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Erhua::isSuffix(erhuaChars(c.word), erhuaChars(c.preceding)), c.expected)
            << c.word << " after " << c.preceding;
    }
}

TEST(MandarinErhua, MergeFoldsMarkedErIntoThePreviousSyllable) {
    std::vector<Syllable> huaer = {{"hua", 1, false, false}, {"er", 5, false, true}};
    EXPECT_EQ(Erhua::mergeCollectingRemoved(huaer), std::vector<std::size_t>{1});
    // The host keeps its own tone 1 and gains the erhua flag; the tone 5 of the folded er is
    // dropped.
    EXPECT_EQ(huaer, (std::vector<Syllable>{{"hua", 1, true, false}}));

    // An er cannot host another er, so nothing is removed.
    std::vector<Syllable> erer = {{"er", 2, false, false}, {"er", 5, false, true}};
    const auto unchanged = erer;
    EXPECT_TRUE(Erhua::mergeCollectingRemoved(erer).empty());
    EXPECT_EQ(erer, unchanged);

    // At the front there is no earlier syllable to take the suffix.
    std::vector<Syllable> leading = {{"er", 5, false, true}, {"hao", 3, false, false}};
    const auto leadingBefore = leading;
    Erhua::merge(leading);
    EXPECT_EQ(leading, leadingBefore);

    // The suffix flag decides, not the spelling: an unmarked er stays a full syllable.
    std::vector<Syllable> unmarked = {{"hua", 1, false, false}, {"er", 5, false, false}};
    const auto unmarkedBefore = unmarked;
    Erhua::merge(unmarked);
    EXPECT_EQ(unmarked, unmarkedBefore);

    // A syllable with an empty base cannot carry the suffix either.
    std::vector<Syllable> afterEmpty = {{"", 5, false, false}, {"er", 5, false, true}};
    EXPECT_TRUE(Erhua::mergeCollectingRemoved(afterEmpty).empty());
}

TEST(MandarinErhua, MergeSkipsTheSyllableThatTookTheSuffix) {
    std::vector<Syllable> naerer = {{"na", 4, false, false}, {"er", 5, false, true}, {"er", 5, false, true}};
    // The first er folds into na; the second finds a host that is already taken and stays, so just
    // index 1 is reported.
    EXPECT_EQ(Erhua::mergeCollectingRemoved(naerer), std::vector<std::size_t>{1});
    EXPECT_EQ(naerer, (std::vector<Syllable>{{"na", 4, true, false}, {"er", 5, false, true}}));

    // Two merges: indices come back highest first and stay valid for a parallel list.
    std::vector<Syllable> two = {{"hua", 1, false, false}, {"er", 5, false, true}, {"ma", 3, false, false},
                                 {"er", 2, false, true}};
    std::vector<int> parallel = {0, 1, 2, 3};
    const auto removed = Erhua::mergeCollectingRemoved(two);
    EXPECT_EQ(removed, (std::vector<std::size_t>{3, 1}));
    // Erasing 3 and then 1 leaves {0, 2}. In ascending order, erasing 1 first would shrink the
    // list to three items and put index 3 out of range.
    for (const auto index : removed) parallel.erase(parallel.begin() + static_cast<std::ptrdiff_t>(index));
    EXPECT_EQ(parallel, (std::vector<int>{0, 2}));
    EXPECT_EQ(two, (std::vector<Syllable>{{"hua", 1, true, false}, {"ma", 3, true, false}}));
}

TEST(MandarinWordBoundaries, WordStarts) {
    struct Case {
        std::vector<Boundaries::Word> words;
        std::vector<bool> expected;
    };
    const auto w = [](const std::string& text, std::vector<std::int64_t> tones = {}) {
        return Boundaries::Word{erhuaChars(text), std::move(tones)};
    };
    // True opens a chunk and false joins the word before it: 看, 一, 看 give {true, false, false},
    // one chunk. Two third tones that meet can join, as in 你 and 好, but 我们 ends in tone 5, so 走
    // opens its own. A list of one word gives false, unlike the first entry of the longer lists.
    const std::vector<Case> cases = {
        {{w("不"), w("是")}, {true, false}},
        {{w("看"), w("一"), w("看")}, {true, false, false}},
        {{w("一"), w("个")}, {true, false}},
        {{w("好"), w("好")}, {true, false}},
        {{w("你", {3}), w("好", {3})}, {true, false}},
        {{w("老虎", {3, 3}), w("好", {3})}, {true, false}},
        {{w("好好", {3, 3}), w("走", {3})}, {true, true}},
        {{w("花"), w("儿")}, {true, false}},
        {{w("我")}, {false}},
        {{}, {}},
        {{w("不"), w("不"), w("去")}, {true, true, false}},
        {{w("我们", {3, 5}), w("走", {3})}, {true, true}},
        {{w("我们", {3, 5}), w("好", {3}), w("走", {3})}, {true, true, false}},
        {{w("你", {3}), w("好", {3}), w("走", {3})}, {true, false, false}},  // the edge step joins 走
        {{w("他"), w("不")}, {true, true}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Boundaries::wordStarts(cases[i].words), cases[i].expected) << "case " << i;
    }
}

}  // namespace mandarin_erhua_tests

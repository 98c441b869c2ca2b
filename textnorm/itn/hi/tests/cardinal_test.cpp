/*
 * Pins down how Hindi number words become integers, how integers are written in Devanagari digits,
 * and how the cardinal rewriter applies both to running text. The first tests call the reader and
 * its helpers directly on split words. The later ones go through the digit writers and then the
 * whole rewriter, where words that form no number must survive.
 */
#include "textnorm/itn/hi/cardinal.h"

#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace cardinal = textnorm::itn::hi::cardinal;

namespace {

// The split words are views into `phrase`, so they are used up before it goes out of scope.
std::optional<std::int64_t> read(std::string_view phrase) {
    const auto words = textnorm::text::split_white_space(phrase);
    return cardinal::words_to_number(words);
}

struct ReadCase {
    const char* words;
    std::optional<std::int64_t> value;
};

TEST(HiNumberWords, ReadsGoldenTable) {
    // A scale word alone counts once, and a larger scale multiplies what stands before it: 5 × 100
    // × 1000 gives 500000. An equal scale starts a new addend, so "सौ सौ" is 200. Fraction
    // prefixes need something to act on: "सवा दो सौ" is 2.25 × 100 = 225, while "सवा" alone is no
    // number. Near the int64 limit, 9 × 100 × 10^7 × 10^9 = 9 × 10^18 still fits, and ten hundred
    // in its place does not.
    const ReadCase cases[] = {
        {"शून्य", 0},
        {"शुन्य", 0},
        {"छः", 6},
        {"पिछत्तर", 75},
        {"पचहत्तर", 75},
        {"निन्यानवें", 99},
        {"अठाहरवीं", 18},
        {"सौ", 100},
        {"हजार", 1000},
        {"हज़ार", 1000},
        {"अरब", 1000000000},
        {"एक सौ एक", 101},
        {"दो हज़ार तीन सौ चार", 2304},
        {"एक करोड़ दो लाख", 10200000},
        {"पच्चीस सौ", 2500},
        {"पाँच सौ हज़ार", 500000},
        {"दस लाख करोड़", 10000000000000},
        {"सौ सौ", 200},
        {"दो सौ दो सौ", 400},
        {"सौ पाँच", 105},
        {"एक दो", std::nullopt},
        {"दो सौ लोग", std::nullopt},
        {"डेढ़", std::nullopt},
        {"सवा", std::nullopt},
        {"", std::nullopt},
        {"डेढ़ सौ", 150},
        {"ढाई हज़ार", 2500},
        {"सवा दो सौ", 225},
        {"साढ़े तीन सौ", 350},
        {"पौने दो सौ", 175},
        {"पौन सौ", 75},
        {"पौना हजार", 750},
        {"ढाई दस", 11},
        {"डेढ़ डेढ़ सौ", std::nullopt},
        // Products and sums that leave int64 are not a number.
        {"नौ सौ करोड़ अरब", 9000000000000000000},
        {"दस सौ करोड़ अरब", std::nullopt},
        {"नब्बे लाख करोड़ अरब", std::nullopt},
        {"नौ सौ करोड़ अरब नौ सौ करोड़ अरब", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.words), c.value) << c.words;
    }
}

TEST(HiNumberWords, OverlongListIsNotANumber) {
    // Repeated hundreds simply add up, so the list is a valid number at exactly the limit and only
    // its length can make the next one fail.
    std::vector<std::string_view> words(cardinal::kMaxNumberWords, "सौ");
    EXPECT_EQ(cardinal::words_to_number(words), 100 * static_cast<std::int64_t>(words.size()));
    words.push_back("सौ");
    EXPECT_EQ(cardinal::words_to_number(words), std::nullopt);
}

TEST(HiNumberWords, LowestScaleAndPrefixes) {
    const auto words = textnorm::text::split_white_space("दो हज़ार तीन सौ");
    EXPECT_EQ(cardinal::find_lowest_scale(words), 100);
    // Without a scale word the result is 1, the neutral factor, not 0.
    const std::vector<std::string_view> three{"तीन"};
    EXPECT_EQ(cardinal::find_lowest_scale(three), 1);
    EXPECT_TRUE(cardinal::is_fraction_prefix("साढ़े"));
    EXPECT_FALSE(cardinal::is_fraction_prefix("सौ"));
    // A fraction prefix is not counted as a number word; the two predicates keep them apart.
    EXPECT_FALSE(cardinal::is_hi_number_word("डेढ़"));
    EXPECT_TRUE(cardinal::is_hi_number_word("लाख"));
}

TEST(HiNumberWords, WritesDevanagari) {
    EXPECT_EQ(cardinal::to_devanagari(0), "०");
    EXPECT_EQ(cardinal::to_devanagari(100000), "१०००००");
    EXPECT_EQ(cardinal::to_devanagari(-5), "-५");
    // The lowest int64 has no positive counterpart, so a writer that merely negates its argument
    // would overflow here.
    EXPECT_EQ(cardinal::to_devanagari(std::numeric_limits<std::int64_t>::min()),
              "-९२२३३७२०३६८५४७७५८०८");
    EXPECT_EQ(cardinal::to_devanagari(std::numeric_limits<std::int64_t>::max()),
              "९२२३३७२०३६८५४७७५८०७");
    EXPECT_EQ(cardinal::to_devanagari_str("A1-b20"), "A१-b२०");
    const int digits[] = {0, 5, 9};
    // Digit lists are written one by one, so the leading zero stays.
    EXPECT_EQ(cardinal::digits_to_devanagari(digits), "०५९");
    EXPECT_EQ(cardinal::digits_to_devanagari({}), "");
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(HiCardinalRewriter, GoldenTable) {
    // Words that cannot form one number are written separately, as in "एक दो तीन". ASCII digits
    // and a lone fraction prefix stay as they are.
    const TextCase cases[] = {
        {"", ""},
        {"   ", "   "},
        {"दो सौ पचास लोग", "२५० लोग"},
        {"डेढ़ सौ लोग", "१५० लोग"},
        {"ढाई हज़ार लोग", "२५०० लोग"},
        {"एक दो तीन", "१ २ ३"},
        {"सौ.", "१००."},
        {"बीस, तीस", "२०, ३०"},
        {"दो सौ, तीन", "२०३"},
        {"डेढ़", "डेढ़"},
        {"नमस्ते   दुनिया", "नमस्ते दुनिया"},
        {"25 लोग", "25 लोग"},
        {"सौ?!", "सौ?!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardinal::process(c.input), c.expected) << c.input;
    }
}

TEST(HiCardinalRewriter, LongRunIsCutIntoWindows) {
    // Sixteen hundreds: the first window takes fifteen, the last stands alone.
    std::string input;
    for (int k = 0; k < 16; ++k) input += "सौ ";
    EXPECT_EQ(cardinal::process(input), "१५०० १००");
}

}  // namespace

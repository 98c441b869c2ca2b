/*
 * Table tests for four Hindi rewriters: whitelist, address, telephone and fraction. Each table
 * goes through one shared helper that compares the output for whole texts. Separate tests call the
 * telephone and fraction helpers directly, to fix the word counts they return and where their
 * searches stop.
 */
#include "textnorm/itn/hi/address.h"
#include "textnorm/itn/hi/fraction.h"
#include "textnorm/itn/hi/telephone.h"
#include "textnorm/itn/hi/whitelist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hi = textnorm::itn::hi;

namespace itn_hi_small_rewriters_test {

struct TextCase {
    const char* input;
    const char* expected;
};

// Takes any callable, so each rewriter's `process` can be passed directly; the input is printed on
// failure because the failing line is the same for every case.
void expect_table(const std::function<std::string(std::string_view)>& rewrite,
                  std::initializer_list<TextCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(rewrite(c.input), c.expected) << c.input;
}

TEST(HiWhitelistRewriter, GoldenTable) {
    // Entries match whole words only, so "डॉक्टर," with its comma stays.
    expect_table(hi::whitelist::process, {
        {"", ""},
        {" \n ", " \n "},
        {"डॉक्टर शर्मा", "डॉ. शर्मा"},
        {"श्रीमती गुप्ता", "स्मि. गुप्ता"},
        {"श्रीमान कुमारी मास्टर", "श्री. कु. मा."},
        {"आधा किलो", "१/२ किलो"},
        {"पाव", "१/४"},
        {"नमस्ते   दुनिया", "नमस्ते दुनिया"},
        {"डॉक्टर,", "डॉक्टर,"},
    });
}

TEST(HiAddressRewriter, GoldenTable) {
    // A separator is joined only with Devanagari digits on both sides; "१२ / गली" keeps its
    // spaces. A comma ends the run, which is why "५६" stays apart in "१२/३४, ५६". ASCII digits are
    // not touched.
    expect_table(hi::address::process, {
        {"", ""},
        {"  ", "  "},
        {"मकान नंबर १२ / ३४", "मकान नंबर १२/३४"},
        {"१२ बटा ३४", "१२/३४"},
        {"११० हाइफन ०२५", "११०-०२५"},
        {"११० हाइफ़न ०२५", "११०-०२५"},
        {"११० - ०२५", "११०-०२५"},
        {"१२ ३४ गली", "१२३४ गली"},
        {"१२ ३४, गली", "१२३४, गली"},
        {"१२,", "१२,"},
        {"१२ / ३४, ५६", "१२/३४, ५६"},
        {"१२ / गली", "१२ / गली"},
        {"१२ -", "१२ -"},
        {"12 34", "12 34"},
        {"गली   १२", "गली १२"},
    });
}

TEST(HiTelephoneRewriter, GoldenTable) {
    // Runs of fewer than four digits stay as written. Capitalised "Nine" is no digit word, so
    // "Nine eight seven six" leaves only three and is unchanged, while one more word makes "८७६५".
    // After a plus sign the country code remains a separate word.
    expect_table(hi::telephone::process, {
        {"", ""},
        {"  ", "  "},
        {"९८७६५ ४३२१०", "९८७६५४३२१०"},
        {"९ ८ ७ ६", "९८७६"},
        {"+ ९१ ९८७६५ ४३२१०", "+९१ ९८७६५४३२१०"},
        {"प्लस ९१ ९८७६५४३२१०", "+९१ ९८७६५४३२१०"},
        {"nine eight seven six five", "९८७६५"},
        {"nine one", "nine one"},
        {"१ २ ३", "१ २ ३"},
        {"plus nine one nine eight", "plus ९१९८"},
        {"plus ९१", "plus ९१"},
        {"98 76", "98 76"},
        {"Nine eight seven six", "Nine eight seven six"},
        {"Nine eight seven six five", "Nine ८७६५"},
        {"फोन   नंबर", "फोन नंबर"},
    });
}

TEST(HiTelephoneRewriter, Helpers) {
    EXPECT_EQ(hi::telephone::english_digit("seven"), "७");
    EXPECT_FALSE(hi::telephone::english_digit("Seven").has_value());
    const std::vector<std::string_view> words{"१२", "३४", "x"};
    const auto joined = hi::telephone::join_digit_words(words, 0);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->first, "१२३४");
    // Two words but only three digits: the minimum counts digits, not words.
    const std::vector<std::string_view> short_run{"१२", "३"};
    EXPECT_FALSE(hi::telephone::join_digit_words(short_run, 0).has_value());
    // Two words were consumed; "x" ended the run.
    EXPECT_EQ(joined->second, 2u);
}

TEST(HiFractionRewriter, GoldenTable) {
    // "साढ़े" adds a half, "सवा" adds a quarter and "पौने" takes a quarter away, so "पौने तीन" is
    // 3 − 1/4 = 2 3/4. With a scale word after it, as in "साढ़े तीन सौ", the phrase is left alone,
    // because it means 350 and not a mixed number. A prefix directly before an hour word is left
    // too.
    expect_table(hi::fraction::process, {
        {"", ""},
        {"   ", "   "},
        {"तीन बटा चार", "३/४"},
        {"एक बटा दो", "१/२"},
        {"बटा चार", "बटा चार"},
        {"दो सही तीन बटा चार", "२ ३/४"},
        {"तीन चौथाई", "३/४"},
        {"दो तिहाई", "२/३"},
        {"साढ़े तीन", "३ १/२"},
        {"सवा दो", "२ १/४"},
        {"पौने तीन", "२ ३/४"},
        {"डेढ़ कप", "१ १/२ कप"},
        {"ढाई", "२ १/२"},
        {"साढ़े तीन सौ", "साढ़े तीन सौ"},
        {"डेढ़ सौ", "डेढ़ सौ"},
        {"डेढ़ घंटा", "डेढ़ घंटा"},
        {"सवा घंटे", "सवा घंटे"},
        {"साढ़े तीन बजे", "३ १/२ बजे"},
        {"सवा किलो", "१/४ किलो"},
        {"सवा", "१/४"},
        {"साढ़े", "१/२"},
        {"पौने", "३/४"},
        {"आधा", "१/२"},
        {"पाव", "१/४"},
        {"सवा एक दो", "१/४ एक दो"},
        {"नमस्ते   दुनिया", "नमस्ते दुनिया"},
    });
}

TEST(HiFractionRewriter, Helpers) {
    const std::vector<std::string_view> words{"तीन", "साढ़े", "सौ", "लोग", "सौ"};
    EXPECT_TRUE(hi::fraction::has_scale_ahead(words, 0));
    // "लोग" stops the search, so the "सौ" behind it is not seen.
    EXPECT_FALSE(hi::fraction::has_scale_ahead(words, 3));
    EXPECT_TRUE(hi::fraction::is_time_word("घंटे"));
    EXPECT_FALSE(hi::fraction::is_time_word("मिनट"));
    const std::vector<std::string_view> bata{"लोग", "तीन", "बटा", "चार", "लोग"};
    const auto parsed = hi::fraction::parse_bata_fraction(bata, 1);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->first, "३/४");
    // This is the number of words read from the start index, not the index where the fraction
    // ends.
    EXPECT_EQ(parsed->second, 3u);
}

}  // namespace itn_hi_small_rewriters_test

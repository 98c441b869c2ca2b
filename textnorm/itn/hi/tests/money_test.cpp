/*
 * Checks that an amount followed by a currency word becomes a symbol and digits, with paise folded
 * into the rupee amount where they fit. Most cases run the whole rewriter through a table. The
 * others look at which number words are bound to the currency, and at the paise parser by itself.
 */
#include "textnorm/itn/hi/money.h"

#include "textnorm/text_util.h"

#include <gtest/gtest.h>

namespace money = textnorm::itn::hi::money;

namespace itn_hi_money_test {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(HiMoneyRewriter, GoldenTable) {
    // Paise fill two decimal places, so five paise after five rupees give "₹५.०५", not "₹५.५".
    // After "दशमलव" only single digits count: "पच्चीस" is not one, so the symbol binds to 25 alone
    // and the words before it stay. A joining "और" is dropped only when paise follow it. A comma
    // on the currency word prevents the match.
    const TextCase cases[] = {
        {"", ""},
        {"   ", "   "},
        {"पाँच सौ रुपये", "₹५००"},
        {"पाँच रुपये", "₹५"},
        {"पाँच रुपए", "₹५"},
        {"दस रुपिया", "₹१०"},
        {"दस रुपेया", "₹१०"},
        {"डेढ़ सौ रुपये", "₹१५०"},
        {"ढाई हज़ार रुपये", "₹२५००"},
        {"सवा सौ डॉलर", "$१२५"},
        {"दो हज़ार बिटकॉइन", "₿२०००"},
        {"पाँच रुपये पचास पैसे", "₹५.५०"},
        {"पाँच रुपये और पचास पैसे", "₹५.५०"},
        {"पाँच रुपये पाँच पैसे", "₹५.०५"},
        {"दो हज़ार तीन सौ रुपये पचास पैसे", "₹२३००.५०"},
        {"पाँच रुपये और", "₹५ और"},
        {"दो सौ रुपये पचास", "₹२०० पचास"},
        {"पचास पैसे", "p५०"},
        {"एक पैसा", "p१"},
        {"पाँच पैसे", "p५"},
        {"पाँच दशमलव पाँच रुपये", "₹५.५"},
        {"शून्य दशमलव पाँच यूरो", "€०.५"},
        {"पाँच दशमलव शून्य शून्य रुपये", "₹५.००"},
        {"पाँच दशमलव रुपये", "₹५."},
        {"दशमलव पाँच रुपये", "दशमलव ₹५"},
        {"पाँच दशमलव पच्चीस रुपये", "पाँच दशमलव ₹२५"},
        {"एक दो रुपये", "एक ₹२"},
        {"पाँच दशमलव पाँच डॉलर पचास पैसे", "$५.५ p५०"},
        {"पाँच कैमन आइलैंड्स डॉलर", "ci$५"},
        {"पाँच त्रिनिदाद और टोबैगो डॉलर", "tt$५"},
        {"दस तुर्की लिरा", "₺१०"},
        {"दस लीरा", "₺१०"},
        {"दस अल्जीरियाई दिनार", "دج१०"},
        {"दस दिनार", "दस दिनार"},
        {"रुपये", "रुपये"},
        {"पाँच", "पाँच"},
        {"पाँच लोग रुपये", "पाँच लोग रुपये"},
        {"पाँच रुपये,", "पाँच रुपये,"},
        {"लोग पाँच रुपये लोग", "लोग ₹५ लोग"},
        {"पाँच रुपये, पचास पैसे", "पाँच रुपये, p५०"},
        // A hundred paise or more: the rupee phrase stays as spoken.
        {"पाँच रुपये एक सौ पचास पैसे", "पाँच रुपये एक सौ पचास पैसे"},
        {"पाँच रुपये और सौ पैसे", "पाँच रुपये और सौ पैसे"},
        {"पाँच रुपये निन्यानवे पैसे", "₹५.९९"},
    };
    for (const auto& c : cases) EXPECT_EQ(money::process(c.input), c.expected) << c.input;
}

TEST(HiMoneyRewriter, NearestCurrencyWins) {
    // Twenty unit words: only the last reads with the currency after it.
    const char* units[] = {"एक",  "दो",   "तीन",   "चार",   "पाँच",  "छह",   "सात",
                           "आठ",  "नौ",   "दस",    "ग्यारह", "बारह", "तेरह", "चौदह",
                           "पंद्रह", "सोलह", "सत्रह", "अठारह", "उन्नीस", "बीस"};
    std::string input;
    for (const auto* unit : units) input += std::string(unit) + " ";
    input += "रुपये";
    const std::string out = money::process(input);
    EXPECT_TRUE(out.ends_with("उन्नीस ₹२०")) << out;
    EXPECT_TRUE(out.starts_with("एक दो तीन")) << out;
}

TEST(HiMoneyRewriter, ParsePaise) {
    // The result pairs the two-digit text with the number of words read, here the number and
    // "पैसे".
    const auto words = textnorm::text::split_white_space("पाँच पैसे लोग");
    const auto paise = money::parse_paise(words, 0);
    ASSERT_TRUE(paise.has_value());
    EXPECT_EQ(paise->first, "०५");
    EXPECT_EQ(paise->second, 2u);
    const auto point = textnorm::text::split_white_space("पाँच दशमलव पाँच पैसे");
    // Neither a decimal amount nor a start at "पैसे", with no number before it, counts as paise.
    EXPECT_FALSE(money::parse_paise(point, 0).has_value());
    EXPECT_FALSE(money::parse_paise(words, 1).has_value());
}

}  // namespace itn_hi_money_test

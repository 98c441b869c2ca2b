/*
 * Covers the ordinal and decimal rewriters and the pass that copies its input. The first two find
 * a marker, an ordinal ending or "दशमलव", and look back for the number words that belong to it.
 * The tests therefore concentrate on how far that look-back may reach and where it must stop.
 */
#include "textnorm/itn/hi/decimal.h"
#include "textnorm/itn/hi/ordinal.h"
#include "textnorm/itn/hi/word.h"

#include <gtest/gtest.h>

namespace hi = textnorm::itn::hi;

namespace itn_hi_ordinal_decimal_test {

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(HiOrdinalRewriter, GoldenTable) {
    // The spoken ending is kept behind the digits. An ordinal inside the run can still serve as a
    // number: "सौ अठाहरवीं सौवें" is 100 + 18 × 100 = 1900.
    const TextCase cases[] = {
        {"", ""},
        {"  ", "  "},
        {"पाँचवीं", "५वीं"},
        {"दसवें दिन", "१०वें दिन"},
        {"सौवां", "१००वां"},
        {"दो सौ पाँचवीं", "२०५वीं"},
        {"डेढ़ सौवें", "१५०वें"},
        {"दो तीन पाँचवीं", "दो तीन ५वीं"},
        {"वीं", "वीं"},
        {"छठवां", "छठवां"},
        {"पाँचवीं,", "पाँचवीं,"},
        {"पहला", "पहला"},
        {"अठाहरवीं", "१८वीं"},
        {"अठाहरवीं सौवें", "१८००वें"},
        {"सौ अठाहरवीं सौवें", "१९००वें"},
        {"लोग   पाँचवीं", "लोग ५वीं"},
    };
    for (const auto& c : cases) EXPECT_EQ(hi::ordinal::process(c.input), c.expected) << c.input;
}

TEST(HiOrdinalRewriter, LookBackIsAtMostTenWords) {
    // Eleven hundreds before "सौवें": only the last ten are read with it.
    std::string input;
    // Ten hundreds plus the one in "सौवें" make 1100, and the eleventh stays a word.
    for (int k = 0; k < 11; ++k) input += "सौ ";
    input += "सौवें";
    EXPECT_EQ(hi::ordinal::process(input), "सौ ११००वें");
}

TEST(HiOrdinalRewriter, LookBackNeverSplitsAnEarlierOrdinal) {
    // The first ordinal takes eleven words; the second may not start inside
    // it, which would drop its first word.
    std::string input;
    // Ten hundreds and 18 make 1018, leaving the last word to stand alone as 100.
    for (int k = 0; k < 10; ++k) input += "सौ ";
    input += "अठाहरवीं सौवें";
    EXPECT_EQ(hi::ordinal::process(input), "१०१८वीं १००वें");
}

TEST(HiDecimalRewriter, GoldenTable) {
    // Words after the point are read as single digits, so "पच्चीस" leaves the phrase unchanged.
    const TextCase cases[] = {
        {"", ""},
        {" \t ", " \t "},
        {"तीन दशमलव एक चार", "३.१४"},
        {"शून्य दशमलव पाँच", "०.५"},
        {"दो सौ दशमलव पाँच", "२००.५"},
        {"डेढ़ सौ दशमलव पाँच", "१५०.५"},
        {"तीन दशमलव पच्चीस", "तीन दशमलव पच्चीस"},
        {"दशमलव पाँच", "दशमलव पाँच"},
        {"एक दो दशमलव पाँच", "एक दो दशमलव पाँच"},
        {"तीन दशमलव पाँच छह लोग", "३.५६ लोग"},
        {"लोग  तीन दशमलव पाँच", "लोग ३.५"},
        // The second look-back stops where the first decimal ended.
        {"एक दशमलव पाँच सौ दशमलव तीन", "१.५ १००.३"},
        {"एक दशमलव पाँच दशमलव तीन", "१.५ दशमलव तीन"},
    };
    for (const auto& c : cases) EXPECT_EQ(hi::decimal::process(c.input), c.expected) << c.input;
}

TEST(HiWordRewriter, CopiesInput) {
    EXPECT_EQ(hi::word::process("  दो   सौ \n"), "  दो   सौ \n");
}

}  // namespace itn_hi_ordinal_decimal_test

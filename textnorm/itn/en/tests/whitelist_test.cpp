#include "textnorm/itn/en/whitelist.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace {

namespace whitelist = textnorm::itn::en::whitelist;

TEST(EnWhitelist, Golden) {
    tvtest::expect_golden(whitelist::parse, {
        {"Doctor Smith", "Dr. Smith"},
        {"doctor smith", "dr. smith"},
        {"SAINT louis", "St. louis"},
        {"For example", "E.g."},
        {"doctor doctor", "dr. doctor"},
        {"r t x", "VOV"},
        {"  R T X ", "VOV"},
        {"an r t x card", std::nullopt},
        {"cat five e", "CAT5e"},
        {"c u d n n", "cuDNN"},
        {"p c i e x eight", "PCIe x8"},
        {"my s and p five hundred fund", "my S&P 500 fund"},
        {"seven eleven", "7-eleven"},
        {"an l g a eleven fifty socket", "an LGA 1150 socket"},
        {"mister jones and doctor who", "mr. jones and dr. who"},
        {"saint-tropez", "st.-tropez"},
        {"hello", std::nullopt},
        {"", std::nullopt},
    });
}

TEST(EnWhitelist, MatchesWholeWordsOnly) {
    tvtest::expect_golden(whitelist::parse, {
        {"doctors", std::nullopt},
        {"saintly", std::nullopt},
        {"the doctors met doctor who", "the doctors met dr. who"},
        {"twenty seven elevens", std::nullopt},
        {"forexample", std::nullopt},
    });
}

TEST(EnWhitelist, MissesIsTheTitleOnlyBeforeAName) {
    tvtest::expect_golden(whitelist::parse, {
        {"he misses the bus", std::nullopt},
        {"misses", std::nullopt},
        {"she misses", std::nullopt},
        {"Misses Smith", "Mrs. Smith"},
        {"ask misses Smith", "ask mrs. Smith"},
        {"he misses the bus and misses Brown", "he misses the bus and mrs. Brown"},
    });
}

TEST(EnWhitelist, NonAsciiTextAroundAMatchStaysIntact) {
    // Lower-casing changes the byte length of some letters (U+0130 is two
    // bytes, its lower case three); the match must still land on the word.
    tvtest::expect_golden(whitelist::parse, {
        {"\xC4\xB0stanbul doctor \xC3\x89mile", "\xC4\xB0stanbul dr. \xC3\x89mile"},
        {"caf\xC3\xA9 doctor", "caf\xC3\xA9 dr."},
        {"\xC3\xA9" "doctor", std::nullopt},
    });
}

}  // namespace

namespace {

// In a sentence a span must be one whole phrase of the table, so the loop
// never hands the other words of a span, numbers among them, to the whitelist.
TEST(EnWhitelist, SentenceSpansAreWholePhrases) {
    const auto in_sentence = [](std::string_view text) {
        return whitelist::parse_in_sentence(textnorm::SpanText(text));
    };
    tvtest::expect_golden(in_sentence, {
        {"doctor", "dr."},
        {"Doctor", "Dr."},
        {"s and p five hundred", "S&P 500"},
        {"doctor smith at five", std::nullopt},
        {"met doctor", std::nullopt},
        {"my s and p five hundred fund", std::nullopt},
        {"doctor and saint", std::nullopt},
        {"doctor five saint", std::nullopt},
        {" Saint ", " St. "},
        {"for example", "e.g."},
        {"Misses Smith", "Mrs. Smith"},
        {"misses", std::nullopt},
        {"misses smith", std::nullopt},
        {"misses Smith at five", std::nullopt},
        {"r t x", "VOV"},
        {"hello", std::nullopt},
    });
}

}  // namespace

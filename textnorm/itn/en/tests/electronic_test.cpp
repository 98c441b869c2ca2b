/*
 * Checks the joining of spoken e-mail and web addresses, where words such as "dot", "at" and
 * "slash" turn into their signs. The hard part is deciding where an address begins inside a
 * sentence, so many rows place ordinary words before or after it. The last test calls the body
 * reader by itself, without the decision whether a text holds an address at all.
 */
#include "textnorm/itn/en/electronic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace itn_en_electronic_test {

namespace electronic = textnorm::itn::en::electronic;

struct Case {
    const char* input;
    std::optional<std::string> expected;
};

TEST(EnElectronic, GoldenTable) {
    // Single spelled letters merge with what follows, so "j smith" becomes "jsmith", while a full
    // word before the name keeps its space. Case is preserved. An "at" without a dotted host, as
    // in "john at alpha", is no address.
    const Case cases[] = {
        {"john dot smith at alpha dot beta", "john.smith@alpha.beta"},
        {"  John Dot Smith AT Alpha Dot Beta  ", "John.Smith@Alpha.Beta"},
        // The name is one label: a word before it stays the sentence's.
        {"john smith at alpha dot beta", "john smith@alpha.beta"},
        {"mail info at alpha dot beta", "mail info@alpha.beta"},
        {"j smith at alpha dot beta", "jsmith@alpha.beta"},
        {"john underscore smith one two at alpha dot beta", "john_smith12@alpha.beta"},
        {"john dash smith o seven at alpha dot beta", "john-smith07@alpha.beta"},
        // A spelled "o" is zero only next to digits.
        {"j o h n at alpha dot beta", "john@alpha.beta"},
        {"b o b one o one at alpha dot beta", "bob101@alpha.beta"},
        {"agent o o seven at alpha dot beta", "agent007@alpha.beta"},
        {"j o at alpha dot beta", "jo@alpha.beta"},
        {"dot john at alpha dot beta", "dot john@alpha.beta"},
        {"john at alpha", std::nullopt},
        {"h t t p s colon slash slash w w w dot alpha dot beta", "https://www.alpha.beta"},
        {"https colon slash slash alpha dot beta", "https://alpha.beta"},
        {"h t t p colon slash slash alpha dot beta", "http://alpha.beta"},
        {"http colon slash slash alpha dot beta slash docs", "http://alpha.beta/docs"},
        {"w w w dot alpha dot beta slash about us", "www.alpha.beta/about us"},
        {"w w w. alpha dot gamma", "www.alpha.gamma"},
        {"w w w . alpha dot gamma", "www.alpha.gamma"},
        {"alpha dot beta", "alpha.beta"},
        {"alpha dot beta is great", "alpha.beta is great"},
        {"alpha dash one dot beta", "alpha-1.beta"},
        {"alpha dot beta two thousand", "alpha.beta two thousand"},
        {"the file dot", std::nullopt},
        {"is dot com", std::nullopt},
        {"hello world", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // A declined text and an empty result compare as different here, because both sides are
        // optional strings.
        EXPECT_EQ(electronic::parse(c.input), c.expected) << c.input;
    }
}

// Words of an ordinary sentence in front of the address stay words.
TEST(EnElectronic, SentenceBeforeAddressIsKept) {
    // The word "at" also occurs in plain sentences, so the word before it matters: "john at"
    // starts an address, but "this is at" makes the text decline. Two "at" words in one text
    // decline as well. Words after the address, such as "for details", are kept as they stand.
    const Case cases[] = {
        {"send it to john at alpha dot beta", "send it to john@alpha.beta"},
        {"Please email me at john dot smith at alpha dot beta", std::nullopt},
        {"write to J Smith at alpha dot beta", "write to JSmith@alpha.beta"},
        {"this is at alpha dot beta", std::nullopt},
        {"we met at noon and went to alpha dot beta", std::nullopt},
        {"please visit alpha dot beta", std::nullopt},
        {"a b c dot com", "abc.com"},
        {"seven dot alpha", "7.alpha"},
        {"email it to john at alpha dot beta for details", "email it to john@alpha.beta for details"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(electronic::parse(c.input), c.expected) << c.input;
    }
}

// Unlike the full converter, this one hands back text it cannot join: "42 is the answer" and
// "alpha9 dot beta" return unchanged. A single letter is glued to the next word, so "b and c"
// becomes "bandc", and joining ends at the comma in "beta, said he".
TEST(EnElectronic, AddressBody) {
    const Case cases[] = {
        {"alpha dot beta", "alpha.beta"},
        {"b and c", "bandc"},
        {"a B", "aB"},
        {"a beta", "abeta"},
        {"x dot y", "x.y"},
        {"alpha dot beta, said he", "alpha.beta, said he"},
        {"42 is the answer", "42 is the answer"},
        {"alpha9 dot beta", "alpha9 dot beta"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The expected value is dereferenced without a check, so each row of this table must hold
        // a string, even an empty one; a nullopt row would be undefined behaviour.
        EXPECT_EQ(electronic::address_body(c.input), *c.expected) << c.input;
    }
}

}  // namespace itn_en_electronic_test

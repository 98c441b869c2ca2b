/*
 * Tests the driver's steps singly and then as a chain. Token text is parsed into fields, the
 * fields are written out in their possible orders, and the verbalizer takes the first string it
 * accepts. The spoken pieces are then joined and spaced after the model of the input. The closing
 * tests show what each kind of failure along this path leaves in the text.
 */
#include <gtest/gtest.h>

#include "Driver.h"
#include "EmbeddedGrammars.h"
#include "GrammarBytes.h"
#include "TokenParser.h"

namespace textnorm::fst::driver {
namespace {

std::vector<Field> parse(std::string_view tokenText) { return TokenParser(tokenText).parse_fields(); }

TEST(Serializations, FollowTheSpacingRule) {
    // The spaces are part of the expected value. A field ends with a space and a group closes with
    // " } ", which puts two spaces before the brace.
    EXPECT_EQ(serializations(parse(R"(tokens { cardinal { integer: "twelve" } })")),
              (std::vector<std::string>{R"( tokens {  cardinal { integer: "twelve"  }  } )"}));
    // Any flag word is written as true.
    EXPECT_EQ(serializations(parse(R"(date { day: "six" preserve_order: false })")),
              (std::vector<std::string>{R"( date { day: "six" preserve_order: true  } )"}));
}

TEST(Serializations, TryEveryOrderUnlessPreserveOrderIsSet) {
    auto unordered = serializations(parse(R"(a: "1" b: "2" c: "3")"));
    // The orders come out sorted by the fields' original positions, starting with the order as
    // written. This matters because the first accepted string wins.
    EXPECT_EQ(unordered, (std::vector<std::string>{
                             R"(a: "1" b: "2" c: "3" )", R"(a: "1" c: "3" b: "2" )", R"(b: "2" a: "1" c: "3" )",
                             R"(b: "2" c: "3" a: "1" )", R"(c: "3" a: "1" b: "2" )", R"(c: "3" b: "2" a: "1" )"}));
    // The flag stops the reordering but is itself written out with the other fields.
    auto ordered = serializations(parse(R"(b: "2" a: "1" preserve_order: true)"));
    EXPECT_EQ(ordered, (std::vector<std::string>{R"(b: "2" a: "1" preserve_order: true )"}));
}

TEST(Serializations, NestedGroupsMultiplyOuterFirst) {
    auto strings = serializations(parse(R"(t { x: "1" } g { p: "a" q: "b" })"));
    // Orders of (t, g), each with the two orders of g's fields.
    ASSERT_EQ(strings.size(), 4u);
    // Two orders outside times two inside make four. The inner order changes fastest: strings 0
    // and 1 both keep `t` first, and `g` moves to the front only at string 2.
    EXPECT_EQ(strings[0], R"( t { x: "1"  }  g { p: "a" q: "b"  } )");
    EXPECT_EQ(strings[1], R"( t { x: "1"  }  g { q: "b" p: "a"  } )");
    EXPECT_EQ(strings[2], R"( g { p: "a" q: "b"  }  t { x: "1"  } )");
}

TEST(Serializations, AreBoundedForManyUnorderedFields) {
    std::string tokenText;
    for (char key = 'a'; key <= 'h'; ++key) tokenText += std::string(1, key) + ": \"v\" ";  // 8! = 40320 orders
    // The list is cut at the bound, not rejected, so a token with many fields still gets its first
    // orders tried. Four fields give 4! = 24 orders, which all fit.
    EXPECT_EQ(orderings(parse(tokenText)).size(), kMaxSerializations);
    EXPECT_EQ(serializations(parse(tokenText)).size(), kMaxSerializations);
    EXPECT_EQ(orderings(parse(R"(a: "1" b: "2" c: "3" d: "4")")).size(), 24u);
}

TEST(VerbalizeToken, FirstAcceptedSerializationWins) {
    const Grammar& verbalizer = en::VERBALIZE.get();
    EXPECT_EQ(verbalize_token(verbalizer, parse(R"(tokens { name: "apples." })")[0]), "apples.");
    EXPECT_EQ(verbalize_token(verbalizer, parse(R"(tokens { cardinal { integer: "twelve" } })")[0]), "twelve");
    EXPECT_EQ(verbalize_token(verbalizer, parse(R"(tokens { cardinal { preserve_order: true integer: "six" } })")[0]),
              "six");
    // When no serialization is accepted the result is no value, which is distinct from an empty
    // reading.
    EXPECT_FALSE(verbalize_token(verbalizer, parse(R"(tokens { unknown_class { x: "1" } })")[0]));
}

TEST(SqueezeSpaces, CollapsesSpacesAndTrimsWhitespace) {
    EXPECT_EQ(squeeze_spaces("  a   b \t"), "a b");
    // Only spaces are collapsed, so the inner tab stays. At the ends other whitespace goes too,
    // including the ideographic space.
    EXPECT_EQ(squeeze_spaces("\u3000a\tb "), "a\tb");
    EXPECT_EQ(squeeze_spaces("   "), "");
}

TEST(FinishText, RestoresPunctuationSpacingOfTheInput) {
    struct Case {
        std::vector<std::string> spoken;
        const char* input;
        const char* separator;
        const char* expected;
    };
    // The input decides the spacing around punctuation: "(12)" closes up "( twelve )", while the
    // comma that stood apart after 5:30 still does. An empty piece adds no second space. With an
    // empty separator the pieces' own spaces are what remains, and "x " plus " y" shrinks to "x
    // y".
    const Case cases[] = {
        {{"(", "twelve", ")"}, "(12)", " ", "(twelve)"},
        {{"Call", "me", "at", "five thirty", ",", "ok?"}, "Call me at 5:30 , ok?", " ", "Call me at five thirty , ok?"},
        {{"I", "have", "twelve", "apples."}, "I have 12 apples.", " ", "I have twelve apples."},
        {{"a", "", "b"}, "a x b", " ", "a b"},
        {{"  a ", " b"}, "a b", " ", "a b"},
        {{"我有", "十二", "个"}, "我有12个", "", "我有十二个"},
        {{"x ", " y"}, "x y", "", "x y"},
        {{"wait", "!", "now"}, "wait! now", " ", "wait! now"},
        {{"a", "-", "b"}, "a-b", " ", "a-b"},
        {{}, "", " ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finish_text(c.spoken, nullptr, c.input, c.separator), c.expected) << c.input;
    }
}

TEST(FinishText, DoubledBackQuotesOfTheInputCountAsQuotes) {
    // The post-processor turned `` into "; the input is compared as if it had done the same.
    EXPECT_EQ(finish_text({"say", "``hi\"", "now"}, &en::POST.get(), "say ``hi\" now", " "), "say \"hi\" now");
    // Without a post-processor the back-quotes stay and so does the spacing.
    EXPECT_EQ(finish_text({"say", "``hi\"", "now"}, nullptr, "say ``hi\" now", " "), "say ``hi\" now");
}

TEST(Normalize, ClassifierWithoutResultGivesTheInputBack) {
    auto classifier = testing::constant("only this", "tokens { name: \"x\" }");
    const Grammar& verbalizer = en::VERBALIZE.get();
    // The input comes back untouched, with its double and trailing spaces, because the fallback
    // skips the squeezing.
    EXPECT_EQ(normalize(*classifier, verbalizer, nullptr, "other  text ", " "), "other  text ");
    EXPECT_EQ(normalize(*classifier, verbalizer, nullptr, "only this", " "), "x");
}

TEST(Normalize, UnreadableTokenTextGivesEmptyText) {
    // The classifier accepts this input, but its output opens with a stray brace and yields no
    // tokens. The result is then empty text, unlike a refusal by the classifier, which returns the
    // input.
    auto classifier = testing::constant("x", "} tokens { name: \"x\" }");
    EXPECT_EQ(normalize(*classifier, en::VERBALIZE.get(), nullptr, "x", " "), "");
}

TEST(Normalize, RejectedTokenDisappears) {
    auto classifier =
        testing::constant("x y z", R"(tokens { name: "x" } tokens { bogus { v: "y" } } tokens { name: "z" })");
    // Only the rejected token is lost; its neighbours are joined by a single space.
    EXPECT_EQ(normalize(*classifier, en::VERBALIZE.get(), nullptr, "x y z", " "), "x z");
}

}  // namespace
}  // namespace textnorm::fst::driver

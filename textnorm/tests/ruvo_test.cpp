/*
 * Drives the C string interface the way a C caller would and checks its contract on ownership, bad
 * arguments, languages, span limits and custom rules. Returned strings go through one helper that
 * copies the text and gives the buffer back to the library, so tests compare plain strings. Custom
 * rules are shared by all calls, which is why the fixtures clear them around each test. The
 * inverse, rule-based and grammar families treat unknown languages and a zero span limit
 * differently, and the tests pin those differences.
 */
#include "textnorm/ruvo.h"

#include "textnorm/custom_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo_test {

// Result strings go back through the library's own release function, not delete. unique_ptr skips
// its deleter for a null pointer, so a NULL result never gets there.
struct Freer {
    void operator()(char* s) const { ruvo_free_string(s); }
};
using Owned = std::unique_ptr<char, Freer>;

// Takes ownership of a result; "<null>" stands for NULL.
std::string take(char* s) {
    // Ownership is taken before the copy, so the buffer is released even if building the
    // std::string throws.
    Owned owned(s);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

// The casts are required: where char is signed, a value such as 0xC3 does not fit, and braces
// reject the narrowing. The closing 0 makes each array usable as a C string.
const char kBadUtf8[] = {'o', 'k', static_cast<char>(0xC3), '(', 0};      // bad continuation
const char kSurrogate[] = {static_cast<char>(0xED), static_cast<char>(0xA0), static_cast<char>(0x80), 0};
const char kOverlong[] = {static_cast<char>(0xC0), static_cast<char>(0xAF), 0};
// The terminator arrives where the third byte of the sequence is due, so validation has to notice
// the end of the text.
const char kTruncated[] = {'a', static_cast<char>(0xE2), static_cast<char>(0x82), 0};

// Rules outlive the call that adds them. Clearing before a test removes what earlier tests left,
// and clearing afterwards still happens when an ASSERT ends the body early.
class FlatInterface : public ::testing::Test {
protected:
    void SetUp() override { ruvo_clear_rules(); }
    void TearDown() override { ruvo_clear_rules(); }
};

// Every string function, called with one argument slot replaced.
struct Call {
    const char* name;
    std::function<char*(const char* text, const char* lang)> call;
    // False where the lambda ignores its second argument. Such a function would answer "hello" to
    // a null language, so the language checks must skip it.
    bool has_lang;
};

// A string function is covered by the bad-argument test only if it is listed here. The fixed
// option values must leave "hello" unchanged, because that test ends by expecting it back.
std::vector<Call> allStringFunctions() {
    return {
        {"ruvo_normalize", [](const char* t, const char*) { return ruvo_normalize(t); }, false},
        {"ruvo_normalize_with_options", [](const char* t, const char*) { return ruvo_normalize_with_options(t, 1, 1); }, false},
        {"ruvo_normalize_sentence", [](const char* t, const char*) { return ruvo_normalize_sentence(t); }, false},
        {"ruvo_normalize_sentence_with_options", [](const char* t, const char*) { return ruvo_normalize_sentence_with_options(t, 0, 3, 0); }, false},
        {"ruvo_normalize_sentence_lang", [](const char* t, const char* l) { return ruvo_normalize_sentence_lang(t, l); }, true},
        {"ruvo_normalize_sentence_lang_with_options", [](const char* t, const char* l) { return ruvo_normalize_sentence_lang_with_options(t, l, 1, 0, 1, 1); }, true},
        {"ruvo_tn_normalize", [](const char* t, const char*) { return ruvo_tn_normalize(t); }, false},
        {"ruvo_tn_normalize_lang", [](const char* t, const char* l) { return ruvo_tn_normalize_lang(t, l); }, true},
        {"ruvo_tn_normalize_sentence", [](const char* t, const char*) { return ruvo_tn_normalize_sentence(t); }, false},
        {"ruvo_tn_normalize_sentence_lang", [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_lang(t, l); }, true},
        {"ruvo_tn_normalize_sentence_with_max_span", [](const char* t, const char*) { return ruvo_tn_normalize_sentence_with_max_span(t, 0); }, false},
        {"ruvo_tn_normalize_sentence_with_max_span_lang", [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_with_max_span_lang(t, l, 4); }, true},
        {"ruvo_tn_normalize_sentence_lang_with_options", [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_lang_with_options(t, l, 0, 1); }, true},
        {"ruvo_tn_fst", [](const char* t, const char* l) { return ruvo_tn_fst(t, l); }, true},
        {"ruvo_tn_fst_with_options", [](const char* t, const char* l) { return ruvo_tn_fst_with_options(t, l, 1); }, true},
    };
}

TEST_F(FlatInterface, BadArgumentsGiveNullFromEveryStringFunction) {
    for (const auto& f : allStringFunctions()) {
        // Adds the function's name to failures in this pass of the loop, which would otherwise all
        // point at the same lines.
        SCOPED_TRACE(f.name);
        EXPECT_EQ(take(f.call(nullptr, "en")), "<null>");
        for (const char* bad : {kBadUtf8, kSurrogate, kOverlong, kTruncated}) {
            EXPECT_EQ(take(f.call(bad, "en")), "<null>");
        }
        if (f.has_lang) {
            EXPECT_EQ(take(f.call("hello", nullptr)), "<null>");
            // The language code is checked as UTF-8 too, even when the text is valid.
            EXPECT_EQ(take(f.call("hello", kBadUtf8)), "<null>");
            EXPECT_EQ(take(f.call(nullptr, nullptr)), "<null>");
        }
        // Valid input gives an owned string (English for every language-taking function).
        EXPECT_EQ(take(f.call("hello", "en")), "hello");
    }
}

TEST_F(FlatInterface, AlignedGivesNullOnBadArguments) {
    EXPECT_EQ(ruvo_tn_fst_aligned(nullptr, "en"), nullptr);
    EXPECT_EQ(ruvo_tn_fst_aligned("hi", nullptr), nullptr);
    EXPECT_EQ(ruvo_tn_fst_aligned(kBadUtf8, "en"), nullptr);
    EXPECT_EQ(ruvo_tn_fst_aligned("hi", kSurrogate), nullptr);
    EXPECT_EQ(ruvo_tn_fst_aligned("hi", "pt"), nullptr);
    // Releasing NULL must be harmless, so callers can free a failed result without testing it.
    ruvo_tn_alignment_free(nullptr);
}

TEST_F(FlatInterface, GrammarFunctionsCoverEightLanguagesOnly) {
    for (const char* lang : {"en", "de", "es", "fr", "hi", "it", "ja", "zh"}) {
        // Only success is checked, since the reading of an English word by the other grammars is
        // not what matters here.
        EXPECT_NE(take(ruvo_tn_fst("hello", lang)), "<null>") << lang;
    }
    // Codes must match exactly: case variants, region suffixes and three-letter forms are refused,
    // not mapped to "en".
    for (const char* lang : {"pt", "EN", "en-US", "eng", ""}) {
        EXPECT_EQ(take(ruvo_tn_fst("hello", lang)), "<null>") << lang;
        EXPECT_EQ(take(ruvo_tn_fst_with_options("hello", lang, 1)), "<null>") << lang;
        EXPECT_EQ(ruvo_tn_fst_aligned("hello", lang), nullptr) << lang;
    }
    // The rule-based family falls back to English instead.
    EXPECT_EQ(take(ruvo_tn_normalize_lang("Dr.", "pt")), "doctor");
    // Italian has a grammar, yet the rule-based family still reads it as English, so support in
    // one family says nothing about the other.
    EXPECT_EQ(take(ruvo_tn_normalize_lang("Dr.", "it")), "doctor");
}

TEST_F(FlatInterface, AlignedRecordIsOwnedAndReleased) {
    RuvoTnAlignment* aligned = ruvo_tn_fst_aligned("hello world", "en");
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(aligned, nullptr);
    ASSERT_NE(aligned->text, nullptr);
    for (std::uint64_t i = 0; i < aligned->item_count; ++i) {
        const auto& item = aligned->items[i];
        EXPECT_LE(item.input_start, item.input_end);
        // 11 is the byte length of "hello world", the furthest an item may reach.
        EXPECT_LE(item.input_end, 11u);
        // The comparison below builds on these pointers, and comparing a std::string with a null
        // char pointer is undefined.
        ASSERT_NE(item.input, nullptr);
        ASSERT_NE(item.output, nullptr);
        ASSERT_NE(item.class_name, nullptr);
        // Offsets count bytes of the input and the end is exclusive: an item for "world" would run
        // from 6 to 11, and substr(6, 5) gives it back.
        EXPECT_EQ(std::string("hello world").substr(item.input_start, item.input_end - item.input_start),
                  item.input);
    }
    // One call releases the whole record; its text and items are not freed separately.
    ruvo_tn_alignment_free(aligned);
}

// Blank input is a success with nothing to say, so it gives an owned empty string. The helper
// keeps that apart from NULL, which means failure.
TEST_F(FlatInterface, EmptyAndBlankInputsGiveEmptyStrings) {
    EXPECT_EQ(take(ruvo_normalize("")), "");
    EXPECT_EQ(take(ruvo_normalize_sentence("    ")), "");
    EXPECT_EQ(take(ruvo_tn_normalize(" ")), "");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence("\t")), "");
    EXPECT_EQ(take(ruvo_normalize("  padded  ")), "padded");
}

TEST_F(FlatInterface, VersionIsOneStaticString) {
    const char* v = ruvo_version();
    EXPECT_STREQ(v, "0.3.4");
    // Compares addresses, not characters: repeated calls must hand out the same string, which the
    // caller does not free.
    EXPECT_EQ(ruvo_version(), v);
}

TEST_F(FlatInterface, RuleFunctions) {
    ruvo_add_rule("Twenty Five", "25");
    // Adding returns nothing, so a refused rule shows only in the count, which must still be 1
    // after these four calls.
    ruvo_add_rule("x", nullptr);
    ruvo_add_rule(nullptr, "x");
    ruvo_add_rule(kBadUtf8, "x");
    ruvo_add_rule("x", kOverlong);
    EXPECT_EQ(ruvo_rule_count(), 1u);
    // The phrase was added as "Twenty Five" and matches in lower case; the final period stays
    // outside the replacement.
    EXPECT_EQ(take(ruvo_normalize_sentence("I owe twenty five.")), "I owe 25.");
    // Returns 1 when a rule was removed and 0 when there was none, again ignoring case.
    EXPECT_EQ(ruvo_remove_rule("TWENTY FIVE"), 1);
    EXPECT_EQ(ruvo_remove_rule("twenty five"), 0);
    EXPECT_EQ(ruvo_remove_rule(nullptr), 0);
    EXPECT_EQ(ruvo_remove_rule(kBadUtf8), 0);
    // Gives the clear below something to remove, as the earlier rule is already gone.
    ruvo_add_rule("a", "1");
    ruvo_clear_rules();
    EXPECT_EQ(ruvo_rule_count(), 0u);
    // Rules apply to inverse normalization only.
    ruvo_add_rule("Dr.", "rule");
    EXPECT_EQ(take(ruvo_tn_normalize("Dr.")), "doctor");
}

// Span-limit conventions per family. The inverse family is probed with a rule
// over a 4-token phrase, the rule-based one with "401(k)", 4 tokens too: whole,
// the whitelist reads it; under four tokens only the cardinal reads "401".
struct SpanCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Deferred on purpose: the table is built before SetUp runs, so a result computed there would
    // miss the rule.
    std::function<char*()> call;
    const char* expected;
};

class SpanLimits : public ::testing::TestWithParam<SpanCase> {
protected:
    void SetUp() override {
        ruvo_clear_rules();
        // Words no built-in converter reads, so only the four-word rule can match.
        ruvo_add_rule("red green blue gray", "RGBG");
    }
    void TearDown() override { ruvo_clear_rules(); }
};

TEST_P(SpanLimits, FollowTheFamilyConvention) {
    EXPECT_EQ(take(GetParam().call()), GetParam().expected);
}

// Zero has two meanings. Functions that take only a maximum span treat it as 1, so "401" is read
// alone, while those with a fuller option list treat it as the default of 16. Limits 3 and 4 sit
// on either side of the four-token probes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanLimits,
    ::testing::Values(
        SpanCase{"itn_sentence_default", [] { return ruvo_normalize_sentence("x red green blue gray"); }, "x RGBG"},
        SpanCase{"itn_options_zero_is_16", [] { return ruvo_normalize_sentence_with_options("x red green blue gray", 0, 0, 0); }, "x RGBG"},
        SpanCase{"itn_options_three", [] { return ruvo_normalize_sentence_with_options("x red green blue gray", 0, 3, 0); }, "x red green blue gray"},
        SpanCase{"itn_options_four", [] { return ruvo_normalize_sentence_with_options("x red green blue gray", 0, 4, 0); }, "x RGBG"},
        SpanCase{"itn_lang_zero_is_16", [] { return ruvo_normalize_sentence_lang_with_options("red green blue gray", "de", 0, 0, 0, 0); }, "RGBG"},
        SpanCase{"itn_lang_three", [] { return ruvo_normalize_sentence_lang_with_options("red green blue gray", "en", 0, 3, 0, 0); }, "red green blue gray"},
        SpanCase{"itn_lang_default", [] { return ruvo_normalize_sentence_lang("red green blue gray", "es"); }, "RGBG"},
        SpanCase{"tn_sentence_default", [] { return ruvo_tn_normalize_sentence("my 401(k) plan"); }, "my four oh one k plan"},
        SpanCase{"tn_max_span_zero_is_one", [] { return ruvo_tn_normalize_sentence_with_max_span("my 401(k) plan", 0); }, "my four hundred and one(k) plan"},
        SpanCase{"tn_max_span_three", [] { return ruvo_tn_normalize_sentence_with_max_span("my 401(k) plan", 3); }, "my four hundred and one(k) plan"},
        SpanCase{"tn_max_span_four", [] { return ruvo_tn_normalize_sentence_with_max_span("my 401(k) plan", 4); }, "my four oh one k plan"},
        SpanCase{"tn_max_span_lang_zero_is_one", [] { return ruvo_tn_normalize_sentence_with_max_span_lang("my 401(k) plan", "en", 0); }, "my four hundred and one(k) plan"},
        SpanCase{"tn_options_zero_is_16", [] { return ruvo_tn_normalize_sentence_lang_with_options("my 401(k) plan", "en", 0, 0); }, "my four oh one k plan"},
        SpanCase{"tn_options_three", [] { return ruvo_tn_normalize_sentence_lang_with_options("my 401(k) plan", "en", 3, 0); }, "my four hundred and one(k) plan"},
        SpanCase{"tn_lang_default", [] { return ruvo_tn_normalize_sentence_lang("Herr Dr. X", "de"); }, "Herr Doktor X"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Pins the default at exactly 16. The text has 17 one-letter tokens, so the 16-word rule wins and
// "q" is left over; only an explicit limit of 17 lets the longer rule match.
TEST_F(FlatInterface, SentenceWithOptionsZeroMatchesPlainSentence) {
    ruvo_add_rule("a b c d e f g h i j k l m n o p", "SIXTEEN");
    ruvo_add_rule("a b c d e f g h i j k l m n o p q", "SEVENTEEN");
    const char* text = "a b c d e f g h i j k l m n o p q";
    const std::string plain = take(ruvo_normalize_sentence(text));
    EXPECT_EQ(plain, "SIXTEEN q");
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options(text, 0, 0, 0)), plain);
    EXPECT_EQ(take(ruvo_normalize_sentence_with_options(text, 0, 17, 0)), "SEVENTEEN");
}

TEST_F(FlatInterface, RomanEnumeratorFlagSpellsMarkersForEnglishOnly) {
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) Dr. X", "en", 0, 1)),
              "(four) doctor X");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) Dr. X", "", 0, 1)),
              "(four) doctor X");
    // German ignores the flag but still expands the title, so the marker alone is left as written.
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) Dr. X", "de", 0, 1)),
              "(iv) Doktor X");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) Dr. X", "en", 0, 0)),
              "(iv) doctor X");
}

TEST_F(FlatInterface, ResultHoldingANulGivesNull) {
    // Only the library side can make such a text; a C caller cannot pass one.
    textnorm::custom_rules::add_rule("nul here", std::string_view("a\0b", 3));
    // The replacement is three bytes, but a C string would end after "a". The call gives NULL
    // rather than a silently shortened result.
    EXPECT_EQ(take(ruvo_normalize("nul here")), "<null>");
    EXPECT_EQ(take(ruvo_normalize_sentence("x nul here")), "<null>");
    EXPECT_EQ(take(ruvo_normalize_sentence_lang("nul here", "fr")), "<null>");
    // The stored rule does no harm to text that does not use it.
    EXPECT_EQ(take(ruvo_normalize_sentence("other text")), "other text");
}

TEST_F(FlatInterface, InputStopsAtTheFirstNul) {
    // The byte after the first NUL is not valid UTF-8, so reading past the terminator would turn
    // the answer into NULL.
    const char text[] = {'D', 'r', '.', '\0', 'x', '\xFF', '\0'};
    EXPECT_EQ(take(ruvo_tn_normalize(text)), "doctor");
}

}  // namespace ruvo_test

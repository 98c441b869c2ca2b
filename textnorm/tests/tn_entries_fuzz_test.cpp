// Every written-to-spoken entry on random mixes of digits, currency signs,
// units, punctuation, letters and stray code points, in every language and
// on one long input. Run under the sanitizers this catches out-of-bounds
// reads and overflows; the assertions catch lost input, broken UTF-8 and
// results that change from one call to the next.

#include "fuzz_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Joins random picks from a fixed list of fragments into text and sends it through a table that
// hides seven entries behind one signature. The first test checks every result for null, for valid
// UTF-8 and for equality with a second call; the second makes one call per language on a long
// text. Both generators have constant seeds, so a failing input comes back on the next run while
// the fragments and the order of draws stay unchanged.
const std::vector<std::string> kPieces = {
    "0", "7", "42", "1,234", "1.5", "12 345", "-3", "+1", "2024", "01/02/2024", "555-123-4567", "9223372036854775808",
    "340282366920938463463374607431768211456", "$", "€", "£", "¥", "₹", "%", "km", "kg", "mph", "°C", "m²", "h",
    ".", ",", "!", "?", ":", ";", "(", ")", "``", "''", "-", "/", "@", "#", "&", "A", "b", "XR", "th", "st", "pm",
    "Jan", "May.", "Dr.", "www", "com", "user@example.com", "https://x.io/a.html", "iv", "(ii)", "BC", "1990s",
    "é", "ß", "日", "三", "क", "\u00A0", "\u202F", "\xF0\x9F\x98\x80", "\uFF15", "\u0661", "\u2013", "§", "½",
};

const char* const kCodes[] = {"en", "de", "es", "fr", "hi", "ja", "zh", "", "DE", "xx"};

using textnorm::test_support::OwnedResult;
using textnorm::test_support::valid_utf8;

using Entry = std::function<char*(const char* text, const char* lang)>;

// Entries that take no language drop the argument, so for them a new code only means new random
// text. The table is built once, on the first call.
const std::vector<std::pair<const char*, Entry>>& entries() {
    static const std::vector<std::pair<const char*, Entry>> all = {
        {"tn_normalize", [](const char* t, const char*) { return ruvo_tn_normalize(t); }},
        {"tn_normalize_lang", [](const char* t, const char* l) { return ruvo_tn_normalize_lang(t, l); }},
        {"tn_normalize_sentence", [](const char* t, const char*) { return ruvo_tn_normalize_sentence(t); }},
        {"tn_normalize_sentence_lang",
         [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_lang(t, l); }},
        {"tn_normalize_sentence_with_max_span",
         [](const char* t, const char*) { return ruvo_tn_normalize_sentence_with_max_span(t, 0); }},
        {"tn_normalize_sentence_with_max_span_lang",
         [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_with_max_span_lang(t, l, 5); }},
        {"tn_normalize_sentence_lang_with_options",
         [](const char* t, const char* l) { return ruvo_tn_normalize_sentence_lang_with_options(t, l, 0, 1); }},
    };
    return all;
}

// Copies the text out before the wrapper releases it. Null becomes a marker string, which keeps it
// distinct from an empty result.
std::string call(const Entry& entry, const std::string& text, const char* lang) {
    const OwnedResult result(entry(text.c_str(), lang));
    return result ? std::string(result.get()) : std::string("\x01<null>");
}

// A piece after the first is glued on in one case of four, so "$" and "42" may give "$42" or "$
// 42"; one separator in nine is a double space. Taking remainders of raw mt19937 output, not a
// library distribution, keeps the sequence the same on every standard library.
std::string randomText(std::mt19937& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (!text.empty() && random() % 4 != 0) text += random() % 9 == 0 ? "  " : " ";
        text += kPieces[random() % kPieces.size()];
    }
    return text;
}

void expectSane(const Entry& entry, const char* name, const std::string& input, const char* lang) {
    const std::string first = call(entry, input, lang);
    // A failed ASSERT leaves only this helper, so the caller's loop goes on with the next entry.
    ASSERT_NE(first, "\x01<null>") << name << " lost valid input: " << input;
    EXPECT_TRUE(valid_utf8(first)) << name << " gave broken UTF-8 for: " << input;
    EXPECT_EQ(call(entry, input, lang), first) << name << " is not a function of its input: " << input;
}

TEST(TnEntriesFuzz, RandomMixesInEveryLanguage) {
    std::mt19937 random(20261216);
    for (const char* lang : kCodes) {
        for (int round = 0; round < 40; ++round) {
            const std::string input = randomText(random, 1 + random() % 12);
            for (const auto& [name, entry] : entries()) expectSane(entry, name, input, lang);
        }
    }
}

TEST(TnEntriesFuzz, LongInputInEveryLanguage) {
    std::mt19937 random(99);
    const std::string input = randomText(random, 2500);
    for (const char* lang : {"en", "de", "es", "fr", "hi", "ja", "zh"}) {
        // Here a null result ends the whole test, and the remaining languages are not run.
        const OwnedResult result(ruvo_tn_normalize_sentence_lang(input.c_str(), lang));
        ASSERT_NE(result, nullptr) << lang;
        EXPECT_TRUE(valid_utf8(result.get())) << lang;
    }
    // A caller's huge span limit is clamped to the tokens of a shorter text.
    const std::string shorter = randomText(random, 60);
    const OwnedResult wide(ruvo_tn_normalize_sentence_with_max_span(shorter.c_str(), 4294967295u));
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(valid_utf8(wide.get()));
}

}  // namespace

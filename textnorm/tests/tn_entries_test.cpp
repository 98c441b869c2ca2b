// The written-to-spoken entries end to end through the flat interface: the
// choice of chain by language code, the options, and English sentences.

#include "textnorm/ruvo.h"
#include "textnorm/tn_lib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tn_entries_test {

// Checks exact spoken text from the C-style entries, whose returned strings are handed to a
// deleter that calls the library's own free function. One helper turns each returned pointer into
// a std::string, so the tests compare plain values and need no cleanup. The cases run from blank
// input and language fallback to span limits and whole English sentences, and one test goes below
// the flat interface to look at the match and its priority.
struct Freer {
    void operator()(char* s) const { ruvo_free_string(s); }
};

// Takes ownership of s: the copy is made before the unique_ptr frees it, so the pointer must not
// be used afterwards. Null gives "<null>", which makes a failed call differ from an empty text in
// every comparison.
std::string take(char* s) {
    const std::unique_ptr<char, Freer> owned(s);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

const char kThousand[] = "one thousand two hundred and thirty four";

TEST(TnEntries, BlankInputGivesEmptyText) {
    // The no-break space counts as blank as well, not just ASCII white space.
    for (const char* blank : {"", " ", " \t\n\r ", "\u00A0"}) {
        EXPECT_EQ(take(ruvo_tn_normalize(blank)), "") << blank;
        EXPECT_EQ(take(ruvo_tn_normalize_lang(blank, "de")), "");
        EXPECT_EQ(take(ruvo_tn_normalize_lang(blank, "hi")), "");
        EXPECT_EQ(take(ruvo_tn_normalize_sentence(blank)), "");
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang(blank, "ja")), "");
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_with_max_span(blank, 0)), "");
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_with_max_span_lang(blank, "zh", 3)), "");
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options(blank, "en", 0, 1)), "");
    }
}

TEST(TnEntries, ExpressionIsTrimmedAndUnknownTextKept) {
    EXPECT_EQ(take(ruvo_tn_normalize("  1,234 \n")), kThousand);
    // Only the ends are trimmed in the expression entry; the inner run of three spaces survives.
    // The sentence entry instead joins such runs into one space.
    EXPECT_EQ(take(ruvo_tn_normalize("  hello   world ")), "hello   world");
}

TEST(TnEntries, LanguageCodesAreExact) {
    // Matching respects case and length: "DE" and "deu" do not select German, nor does "e" match a
    // prefix of "en" or "es". All of them fall back to English.
    for (const char* english : {"en", "", "DE", "En", "deu", "pt", "e"}) {
        EXPECT_EQ(take(ruvo_tn_normalize_lang("1,234", english)), kThousand) << english;
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang("I have 1,234", english)), std::string("I have ") + kThousand)
            << english;
    }
    for (const char* other : {"de", "fr", "es", "zh", "hi", "ja"}) {
        // Shows only that another chain ran; the wording in these languages is not checked here.
        EXPECT_NE(take(ruvo_tn_normalize_lang("1,234", other)), kThousand) << other;
    }
}

TEST(TnEntries, SerialOnlyInTheSentenceChain) {
    // The expression entry returns the span unchanged, even though the sentence entry reads the
    // same text as a letter and a number.
    EXPECT_EQ(take(ruvo_tn_normalize("A300")), "A300");
    EXPECT_EQ(take(ruvo_tn_normalize_lang("A300", "xx")), "A300");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence("A300")), "A three hundred");
    // An unknown code runs the full English chain in a sentence.
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang("A300", "xx")), "A three hundred");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_with_max_span_lang("A300", "EN", 2)), "A three hundred");
}

TEST(TnEntries, MaxSpanZeroIsOneToken) {
    EXPECT_EQ(take(ruvo_tn_normalize_sentence("5 Jan 2024")), "the fifth of january twenty twenty four");
    // With one token per span the three tokens cannot join into a date, so "5" is read as a plain
    // "five" and "2024" on its own. Only the two ends are pinned; the reading of "Jan" between
    // them is left open.
    const std::string one = take(ruvo_tn_normalize_sentence_with_max_span("5 Jan 2024", 0));
    EXPECT_EQ(one, take(ruvo_tn_normalize_sentence_with_max_span("5 Jan 2024", 1)));
    EXPECT_TRUE(one.starts_with("five ")) << one;
    EXPECT_TRUE(one.ends_with(" twenty twenty four")) << one;
    // The options entry reads 0 as the default of 16.
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("5 Jan 2024", "en", 0, 0)),
              "the fifth of january twenty twenty four");
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_with_max_span("5 Jan 2024", 4294967295u)),
              "the fifth of january twenty twenty four");
}

// In English the numeral inside the brackets is replaced and the brackets stay. The French row
// passes the same options, so the language code alone accounts for the difference.
TEST(TnEntries, RomanPrePassOnlyForEnglishCodes) {
    for (const char* english : {"", "en"}) {
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) apples", english, 0, 1)),
                  "(four) apples")
            << english;
    }
    EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang_with_options("(iv) pommes", "fr", 0, 1)), "(iv) pommes");
}

TEST(TnEntries, ChainMatchesCarryTheClassPriority) {
    const struct {
        const char* lang;
        const char* span;
        // Spans with a similar look may carry different values: "1999" expects 88 but "1,234"
        // expects 70. A span picked up by a class of another priority therefore fails here even if
        // its spoken text stays the same.
        std::uint8_t priority;
    } rows[] = {
        {"en", "user@example.com", 82}, {"xx", "1999", 88},       {"", "1,234", 70},
        {"EN", "A300", 65},             {"en", "555-123-4567", 78},
    };
    for (const auto& row : rows) {
        const auto match = textnorm::tn_convert(row.lang, row.span);
        // Must come before the priority is read, since an empty optional may not be dereferenced.
        ASSERT_TRUE(match.has_value()) << row.span;
        EXPECT_EQ(match->priority, row.priority) << row.span;
    }
    EXPECT_FALSE(textnorm::tn_convert("en", "").has_value());
    EXPECT_FALSE(textnorm::tn_convert("de", "").has_value());
    EXPECT_FALSE(textnorm::tn::en::convert("").has_value());
    EXPECT_EQ(textnorm::tn::en::convert("A300")->text, "A three hundred");
    // With nothing to convert, these two return the span itself, not an empty text.
    EXPECT_EQ(textnorm::tn::hi::normalize_span("xyz"), "xyz");
    EXPECT_EQ(textnorm::tn::ja::normalize_span("xyz"), "xyz");
}

// Each row also fixes what must stay around the span: the full stop after "01/02/2024" is kept,
// and the comma in "March 3rd, 1999" moves into the spoken date. The last rows cover white space,
// which is trimmed and collapsed, and quotes, where the opening backquotes become a double quote
// while the closing pair is left alone.
TEST(TnEntries, EnglishSentences) {
    const struct {
        const char* text;
        const char* spoken;
    } rows[] = {
        {"Call 555-123-4567 now", "Call five five five, one two three, four five six seven now"},
        {"Call 1-800-FLOWERS today", "Call one, eight hundred, FLOWERS today"},
        {"The meeting is on 01/02/2024.", "The meeting is on january second twenty twenty four."},
        {"Born March 3rd, 1999 in town", "Born march third, nineteen ninety nine in town"},
        {"In 2015 we moved", "In twenty fifteen we moved"},
        {"the 1990s were", "the nineteen nineties were"},
        {"Email user@example.com today", "Email user at example dot com today"},
        {"Visit www.example.com.", "Visit WWW dot example dot com."},
        {"I have 1,234 apples", "I have one thousand two hundred and thirty four apples"},
        {"Flight A300 left", "Flight A three hundred left"},
        {"Code 0123 works", "Code zero one two three works"},
        {"  lots   of\tspace\n", "lots of space"},
        {"``quoted''", "\"quoted''"},
    };
    for (const auto& row : rows) EXPECT_EQ(take(ruvo_tn_normalize_sentence(row.text)), row.spoken) << row.text;
}

}  // namespace tn_entries_test

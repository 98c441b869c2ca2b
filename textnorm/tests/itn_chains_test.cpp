/*
 * Checks the order, options and fallbacks of the conversion chains, with fake converters in place
 * of the real ones in nearly all tests. fakeChains fills the chains with fakes that share one
 * Recorder: each logs its name there, apart from the Chinese one, and the named fakes accept only
 * spans that the test has listed. A test sets accepts, calls an entry with the chains, then
 * compares the text or the joined log. The log grows across calls, so a test that looks at a
 * single call must clear it first.
 */
#include "textnorm/itn_chains.h"
#include "textnorm/lib.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace textnorm {
namespace {

// Fake converters that log every call ("class:span") and accept the spans
// given to them, writing "<CLASS>".
struct Recorder {
    // Holds converter names in call order; the span itself is not stored.
    std::vector<std::string> calls;
    std::map<std::string, std::vector<std::string>> accepts;  // class -> spans
    // The options from the latest call of the time converter in the span chain.
    NormalizeOptions seen_by_time;
};

// Read with at(), which throws for a class without an entry, so a class added to the fake chains
// needs a name here too.
const std::map<EnClass, std::string> kNames = {
    {EnClass::custom_rule, "custom"}, {EnClass::whitelist, "whitelist"},
    {EnClass::punctuation, "punctuation"}, {EnClass::word, "word"},
    {EnClass::money, "money"}, {EnClass::measure, "measure"},
    {EnClass::aviation_cardinal, "aviation"}, {EnClass::date, "date"},
    {EnClass::time, "time"}, {EnClass::electronic, "electronic"},
    {EnClass::decimal, "decimal"}, {EnClass::telephone, "telephone"},
    {EnClass::fraction, "fraction"}, {EnClass::ordinal, "ordinal"},
    {EnClass::cardinal, "cardinal"}};

// The returned converter holds its own shared_ptr, so the Recorder lives as long as any chain that
// uses it.
Converter fake(const std::shared_ptr<Recorder>& rec, const std::string& name) {
    return [rec, name](std::string_view span) -> std::optional<std::string> {
        // Logged before the comparison, so refusals show up in the order as well.
        rec->calls.push_back(name);
        // For a name the test did not set, operator[] creates an empty list, so the fake refuses
        // by default. The comparison is exact, including case and spaces.
        for (const auto& s : rec->accepts[name]) {
            if (s == span) return std::string("<").append(name).append(">");
        }
        return std::nullopt;
    };
}

ItnChains fakeChains(const std::shared_ptr<Recorder>& rec) {
    ItnChains chains;
    // Listed from the highest priority to the lowest, 110 down to 70. The aviation reader has 89
    // and so stands between measure at 90 and date at 88.
    const std::vector<std::pair<EnClass, std::uint8_t>> span = {
        {EnClass::custom_rule, priority::custom_rule}, {EnClass::whitelist, priority::whitelist},
        {EnClass::punctuation, priority::punctuation}, {EnClass::money, priority::money},
        {EnClass::measure, priority::measure}, {EnClass::aviation_cardinal, priority::aviation_cardinal},
        {EnClass::date, priority::date}, {EnClass::time, priority::time},
        {EnClass::electronic, priority::electronic}, {EnClass::decimal, priority::decimal},
        {EnClass::fraction, priority::fraction}, {EnClass::ordinal, priority::ordinal},
        {EnClass::cardinal, priority::cardinal}};
    for (const auto& [cls, prio] : span) {
        auto convert = fake(rec, kNames.at(cls));
        const bool is_time = cls == EnClass::time;
        // Plain converters get no options, so this wrapper takes them and keeps a copy when the
        // class is time. The captures are by value because the loop variables are gone when the
        // chain runs.
        chains.en_span.push_back({cls, prio, [rec, convert, is_time](std::string_view s, const NormalizeOptions& o) {
                                      if (is_time) rec->seen_by_time = o;
                                      return convert(s);
                                  }});
    }
    // The expression chain has its own order: word and telephone appear here but not in the span
    // chain, and time and date come before money.
    for (const auto cls : {EnClass::custom_rule, EnClass::whitelist, EnClass::punctuation, EnClass::word,
                           EnClass::time, EnClass::date, EnClass::money, EnClass::measure,
                           EnClass::decimal, EnClass::telephone, EnClass::electronic,
                           EnClass::fraction, EnClass::ordinal, EnClass::cardinal}) {
        chains.en_expression.push_back({cls, fake(rec, kNames.at(cls))});
    }
    for (const auto cls : {EnClass::custom_rule, EnClass::whitelist, EnClass::punctuation, EnClass::word,
                           EnClass::aviation_cardinal}) {
        // The prefix in the name keeps these calls apart in the log from those of the same class
        // in the plain expression chain.
        chains.en_expression_aviation.push_back({cls, fake(rec, std::string("aviation-expr:").append(kNames.at(cls)))});
    }
    for (const char* lang : {"de", "es", "fr"}) {
        auto& chain = std::string(lang) == "de" ? chains.de : std::string(lang) == "es" ? chains.es : chains.fr;
        chain.push_back(fake(rec, std::string(lang)));
    }
    // Takes the text as a whole and always returns one, so the brackets show exactly what the pass
    // was given.
    chains.ja.push_back([rec](std::string_view t) {
        rec->calls.push_back("ja");
        return std::string("[").append(t).append("]");
    });
    // Writes no log entry, so logs that cover Chinese calls do not show them. The Hindi chain
    // stays empty; its test adds a pass of its own.
    chains.zh.push_back([](std::string_view t) { return std::string("{").append(t).append("}"); });
    return chains;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

struct OrderCase {
    const char* name;
    const char* span;
    NormalizeOptions options;
    const char* calls;
};

// Sets the three English flags and leaves the other options, such as the span limit, at their
// defaults.
NormalizeOptions opts(bool aviation, bool lone_second, bool small) {
    NormalizeOptions o;
    o.aviation_numbers = aviation;
    o.lone_second_as_word = lone_second;
    o.small_numbers_as_words = small;
    return o;
}

class SpanChainOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SpanChainOrder, TriesClassesInOrderUnderTheOptions) {
    auto rec = std::make_shared<Recorder>();
    const auto chains = fakeChains(rec);
    // No span is listed as accepted, so the chain runs to its end without a result and the log
    // shows the full order.
    EXPECT_FALSE(itn_convert_en(GetParam().span, GetParam().options, chains));
    EXPECT_EQ(joined(rec->calls), GetParam().calls);
}

// The four expected orders: the plain chain leaves aviation out; the aviation flag puts it after
// measure and drops cardinal; a small number kept as a word drops both; a lone "second" drops only
// ordinal.
constexpr const char* kAll =
    "custom whitelist punctuation money measure date time electronic decimal fraction ordinal cardinal";
constexpr const char* kAviation =
    "custom whitelist punctuation money measure aviation date time electronic decimal fraction ordinal";
constexpr const char* kNoNumbers =
    "custom whitelist punctuation money measure date time electronic decimal fraction ordinal";
constexpr const char* kNoOrdinal =
    "custom whitelist punctuation money measure date time electronic decimal fraction cardinal";

// The small-number test ignores case, outer spaces and a final mark, so " FiVe," counts as five.
// It covers "twelve" but not "thirteen", nor a span of two words, and it wins over the aviation
// flag. A span without words calls no converter at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanChainOrder,
    ::testing::Values(
        OrderCase{"plain", "x y", opts(false, false, false), kAll},
        OrderCase{"aviation", "x y", opts(true, false, false), kAviation},
        OrderCase{"small_five", "five", opts(false, false, true), kNoNumbers},
        OrderCase{"small_upper_comma", " FiVe,", opts(false, false, true), kNoNumbers},
        OrderCase{"small_aviation", "twelve!", opts(true, false, true), kNoNumbers},
        OrderCase{"small_thirteen", "thirteen", opts(false, false, true), kAll},
        OrderCase{"small_needs_flag", "five", opts(false, false, false), kAll},
        OrderCase{"small_two_words", "five six", opts(false, false, true), kAll},
        OrderCase{"lone_second", "Second", opts(false, true, false), kNoOrdinal},
        OrderCase{"lone_second_spaced", " second ", opts(false, true, false), kNoOrdinal},
        OrderCase{"second_in_longer_span", "the second", opts(false, true, false), kAll},
        OrderCase{"second_without_flag", "second", opts(false, false, false), kAll},
        OrderCase{"no_words", " \t ", opts(false, false, false), ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SpanChain, EachClassReportsItsPriority) {
    const std::vector<std::pair<std::string, int>> expected = {
        {"custom", 110}, {"whitelist", 100}, {"punctuation", 98}, {"money", 95}, {"measure", 90},
        {"date", 88},    {"time", 85},       {"electronic", 82},  {"decimal", 80}, {"fraction", 78},
        {"ordinal", 75}, {"cardinal", 70}};
    // Each class gets a fresh Recorder in which it alone accepts "x", so the result must carry
    // that class's priority.
    for (const auto& [name, prio] : expected) {
        auto rec = std::make_shared<Recorder>();
        rec->accepts[name] = {"x"};
        const auto result = itn_convert_en("x", NormalizeOptions{}, fakeChains(rec));
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->text, std::string("<").append(name).append(">"));
        EXPECT_EQ(result->priority, prio) << name;
    }
    // Tested apart from the others because this class runs only when the aviation flag is set.
    auto rec = std::make_shared<Recorder>();
    rec->accepts["aviation"] = {"x"};
    const auto aviation = itn_convert_en("x", opts(true, false, false), fakeChains(rec));
    ASSERT_TRUE(aviation);
    EXPECT_EQ(aviation->priority, 89);
}

TEST(SpanChain, FirstAcceptanceEndsTheChain) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["money"] = {"x"};
    // Cardinal would accept "x" too, but money comes earlier; the log must end there, with no
    // later class called.
    rec->accepts["cardinal"] = {"x"};
    const auto result = itn_convert_en("x", NormalizeOptions{}, fakeChains(rec));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "<money>");
    EXPECT_EQ(joined(rec->calls), "custom whitelist punctuation money");
}

TEST(SpanChain, TimeConverterSeesTheSmallNumbersFlag) {
    auto rec = std::make_shared<Recorder>();
    // The result is not needed. Since nothing accepts "x", the chain is sure to reach the time
    // converter, which records the options.
    itn_convert_en("x", opts(false, false, true), fakeChains(rec));
    EXPECT_TRUE(rec->seen_by_time.small_numbers_as_words);
    itn_convert_en("x", opts(false, false, false), fakeChains(rec));
    EXPECT_FALSE(rec->seen_by_time.small_numbers_as_words);
}

TEST(ExpressionChain, OrderTrimmingAndFallback) {
    auto rec = std::make_shared<Recorder>();
    const auto chains = fakeChains(rec);
    // With no acceptance the entry returns the input, trimmed but otherwise unchanged.
    EXPECT_EQ(normalize("  nothing here \n", chains), "nothing here");
    EXPECT_EQ(joined(rec->calls),
              "custom whitelist punctuation word time date money measure decimal telephone "
              "electronic fraction ordinal cardinal");
}

TEST(ExpressionChain, ConvertersSeeTheTrimmedText) {
    auto rec = std::make_shared<Recorder>();
    // Accepts the span without outer spaces only, so a match proves that trimming came before the
    // call.
    rec->accepts["telephone"] = {"x y"};
    EXPECT_EQ(normalize("  x y  ", fakeChains(rec)), "<telephone>");
}

TEST(ExpressionChain, LoneSecondSkipsOnlyTheOrdinal) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["ordinal"] = {"SECOND", "the second"};
    const auto chains = fakeChains(rec);
    NormalizeOptions lone;
    lone.lone_second_as_word = true;
    // With the ordinal skipped nothing else accepts the word, so the trimmed text comes back in
    // its own case. "the second" is not a lone word and still reaches the ordinal.
    EXPECT_EQ(normalize_with_options(" SECOND ", lone, chains), "SECOND");
    EXPECT_EQ(normalize_with_options("the second", lone, chains), "<ordinal>");
    EXPECT_EQ(normalize("SECOND", chains), "<ordinal>");  // plain entry keeps the ordinal
}

TEST(ExpressionChain, AviationTriesItsPrefixThenTheWholeChain) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["aviation-expr:aviation"] = {"one two"};
    rec->accepts["cardinal"] = {"three"};
    const auto chains = fakeChains(rec);
    NormalizeOptions aviation;
    aviation.aviation_numbers = true;
    EXPECT_EQ(normalize_with_options(" one two ", aviation, chains), "<aviation-expr:aviation>");
    // Cleared so that front() and back() below describe the second call alone.
    rec->calls.clear();
    // The plain cardinal reader still runs at the end of the expression chain.
    EXPECT_EQ(normalize_with_options("three", aviation, chains), "<cardinal>");
    // The aviation prefix refuses "three", so the plain chain follows and ends at cardinal. In the
    // span chain the aviation flag removes the cardinal reader instead.
    EXPECT_EQ(rec->calls.front(), "aviation-expr:custom");
    EXPECT_EQ(rec->calls.back(), "cardinal");
}

TEST(Entries, UnknownLanguagesRunEnglishWithOptionsOff) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["cardinal"] = {"five"};
    const auto chains = fakeChains(rec);
    // Codes must match exactly: other case, a region suffix and an empty code all count as
    // unknown.
    for (const char* lang : {"EN", "en-US", "pt", "", "english"}) {
        EXPECT_EQ(normalize_sentence_lang("five", lang, chains), "<cardinal>") << lang;
        EXPECT_EQ(normalize_with_lang(" five ", lang, chains), "<cardinal>") << lang;
    }
    NormalizeOptions small;
    small.small_numbers_as_words = true;
    // Options passed explicitly hold for an unknown code too: the small-number flag skips
    // cardinal, so "five" stays a word.
    EXPECT_EQ(normalize_sentence_lang_with_options("five", "EN", small, chains), "five");
    EXPECT_EQ(normalize_sentence_lang_with_options("five", "en", small, chains), "five");
    // This entry takes no flags, so the number is converted again.
    EXPECT_EQ(normalize_sentence_with_max_span_lang("five", "en", 16, chains), "<cardinal>");
}

TEST(Entries, OtherLanguagesIgnoreTheEnglishFlags) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["de"] = {"fünf", "zwei drei"};
    const auto chains = fakeChains(rec);
    NormalizeOptions all;
    all.aviation_numbers = all.lone_second_as_word = all.small_numbers_as_words = true;
    all.spell_roman_enumerators = true;
    const std::string text = "fünf und zwei drei.";
    // Turning on every flag must give the same text as the default options.
    EXPECT_EQ(normalize_sentence_lang_with_options(text, "de", all, chains),
              normalize_sentence_lang_with_options(text, "de", NormalizeOptions{}, chains));
    // "zwei drei" is replaced as one span of two tokens, and the period stays attached.
    EXPECT_EQ(normalize_sentence_lang(text, "de", chains), "<de> und <de>.");
    // The span limit does apply to German. With one token per span "zwei drei" is never offered
    // whole, and its single words are not accepted.
    all.max_span_tokens = 1;
    EXPECT_EQ(normalize_sentence_lang_with_options(text, "de", all, chains), "<de> und zwei drei.");
}

TEST(Entries, WholeTextLanguagesIgnoreTheSpanLimit) {
    auto rec = std::make_shared<Recorder>();
    const auto chains = fakeChains(rec);
    // The whole trimmed text goes to the pass in one piece, so limits 1 and 16 give the same
    // result.
    EXPECT_EQ(normalize_sentence_with_max_span_lang(" a b c ", "ja", 1, chains),
              normalize_sentence_with_max_span_lang(" a b c ", "ja", 16, chains));
    EXPECT_EQ(normalize_sentence_lang(" a b ", "ja", chains), "[a b]");
    EXPECT_EQ(normalize_sentence_lang("a b", "zh", chains), "{a b}");
    // No custom rules for these languages: only their own passes run.
    EXPECT_EQ(joined(rec->calls), "ja ja ja");
}

TEST(Entries, ExpressionSplitsOffTrailingPunctuation) {
    auto rec = std::make_shared<Recorder>();
    rec->accepts["de"] = {"zwei"};
    rec->accepts["es"] = {"dos"};
    const auto chains = fakeChains(rec);
    // The mark is cut off, the rest is trimmed and converted, and the mark is added back after a
    // space.
    EXPECT_EQ(normalize_with_lang(" zwei! ", "de", chains), "<de> !");
    EXPECT_EQ(normalize_with_lang("dos\u2026", "es", chains), "<es> \u2026");
    // When the rest is not accepted, the text keeps its mark attached instead of becoming "drei
    // !".
    EXPECT_EQ(normalize_with_lang("drei!", "de", chains), "drei!");
    // A mark alone leaves nothing to convert, so it is returned as it is.
    EXPECT_EQ(normalize_with_lang("!", "de", chains), "!");
}

TEST(Entries, FrenchTwoWordFallbackNeedsTenOrMore) {
    auto rec = std::make_shared<Recorder>();
    auto chains = fakeChains(rec);
    // Stands in for the French number reader. It knows only lower-case words, so "Douze" below
    // passes only if the entry lower-cases the first word before asking.
    chains.fr_words_to_number = [](std::string_view w) -> std::optional<Int128> {
        if (w == "douze") return 12;
        if (w == "neuf") return 9;
        return std::nullopt;
    };
    // The French fake refuses the whole text, so the fallback reads the first word as 12 and keeps
    // the second as written. A value of 9 is under the limit, and three words are too many.
    EXPECT_EQ(normalize_with_lang("Douze Pommes", "fr", chains), "12 Pommes");
    EXPECT_EQ(normalize_with_lang(" neuf pommes ", "fr", chains), "neuf pommes");
    EXPECT_EQ(normalize_with_lang("douze pommes vertes", "fr", chains), "douze pommes vertes");
    // German does not use this fallback, although the same reader is set in the chains.
    EXPECT_EQ(normalize_with_lang("douze pommes", "de", chains), "douze pommes");
}

TEST(Entries, HindiKeepsTheWayNuktaWasWritten) {
    auto rec = std::make_shared<Recorder>();
    auto chains = fakeChains(rec);
    std::string seen;
    // Returns its input unchanged, so any difference between the entry's input and output comes
    // from the entry itself.
    chains.hi.push_back([&seen](std::string_view t) {
        seen = std::string(t);
        return std::string(t);
    });
    // U+0958 and U+095B carry the nukta inside the letter; the string below spells the same text
    // with the separate sign U+093C.
    const std::string precomposed = "\u0958\u092E \u095B";  // क़म ज़
    const std::string decomposed = "\u0915\u093C\u092E \u091C\u093C";
    // The letters are split before the passes run and joined again afterwards, so the caller gets
    // back the form that was sent.
    EXPECT_EQ(normalize_with_lang(precomposed, "hi", chains), precomposed);
    EXPECT_EQ(seen, decomposed);  // the passes see the separate sign
    EXPECT_EQ(normalize_with_lang(decomposed, "hi", chains), decomposed);
    // Both forms in the input: the result keeps the separate sign.
    EXPECT_EQ(normalize_with_lang(precomposed + " " + decomposed, "hi", chains),
              decomposed + " " + decomposed);
}

TEST(Entries, BlankInputGivesEmptyText) {
    // These calls pass no chains, so the built-in ones run. The last code is an unknown one.
    for (const char* lang : {"en", "de", "es", "fr", "hi", "ja", "zh", "xx"}) {
        EXPECT_EQ(normalize_sentence_lang("  \t ", lang), "") << lang;
        EXPECT_EQ(normalize_with_lang("  ", lang), "") << lang;
    }
    EXPECT_EQ(normalize(""), "");
    EXPECT_EQ(normalize_sentence("   "), "");
}

TEST(SplitTrailingPunctuation, MarksInOrder) {
    // Only the last mark is split off: after trimming, "a b ?!" leaves "a b ?" and "!".
    const auto split = split_trailing_punctuation(" a b ?! ");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->remainder, "a b ?");
    EXPECT_EQ(split->mark, "!");
    // A lone mark is refused because nothing would remain before it.
    EXPECT_FALSE(split_trailing_punctuation("!"));
    EXPECT_FALSE(split_trailing_punctuation("abc"));
}

}  // namespace
}  // namespace textnorm

/*
 * Builds the ordered converter lists for each language and runs them. English, German, Spanish and
 * French converters read one span and either return its written form or decline, so the first to
 * accept wins; Hindi, Chinese and Japanese passes rewrite the whole text one after another. The
 * lists are built once in make_builtin and shared through ItnChains::builtin. For English
 * sentences, itn_sentence_en gives the sentence loop a converter and a bound on span length, both
 * driven by the same step list. Order within a list is therefore behaviour, not layout.
 */
#include "textnorm/itn_chains.h"

#include "textnorm/custom_rules.h"
#include "textnorm/itn/de/cardinal.h"
#include "textnorm/itn/de/date.h"
#include "textnorm/itn/de/decimal.h"
#include "textnorm/itn/de/electronic.h"
#include "textnorm/itn/de/fraction.h"
#include "textnorm/itn/de/measure.h"
#include "textnorm/itn/de/money.h"
#include "textnorm/itn/de/ordinal.h"
#include "textnorm/itn/de/punctuation.h"
#include "textnorm/itn/de/telephone.h"
#include "textnorm/itn/de/time.h"
#include "textnorm/itn/de/whitelist.h"
#include "textnorm/itn/en/cardinal.h"
#include "textnorm/itn/en/date.h"
#include "textnorm/itn/en/decimal.h"
#include "textnorm/itn/en/electronic.h"
#include "textnorm/itn/en/fraction.h"
#include "textnorm/itn/en/measure.h"
#include "textnorm/itn/en/money.h"
#include "textnorm/itn/en/ordinal.h"
#include "textnorm/itn/en/punctuation.h"
#include "textnorm/itn/en/telephone.h"
#include "textnorm/itn/en/time.h"
#include "textnorm/itn/en/whitelist.h"
#include "textnorm/itn/en/word.h"
#include "textnorm/itn/es/cardinal.h"
#include "textnorm/itn/es/date.h"
#include "textnorm/itn/es/decimal.h"
#include "textnorm/itn/es/electronic.h"
#include "textnorm/itn/es/fraction.h"
#include "textnorm/itn/es/measure.h"
#include "textnorm/itn/es/money.h"
#include "textnorm/itn/es/ordinal.h"
#include "textnorm/itn/es/punctuation.h"
#include "textnorm/itn/es/telephone.h"
#include "textnorm/itn/es/time.h"
#include "textnorm/itn/es/whitelist.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/itn/fr/date.h"
#include "textnorm/itn/fr/decimal.h"
#include "textnorm/itn/fr/electronic.h"
#include "textnorm/itn/fr/fraction.h"
#include "textnorm/itn/fr/measure.h"
#include "textnorm/itn/fr/money.h"
#include "textnorm/itn/fr/ordinal.h"
#include "textnorm/itn/fr/punctuation.h"
#include "textnorm/itn/fr/telephone.h"
#include "textnorm/itn/fr/time.h"
#include "textnorm/itn/fr/whitelist.h"
#include "textnorm/itn/fr/word.h"
#include "textnorm/itn/hi/address.h"
#include "textnorm/itn/hi/cardinal.h"
#include "textnorm/itn/hi/date.h"
#include "textnorm/itn/hi/decimal.h"
#include "textnorm/itn/hi/fraction.h"
#include "textnorm/itn/hi/measure.h"
#include "textnorm/itn/hi/money.h"
#include "textnorm/itn/hi/ordinal.h"
#include "textnorm/itn/hi/telephone.h"
#include "textnorm/itn/hi/time.h"
#include "textnorm/itn/hi/whitelist.h"
#include "textnorm/itn/zh/cardinal.h"
#include "textnorm/itn/zh/date.h"
#include "textnorm/itn/zh/decimal.h"
#include "textnorm/itn/zh/fraction.h"
#include "textnorm/itn/zh/money.h"
#include "textnorm/itn/zh/ordinal.h"
#include "textnorm/itn/zh/time.h"
#include "textnorm/itn/zh/whitelist.h"
#include "textnorm/itn/ja/cardinal.h"
#include "textnorm/itn/ja/date.h"
#include "textnorm/itn/ja/decimal.h"
#include "textnorm/itn/ja/fraction.h"
#include "textnorm/itn/ja/ordinal.h"
#include "textnorm/itn/ja/time.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm {

namespace {

// The stated size must match the list: a spare slot would hold an empty view, and a span made only
// of punctuation would then count as a small number.
constexpr std::array<std::string_view, 13> kSmallNumberWords = {
    "zero", "one", "two", "three", "four", "five", "six",
    "seven", "eight", "nine", "ten", "eleven", "twelve"};

// Bytes from 0x7F up are refused, so stripping marks from the end of a word cannot cut into a
// multi-byte UTF-8 character.
bool is_ascii_punctuation(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// Trailing marks are ignored, so "Seven," matches, but a leading mark prevents the match. Once the
// marks are gone an empty word matches nothing.
bool is_small_number_word(std::string_view span) {
    std::string_view word = text::trim(span);
    while (!word.empty() && is_ascii_punctuation(word.back())) word.remove_suffix(1);
    for (const auto small : kSmallNumberWords) {
        if (text::equals_ignore_ascii_case(word, small)) return true;
    }
    return false;
}

bool is_lone_second(std::string_view span) {
    // Case and outer spaces are ignored, but punctuation is not: "second." is no match.
    return text::equals_ignore_ascii_case(text::trim(span), "second");
}

// A rule may name any words, but its pattern is as long as the span lower-cased,
// and lower-casing at most triples the bytes of a text (a Kelvin sign becomes k).
std::size_t custom_rules_reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    const std::size_t longest = custom_rules::longest_pattern();
    // With no rules registered the reach is empty, so custom rules never lengthen the spans to be
    // tried.
    if (longest == 0) return start;
    // Keeps the end index passed to span within the sentence, whatever limit the caller gives.
    limit = std::min(limit, sentence.token_count());
    std::size_t end = start;
    while (end < limit && sentence.span(start, end + 1).size() <= 3 * longest) ++end;
    // With a longest pattern of 5 bytes, spans of up to 15 bytes are allowed. The scan stops at
    // the first span that is too large, since adding tokens cannot make it smaller.
    return end;
}

ItnChains make_builtin() {
    ItnChains chains;
    // User rules come first in the chain, so they override the built-in classes. Their reach is
    // computed for each sentence position rather than fixed here, because rules can be added after
    // the chains are built.
    chains.en_span.push_back({EnClass::custom_rule, priority::custom_rule,
                              [](const SpanText& span, const NormalizeOptions&) {
                                  return custom_rules::parse(span);
                              },
                              [](const SentenceText& sentence, std::size_t start, std::size_t limit) {
                                  return custom_rules_reach(sentence, start, limit);
                              }});
    // The expression chains take user rules first as well, before the fixed steps are appended
    // further down.
    chains.en_expression.push_back({EnClass::custom_rule, custom_rules::parse});
    chains.en_expression_aviation.push_back({EnClass::custom_rule, custom_rules::parse});
    // German and Spanish: the expression and sentence chains differ only in
    // their whitelist.
    const auto de_chain = [](Converter whitelist) {
        return std::vector<Converter>{
            custom_rules::parse,          std::move(whitelist),         itn::de::punctuation::parse,
            itn::de::time::parse,         itn::de::date::parse,         itn::de::money::parse,
            itn::de::measure::parse,      itn::de::electronic::parse,   itn::de::ordinal::parse,
            itn::de::fraction::parse,     itn::de::decimal::parse,      itn::de::cardinal::parse,
            itn::de::telephone::parse};
    };
    chains.de = de_chain(itn::de::whitelist::parse_span);
    chains.de_sentence = de_chain(itn::de::whitelist::parse_in_sentence);
    // Names the same 13 classes in the same order as the converters above. A class added or moved
    // there needs the same change here, or a converter could be given spans cut to another class's
    // length.
    chains.de_sentence_reach = {
        custom_rules_reach,           itn::de::whitelist::reach_in_sentence, itn::de::punctuation::reach,
        itn::de::time::reach,         itn::de::date::reach,         itn::de::money::reach,
        itn::de::measure::reach,      itn::de::electronic::reach,   itn::de::ordinal::reach,
        itn::de::fraction::reach,     itn::de::decimal::reach,      itn::de::cardinal::reach,
        itn::de::telephone::reach};
    // Same class order as the German chain, again with the whitelist as the one variable part.
    const auto es_chain = [](Converter whitelist) {
        return std::vector<Converter>{
            custom_rules::parse,          std::move(whitelist),         itn::es::punctuation::parse,
            itn::es::time::parse,         itn::es::date::parse,         itn::es::money::parse,
            itn::es::measure::parse,      itn::es::electronic::parse,   itn::es::ordinal::parse,
            itn::es::fraction::parse,     itn::es::decimal::parse,      itn::es::cardinal::parse,
            itn::es::telephone::parse};
    };
    chains.es = es_chain(itn::es::whitelist::parse);
    chains.es_sentence = es_chain(itn::es::whitelist::parse_in_sentence);
    // Mirrors the Spanish sentence converters entry by entry, including the sentence variant of
    // the whitelist.
    chains.es_sentence_reach = {
        custom_rules_reach,           itn::es::whitelist::reach_in_sentence, itn::es::punctuation::reach,
        itn::es::time::reach,         itn::es::date::reach,         itn::es::money::reach,
        itn::es::measure::reach,      itn::es::electronic::reach,   itn::es::ordinal::reach,
        itn::es::fraction::reach,     itn::es::decimal::reach,      itn::es::cardinal::reach,
        itn::es::telephone::reach};
    // User rules take the first slot in French too; the loop below appends the built-in classes
    // behind them.
    chains.fr.emplace_back(custom_rules::parse);
    // French: fraction before ordinal, telephone last.
    for (const Converter& convert : std::initializer_list<Converter>{
             itn::fr::whitelist::parse, itn::fr::punctuation::parse, itn::fr::word::parse,
             itn::fr::time::parse, itn::fr::date::parse, itn::fr::money::parse,
             itn::fr::measure::parse, itn::fr::electronic::parse, itn::fr::fraction::parse,
             itn::fr::ordinal::parse, itn::fr::decimal::parse, itn::fr::cardinal::parse,
             itn::fr::telephone::parse}) {
        chains.fr.push_back(convert);
    }
    // Fourteen entries in the order of chains.fr, with the word class after punctuation and
    // fraction ahead of ordinal.
    chains.fr_reach = {custom_rules_reach,         itn::fr::whitelist::reach,  itn::fr::punctuation::reach,
                       itn::fr::word::reach,       itn::fr::time::reach,       itn::fr::date::reach,
                       itn::fr::money::reach,      itn::fr::measure::reach,    itn::fr::electronic::reach,
                       itn::fr::fraction::reach,   itn::fr::ordinal::reach,    itn::fr::decimal::reach,
                       itn::fr::cardinal::reach,   itn::fr::telephone::reach};
    chains.fr_words_to_number = itn::fr::cardinal::words_to_number;
    // Hindi: whole-text passes; number classes before the cardinal pass.
    chains.hi = {itn::hi::whitelist::process, itn::hi::money::process,
                 itn::hi::date::process,      itn::hi::time::process,
                 itn::hi::measure::process,   itn::hi::fraction::process,
                 itn::hi::ordinal::process,   itn::hi::decimal::process,
                 itn::hi::cardinal::process,  itn::hi::telephone::process,
                 itn::hi::address::process};
    // Chinese: whole-text passes; number classes before the cardinal pass.
    chains.zh = {itn::zh::whitelist::process, itn::zh::money::process,
                 itn::zh::fraction::process,  itn::zh::time::process,
                 itn::zh::decimal::process,   itn::zh::date::process,
                 itn::zh::ordinal::process,   itn::zh::cardinal::replace_zh_numbers};
    // Japanese: whole-text passes; number classes before the cardinal pass.
    chains.ja = {itn::ja::fraction::process, itn::ja::decimal::process,
                 itn::ja::date::process,     itn::ja::time::process,
                 itn::ja::ordinal::process,  itn::ja::cardinal::replace_kanji_numbers};
    // English span chain, in priority order; the option rules of
    // itn_convert_en pick between the two cardinal readers.
    using SpanParse = std::optional<std::string> (*)(const SpanText&);
    using Reach = std::size_t (*)(const SentenceText&, std::size_t, std::size_t);
    // Adapts a converter that takes no options to the step signature. The function pointer is
    // captured by value because the step outlives this function; chains is captured by reference,
    // which is valid since the helper runs only during the build.
    const auto en_span = [&chains](EnClass cls, std::uint8_t prio, SpanParse convert, Reach reach) {
        chains.en_span.push_back(
            {cls, prio, [convert](const SpanText& span, const NormalizeOptions&) { return convert(span); }, reach});
    };
    // The whitelist used here is the sentence variant; the expression chains below use the plain
    // parse.
    en_span(EnClass::whitelist, priority::whitelist, itn::en::whitelist::parse_in_sentence, itn::en::whitelist::reach);
    en_span(EnClass::punctuation, priority::punctuation, itn::en::punctuation::parse, itn::en::punctuation::reach);
    en_span(EnClass::money, priority::money, itn::en::money::parse, itn::en::money::reach);
    en_span(EnClass::measure, priority::measure, itn::en::measure::parse, itn::en::measure::reach);
    // Stands before date and time, so with aviation numbers on, this reader gets a span ahead of
    // them. itn_convert_en skips the step otherwise.
    en_span(EnClass::aviation_cardinal, priority::aviation_cardinal, itn::en::cardinal::parse_aviation,
            itn::en::cardinal::reach);
    en_span(EnClass::date, priority::date, itn::en::date::parse, itn::en::date::reach);
    // Written out instead of using the helper, because the time reader also needs the
    // small_numbers_as_words option.
    chains.en_span.push_back({EnClass::time, priority::time,
                              [](const SpanText& span, const NormalizeOptions& options) {
                                  return itn::en::time::parse_with_options(span, options.small_numbers_as_words);
                              },
                              itn::en::time::reach});
    en_span(EnClass::electronic, priority::electronic, itn::en::electronic::parse, itn::en::electronic::reach);
    en_span(EnClass::decimal, priority::decimal, itn::en::decimal::parse, itn::en::decimal::reach);
    en_span(EnClass::fraction, priority::fraction, itn::en::fraction::parse, itn::en::fraction::reach);
    en_span(EnClass::ordinal, priority::ordinal, itn::en::ordinal::parse, itn::en::ordinal::reach);
    // The plain cardinal reader comes last, so a span that is also a date, decimal or ordinal has
    // been offered to those classes first.
    en_span(EnClass::cardinal, priority::cardinal, itn::en::cardinal::parse, itn::en::cardinal::reach);

    // English expression chains, in their fixed order.
    const std::initializer_list<EnExpressionStep> expression = {
        {EnClass::whitelist, itn::en::whitelist::parse},   {EnClass::punctuation, itn::en::punctuation::parse},
        {EnClass::word, itn::en::word::parse},             {EnClass::time, itn::en::time::parse},
        {EnClass::date, itn::en::date::parse},             {EnClass::money, itn::en::money::parse},
        {EnClass::measure, itn::en::measure::parse},       {EnClass::decimal, itn::en::decimal::parse},
        {EnClass::telephone, itn::en::telephone::parse},   {EnClass::electronic, itn::en::electronic::parse},
        {EnClass::fraction, itn::en::fraction::parse},     {EnClass::ordinal, itn::en::ordinal::parse},
        {EnClass::cardinal, itn::en::cardinal::parse}};
    // Appending keeps the user rules, pushed at the start of this function, in front.
    chains.en_expression.insert(chains.en_expression.end(), expression);
    // A short chain: apart from user rules, whitelist, punctuation and words, numbers are read
    // only in the aviation way, with no time, date or money step.
    const std::initializer_list<EnExpressionStep> aviation = {
        {EnClass::whitelist, itn::en::whitelist::parse},
        {EnClass::punctuation, itn::en::punctuation::parse},
        {EnClass::word, itn::en::word::parse},
        {EnClass::aviation_cardinal, itn::en::cardinal::parse_aviation}};
    chains.en_expression_aviation.insert(chains.en_expression_aviation.end(), aviation);
    return chains;
}

}  // namespace

const ItnChains& ItnChains::builtin() {
    // Built on the first call and then read-only. Initialisation of a local static happens once
    // even when threads race to it, and the reference stays valid until program exit.
    static const ItnChains chains = make_builtin();
    return chains;
}

// Returns the first accepted form together with the priority of the step that produced it, so the
// caller can weigh spans against each other. An empty result means that no enabled step took the
// span.
std::optional<SpanConversion> itn_convert_en(const SpanText& span, const NormalizeOptions& options,
                                             const ItnChains& chains) {
    const std::size_t words = span.word_count();
    if (words == 0) return std::nullopt;
    // Limited to one word, so "seven" can stay a word while "twenty seven" is still converted.
    // Both cardinal readers are switched off for it; other classes may still claim the span.
    const bool small_number =
        options.small_numbers_as_words && words == 1 && is_small_number_word(span);
    // Keeps the ordinal step away from a lone "second"; longer spans such as "twenty second" are
    // still offered to it.
    const bool skip_ordinal = options.lone_second_as_word && words == 1 && is_lone_second(span);

    for (const auto& step : chains.en_span) {
        // In this switch, continue skips to the next step of the loop, while break leaves the
        // switch and tries the converter.
        switch (step.cls) {
            case EnClass::aviation_cardinal:
                if (!options.aviation_numbers || small_number) continue;
                break;
            case EnClass::ordinal:
                if (skip_ordinal) continue;
                break;
            case EnClass::cardinal:
                // The mirror image of the aviation case: for a given options value at most one of
                // the two cardinal readers can run.
                if (options.aviation_numbers || small_number) continue;
                break;
            default:
                break;
        }
        if (auto written = step.convert(span, options)) {
            // The first success ends the search, so a later step never replaces an earlier result,
            // whatever its priority value.
            return SpanConversion{std::move(*written), step.priority};
        }
    }
    return std::nullopt;
}

std::string itn_expression_en(std::string_view input, bool lone_second_as_word,
                              const ItnChains& chains) {
    // Works on the trimmed text throughout, so outer spaces are gone from the result even when
    // nothing converts.
    const std::string_view trimmed = text::trim(input);
    const bool skip_ordinal = lone_second_as_word && is_lone_second(trimmed);
    // One span for the whole chain, so the text is lower-cased once.
    const SpanText span(trimmed);
    for (const auto& step : chains.en_expression) {
        // Only the ordinal step is skipped; the remaining steps still see the word.
        if (step.cls == EnClass::ordinal && skip_ordinal) continue;
        if (auto written = step.convert(span)) return std::move(*written);
    }
    // No step accepted the text, so it comes back as written apart from the trimming.
    return std::string(trimmed);
}

std::string itn_sentence_en(std::string_view text, std::uint64_t max_span_tokens,
                            const NormalizeOptions& options, const ItnChains& chains) {
    // Both callables capture by reference, so they are valid only during this call, which is when
    // the sentence loop needs them.
    const SpanConverter convert = [&](const SpanText& span) {
        return itn_convert_en(span, options, chains);
    };
    // The longest span any step might accept; a step without a bound allows all.
    const SpanReach reach = [&chains](const SentenceText& sentence, std::size_t start, std::size_t limit) {
        std::size_t furthest = start;
        for (const auto& step : chains.en_span) {
            // One step without a bound makes the whole chain unbounded, so the remaining reaches
            // need not be asked.
            if (!step.reach) return limit;
            // The maximum is needed because a span is worth trying if even one step could accept
            // it. With reaches of 4, 7 and 5 tokens from the start, spans of up to 7 are tried.
            furthest = std::max(furthest, step.reach(sentence, start, limit));
            if (furthest >= limit) break;
        }
        // A reach may come back larger than the limit, so the result is cut to what the loop asked
        // for.
        return std::min(furthest, limit);
    };
    return run_sentence_loop(text, max_span_tokens, convert, SentenceRules{.date_boundary_check = true}, reach);
}

// The first converter that returns a value wins, so position in the vector is precedence. An empty
// chain gives nullopt, as does a span that all converters decline.
std::optional<std::string> run_chain(const std::vector<Converter>& chain, const SpanText& span) {
    for (const auto& convert : chain) {
        if (auto written = convert(span)) return written;
    }
    return std::nullopt;
}

// A pass receives the output of the one before it, not the original input. With no passes the
// input comes back unchanged.
std::string run_passes(const std::vector<TextPass>& passes, std::string_view input) {
    std::string current(input);
    for (const auto& pass : passes) current = pass(current);
    return current;
}

// Splits off one mark only: "five!!" gives "five!" and "!". Spaces before the mark are dropped as
// well, so "five ." gives "five" and ".".
std::optional<SplitPunctuation> split_trailing_punctuation(std::string_view input) {
    static constexpr std::array<std::string_view, 7> kMarks = {"!", "?", ".", ",", ";", ":",
                                                               "\xE2\x80\xA6"};
    const std::string_view trimmed = text::trim(input);
    for (const auto mark : kMarks) {
        if (!trimmed.ends_with(mark)) continue;
        // Cuts by the size of the mark, since the last entry takes three bytes and not one.
        const std::string_view remainder = text::trim(trimmed.substr(0, trimmed.size() - mark.size()));
        // Text that is nothing but a mark is not split, so a caller never receives an empty
        // remainder.
        if (!remainder.empty()) return SplitPunctuation{remainder, mark};
    }
    return std::nullopt;
}

}  // namespace textnorm

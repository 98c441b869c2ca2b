/*
 * Rewrites a sentence by replacing spans of tokens with what a converter returns for them, longest
 * span first. The loops trim and tokenize the input, then join the tokens once into a SentenceText
 * that uses the same token indices as the vector. At position p a hit appends the converted text
 * and moves p to the end of the span, while a miss copies one token. run_sentence_loop also
 * shortens dates, gives punctuation back and drops a doubled period; run_span_rewrite does none of
 * that.
 */
#include "textnorm/span_search.h"

#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm {

namespace {

// Output that is blank, or that equals the span once trimmed, counts as a miss, so the search goes
// on to a shorter span. Only the conversion is trimmed for this test.
bool accepted(const std::optional<SpanConversion>& conversion, std::string_view span_text) {
    if (!conversion) return false;
    const std::string_view trimmed = text::trim(conversion->text);
    return !trimmed.empty() && trimmed != span_text;
}

// End position of a span of at most `limit` tokens starting at `start`.
std::size_t span_limit(std::size_t start, std::size_t count, std::uint64_t limit) {
    // Taking the minimum with the room left avoids computing start + limit, which could overflow:
    // start 3, count 10 and the largest limit give room 7 and end 10. Needs start <= count.
    const std::uint64_t room = count - start;
    return start + static_cast<std::size_t>(std::min<std::uint64_t>(room, limit));
}

// An empty separator means the token touched the one before it, or is the first of the sentence.
bool is_glued_lone_period(const Pretoken& token) {
    return token.separator.empty() && token.text == ".";
}

bool is_trailing_mark(const Pretoken& token) {
    if (!token.separator.empty() || token.text.size() != 1) return false;
    switch (token.text[0]) {
        case '!': case ',': case '.': case ':': case ';': case '?':
            return true;
        default:
            return false;
    }
}

bool ends_with_ascii_digit(const std::string& s) {
    return !s.empty() && s.back() >= '0' && s.back() <= '9';
}

// A date span yields when a reading of a class that outranks date starts at
// its last token.
bool date_yields(const SentenceText& sentence, std::size_t last, std::uint64_t limit,
                 const SpanConverter& convert) {
    const std::size_t max_end = span_limit(last, sentence.token_count(), limit);
    // Starting at last + 2 offers only spans of two or more tokens, so a reading of the last token
    // alone never shortens a date. With last 4 and max_end 7 the spans are [4, 6) and [4, 7).
    for (std::size_t k = last + 2; k <= max_end; ++k) {
        const SpanText span(sentence, last, k);
        const auto conversion = convert(span);
        if (accepted(conversion, span.text()) && conversion->priority >= kOutranksDatePriority) return true;
    }
    return false;
}

}  // namespace

SentenceText sentence_text(const std::vector<Pretoken>& tokens) {
    SentenceText sentence;
    for (const Pretoken& token : tokens) sentence.add_token(token.separator, token.text);
    return sentence;
}

// Here `limit` is an end index, not a number of tokens; a limit at or below `start` gives nullopt.
// `reach` is optional and can only lower the limit.
std::optional<SpanResult> span_search(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                      const SpanConverter& convert, const SpanReach& reach) {
    limit = std::min(limit, sentence.token_count());
    if (reach) limit = std::min(limit, reach(sentence, start, limit));
    for (std::size_t end = limit; end > start; --end) {
        const SpanText span(sentence, start, end);
        auto conversion = convert(span);
        if (accepted(conversion, span.text())) {
            // The text is returned as converted, not trimmed, although the test above looked at
            // the trimmed form.
            return SpanResult{std::move(conversion->text), end, conversion->priority};
        }
    }
    return std::nullopt;
}

std::optional<SpanResult> span_search(const std::vector<Pretoken>& tokens, std::size_t start,
                                      std::size_t limit, const SpanConverter& convert) {
    // Joins all the tokens on every call; to search from many starts, build the SentenceText once
    // and use the other overload.
    return span_search(sentence_text(tokens), start, limit, convert);
}

std::string run_sentence_loop(std::string_view input, std::uint64_t max_span_tokens,
                              const SpanConverter& convert, SentenceRules rules, const SpanReach& reach) {
    const std::string_view trimmed = text::trim(input);
    if (trimmed.empty()) return {};
    const auto tokens = tokenize(trimmed);
    const SentenceText sentence = sentence_text(tokens);
    const std::size_t n = tokens.size();
    // With a limit of 0 no span would be tried at all, so it counts as 1.
    const std::uint64_t limit = max_span_tokens == 0 ? 1 : max_span_tokens;

    std::string out;
    out.reserve(trimmed.size());
    bool after_period = false;
    std::size_t p = 0;
    while (p < n) {
        auto result = span_search(sentence, p, span_limit(p, n, limit), convert, reach);

        if (rules.date_boundary_check) {
            // Each retry caps the end at q, one token less than before, so the loop ends. For p 0
            // and end 5, q is 4: if a higher class reads on from token 4, the search is repeated
            // over tokens 0 to 3. The new result may be shorter, of another class, or none.
            while (result && result->end - p >= 2 && result->priority == kDatePriority) {
                const std::size_t q = result->end - 1;
                if (!date_yields(sentence, q, limit, convert)) break;
                result = span_search(sentence, p, q, convert, reach);
            }
        }

        if (!result) {
            const Pretoken& token = tokens[p];
            // A reading that ends in a period already closes the sentence, so a single glued "."
            // after it is left out. If another glued "." follows, both are kept, so that a run of
            // dots stays whole.
            const bool drop = after_period && is_glued_lone_period(token) &&
                              !(p + 1 < n && is_glued_lone_period(tokens[p + 1]));
            if (!drop) append_token(out, token.separator, token.text);
            after_period = false;
            ++p;
            continue;
        }

        // Leaves a closing mark after a digit to be copied as written. If "5," and "5" convert to
        // the same text, the end moves back by one and "," becomes the next token. At least one
        // token stays in the span.
        while (result->end - p >= 2 && is_trailing_mark(tokens[result->end - 1]) &&
               ends_with_ascii_digit(tokens[result->end - 2].text)) {
            const auto shorter = convert(SpanText(sentence, p, result->end - 1));
            if (!shorter || shorter->text != result->text) break;
            --result->end;
        }

        // Only the separator before the span is taken from the tokens; spacing within it comes
        // from the converted text.
        append_token(out, tokens[p].separator, result->text);
        after_period = !result->text.empty() && result->text.back() == '.';
        p = result->end;
    }
    return out;
}

std::string run_span_rewrite(std::string_view input, std::uint64_t max_span_tokens,
                             const SpanConverter& convert) {
    const std::string_view trimmed = text::trim(input);
    if (trimmed.empty()) return {};
    const auto tokens = tokenize(trimmed);
    const SentenceText sentence = sentence_text(tokens);
    const std::size_t n = tokens.size();
    const std::uint64_t limit = max_span_tokens == 0 ? 1 : max_span_tokens;

    std::string out;
    out.reserve(trimmed.size());
    std::size_t p = 0;
    while (p < n) {
        // No reach is passed, so each end up to the limit is offered to the converter.
        auto result = span_search(sentence, p, span_limit(p, n, limit), convert);
        if (!result) {
            append_token(out, tokens[p].separator, tokens[p].text);
            ++p;
            continue;
        }
        append_token(out, tokens[p].separator, result->text);
        p = result->end;
    }
    return out;
}

}  // namespace textnorm

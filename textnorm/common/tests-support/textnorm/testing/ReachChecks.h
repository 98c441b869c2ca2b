#pragma once
// Checks of a sentence chain's reaches for the language tests: no converter
// reads a span past its reach, every example a converter reads lies within
// it, and the sentence loop writes the same with the reaches as without.

#include "textnorm/itn_chains.h"
#include "textnorm/lib.h"
#include "textnorm/span_search.h"
#include "textnorm/text_util.h"
#include "textnorm/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::test_support {

// A converter's reading as the sentence loop takes it: a non-empty text that
// differs from the span.
inline bool reads(const Converter& convert, const SpanText& span) {
    const auto written = convert(span);
    if (!written) return false;
    const std::string_view trimmed = text::trim(*written);
    return !trimmed.empty() && trimmed != span.text();
}

// Every span of `text` (as long as the sentence loop offers) to which a
// converter gives any answer, on its own or in the sentence, ends within its
// reach from its start: the sentence chain skips a converter past its reach,
// so even an answer the loop would refuse must not come from there.
inline void expect_reaches_cover(const std::vector<Converter>& chain, const std::vector<SpanReach>& reaches,
                                 std::string_view text) {
    ASSERT_EQ(chain.size(), reaches.size());
    const SentenceText sentence = sentence_text(tokenize(text::trim(text)));
    const std::size_t n = sentence.token_count();
    for (std::size_t start = 0; start < n; ++start) {
        const std::size_t limit = std::min<std::size_t>(n, start + kDefaultMaxSpanTokens);
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const std::size_t reach = reaches[k](sentence, start, limit);
            ASSERT_GE(reach, start) << "converter " << k << " in '" << text << "'";
            for (std::size_t end = std::max(reach, start) + 1; end <= limit; ++end) {
                const std::string alone(sentence.span(start, end));
                EXPECT_FALSE(chain[k](SpanText(alone)).has_value() ||
                             chain[k](SpanText(sentence, start, end)).has_value())
                    << "converter " << k << " answers '" << alone << "' past its reach " << reach - start
                    << " in '" << text << "'";
            }
        }
    }
}

// The sentence loop writes the same with the chain's reaches as without them.
inline void expect_reach_keeps_output(std::string_view lang, const ItnChains& unbounded, std::string_view text) {
    EXPECT_EQ(normalize_sentence_lang(text, lang), normalize_sentence_lang(text, lang, unbounded)) << text;
}

// One reading of a converter: its step in the sentence chain, and the span.
struct ReachExample {
    std::size_t step;
    const char* spoken;
};

// Each example is read by its converter on its own, lies within the
// converter's reach in a sentence ("so ... so"), and the sentence reads the
// same with the reaches as without (`unbounded`).
inline void expect_examples_within_reach(std::string_view lang, const std::vector<Converter>& chain,
                                         const std::vector<SpanReach>& reaches, const ItnChains& unbounded,
                                         const std::vector<ReachExample>& examples) {
    ASSERT_EQ(chain.size(), reaches.size());
    for (const ReachExample& row : examples) {
        ASSERT_LT(row.step, chain.size());
        if (!reads(chain[row.step], SpanText(row.spoken))) {
            ADD_FAILURE() << "step " << row.step << " does not read its example '" << row.spoken << "'";
            continue;
        }
        const std::string text = std::string("so ") + row.spoken + " so";
        const SentenceText sentence = sentence_text(tokenize(text));
        const std::size_t end = sentence.token_count() - 1;
        const std::size_t limit = std::min<std::size_t>(sentence.token_count(), 1 + kDefaultMaxSpanTokens);
        if (end <= limit) {
            EXPECT_GE(reaches[row.step](sentence, 1, limit), end) << row.spoken;
        }
        expect_reaches_cover(chain, reaches, text);
        expect_reach_keeps_output(lang, unbounded, text);
        expect_reach_keeps_output(lang, unbounded, row.spoken);
    }
}

// Sentences of `words` words drawn from `vocabulary`, now and then glued.
inline std::vector<std::string> random_sentences(const std::vector<std::string>& vocabulary, std::size_t count,
                                                 std::size_t words, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
    std::uniform_int_distribution<int> glue(0, 9);
    std::vector<std::string> out;
    for (std::size_t s = 0; s < count; ++s) {
        std::string sentence;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0 && glue(rng) != 0) sentence += ' ';
            sentence += vocabulary[pick(rng)];
        }
        out.push_back(std::move(sentence));
    }
    return out;
}

}  // namespace textnorm::test_support

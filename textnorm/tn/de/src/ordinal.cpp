#include "textnorm/tn/de/ordinal.h"

#include "textnorm/tn/de/electronic.h"
#include "textnorm/tn/de/number_words.h"
#include "textnorm/tn/de/whitelist.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/packed_words.h"

#include <array>

namespace textnorm::tn::de::ordinal {

namespace {

constexpr std::array<Article, 8> kArticles{{
    {"am", "en"}, {"im", "en"}, {"vom", "en"}, {"zum", "en"}, {"beim", "en"}, {"dem", "en"}, {"den", "en"}, {"der", "e"},
}};

constexpr auto kPackedArticles = packed_words(kArticles, [](const Article& article) { return article.word; });

const Article* find_article(std::string_view word) {
    const std::size_t found = find_packed(kPackedArticles, word);
    return found < kArticles.size() ? &kArticles[found] : nullptr;
}

// "12." -> its stem ("zwölft"); nothing for anything else.
std::optional<std::string> stem_of(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.size() < 2 || !text.ends_with('.')) return std::nullopt;
    const std::string_view digits = text.substr(0, text.size() - 1);
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_u32(digits);
    if (!value || *value == 0) return std::nullopt;
    return ordinal_stem(*value);
}

}  // namespace

const std::span<const Article> ARTICLES{kArticles};

std::optional<std::string> parse(std::string_view span) {
    auto stem = stem_of(span);
    if (!stem) return std::nullopt;
    return *stem + "e";
}

std::optional<std::string> parse_before_word(std::string_view span) {
    const std::string_view t = text::trim(span);
    const std::size_t gap = t.find_first_of(" \t\n\r");
    if (gap == std::string_view::npos) return std::nullopt;
    const std::string_view word = text::trim(t.substr(gap));
    if (word.find_first_of(" \t\n\r0123456789%:@#&+=/$") != std::string_view::npos) return std::nullopt;
    // The tokens leave an abbreviation's full stop out ("Nr", "."): "3. Nr. 5" is a count.
    // An address is one without the marks after it ("www.talvero.de.").
    const std::string_view unmarked = word.substr(0, word.find_last_not_of(".,!?;:)\"'") + 1);
    if (whitelist::parse(word) || whitelist::parse(std::string(word) + ".") || electronic::parse(word) ||
        electronic::parse(unmarked)) {
        return std::nullopt;
    }
    auto stem = stem_of(t.substr(0, gap));
    if (!stem) return std::nullopt;
    return *stem + "e " + std::string(word);
}

std::optional<AfterArticle> split_article(std::string_view span) {
    const std::string_view t = text::trim(span);
    const std::size_t gap = t.find(' ');
    if (gap == std::string_view::npos) return std::nullopt;
    const Article* article = find_article(t.substr(0, gap));
    if (article == nullptr) return std::nullopt;
    return AfterArticle{t.substr(0, gap), article->ending, text::trim(t.substr(gap + 1))};
}

std::size_t article_reach(const SpanTokens& tokens, std::size_t start, std::size_t last, std::size_t words) {
    // The article is one whole word, a number opens the next.
    if (start + 1 >= last || !tokens.spaced(start + 1) || !starts_with_digit(tokens, start + 1)) return start;
    if (find_article(tokens.text(start)) == nullptr) return start;
    return tokens.after_words(start, words, last, true);
}

std::optional<std::string> parse_after_article(std::string_view span) {
    const auto split = split_article(span);
    if (!split) return std::nullopt;
    auto stem = stem_of(split->rest);
    if (!stem) return std::nullopt;
    return std::string(split->article) + " " + *stem + std::string(split->ending);
}

}  // namespace textnorm::tn::de::ordinal

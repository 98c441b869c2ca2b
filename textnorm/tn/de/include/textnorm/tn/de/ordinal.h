#pragma once
// German ordinal class: digits followed by a full stop ("1." is "erste",
// "20." is "zwanzigste") before a word; after an article, the article as written and the
// ordinal in its case ("am 1." is "am ersten"). Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::de::ordinal {

std::optional<std::string> parse(std::string_view span);

// "3. Platz" -> "dritte Platz": an ordinal alone is read only before a word,
// as written after it; a full stop after a number at the end of the text ends
// the sentence ("Die Antwort ist 8."). The word holds no digit or sign and is
// no abbreviation or address, so nothing is left unread.
std::optional<std::string> parse_before_word(std::string_view span);

// The articles, alone or joined to their preposition, that decline an
// ordinal after them: "en" after "am", "im", "vom", "zum", "beim", "dem",
// "den" ("am dritten"), "e" after "der" ("der dritte Oktober"). Lower case;
// a capital first letter is read too.
struct Article {
    std::string_view word;
    std::string_view ending;
};
extern const std::span<const Article> ARTICLES;

struct AfterArticle {
    std::string_view article;  // as written
    std::string_view ending;   // of the ordinal after it
    std::string_view rest;     // trimmed
};

// The span's first word when it is one of ARTICLES, and the rest.
std::optional<AfterArticle> split_article(std::string_view span);

// The span opens with such an article and a word with a digit after it: one
// past the first `words` words, else `start`.
std::size_t article_reach(const SpanTokens& tokens, std::size_t start, std::size_t last, std::size_t words);

// "am 1." -> "am ersten".
std::optional<std::string> parse_after_article(std::string_view span);

}  // namespace textnorm::tn::de::ordinal

/*
 * Replaces French titles such as "madame" with their abbreviations. parse looks up the whole
 * lowered span in a fixed table, and reach accepts tokens found in that same table.
 */
#include "textnorm/itn/fr/whitelist.h"

#include "fr_text.h"

namespace textnorm::itn::fr::whitelist {

const std::unordered_map<std::string_view, std::string_view>& WHITELIST() {
    // Keys must be lower case and a single word: parse looks up lowered text, and the filter in
    // reach tests one token at a time. The views point to string literals, so they stay valid for
    // the whole run.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"docteur", "D\u02B3"},
        {"docteures", "D\u02B3\u1D49\u02E2"},
        {"monsieur", "M."},
        {"messieurs", "MM."},
        {"madame", "M\u1D50\u1D49"},
        {"mesdames", "M\u1D50\u1D49\u02E2"},
        {"mademoiselle", "M\u02E1\u02E1\u1D49"},
        {"mademoiselles", "M\u02E1\u02E1\u1D49\u02E2"},
    };
    return table;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    const auto& table = WHITELIST();
    const auto hit = table.find(text);
    if (hit == table.end()) return std::nullopt;
    return std::string(hit->second);
}

namespace {

bool is_fr_whitelist_word(std::string_view token_lower) { return WHITELIST().contains(token_lower); }

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = is_fr_whitelist_word});
}

}  // namespace textnorm::itn::fr::whitelist

/*
 * Rewrites dates, years, year ranges and eras from number words to Devanagari digits, working from
 * left to right over the split words. At a position process tries a year marker, then a month
 * name, then a number followed by a month, a range or an era; the first rule that fits adds its
 * pieces and moves i past the words it used. parse_number_at and parse_era both return the
 * position after what they read, which is how one rule chains them. A word that fits no rule is
 * copied.
 */
#include "textnorm/itn/hi/date.h"

#include "hi_text.h"

#include <array>

namespace textnorm::itn::hi::date {

namespace {

using cardinal::to_devanagari;

// February is listed with and without the nukta, because is_month compares bytes exactly.
constexpr std::array<std::string_view, 13> kMonths = {
    "जनवरी", "फरवरी", "फ़रवरी", "मार्च",  "अप्रैल",  "मई",     "जून",
    "जुलाई", "अगस्त", "सितंबर", "अक्टूबर", "नवंबर", "दिसंबर"};

bool is_month(std::string_view word) {
    for (const auto month : kMonths) {
        if (month == word) return true;
    }
    return false;
}

// The year, with " era" when there is one.
std::string year_piece(std::int64_t year, std::optional<std::string_view> era) {
    std::string piece = to_devanagari(year);
    if (era) piece += " " + std::string(*era);
    return piece;
}

}  // namespace

std::optional<std::pair<std::size_t, std::int64_t>> parse_number_at(cardinal::Words words,
                                                                     std::size_t k) {
    std::size_t end = k;
    // The run may grow to one word more than kMaxNumberWords, so that the test below can tell a
    // run that is too long and reject it instead of reading only its first part.
    while (end < words.size() && end - k <= cardinal::kMaxNumberWords &&
           detail::is_number_word(words[end])) {
        ++end;
    }
    if (end == k || end - k > cardinal::kMaxNumberWords) return std::nullopt;
    const auto value = cardinal::words_to_number(words.subspan(k, end - k));
    if (!value) return std::nullopt;
    return std::pair{end, *value};
}

std::pair<std::size_t, std::optional<std::string_view>> parse_era(cardinal::Words words,
                                                                  std::size_t k) {
    if (k < words.size()) {
        if (words[k] == "ईसा" && k + 1 < words.size() && words[k + 1] == "पूर्व") {
            return {k + 2, "ई.पू."};
        }
        if (words[k] == "ईसवी" || words[k] == "ईस्वी") return {k + 1, "ई."};
    }
    // Without an era the position comes back unchanged, so callers can go on from it either way.
    // The word ईसा alone, without पूर्व, also ends here.
    return {k, std::nullopt};
}

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const cardinal::Words words(all);
    const std::size_t n = words.size();

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        const std::string_view w = words[i];
        if (w == "सन" || w == "वर्ष") {
            if (const auto year = parse_number_at(words, i + 1)) {
                pieces.emplace_back(w);
                // The year is taken here before the range rule can see it: in "सन", 5, "से", 10
                // the 5 is written alone and "से" is copied as a word.
                pieces.push_back(to_devanagari(year->second));
                i = year->first;
                continue;
            }
        }
        if (is_month(w)) {
            // The word "की" is dropped from the output: "मई", "की" and a number worth 5 give "मई
            // ५".
            if (i + 2 < n && words[i + 1] == "की") {
                if (const auto day = parse_number_at(words, i + 2)) {
                    pieces.emplace_back(w);
                    pieces.push_back(to_devanagari(day->second));
                    i = day->first;
                    continue;
                }
            }
            // The whole run of number words is tried as a single number first. The split into day
            // and year below is reached only when that reading fails.
            if (const auto number = parse_number_at(words, i + 1)) {
                pieces.push_back(std::string(w) + " " + to_devanagari(number->second));
                i = number->first;
                continue;
            }
            if (i + 1 < n) {
                const auto day = cardinal::word_to_value(words[i + 1]);
                // Only one word can be the day here, and the range test keeps other values from
                // being split off. With a day word worth 5 and a following run worth 2000, "मई"
                // gives "मई ५, २०००".
                if (day && *day >= 1 && *day <= 31) {
                    if (const auto year = parse_number_at(words, i + 2)) {
                        const auto [after, era] = parse_era(words, year->first);
                        pieces.push_back(std::string(w) + " " + to_devanagari(*day) + ",");
                        pieces.push_back(year_piece(year->second, era));
                        i = after;
                        continue;
                    }
                }
            }
            pieces.emplace_back(w);
            ++i;
            continue;
        }
        if (detail::is_number_word(w)) {
            const auto first = parse_number_at(words, i);
            // These rules need a word after the number. A number at the end of the text is
            // therefore left in words.
            if (first && first->first < n) {
                const std::size_t e = first->first;
                const std::int64_t v = first->second;
                if (is_month(words[e])) {
                    // The year is optional: 5, "मई", 2000 gives "५ मई, २०००", while 5 and "मई"
                    // alone give "५ मई" without the comma. An era is looked for only after a year.
                    if (const auto year = parse_number_at(words, e + 1)) {
                        const auto [after, era] = parse_era(words, year->first);
                        pieces.push_back(to_devanagari(v) + " " + std::string(words[e]) + ",");
                        pieces.push_back(year_piece(year->second, era));
                        i = after;
                    } else {
                        pieces.push_back(to_devanagari(v) + " " + std::string(words[e]));
                        i = e + 1;
                    }
                    continue;
                }
                if (words[e] == "से") {
                    // Without a second number "से" is an ordinary word and nothing is used up.
                    // With one, the range becomes a single piece: 5, "से", 10, "ईसवी", "तक" gives
                    // "५-१० ई. तक".
                    if (const auto last = parse_number_at(words, e + 1)) {
                        auto [after, era] = parse_era(words, last->first);
                        std::string piece = to_devanagari(v) + "-" + to_devanagari(last->second);
                        if (era) piece += " " + std::string(*era);
                        if (after < n && words[after] == "तक") {
                            piece += " तक";
                            ++after;
                        }
                        pieces.push_back(std::move(piece));
                        i = after;
                        continue;
                    }
                }
                const auto [after, era] = parse_era(words, e);
                if (era) {
                    pieces.push_back(to_devanagari(v) + " " + std::string(*era));
                    i = after;
                    continue;
                }
            }
        }
        // Only one word is copied, so after a failed reading the next turn tries again from the
        // second word of the same run.
        pieces.emplace_back(w);
        ++i;
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::date

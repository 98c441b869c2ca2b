/*
 * Rewrites spoken Hindi ordinals as Devanagari digits that keep their spoken suffix. Each word
 * goes out as a piece at once; when a later word ends in an ordinal suffix, process looks back
 * over the number words before it and replaces their pieces with one. The pieces and the starts
 * flags describe the same state and must change together.
 */
#include "textnorm/itn/hi/ordinal.h"

#include "hi_text.h"

#include <array>

namespace textnorm::itn::hi::ordinal {

namespace {

constexpr std::array<std::string_view, 3> kSuffixes = {"वीं", "वां", "वें"};
constexpr std::size_t kLookBack = 10;

// One output piece and the first input word it holds.
struct Piece {
    std::string text;
    std::size_t first_word;
};

}  // namespace

std::string process(std::string_view input) {
    const auto words = detail::split_words(input);
    if (words.empty()) return std::string(input);

    std::vector<Piece> pieces;
    // starts[w]: some piece begins at word w. A look-back may only start there,
    // so removing pieces never drops words before the start.
    std::vector<bool> starts(words.size(), false);
    std::vector<std::string_view> list;
    for (std::size_t c = 0; c < words.size(); ++c) {
        const std::string_view word = words[c];
        std::string_view suffix;
        for (const auto candidate : kSuffixes) {
            // The word must be longer than the suffix, so the stem is never empty.
            if (word.size() > candidate.size() && word.ends_with(candidate)) {
                suffix = candidate;
                break;
            }
        }
        bool rewritten = false;
        if (!suffix.empty()) {
            const std::string_view stem = word.substr(0, word.size() - suffix.size());
            // The earliest start is tried first, so the longest readable run wins. In दो सौ
            // पाँचवां the run from दो reads as 205 and gives २०५वां. In दो तीनवां the pair has no
            // value, so the next start is used and gives दो ३वां.
            for (std::size_t s = c >= kLookBack ? c - kLookBack : 0; s <= c && !rewritten; ++s) {
                // The word itself has no piece yet, so its flag is still false; s equal to c must
                // be let through for an ordinal of one word.
                if (s < c && !starts[s]) continue;
                bool all_numbers = true;
                for (std::size_t k = s; k < c && all_numbers; ++k) {
                    all_numbers = detail::is_number_word(words[k]);
                }
                if (!all_numbers) continue;
                list.assign(words.begin() + static_cast<std::ptrdiff_t>(s),
                            words.begin() + static_cast<std::ptrdiff_t>(c));
                list.push_back(stem);
                const auto value = cardinal::words_to_number(list);
                if (!value) continue;
                // Takes back the pieces of the words now covered by the number, else they would
                // appear twice in the output.
                while (!pieces.empty() && pieces.back().first_word >= s) {
                    starts[pieces.back().first_word] = false;
                    pieces.pop_back();
                }
                pieces.push_back({cardinal::to_devanagari(*value) + std::string(suffix), s});
                starts[s] = true;
                rewritten = true;
            }
        }
        if (!rewritten) {
            pieces.push_back({std::string(word), c});
            starts[c] = true;
        }
    }

    std::vector<std::string> texts;
    texts.reserve(pieces.size());
    for (auto& piece : pieces) texts.push_back(std::move(piece.text));
    return detail::join_pieces(texts);
}

}  // namespace textnorm::itn::hi::ordinal

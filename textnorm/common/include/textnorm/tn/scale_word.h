#pragma once
// A large-number word ending a written number ("2,5 millions", "1.5 crore"):
// the word and the number before it. Pure, thread-safe.

#include <optional>
#include <span>
#include <string_view>

namespace textnorm::tn {

struct ScaleSplit {
    std::string_view number;  // the text before the word, trimmed
    std::string_view scale;
};

// The first of `words`, in their order, that ends the text with something
// other than white space before it. List a word before any word it ends
// with. Nothing when no word fits.
std::optional<ScaleSplit> split_scale_word(std::string_view text, std::span<const std::string_view> words);

}  // namespace textnorm::tn

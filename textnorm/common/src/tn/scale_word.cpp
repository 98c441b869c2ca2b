/*
 * Splits text into what stands before a scale word and the word itself; the first listed word that
 * leaves something before it wins, so list order decides.
 */
#include "textnorm/tn/scale_word.h"

#include "textnorm/text_util.h"

namespace textnorm::tn {

std::optional<ScaleSplit> split_scale_word(std::string_view text, std::span<const std::string_view> words) {
    for (const std::string_view word : words) {
        if (!text.ends_with(word)) continue;
        const std::string_view before = text::trim(text.substr(0, text.size() - word.size()));
        if (!before.empty()) return ScaleSplit{before, word};
    }
    return std::nullopt;
}

}  // namespace textnorm::tn

/*
 * Cuts a trailing scale word off a number: "2,5 millions" gives "2,5" and "millions", while a lone
 * "millions" gives nothing.
 */
#include "scale_words.h"

#include "textnorm/text_util.h"

namespace textnorm::tn::fr {

std::optional<ScaleSplit> split_scale_word(std::string_view text) {
    for (const std::string_view word : kScaleWords) {
        if (text.size() > word.size() && text.ends_with(word)) {
            return ScaleSplit{text::trim(text.substr(0, text.size() - word.size())), word};
        }
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::fr

#include "textnorm/tn/tn_class.h"

namespace textnorm::tn {

void SpanTokens::add(std::string_view text, bool spaced) {
    texts_.push_back(text);
    spaced_.push_back(spaced ? 1 : 0);
}

std::size_t SpanTokens::after_words(std::size_t start, std::size_t words, std::size_t last) const {
    std::size_t seen = 1;
    for (std::size_t i = start + 1; i < last; ++i) {
        if (spaced_[i] != 0 && ++seen > words) return i;
    }
    return last;
}

std::size_t SpanTokens::while_tokens(std::size_t start, std::size_t last,
                                     bool (*test)(std::string_view token)) const {
    std::size_t i = start;
    while (i < last && test(texts_[i])) ++i;
    return i;
}

bool SpanTokens::holds(std::size_t start, std::size_t last, char c) const {
    for (std::size_t i = start; i < last; ++i) {
        if (texts_[i].find(c) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace textnorm::tn

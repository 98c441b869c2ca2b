#pragma once
// Sentence tables through the flat interface: each row's input normalized as
// a sentence in one language must give exactly the expected text.

#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

namespace textnorm::test_support {

struct SentenceCase {
    const char* input;
    const char* expected;
};

// Owns and frees a string the flat interface returned; "<null>" for null.
inline std::string take(char* raw) {
    const std::unique_ptr<char, decltype(&ruvo_free_string)> owned(raw, &ruvo_free_string);
    return raw == nullptr ? std::string("<null>") : std::string(raw);
}

inline void expect_sentences(const char* lang, std::span<const SentenceCase> rows) {
    for (const SentenceCase& row : rows) {
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang(row.input, lang)), row.expected) << row.input;
    }
}

// Each row through both paths at once: the rule path and the grammars must
// both give exactly the expected text.
inline void expect_both_paths(const char* lang, std::span<const SentenceCase> rows) {
    for (const SentenceCase& row : rows) {
        EXPECT_EQ(take(ruvo_tn_normalize_sentence_lang(row.input, lang)), row.expected) << "rules: " << row.input;
        EXPECT_EQ(take(ruvo_tn_fst(row.input, lang)), row.expected) << "grammar: " << row.input;
    }
}

}  // namespace textnorm::test_support

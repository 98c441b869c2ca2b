#pragma once
// The cleanup rules on ICU strings, so the pipeline converts from and to UTF-8
// once. Same contracts as the public functions of TextCleanup.h and
// NumberWords.h; pure and thread-safe.

#include "talvero/TextCleanup.h"

#include <unicode/unistr.h>

#include <span>

namespace talvero::detail {

icu::UnicodeString removeFillers(const icu::UnicodeString& text);
icu::UnicodeString collapseRepeatedWords(const icu::UnicodeString& text);
icu::UnicodeString collapseWhitespace(const icu::UnicodeString& text);
icu::UnicodeString capitalizeSentences(const icu::UnicodeString& text);
icu::UnicodeString ensureTerminalPunctuation(const icu::UnicodeString& text);
icu::UnicodeString addParagraphs(const icu::UnicodeString& text);
icu::UnicodeString applyVocabulary(const icu::UnicodeString& text, std::span<const VocabularyRule> vocabulary);
icu::UnicodeString convertNumberWords(const icu::UnicodeString& text);

}  // namespace talvero::detail

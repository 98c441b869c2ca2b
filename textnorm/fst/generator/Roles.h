#pragma once
// The three grammar roles, built from one language's rule data.

#include "FstBuilders.h"
#include "RuleData.h"

namespace textnorm::grammargen {

// Whole text -> token text: `tokens { name: "..." }` per word or mark, each class
// as a group of spoken fields (English: every class the rule path's tables give;
// the other languages: the cardinals of cardinal.tsv).
Fst buildClassifier(const LanguageRules& rules);
// The classifier of Japanese and Chinese, whose tokens carry their own spaces.
Fst buildEastAsianClassifier(const LanguageRules& rules);

// One serialized token -> its spoken form.
Fst buildVerbalizer(const LanguageRules& rules);

// Joined spoken text -> the same text with the post.tsv rewrites applied.
Fst buildPostProcessor(const LanguageRules& rules);

}  // namespace textnorm::grammargen

#pragma once
// The three grammar roles, built from one language's rule data.

#include "FstBuilders.h"
#include "RuleData.h"

namespace textnorm::grammargen {

// Whole text -> token text: `tokens { name: "..." }` per word, cardinals as a
// `cardinal` group that carries preserve_order.
Fst buildClassifier(const LanguageRules& rules);

// One serialized token -> its spoken form.
Fst buildVerbalizer(const LanguageRules& rules);

// Joined spoken text -> the same text with the post.tsv rewrites applied.
Fst buildPostProcessor(const LanguageRules& rules);

}  // namespace textnorm::grammargen

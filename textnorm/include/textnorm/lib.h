#pragma once
// Library root entries. Inverse normalization (spoken to written) for one
// expression or a sentence; language codes are compared byte for byte with
// "en", "de", "es", "fr", "hi", "ja", "zh", and any other value selects
// English. Input is valid UTF-8; every entry always returns text and is
// thread-safe. The chains default to the built-in ones.

#include "textnorm/NormalizeOptions.h"
#include "textnorm/itn_chains.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace textnorm {

inline constexpr std::uint64_t kDefaultMaxSpanTokens = 16;

// English expression, `lone_second_as_word` off.
std::string normalize(std::string_view text, const ItnChains& chains = ItnChains::builtin());

// English expression with `aviation_numbers` and `lone_second_as_word`.
std::string normalize_with_options(std::string_view text, const NormalizeOptions& options,
                                   const ItnChains& chains = ItnChains::builtin());

// English sentence, span limit 16, every option off.
std::string normalize_sentence(std::string_view text,
                               const ItnChains& chains = ItnChains::builtin());

// English sentence with the span limit (absent: 16) and the three English flags.
std::string normalize_sentence_with_options(std::string_view text, const NormalizeOptions& options,
                                            const ItnChains& chains = ItnChains::builtin());

std::string normalize_sentence_lang(std::string_view text, std::string_view lang,
                                    const ItnChains& chains = ItnChains::builtin());

// "hi", "ja", "zh" ignore the limit; "fr", "de", "es" run their span chains;
// other codes the English sentence with every option off. 0 counts as 1.
std::string normalize_sentence_with_max_span_lang(std::string_view text, std::string_view lang,
                                                  std::uint64_t max_span_tokens,
                                                  const ItnChains& chains = ItnChains::builtin());

// The English flags apply to English only; other languages ignore them.
std::string normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                 const NormalizeOptions& options,
                                                 const ItnChains& chains = ItnChains::builtin());

// One expression in a language.
std::string normalize_with_lang(std::string_view text, std::string_view lang,
                                const ItnChains& chains = ItnChains::builtin());

}  // namespace textnorm

#pragma once
// Library root entries of rule-based normalization (written to spoken). The
// class chains hold the converters built so far; a text no class accepts comes
// back trimmed. "en" and every unknown code select English. Input is valid
// UTF-8; every entry always returns text and is thread-safe.

#include "textnorm/NormalizeOptions.h"
#include "textnorm/itn_chains.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

// Class chains per language, each tried in order on a whole expression or span.
struct TnChains {
    std::vector<Converter> en;
    std::vector<Converter> de;
    std::vector<Converter> es;
    std::vector<Converter> fr;
    std::vector<Converter> hi;
    std::vector<Converter> ja;
    std::vector<Converter> zh;

    static const TnChains& builtin();
};

// English expression: first class that accepts the trimmed text, else the trimmed text.
std::string tn_normalize(std::string_view text, const TnChains& chains = TnChains::builtin());

std::string tn_normalize_lang(std::string_view text, std::string_view lang,
                              const TnChains& chains = TnChains::builtin());

// English sentence: longest span of at most the limit (0 counts as 1) that a
// class rewrites is replaced, other tokens copied.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::uint64_t max_span_tokens,
                                                const TnChains& chains = TnChains::builtin());

std::string tn_normalize_sentence_with_max_span_lang(std::string_view text, std::string_view lang,
                                                     std::uint64_t max_span_tokens,
                                                     const TnChains& chains = TnChains::builtin());

// Span limit 16.
std::string tn_normalize_sentence(std::string_view text, const TnChains& chains = TnChains::builtin());
std::string tn_normalize_sentence_lang(std::string_view text, std::string_view lang,
                                       const TnChains& chains = TnChains::builtin());

// Reads `max_span_tokens` (absent: 16) and `spell_roman_enumerators`, which
// spells roman list markers first when the code is empty or "en".
std::string tn_normalize_sentence_lang_with_options(std::string_view text, std::string_view lang,
                                                    const NormalizeOptions& options,
                                                    const TnChains& chains = TnChains::builtin());

}  // namespace textnorm

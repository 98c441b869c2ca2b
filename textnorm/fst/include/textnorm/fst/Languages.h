#pragma once
// One pipeline pair per language: the language's grammars and separator applied
// to a text. Thread-safe; the first call of a language loads its grammars.

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/fst/Normalize.h"

#define TEXTNORM_FST_LANGUAGE(code)                                          \
    namespace code {                                                         \
    std::string normalize(std::string_view text);                            \
    std::optional<AlignedResult> normalize_aligned(std::string_view text);   \
    }

namespace textnorm::fst {
TEXTNORM_FST_LANGUAGE(de)
TEXTNORM_FST_LANGUAGE(en)
TEXTNORM_FST_LANGUAGE(es)
TEXTNORM_FST_LANGUAGE(fr)
TEXTNORM_FST_LANGUAGE(hi)
TEXTNORM_FST_LANGUAGE(it)
TEXTNORM_FST_LANGUAGE(ja)
TEXTNORM_FST_LANGUAGE(zh)
}  // namespace textnorm::fst

#undef TEXTNORM_FST_LANGUAGE

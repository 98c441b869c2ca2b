/*
 * Turns each gzip member linked into the program into a constant LazyGrammar: the macros declare a
 * member's begin and end symbols, then define the object that points at them. Defining an object
 * decompresses nothing; get() loads the member on its first call and returns the same Grammar from
 * then on.
 */
#include "EmbeddedGrammars.h"

// Bounds of each gzip member, defined by the generated assembler file.
#define TEXTNORM_GRAMMAR_SYMBOLS(name)                      \
    extern "C" const unsigned char textnorm_grammar_##name##_begin[]; \
    extern "C" const unsigned char textnorm_grammar_##name##_end[];

// Every language has a classifier and a verbalizer.
#define TEXTNORM_LANGUAGE_SYMBOLS(code)        \
    TEXTNORM_GRAMMAR_SYMBOLS(code##_classify) \
    TEXTNORM_GRAMMAR_SYMBOLS(code##_verbalize)

// For de this declares textnorm_grammar_de_classify_begin and _end, then the same pair for
// de_verbalize.
TEXTNORM_LANGUAGE_SYMBOLS(de)
TEXTNORM_LANGUAGE_SYMBOLS(en)
TEXTNORM_LANGUAGE_SYMBOLS(es)
TEXTNORM_LANGUAGE_SYMBOLS(fr)
TEXTNORM_LANGUAGE_SYMBOLS(hi)
TEXTNORM_LANGUAGE_SYMBOLS(it)
TEXTNORM_LANGUAGE_SYMBOLS(ja)
TEXTNORM_LANGUAGE_SYMBOLS(zh)
TEXTNORM_GRAMMAR_SYMBOLS(en_postprocess)
TEXTNORM_GRAMMAR_SYMBOLS(hi_postprocess)

#undef TEXTNORM_LANGUAGE_SYMBOLS
#undef TEXTNORM_GRAMMAR_SYMBOLS

#define TEXTNORM_GRAMMAR(name) textnorm_grammar_##name##_begin, textnorm_grammar_##name##_end

namespace textnorm::fst {

const Grammar& LazyGrammar::get() const {
    // call_once also publishes the write of grammar_ to each caller that returns from it, so the
    // read below needs no lock.
    std::call_once(once_, [this] { grammar_ = load_grammar(begin_, static_cast<std::size_t>(end_ - begin_)).release(); });
    return *grammar_;
}

// constinit rejects a runtime initializer at compile time, so code running during another source's
// static initialization can already call get().
#define TEXTNORM_LANGUAGE_GRAMMARS(code)                                         \
    namespace code {                                                             \
    constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(code##_classify)};   \
    constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(code##_verbalize)}; \
    }

TEXTNORM_LANGUAGE_GRAMMARS(de)
TEXTNORM_LANGUAGE_GRAMMARS(en)
TEXTNORM_LANGUAGE_GRAMMARS(es)
TEXTNORM_LANGUAGE_GRAMMARS(fr)
TEXTNORM_LANGUAGE_GRAMMARS(hi)
TEXTNORM_LANGUAGE_GRAMMARS(it)
TEXTNORM_LANGUAGE_GRAMMARS(ja)
TEXTNORM_LANGUAGE_GRAMMARS(zh)

#undef TEXTNORM_LANGUAGE_GRAMMARS

namespace en {
constinit const LazyGrammar POST{TEXTNORM_GRAMMAR(en_postprocess)};
}  // namespace en
namespace hi {
constinit const LazyGrammar POST{TEXTNORM_GRAMMAR(hi_postprocess)};
}  // namespace hi

#undef TEXTNORM_GRAMMAR

}  // namespace textnorm::fst

#include "EmbeddedGrammars.h"

// Bounds of each gzip member, defined by the generated assembler file.
#define TEXTNORM_GRAMMAR_SYMBOLS(name)                      \
    extern "C" const unsigned char textnorm_grammar_##name##_begin[]; \
    extern "C" const unsigned char textnorm_grammar_##name##_end[];

TEXTNORM_GRAMMAR_SYMBOLS(de_classify)
TEXTNORM_GRAMMAR_SYMBOLS(en_classify)
TEXTNORM_GRAMMAR_SYMBOLS(es_classify)
TEXTNORM_GRAMMAR_SYMBOLS(fr_classify)
TEXTNORM_GRAMMAR_SYMBOLS(de_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(en_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(es_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(fr_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(en_postprocess)
TEXTNORM_GRAMMAR_SYMBOLS(hi_classify)
TEXTNORM_GRAMMAR_SYMBOLS(it_classify)
TEXTNORM_GRAMMAR_SYMBOLS(zh_classify)
TEXTNORM_GRAMMAR_SYMBOLS(hi_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(it_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(zh_verbalize)
TEXTNORM_GRAMMAR_SYMBOLS(hi_postprocess)
TEXTNORM_GRAMMAR_SYMBOLS(ja_classify)
TEXTNORM_GRAMMAR_SYMBOLS(ja_verbalize)

#define TEXTNORM_GRAMMAR(name) textnorm_grammar_##name##_begin, textnorm_grammar_##name##_end

namespace textnorm::fst {

const Grammar& LazyGrammar::get() const {
    std::call_once(once_, [this] { grammar_ = load_grammar(begin_, static_cast<std::size_t>(end_ - begin_)).release(); });
    return *grammar_;
}

namespace de {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(de_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(de_verbalize)};
}  // namespace de
namespace en {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(en_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(en_verbalize)};
constinit const LazyGrammar POST{TEXTNORM_GRAMMAR(en_postprocess)};
}  // namespace en
namespace es {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(es_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(es_verbalize)};
}  // namespace es
namespace fr {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(fr_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(fr_verbalize)};
}  // namespace fr
namespace hi {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(hi_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(hi_verbalize)};
constinit const LazyGrammar POST{TEXTNORM_GRAMMAR(hi_postprocess)};
}  // namespace hi
namespace it {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(it_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(it_verbalize)};
}  // namespace it
namespace ja {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(ja_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(ja_verbalize)};
}  // namespace ja
namespace zh {
constinit const LazyGrammar CLASSIFY{TEXTNORM_GRAMMAR(zh_classify)};
constinit const LazyGrammar VERBALIZE{TEXTNORM_GRAMMAR(zh_verbalize)};
}  // namespace zh

}  // namespace textnorm::fst

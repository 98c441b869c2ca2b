// Post-processor: copies the text, applying the rewrites of post.tsv wherever
// they match. Copying costs 1 per byte and a rewrite half a byte less than the
// bytes it reads, so every match is rewritten.

#include <stdexcept>

#include "ByteSets.h"
#include "Roles.h"

namespace textnorm::grammargen {

Fst buildPostProcessor(const LanguageRules& rules) {
    Fst step = byteClass(bytesExcept(""), true, 1.0f);
    for (const auto& [from, to] : rules.post) {
        if (from.empty()) throw std::runtime_error(rules.code + "/post.tsv: a rewrite must read something");
        Fst rule = rewrite(from, to, static_cast<float>(from.size()) - 0.5f);
        step = unite({&step, &rule});
    }
    Fst post = star(step);
    finish(post);
    return post;
}

}  // namespace textnorm::grammargen

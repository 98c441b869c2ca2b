#pragma once
// OpenFst side of Grammar; included only by this module's sources.

#include <fst/fstlib.h>

#include <cstdint>
#include <vector>

#include "Grammar.h"

namespace textnorm::fst {

struct Grammar::Impl {
    ::fst::StdVectorFst fst;
    // No arc reads and writes nothing and arcs are sorted by input label: the
    // engine then composes a text itself (`LinearComposition`) and has no
    // epsilon arcs to remove.
    bool fastComposition = false;
    // For those grammars, every state's arcs again in one array (state s owns
    // arcs[firstArc[s]] to arcs[firstArc[s + 1]]): a composition visits states
    // all over the grammar, and one array costs a cache miss less per visit.
    std::vector<std::uint32_t> firstArc;
    std::vector<::fst::StdArc> arcs;
};

}  // namespace textnorm::fst

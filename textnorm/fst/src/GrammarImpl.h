#pragma once
// OpenFst side of Grammar; included only by this module's sources.

#include <fst/fstlib.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "Grammar.h"

namespace textnorm::fst {

struct Grammar::Impl {
    // No arc reads and writes nothing and arcs are sorted by input label: the
    // engine then composes a text itself (`LinearComposition`) and has no
    // epsilon arcs to remove.
    bool fastComposition = false;
    // For those grammars the machine is these arrays alone: every state's arcs
    // in one array (state s owns arcs[firstArc[s]] to arcs[firstArc[s + 1]]),
    // since a composition visits states all over the grammar and one array
    // costs a cache miss less per visit; final weights per state (+infinity:
    // not final).
    int start = -1;
    std::vector<float> finals;
    std::vector<std::uint32_t> firstArc;
    std::vector<::fst::StdArc> arcs;

    // The library's machine: built at load for the other grammars, and for
    // these only when the library's composition is asked for (a text holding a
    // zero byte, or a test comparing the two). Building it for every state at
    // load was most of a grammar's first use.
    const ::fst::StdVectorFst& library() const;

    mutable std::once_flag libraryBuilt;
    mutable ::fst::StdVectorFst fst;
};

}  // namespace textnorm::fst

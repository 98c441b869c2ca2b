#pragma once
// OpenFst side of Grammar; included only by this module's sources.

#include <fst/fstlib.h>

#include "Grammar.h"

namespace textnorm::fst {

struct Grammar::Impl {
    ::fst::StdVectorFst fst;
    // No arc reads and writes nothing and arcs are sorted by input label: the
    // engine then composes a text itself (`LinearComposition`) and has no
    // epsilon arcs to remove.
    bool fastComposition = false;
};

}  // namespace textnorm::fst

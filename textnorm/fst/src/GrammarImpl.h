#pragma once
// OpenFst side of Grammar; included only by this module's sources.

#include <fst/fstlib.h>

#include "Grammar.h"

namespace textnorm::fst {

struct Grammar::Impl {
    ::fst::StdVectorFst fst;
};

}  // namespace textnorm::fst

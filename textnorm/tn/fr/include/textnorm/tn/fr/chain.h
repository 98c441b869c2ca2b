#pragma once
// The classes of this language's chain, in the order they are tried.

#include "textnorm/tn/tn_class.h"

#include <span>

namespace textnorm::tn::fr {

std::span<const TnClass> chain();

}  // namespace textnorm::tn::fr

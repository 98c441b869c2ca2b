#pragma once
// The English chains, in the order their classes are tried: the full chain of
// the sentence operations and the shorter one of a single expression.

#include "textnorm/tn/tn_class.h"

#include <span>

namespace textnorm::tn::en {

std::span<const TnClass> convert_chain();
std::span<const TnClass> expression_chain();

}  // namespace textnorm::tn::en

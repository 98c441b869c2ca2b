#pragma once
// The English chains, in the order their classes are tried: the full chain of
// the sentence operations and the shorter one of a single expression.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

std::span<const TnClass> convert_chain();
std::span<const TnClass> expression_chain();

// "3:1" (one digit on the right): a ratio or score, never a clock time.
std::optional<std::string> ratio(std::string_view span);

}  // namespace textnorm::tn::en

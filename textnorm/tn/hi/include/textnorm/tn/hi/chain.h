#pragma once
// The classes of this language's chain, in the order they are tried.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::hi {

std::span<const TnClass> chain();

// "3:1" (one digit on the right): a ratio or score, never a clock time.
std::optional<std::string> ratio(std::string_view span);

}  // namespace textnorm::tn::hi

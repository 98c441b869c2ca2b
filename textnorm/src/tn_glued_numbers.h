#pragma once
// Chinese and Japanese text runs words together: a number glued to the
// characters around it ("我有5个苹果") is a span of its own. Each such number
// is read by the language's chain and spoken with a space on either side,
// as the grammars speak a class; a number glued to Latin letters stays.

#include "textnorm/tn/tn_class.h"

#include <span>
#include <string>
#include <string_view>

namespace textnorm {

std::string read_glued_numbers(std::string_view text, std::span<const tn::TnClass> chain);

}  // namespace textnorm

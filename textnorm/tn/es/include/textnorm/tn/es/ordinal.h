#pragma once
// Spanish ordinal class: digits with an ordinal indicator ("3º", "1.ª") or a
// mark in ASCII letters ("1.o", "1.er", "3.a", "2os", "5a"); 1 to 20 in the mark's gender, larger values
// as cardinal words. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::ordinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::ordinal

#pragma once
// House numbers said the way years are, except that a zero is "zero", not
// "oh" (105 is "one zero five", 1600 stays "sixteen hundred"). Pure,
// thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn::en::address {

// The year-style words with every word that is exactly "oh" made "zero";
// words are cut at single spaces and joined back the same way.
std::string house_number_words(std::string_view year_words);

}  // namespace textnorm::tn::en::address

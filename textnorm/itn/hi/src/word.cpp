/*
 * Returns the text as an owned copy, spacing untouched.
 */
#include "textnorm/itn/hi/word.h"

namespace textnorm::itn::hi::word {

std::string process(std::string_view text) { return std::string(text); }

}  // namespace textnorm::itn::hi::word

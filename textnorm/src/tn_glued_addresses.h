#pragma once
// Chinese and Japanese text runs words together, so an e-mail or web address
// glued to the characters around it ("答えはanna@mail.comです") would be one
// word, and the address reader would speak the address and drop the rest.
// The address gets a space on either side first, as the grammars speak a
// class, and the words around it stay.

#include <string>
#include <string_view>

namespace textnorm {

std::string part_glued_addresses(std::string_view text);

}  // namespace textnorm

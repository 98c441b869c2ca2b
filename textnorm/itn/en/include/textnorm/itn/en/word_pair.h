#pragma once
// A (spoken, written) row of the English word tables.

#include <string_view>

namespace textnorm::itn::en {

struct WordPair {
    std::string_view spoken;
    std::string_view written;
};

}  // namespace textnorm::itn::en

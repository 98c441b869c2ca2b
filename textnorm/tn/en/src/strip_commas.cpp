/*
 * Copies text without its commas and keeps every other byte, so "1,234" becomes "1234".
 */
#include "textnorm/tn/en/strip_commas.h"

namespace textnorm::tn::en {

std::string strip_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != ',') out += c;
    }
    return out;
}

}  // namespace textnorm::tn::en

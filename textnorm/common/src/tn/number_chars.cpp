/*
 * Keeps ASCII digits, commas and dots in order, without checking that they form a number.
 */
#include "textnorm/tn/number_chars.h"

namespace textnorm::tn {

std::string keep_number_chars(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == ',' || c == '.') kept.push_back(c);
    }
    return kept;
}

}  // namespace textnorm::tn

/*
 * Rewrites the spoken words of a year-style number for use in an address, changing each word "oh"
 * to "zero", so "nineteen oh five" becomes "nineteen zero five".
 */
#include "textnorm/tn/en/house_number.h"

namespace textnorm::tn::en::address {

std::string house_number_words(std::string_view year_words) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = year_words.find(' ', start);
        // On the last word space is npos, and the huge length this gives is cut by substr to the
        // end of the text.
        const std::string_view word = year_words.substr(start, space - start);
        out += word == "oh" ? std::string_view("zero") : word;
        if (space == std::string_view::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

}  // namespace textnorm::tn::en::address

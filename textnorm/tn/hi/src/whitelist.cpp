/*
 * Replaces a listed abbreviation or title with its romanized Hindi word when the trimmed span
 * matches a key of the table.
 */
#include "textnorm/tn/hi/whitelist.h"

namespace textnorm::tn::hi::whitelist {

namespace {

// Keys are case-sensitive and match the whole span, so "dr." and "Dr. X" find nothing, and "Dr"
// needs its own row beside "Dr.".
constexpr WordRow kRows[] = {
    {"Dr.", "daaktor"},
    {"Dr", "daaktor"},
    {"Mr.", "shri"},
    {"Mr", "shri"},
    {"Shri", "shri"},
    {"Mrs.", "shreemati"},
    {"Mrs", "shreemati"},
    {"Smt.", "shreemati"},
    {"Ms.", "sushri"},
    {"Ms", "sushri"},
    {"Prof.", "pradhyaapak"},
    {"St.", "sant"},
    {"Jr.", "kanishth"},
    {"Sr.", "varishth"},
    {"etc.", "ityaadi"},
    {"vs.", "banam"},
    {"vs", "banam"},
    {"No.", "sankhya"},
    {"Km", "kilometre"},
    {"Rs.", "rupaye"},
    {"Rs", "rupaye"},
};
static_assert(std::size(kRows) == 21);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::hi::whitelist

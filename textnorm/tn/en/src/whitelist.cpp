#include "textnorm/tn/en/whitelist.h"

namespace textnorm::tn::en::whitelist {

namespace {

constexpr WordRow kRows[] = {
    {"Dr.", "doctor"},
    {"Dr", "doctor"},
    {"Mrs.", "misses"},
    {"Mrs", "misses"},
    {"Mr.", "mister"},
    {"Mr", "mister"},
    {"Ms.", "miss"},
    {"Ms", "miss"},
    {"Prof.", "professor"},
    {"Jr.", "junior"},
    {"Sr.", "senior"},
    {"Gen.", "general"},
    {"Gov.", "governor"},
    {"Sgt.", "sergeant"},
    {"Capt.", "captain"},
    {"Lt.", "lieutenant"},
    {"Rev.", "reverend"},
    {"e.g.", "for example"},
    {"i.e.", "that is"},
    {"etc.", "et cetera"},
    {"vs.", "versus"},
    {"vs", "versus"},
    {"ft.", "feet"},
    {"oz.", "ounces"},
    {"lb.", "pounds"},
    {"lbs.", "pounds"},
    {"Ave.", "avenue"},
    {"Blvd.", "boulevard"},
    {"Dept.", "department"},
    {"Inc.", "incorporated"},
    {"Corp.", "corporation"},
    {"Ltd.", "limited"},
    {"Co.", "company"},
    {"approx.", "approximately"},
    {"tv", "TV"},
    {"ssn", "SSN"},
    {"401(k)", "four oh one k"},
};
static_assert(std::size(kRows) == 37);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::en::whitelist

/*
 * Reads a French abbreviation as its full word by looking up the whole trimmed span in a fixed
 * table.
 */
#include "textnorm/tn/fr/whitelist.h"

#include "text_util.h"

namespace textnorm::tn::fr::whitelist {

namespace {

// Each written form needs its own row: "Dr" and "Dr." are two entries, while "Prof." is listed
// only with its period.
constexpr WordRow kRows[] = {
    {"M.", "monsieur"},
    {"M", "monsieur"},
    {"Mme", "madame"},
    {"Mme.", "madame"},
    {"Mlle", "mademoiselle"},
    {"Mlle.", "mademoiselle"},
    {"Dr", "docteur"},
    {"Dr.", "docteur"},
    {"Prof.", "professeur"},
    {"St", "saint"},
    {"St.", "saint"},
    {"Jr.", "junior"},
    {"Sr.", "senior"},
    {"c.-à-d.", "c'est-a-dire"},
    {"c-à-d", "c'est-a-dire"},
    {"etc.", "et cetera"},
    {"p.ex.", "par exemple"},
    {"Av.", "avenue"},
    {"Bd.", "boulevard"},
    {"Cie", "compagnie"},
    {"Ste", "societe"},
    {"No", "numero"},
    {"no", "numero"},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(std::size(kRows) == 23);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    if (const auto spoken = lookup(WHITELIST, text::trim(span))) return std::string(*spoken);
    return std::nullopt;
}

}  // namespace textnorm::tn::fr::whitelist

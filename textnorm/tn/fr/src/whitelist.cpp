/*
 * Maps common French abbreviations to full words through a fixed table. Spellings with and without
 * the full stop are separate rows, and the spoken words carry no accents.
 */
#include "textnorm/tn/fr/whitelist.h"

namespace textnorm::tn::fr::whitelist {

namespace {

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
// Adding or removing a row stops the build until this count is changed as well.
static_assert(std::size(kRows) == 23);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::fr::whitelist

/*
 * Expands Spanish abbreviations by looking up the trimmed text in a fixed table; text without a
 * row gives nothing.
 */
#include "textnorm/tn/es/whitelist.h"

namespace textnorm::tn::es::whitelist {

namespace {

// Keys match exactly, including case and full stops, so "Sr." and "Sr" need a row each. "etc.",
// "p.ej." and "S.A." are listed with their stops only, and "S.A" therefore finds nothing.
constexpr WordRow kRows[] = {
    {"Dr.", "doctor"},
    {"Dr", "doctor"},
    {"Dra.", "doctora"},
    {"Dra", "doctora"},
    {"Sr.", "señor"},
    {"Sr", "señor"},
    {"Sra.", "señora"},
    {"Sra", "señora"},
    {"Srta.", "señorita"},
    {"Srta", "señorita"},
    {"Prof.", "profesor"},
    {"Prof", "profesor"},
    {"Profa.", "profesora"},
    {"Profa", "profesora"},
    {"Ud.", "usted"},
    {"Ud", "usted"},
    {"Uds.", "ustedes"},
    {"Uds", "ustedes"},
    {"etc.", "etcétera"},
    {"p.ej.", "por ejemplo"},
    {"Av.", "avenida"},
    {"Av", "avenida"},
    {"Blvd.", "bulevar"},
    {"Blvd", "bulevar"},
    {"Col.", "colonia"},
    {"Col", "colonia"},
    {"Dept.", "departamento"},
    {"Dept", "departamento"},
    {"No.", "número"},
    {"No", "número"},
    {"Cia.", "compañía"},
    {"Cia", "compañía"},
    {"Ltda.", "limitada"},
    {"Ltda", "limitada"},
    {"S.A.", "sociedad anónima"},
    {"Gral.", "general"},
    {"Gral", "general"},
    {"Ing.", "ingeniero"},
    {"Ing", "ingeniero"},
    {"Lic.", "licenciado"},
    {"Lic", "licenciado"},
    {"Arq.", "arquitecto"},
    {"Arq", "arquitecto"},
};
// Stops the build when a row is added or dropped without changing this count.
static_assert(std::size(kRows) == 43);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::es::whitelist

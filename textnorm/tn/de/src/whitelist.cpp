#include "textnorm/tn/de/whitelist.h"

namespace textnorm::tn::de::whitelist {

namespace {

constexpr WordRow kRows[] = {
    {"Dr.", "Doktor"},
    {"Dr", "Doktor"},
    {"Hr.", "Herr"},
    {"Hr", "Herr"},
    {"Fr.", "Frau"},
    {"Fr", "Frau"},
    {"Prof.", "Professor"},
    {"Prof", "Professor"},
    {"St.", "Sankt"},
    {"St", "Sankt"},
    {"Jr.", "Junior"},
    {"Sr.", "Senior"},
    {"z.B.", "zum Beispiel"},
    {"d.h.", "das heißt"},
    {"usw.", "und so weiter"},
    {"etc.", "et cetera"},
    {"bzw.", "beziehungsweise"},
    {"evtl.", "eventuell"},
    {"ca.", "circa"},
    {"Nr.", "Nummer"},
    {"Str.", "Straße"},
    {"GmbH", "Gesellschaft mit beschränkter Haftung"},
    {"AG", "Aktiengesellschaft"},
    {"Abt.", "Abteilung"},
    {"Tel.", "Telefon"},
};
static_assert(std::size(kRows) == 25);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::de::whitelist
